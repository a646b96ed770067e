/*
 * Runs one ZARN gateway over its connector: it writes packets made by GatewayPacketBuilder,
 * buffers the incoming bytes and parses them with GatewayPacketParser according to the current
 * operation mode. Init asks the mode switcher to recognise the gateway, then loads attributes: a
 * metrics query in application mode, then register reads in terminal mode when the firmware has
 * one. Replies land in the device attributes, from which the firmware and bootloader version
 * strings are rebuilt. Configuration writes always send the whole record, and relayed transmitter
 * frames are re-emitted as device payloads. Firmware upload goes through GatewayUpdateSession,
 * which the mode switcher joins in being told after each parse, and a recursive mutex guards the
 * incoming buffer.
 */
#include "devices/zarn/GatewayDevice.h"

#include "core/Utils.h"
#include "devices/zarn/GatewayModeSwitcher.h"
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "devices/zarn/GatewayPayloadRecords.h"
#include "devices/zarn/GatewayUpdateSession.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "firmware/PacketController.h"

#include <QtEndian>

#include <algorithm>

namespace VRN::Zarn
{

namespace
{

using Item = GatewayDevice::Attributes::Item;
using SubItem = Item::SubItem;
using Mode_e = GatewayDevicePayload::OperationMode_e;
using AppCommand_e = GatewayDevicePayload::ApplicationMode::CommandId_e;
using TerminalCommand_e = GatewayDevicePayload::TerminalMode::CommandId_e;
using BootCommand_e = GatewayDevicePayload::BootloaderMode::CommandId_e;
using Config_t = GatewayDevicePayload::Packet::Payload::Config_t;
using Metrics_t = GatewayDevicePayload::Packet::Payload::Metrics_t;
using MessageKill_t = GatewayDevicePayload::Packet::Payload::MessageKill_t;

// The configuration items in the order of the configuration record.
const QStringList& ConfigItems()
{
    // The order matters: SetConfig builds Config_t by index from this list, so position i must be
    // the i-th constructor argument.
    static const QStringList s_Items{Item::sName,
                                     Item::sRfChannel,
                                     Item::sRfPower,
                                     Item::sRetryCount,
                                     Item::sRetryInterval,
                                     Item::sEthDisconnectOnIdle,
                                     Item::sEthIdleDisconnectTime,
                                     Item::sVisibleTxrExpireTime,
                                     Item::sBacklightEnable};
    return s_Items;
}

// A relayed transmitter payload: marker, signal level, then the frame, whose first byte is its
// type and whose bytes 6 and 7 are the sender's id.
constexpr int s_nFrameTypeOffset = 2;
// The offsets count from the start of the relayed payload. The frame starts at byte 2, so frame
// byte 6 is payload byte 8.
constexpr int s_nSourceIdOffset = 8;
// At least 10 bytes, so both bytes of the sender id, at 8 and 9, are present.
constexpr int s_nMinRelayedPayloadLength = s_nSourceIdOffset + 2;
// Only frames whose type byte is in this list are passed on; any other type is logged and dropped.
constexpr quint8 s_abRelayedFrameTypes[] = {2, 3, 6, 7};

// broadcastStopSupport: firmware 1.10.4 and later.
constexpr uint s_uStopSupportMajor = 1;
constexpr uint s_uStopSupportMinor = 10;
constexpr uint s_uStopSupportRevision = 4;
// hasTerminalMode: firmware later than 1.9.
constexpr quint16 s_wLastFirmwareWithoutTerminal = 0x0109;
// Register numbers in replies are 16-bit; only the low byte selects the register.
constexpr int s_nRegisterWidth = 256;

// Pairs a register number with the attribute item and sub-item its reply fills.
struct VersionRegister_t
{
    quint8 byRegister;
    const QString& sItem;
    const QString& sSubItem;
};

// Where each register's reply goes.
const QList<VersionRegister_t>& VersionRegisters()
{
    // Six entries, for the firmware and bootloader major, minor and revision;
    // ParseRegisterReplyPayload scans them in order.
    static const QList<VersionRegister_t> s_Registers{
        {quint8(GatewayDevice::Register_e::FirmwareMajor), Item::sFirmwareVersion, SubItem::sMajor},
        {quint8(GatewayDevice::Register_e::FirmwareMinor), Item::sFirmwareVersion, SubItem::sMinor},
        {quint8(GatewayDevice::Register_e::FirmwareRevision), Item::sFirmwareVersion, SubItem::sRevision},
        {quint8(GatewayDevice::Register_e::BootloaderMajor), Item::sBootloaderVersion, SubItem::sMajor},
        {quint8(GatewayDevice::Register_e::BootloaderMinor), Item::sBootloaderVersion, SubItem::sMinor},
        {quint8(GatewayDevice::Register_e::BootloaderRevision), Item::sBootloaderVersion, SubItem::sRevision},
    };
    return s_Registers;
}

} // namespace

// Attributes start from the gateway family defaults. The id passed in is replaced by the serial
// number during Init.
GatewayDevice::GatewayDevice(const QString& sId, QSharedPointer<PacketController> pPacketController)
    : Device(GatewayDeviceAttributes::GetDefaultAttributesMap(Attributes::Item::Family::sZarnGateway), sId)
    , m_pPacketController(std::move(pPacketController))
    , m_pModeSwitcher(new GatewayModeSwitcher(*this))
    , m_pUpdateSession(new GatewayUpdateSession(*this))
{
}

GatewayDevice::~GatewayDevice() = default;

void GatewayDevice::SetSequenceCounter(const TransactionCounter::Ptr_t& pCounter)
{
    m_pSequenceCounter = pCounter;
}

quint16 GatewayDevice::NextSequence() const
{
    // Needs SetSequenceCounter to have run first; GatewayController does this in InitializeGateway
    // before initialisation starts.
    return m_pSequenceCounter->Next();
}

void GatewayDevice::SetUpdateTimings(const UpdateTimings_t& timings)
{
    // The timings live in the update session, which is the only part that uses them.
    m_pUpdateSession->SetTimings(timings);
}

GatewayDevice::UpdateTimings_t GatewayDevice::GetUpdateTimings() const
{
    return m_pUpdateSession->GetTimings();
}

GatewayUpdateSession& GatewayDevice::GetUpdateSession() const
{
    return *m_pUpdateSession;
}

GatewayModeSwitcher& GatewayDevice::GetModeSwitcher() const
{
    return *m_pModeSwitcher;
}

QString GatewayDevice::GetExpectedUsbDescription()
{
    return s_sExpectedConnectorDescription;
}

// ---- Modes ----------------------------------------------------------------------------------

GatewayDevice::OperationMode_e GatewayDevice::GetOperationMode() const
{
    return m_OperationMode;
}

void GatewayDevice::SetTerminalModePossible(bool fPossible)
{
    m_fTerminalModePossible = fPossible;
}

bool GatewayDevice::IsTerminalModePossible() const
{
    return m_fTerminalModePossible;
}

GatewayDevice::AckCode_e GatewayDevice::GetLastBootloaderAck() const
{
    return m_LastBootloaderAck;
}

bool GatewayDevice::WriteInMode(Mode_e mode, const QByteArray& packet)
{
    // The mode comes first: a USB gateway chooses its baud rate from it.
    m_OperationMode = mode;
    return WritePacket(packet);
}

QByteArray GatewayDevice::ConfigQuery() const
{
    // Each query draws a new sequence number from the shared counter.
    return GatewayPacketBuilder::BuildConfigQueryPacket(NextSequence());
}

void GatewayDevice::SetOperationMode(Mode_e mode)
{
    m_OperationMode = mode;
}

void GatewayDevice::DropIncomingData()
{
    // Taken before the read, so no parse can run between reading the link and clearing the buffer.
    const BufferLock_t lock = IncomingBufferLock();
    // What the link holds and has not handed over goes as well: read now, it would be parsed later.
    const Connector::Ptr_t pConnector = GetConnector();
    QByteArray held;
    if (pConnector && pConnector->IsConnected())
    {
        pConnector->Read(held);
    }
    // Clears the whole buffer and, through ConsumeIncomingBytes, rearms the overflow warning.
    ConsumeIncomingBytes(m_IncomingBuffer.size());
}

// ---- Initialisation and values --------------------------------------------------------------

bool GatewayDevice::Init()
{
    // The flag lets TakeApplicationAttributes adopt the serial number as the device id only while
    // Init runs; it is cleared on both success and failure.
    m_fInitializing = true;
    // Short-circuits: LoadAttributes does not run when the mode switcher does not recognise a
    // gateway.
    const bool fInitialized = m_pModeSwitcher->IsGatewayDevice() && LoadAttributes();
    m_fInitializing = false;
    return fInitialized;
}

bool GatewayDevice::IsInitializing() const
{
    return m_fInitializing;
}

bool GatewayDevice::HasText(const QString& sItem, const QString& sSubItem) const
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // An empty sub-item reads the item itself. A missing value converts to an empty string and
    // counts as absent.
    const QVariant value =
        sSubItem.isEmpty() ? pAttributes->GetValue(sItem) : pAttributes->GetSubItemValue(sItem, sSubItem);
    return !value.toString().isEmpty();
}

bool GatewayDevice::LoadAttributes()
{
    // A gateway in bootloader mode has no application to query, so only its bootloader attributes
    // are loaded and Init succeeds.
    if (m_OperationMode == Mode_e::Bootloader)
    {
        LoadBootloaderModeAttributes();
        return true;
    }
    LoadAttributesFromConnector();
    // The reply comes back on the receive path, where ParseMetricsReplyPayload fills the serial
    // number and firmware major; the wait below polls for them.
    WritePacket(GatewayPacketBuilder::BuildMetricsQueryPacket(NextSequence()));
    if (!Utils::WaitForCondition(s_dwReplyPoll, s_dwReplyTimeout, [this] { return HasApplicationAttributes(); }))
    {
        Utils::LogWarning({s_sFailedToReadApplicationAttributes, GetId()});
        return false;
    }
    // Must follow the wait, because it copies the serial number that arrived into the device id.
    TakeApplicationAttributes();
    // Set by the metrics reply: true only for firmware above 1.9 when
    // SetTerminalModePossible(true) was called.
    if (GetValue(Item::sHasTerminalMode).toBool())
    {
        // Registers can only be read in terminal mode, so the gateway is switched there and back.
        // A failed register read is logged, but it does not fail Init.
        if (!m_pModeSwitcher->SetTerminalMode())
        {
            return false;
        }
        for (const RegisterRead_t& read : VersionRegisterReads())
        {
            RequestRegisterRead(read.reg, read.sItem, read.sSubItem);
        }
        if (!m_pModeSwitcher->SetApplicationMode())
        {
            return false;
        }
    }
    // Runs after the revision read, since the 1.10.4 check needs the revision. Without terminal
    // mode the revision is empty and reads as 0.
    UpdateBroadcastStopSupport();
    return true;
}

bool GatewayDevice::HasApplicationAttributes() const
{
    // Both values are written by ParseMetricsReplyPayload, so this turns true once a metrics reply
    // has been parsed.
    return HasText(Item::sSerialNumber) && HasText(Item::sFirmwareVersion, SubItem::sMajor);
}

void GatewayDevice::TakeApplicationAttributes()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    if (m_fInitializing)
    {
        // Only during Init; later metrics replies leave the id unchanged.
        pAttributes->SetId(pAttributes->GetValue(Item::sSerialNumber).toString());
    }
    // The build part gets the default segment, which UpdateFirmwareVersionAttribute uses as the
    // fourth part of the text.
    pAttributes->SetSubItemValue(Item::sFirmwareVersion, SubItem::sBuild, s_VersionSegmentDefault);
}

const QList<GatewayDevice::RegisterRead_t>& GatewayDevice::VersionRegisterReads()
{
    // The firmware major and minor come from the metrics reply, so only the firmware revision and
    // the three bootloader parts are read here.
    static const QList<RegisterRead_t> s_Reads{
        {Register_e::FirmwareRevision, Item::sFirmwareVersion, SubItem::sRevision},
        {Register_e::BootloaderMajor, Item::sBootloaderVersion, SubItem::sMajor},
        {Register_e::BootloaderMinor, Item::sBootloaderVersion, SubItem::sMinor},
        {Register_e::BootloaderRevision, Item::sBootloaderVersion, SubItem::sRevision},
    };
    return s_Reads;
}

void GatewayDevice::UpdateBroadcastStopSupport()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    const uint uMajor = pAttributes->GetSubItemValue(Item::sFirmwareVersion, SubItem::sMajor).toUInt();
    const uint uMinor = pAttributes->GetSubItemValue(Item::sFirmwareVersion, SubItem::sMinor).toUInt();
    const uint uRevision = pAttributes->GetSubItemValue(Item::sFirmwareVersion, SubItem::sRevision).toUInt();
    // Examples: 1.10.3 gives false; 1.10.4, 1.11.0 and 2.0.0 give true; 1.9.9 gives false.
    const bool fSupported =
        uMajor > s_uStopSupportMajor ||
        (uMajor == s_uStopSupportMajor &&
         (uMinor > s_uStopSupportMinor || (uMinor == s_uStopSupportMinor && uRevision >= s_uStopSupportRevision)));
    pAttributes->SetValue(Item::sBroadcastStopSupport, fSupported);
}

bool GatewayDevice::RequestRegisterRead(Register_e reg, const QString& sItem, const QString& sSubItem)
{
    // An empty item cannot be waited for, because HasText would then test an empty name.
    if (sItem.isEmpty())
    {
        Utils::LogWarning({s_sInvalidRegisterAttributePair, GetId()});
        return false;
    }
    WritePacket(GatewayPacketBuilder::BuildReadRegisterPacket(reg));
    // Success means ParseRegisterReplyPayload, on the receive path, has written a non-empty value
    // to the target attribute before the timeout.
    if (Utils::WaitForCondition(s_dwReplyPoll, s_dwReplyTimeout,
                                [this, &sItem, &sSubItem] { return HasText(sItem, sSubItem); }))
    {
        return true;
    }
    Utils::LogWarning({s_sFailedToReadTerminalAttributes, GetId()});
    return false;
}

bool GatewayDevice::IsUpdateable()
{
    // In bootloader mode the gateway is treated as able to take an image.
    if (m_OperationMode == Mode_e::Bootloader)
    {
        return true;
    }
    const QString sBootloaderVersion = GetValue(Item::sBootloaderVersion).toString();
    // Otherwise it needs a known bootloader version that is not the one marked as not updateable.
    return !sBootloaderVersion.isEmpty() && sBootloaderVersion != s_sNotUpdateableBootloaderVersion;
}

void GatewayDevice::ParseMetricsReplyPayload(const QByteArray& payload)
{
    const Metrics_t metrics(payload);
    // Example: firmware 0x010A (1.10) is above 0x0109 and has terminal mode if it is allowed;
    // 0x0109 (1.9) never has it.
    const bool fHasTerminalMode = metrics.wFirmwareVersion > s_wLastFirmwareWithoutTerminal && m_fTerminalModePossible;
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    pAttributes->SetValues(
        {{Item::sSerialNumber, QString::number(metrics.wSerialNumber)}, {Item::sHasTerminalMode, fHasTerminalMode}});
    const AttributeItem::ItemViewList_t changed = pAttributes->SetSubItemValues(
        {{Item::sFirmwareVersion, SubItem::sMajor, uint(metrics.wFirmwareVersion >> 8)},
         {Item::sFirmwareVersion, SubItem::sMinor, uint(metrics.wFirmwareVersion & 0xFF)}});
    // The text is rebuilt only when a part changed or the text was never set, so repeated replies
    // leave it alone.
    if (!changed.isEmpty() || pAttributes->GetValue(Item::sFirmwareVersion).isNull())
    {
        UpdateFirmwareVersionAttribute();
    }
}

void GatewayDevice::ParseConfigReplyPayload(const QByteArray& payload)
{
    const Config_t config(payload);
    // A pending request of an item completes when the gateway reports the requested value.
    GetAttributes()->SetValues({{Item::sName, config.sName},
                                {Item::sRfChannel, uint(config.byRfChannel)},
                                {Item::sRfPower, uint(config.byRfPower)},
                                {Item::sRetryCount, uint(config.byRetryCount)},
                                {Item::sEthDisconnectOnIdle, uint(config.byEthernetDisconnectOnIdle)},
                                {Item::sBacklightEnable, config.byBacklightEnable != 0},
                                {Item::sRetryInterval, uint(config.wRetryInterval)},
                                {Item::sEthIdleDisconnectTime, uint(config.wEthernetIdleDisconnectTime)},
                                {Item::sVisibleTxrExpireTime, uint(config.wVisibleTransmitterExpireTime)}});
}

void GatewayDevice::ParseRegisterReplyPayload(quint16 wRegister, const QByteArray& value)
{
    // Example: register 0x0105 is looked up as 5.
    const auto byRegister = static_cast<quint8>(wRegister % s_nRegisterWidth);
    if (byRegister == quint8(Register_e::SerialNumber))
    {
        // The value bytes are taken as Latin-1 text.
        GetAttributes()->SetValue(Item::sSerialNumber, QString::fromLatin1(value));
        return;
    }
    // Registers that are neither the serial number nor in the table are ignored.
    for (const VersionRegister_t& entry : VersionRegisters())
    {
        if (entry.byRegister == byRegister)
        {
            SetVersionPart(entry.sItem, entry.sSubItem, value);
            return;
        }
    }
}

void GatewayDevice::SetVersionPart(const QString& sItem, const QString& sSubItem, const QByteArray& value)
{
    // Not a number: 0.
    GetAttributes()->SetSubItemValue(sItem, sSubItem, value.toUInt());
    // Each part rebuilds the version text of its own item only.
    if (sItem == Item::sFirmwareVersion)
    {
        UpdateFirmwareVersionAttribute();
        return;
    }
    // The bootloader text also refreshes sIsUpdateable, which depends on it.
    UpdateBootloaderVersionAttribute();
}

void GatewayDevice::UpdateFirmwareVersionAttribute()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    const auto part = [&](const QString& sSubItem) {
        return pAttributes->GetSubItemValue(Item::sFirmwareVersion, sSubItem).toString();
    };
    QStringList parts{part(SubItem::sMajor), part(SubItem::sMinor)};
    // A firmware without terminal mode has no revision to read: it reads 0, so the text has the
    // four parts packages name their versions with. With terminal mode the revision is read
    // apart; while it is unknown the text keeps two parts and matches no package.
    const bool fRevisionPending = part(SubItem::sRevision).isEmpty() && GetValue(Item::sHasTerminalMode).toBool();
    if (!fRevisionPending)
    {
        for (const QString& sSubItem : {SubItem::sRevision, SubItem::sBuild})
        {
            const QString sPart = part(sSubItem);
            // A missing revision or build is filled with the default segment. Example: major 1,
            // minor 10, revision 4 and no build give 1.10.4 followed by the default.
            parts << (sPart.isEmpty() ? s_VersionSegmentDefault : sPart);
        }
    }
    pAttributes->SetValue(Item::sFirmwareVersion, parts.join(VRN::Attributes::sVersionSeparator));
}

void GatewayDevice::UpdateBootloaderVersionAttribute()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    const auto part = [&](const QString& sSubItem) {
        return pAttributes->GetSubItemValue(Item::sBootloaderVersion, sSubItem).toString();
    };
    QStringList parts{part(SubItem::sMajor), part(SubItem::sMinor)};
    // Without a revision the bootloader text has two parts.
    if (!part(SubItem::sRevision).isEmpty())
    {
        parts << part(SubItem::sRevision);
    }
    pAttributes->SetValue(Item::sBootloaderVersion, parts.join(VRN::Attributes::sVersionSeparator));
    // Computed after the text is set, so IsUpdateable sees the new version.
    pAttributes->SetValue(DeviceAttributes::Item::sIsUpdateable, IsUpdateable());
}

// ---- Configuration --------------------------------------------------------------------------

void GatewayDevice::SetConfig(const AttributeItem::ItemViewList_t& itemViewList)
{
    // Each view is handled on its own, so a list that changes several configuration items sends
    // one full record per changed item.
    for (const AttributeItem::ItemView_t& view : itemViewList)
    {
        SetConfig(view.nestedItems, view.sItem, view.value);
    }
}

void GatewayDevice::SetConfig(const AttributeItem::NestedItems_t& path, const QString& sItem, const QVariant& value)
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    bool fChanged = false;
    // Only a request that SetRequestedValue reports as a change goes further; an unchanged request
    // sends nothing.
    pAttributes->SetRequestedValue(path, sItem, value, fChanged);
    if (!fChanged)
    {
        return;
    }
    // Nested paths and items outside the configuration record stay recorded as requested but are
    // never sent.
    if (!path.isEmpty() || !ConfigItems().contains(sItem))
    {
        Utils::LogDebug({s_sAttributeItemCannotBeSet, sItem, GetId()});
        return;
    }
    // The gateway takes its whole configuration at once: the other items go as they stand, or
    // as requested where a request of theirs is pending.
    const auto requested = [&](int i) { return pAttributes->GetRequestedValue(ConfigItems().at(i)); };
    // The indices follow ConfigItems: 0 is the name and 8 the backlight flag.
    const Config_t config(requested(0), requested(1), requested(2), requested(3), requested(4), requested(5),
                          requested(6), requested(7), requested(8));
    WritePacket(GatewayPacketBuilder::BuildConfigSetPacket(&config, NextSequence()));
}

// ---- Transmitter frames ---------------------------------------------------------------------

void GatewayDevice::SendToTransmitter(const QByteArray& payload)
{
    // Without an id, as before Init has taken the serial number, the frame cannot name its source
    // and is dropped.
    if (GetId().isEmpty())
    {
        return;
    }
    // Example: a 9-byte payload lacks the second id byte and is dropped.
    if (payload.size() < s_nMinRelayedPayloadLength)
    {
        Utils::LogDebug({s_sTransmitterPayloadTooShort, QString::number(payload.size()), GetId()});
        return;
    }
    const auto byType = static_cast<quint8>(payload.at(s_nFrameTypeOffset));
    if (std::find(std::begin(s_abRelayedFrameTypes), std::end(s_abRelayedFrameTypes), byType) ==
        std::end(s_abRelayedFrameTypes))
    {
        Utils::LogDebug({s_sInvalidTransmitterFrameType, QString::number(byType), GetId()});
        return;
    }
    // The id is big-endian at bytes 8 and 9: 0x12 0x34 gives "4660".
    const QString sTransmitterId = QString::number(
        qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(payload.constData()) + s_nSourceIdOffset));
    const auto pPayload = QSharedPointer<Zarn::DevicePayload>::create();
    pPayload->type = Zarn::DevicePayload::RelayedTransmitterFrame;
    pPayload->sourceDeviceId = GetId();
    pPayload->targetId = sTransmitterId;
    pPayload->targetDeviceIds = {sTransmitterId};
    pPayload->data = payload;
    // The gateway's current RF channel travels with the frame.
    pPayload->settings = {{Zarn::DevicePayload::Settings::sRfChannel, GetValue(Item::sRfChannel)}};
    Q_EMIT DevicePayloadAvailable(pPayload);
}

void GatewayDevice::ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload)
{
    // Transmitter messages are handled only in application mode; in any other mode the payload is
    // dropped without a log.
    if (!pPayload || m_OperationMode != Mode_e::Application)
    {
        return;
    }
    switch (pPayload->type)
    {
    case Zarn::DevicePayload::TransmitterFrame:
        WritePacket(GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(pPayload->data, NextSequence(),
                                                                            s_byUnicastLifetime));
        break;
    case Zarn::DevicePayload::GroupBroadcastFrame:
    {
        const QVariant expireTime = pPayload->settings.value(Zarn::DevicePayload::Settings::sBroadcastExpireTime);
        // A broadcast expire-time setting replaces the default lifetime. It is cut to 8 bits, so
        // 300 becomes 44.
        const auto byLifetime =
            expireTime.isValid() ? static_cast<quint8>(expireTime.toUInt()) : s_byDefaultBroadcastLifetime;
        // The running broadcast is killed first, so the new one replaces it.
        StopCurrentBroadcast();
        WritePacket(GatewayPacketBuilder::BuildTransmitterLoadMessagePacket(pPayload->data, NextSequence(),
                                                                            byLifetime));
        break;
    }
    case Zarn::DevicePayload::StopBroadcast:
        StopCurrentBroadcast();
        break;
    default:
        Utils::LogDebug({s_sCannotHandleDevicePayloadType, QString::number(pPayload->type), GetId()});
        break;
    }
}

void GatewayDevice::StopCurrentBroadcast()
{
    // The kill names the current broadcast, not a particular message.
    const MessageKill_t kill(MessageKill_t::wCurrentBroadcast);
    WritePacket(GatewayPacketBuilder::BuildTransmitterMessageKillPacket(&kill, NextSequence()));
}

// ---- Receiving ------------------------------------------------------------------------------

GatewayDevice::BufferLock_t GatewayDevice::IncomingBufferLock()
{
    // Recursive because the parse paths hold the lock and then call helpers that take it again.
    // The shared_ptr lets a caller keep the lock for as long as it holds the returned value.
    return std::make_shared<std::scoped_lock<std::recursive_mutex>>(m_IncomingBufferMutex);
}

qsizetype GatewayDevice::GetIncomingBufferSize()
{
    const BufferLock_t lock = IncomingBufferLock();
    return m_IncomingBuffer.size();
}

void GatewayDevice::ReceiveFrom(const Connector& connector, const QString& sReadFailure)
{
    const BufferLock_t lock = IncomingBufferLock();
    QByteArray bytes;
    // A failed read is logged, and the buffer stays as it was.
    if (!connector.Read(bytes))
    {
        Utils::LogWarning({sReadFailure, GetId()});
        return;
    }
    if (bytes.isEmpty())
    {
        return;
    }
    // Parsed while the lock is still held, so bytes from another read cannot interleave.
    AppendIncomingData(bytes);
    ParseIncomingData();
}

void GatewayDevice::AppendIncomingData(const QByteArray& bytes)
{
    const BufferLock_t lock = IncomingBufferLock();
    m_IncomingBuffer.append(bytes);
    // Example: a buffer 10 bytes over the limit loses its 10 oldest bytes.
    const qsizetype nExcess = m_IncomingBuffer.size() - s_nMaxIncomingBufferSize;
    if (nExcess <= 0)
    {
        return;
    }
    m_IncomingBuffer.remove(0, nExcess);
    // Warned once per overflow; ConsumeIncomingBytes rearms the warning when parsing consumes
    // bytes.
    if (!m_fIncomingOverflowReported)
    {
        Utils::LogWarning({s_sIncomingBufferFull, GetId()});
        m_fIncomingOverflowReported = true;
    }
}

void GatewayDevice::ConsumeIncomingBytes(qsizetype nCount)
{
    if (nCount <= 0)
    {
        return;
    }
    // Clamped to the buffer size, and any positive count rearms the overflow warning.
    m_IncomingBuffer.remove(0, std::min(nCount, m_IncomingBuffer.size()));
    m_fIncomingOverflowReported = false;
}

void GatewayDevice::ParseIncomingData()
{
    // The Expecting modes parse as the mode they expect, so a reply to a mode switch is understood
    // as soon as it arrives.
    switch (m_OperationMode)
    {
    case Mode_e::Bootloader:
    case Mode_e::ExpectingBootloader:
        ParseBootloaderModeData();
        break;
    case Mode_e::Terminal:
    case Mode_e::ExpectingTerminal:
        ParseTerminalModeData();
        break;
    case Mode_e::Application:
    case Mode_e::ExpectingApplication:
        ParseApplicationModeData();
        break;
    default:
        // Kept until a probe has found the mode.
        Utils::LogWarning({s_sFailedToParseUnknownModePacket});
        // Returns before the helpers are told, and the bytes stay in the buffer.
        return;
    }
    // After each parse both helpers see the new state, the mode switcher first.
    m_pModeSwitcher->OnDeviceData();
    m_pUpdateSession->OnDeviceData();
}

void GatewayDevice::ParseStream(const StreamStep_t& parseAndHandleNext)
{
    const BufferLock_t lock = IncomingBufferLock();
    // A copy is parsed and offsets refer to it; afterwards only the bytes up to the last dwNext
    // are removed from the real buffer.
    const QByteArray buffer = m_IncomingBuffer;
    if (buffer.isEmpty())
    {
        return;
    }
    quint32 dwOffset = 0;
    quint32 dwNext = 0;
    // Each step parses from dwOffset and sets dwNext past what it used. The last dwNext, whether
    // set by a found packet or by the failing step, is the count that is consumed.
    while (parseAndHandleNext(buffer, dwOffset, dwNext))
    {
        dwOffset = dwNext;
    }
    ConsumeIncomingBytes(dwNext);
}

void GatewayDevice::ParseApplicationModeData()
{
    ParseStream([this](const QByteArray& buffer, quint32 dwOffset, quint32& dwNext) {
        AppCommand_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
        if (!GatewayPacketParser::ParseNextApplicationModePacket(buffer, dwOffset, m_OperationMode, command, wSequence,
                                                                 payload, dwNext))
        {
            return false;
        }
        HandleApplicationPacket(command, payload);
        return true;
    });
}

void GatewayDevice::HandleApplicationPacket(AppCommand_e command, const QByteArray& payload)
{
    switch (command)
    {
    case AppCommand_e::MetricsReply:
        ParseMetricsReplyPayload(payload);
        break;
    case AppCommand_e::ConfigReply:
        ParseConfigReplyPayload(payload);
        break;
    // Ignored commands are consumed without action.
    case AppCommand_e::Ignored:
        break;
    case AppCommand_e::TransmitterReplyMessage:
        // Relayed transmitter replies are re-emitted as device payloads.
        SendToTransmitter(payload);
        break;
    default:
        Utils::LogDebug({s_sFailedToParseUnknownApplicationCommand, QString::number(quint16(command))});
        break;
    }
}

void GatewayDevice::ParseTerminalModeData()
{
    ParseStream([this](const QByteArray& buffer, quint32 dwOffset, quint32& dwNext) {
        TerminalCommand_e command{};
        quint16 wRegister = 0;
        QByteArray value;
        if (!GatewayPacketParser::ParseNextTerminalModePacket(buffer, dwOffset, m_OperationMode, command, wRegister,
                                                              value, dwNext))
        {
            return false;
        }
        // Only register values are understood in terminal mode; other commands are logged and
        // consumed.
        if (command == TerminalCommand_e::RegisterValue)
        {
            ParseRegisterReplyPayload(wRegister, value);
        }
        else
        {
            Utils::LogDebug({s_sFailedToParseUnknownTerminalCommand, QString::number(quint8(command))});
        }
        return true;
    });
}

void GatewayDevice::ParseBootloaderModeData()
{
    const BufferLock_t lock = IncomingBufferLock();
    // Unlike ParseStream, this parses the live buffer from 0 and consumes after each packet, so a
    // rejected acknowledgement stops the loop and leaves the later bytes for the next pass.
    for (;;)
    {
        quint32 dwNext = 0;
        BootCommand_e command{};
        AckCode_e ackCode{};
        const bool fFound = GatewayPacketParser::ParseNextBootloaderModePacket(m_IncomingBuffer, 0, m_OperationMode,
                                                                               command, ackCode, dwNext);
        // Consumed even when nothing was found, so skipped bytes do not come back.
        ConsumeIncomingBytes(dwNext);
        if (!fFound)
        {
            return;
        }
        if (command != BootCommand_e::Data)
        {
            Utils::LogDebug({s_sFailedToParseUnknownBootloaderCommand, QString::number(quint8(command))});
            // Non-data commands are dropped, and the loop goes on with the next packet.
            continue;
        }
        // Recorded before handling, so GetLastBootloaderAck also shows a rejected code.
        m_LastBootloaderAck = ackCode;
        if (!HandleBootloaderAck(ackCode))
        {
            // A rejected acknowledgement stops parsing for this pass.
            return;
        }
    }
}

bool GatewayDevice::HandleBootloaderAck(AckCode_e ackCode)
{
    const bool fAccepted = ackCode == AckCode_e::Accepted;
    // An upload takes its acknowledgements and ends on a bad one with its own warning.
    if (m_pUpdateSession->TakeBootloaderAck(fAccepted))
    {
        // Inside an upload the session has taken the code, and the probe path below is skipped.
        return fAccepted;
    }
    // Outside an upload the bootloader answers probes.
    m_pModeSwitcher->OnBootloaderProbeAnswered();
    if (!fAccepted)
    {
        Utils::LogWarning({s_sBadBootloaderAck, GetId()});
    }
    return fAccepted;
}

// ---- Firmware upload ------------------------------------------------------------------------

bool GatewayDevice::RequestFirmwareUpdate(const QString& sPackageId)
{
    if (!m_pPacketController)
    {
        Utils::LogWarning({s_sFwPacketNotSet, GetId()});
        return false;
    }
    // Only one update at a time; a second request is refused without a log.
    if (IsUpdating())
    {
        return false;
    }
    // The application binary of the main target is fetched from the package, and the session
    // decides whether it can start with it.
    return m_pUpdateSession->Start(sPackageId,
                                   m_pPacketController->GetApplicationBinary(sPackageId, s_sUpdateMainTarget));
}

void GatewayDevice::OnDisconnected()
{
    // The update session learns of the lost link before the base class handles the disconnect.
    EndUpdateOnLinkLoss();
    Device::OnDisconnected();
}

void GatewayDevice::EndUpdateOnLinkLoss()
{
    m_pUpdateSession->OnLinkLost();
}

} // namespace VRN::Zarn
