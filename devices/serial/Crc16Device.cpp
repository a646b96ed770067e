/*
 * Turns the serial link's bytes into device actions and sends the host's packets back through the
 * connector. OnIncomingData appends each read to the incoming buffer, and ParseIncomingData feeds
 * the bytes one at a time to the inherited receiver. It dispatches each complete packet by
 * sub-command, either as command-line text on the IncomingCliMessage signal or to firmware-update
 * parsing, which forwards every device request to the update session created in the constructor.
 * Command-line reads send a command packet and connect a one-shot reply check to that signal.
 * LoadCliAttribute then waits by polling, and StartCliRead waits on a timer.
 */
#include "devices/serial/Crc16Device.h"

#include "core/Utils.h"
#include "devices/serial/CliPacketParser.h"
#include "devices/serial/Crc16CliPacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketParser.h"
#include "firmware/PacketController.h"

#include <QTimer>

namespace VRN
{

Crc16Device::Crc16Device(const QSharedPointer<DeviceAttributes>& pAttributes, const QString& sId,
                         const QSharedPointer<PacketController>& pPacketController)
    : Device(pAttributes, sId),
      m_pPacketController(pPacketController),
      m_pUpdateSession(new FwUpdateSession(*this, pPacketController))
{
}

Crc16Device::~Crc16Device() = default;

// Every CRC-16 device reports itself updateable; RequestFirmwareUpdate still refuses without a
// packet controller or while an update runs.
bool Crc16Device::IsUpdateable()
{
    return true;
}

FwUpdateSession& Crc16Device::GetUpdateSession()
{
    return *m_pUpdateSession;
}

// True only when a connector exists and its Write succeeds; a missing connector and a failed write
// both log the same warning with the device id.
bool Crc16Device::WritePacket(const QByteArray& packet)
{
    const Connector::Ptr_t pConnector = GetConnector();
    if (pConnector && pConnector->Write(packet))
    {
        return true;
    }
    Utils::LogWarning({s_sFailedToWrite, GetId()});
    return false;
}

void Crc16Device::OnIncomingData()
{
    // The token is held until return, so appending and parsing run under one lock; the mutex is
    // recursive, so ParseIncomingData can take it again on this thread.
    const auto lock = IncomingBufferLock();
    const Connector::Ptr_t pConnector = GetConnector();
    QByteArray bytes;
    // A missing connector or failed read leaves the buffer unchanged, and an empty read returns
    // without parsing.
    if (!pConnector || !pConnector->Read(bytes))
    {
        Utils::LogWarning({s_sFailedToRead, GetId()});
        return;
    }
    if (bytes.isEmpty())
    {
        return;
    }
    m_IncomingBuffer.append(bytes);
    ParseIncomingData();
}

void Crc16Device::OnDisconnected()
{
    // The session learns of the lost link before the base class handles the disconnect.
    EndUpdateOnLinkLoss();
    Device::OnDisconnected();
}

void Crc16Device::EndUpdateOnLinkLoss()
{
    m_pUpdateSession->OnLinkLost();
}

void Crc16Device::ParseIncomingData()
{
    const auto lock = IncomingBufferLock();
    // Bytes leave the incoming buffer before they are parsed, and the position in them is kept
    // here, not on the stack: a handler that waits, and so lets this run again for newer bytes,
    // goes on from the next unparsed byte. Every byte is parsed once, in arrival order.
    ICrc16SerialProtocol::Command_e command{};
    ICrc16SerialProtocol::SubCommand_e subCommand{};
    QByteArray payload;
    while (true)
    {
        // When the current chunk is used up, whatever arrived since is taken as the next one; the
        // loop ends only when the incoming buffer is empty too.
        if (m_nParsePosition >= m_ParseChunk.size())
        {
            // Emptying the buffer means bytes appended while a handler runs go into the next chunk
            // and never change the chunk being walked.
            m_ParseChunk = std::exchange(m_IncomingBuffer, QByteArray());
            m_nParsePosition = 0;
            if (m_ParseChunk.isEmpty())
            {
                return;
            }
        }
        // The position moves on before the handler runs, so a nested run starts after this byte
        // instead of feeding it twice.
        const char byte = m_ParseChunk.at(m_nParsePosition++);
        // The outputs are reused on every pass and are only overwritten when a packet completes.
        if (ParseNextCrc16Packet(byte, command, subCommand, payload))
        {
            HandleCrc16Packet(command, subCommand, payload);
        }
    }
}

LockToken_t Crc16Device::IncomingBufferLock()
{
    return TakeLockToken(m_IncomingBufferLock);
}

// Only the sub-command selects the handling; unknown sub-commands are dropped. Subclasses may
// override this to handle more.
void Crc16Device::HandleCrc16Packet(const ICrc16SerialProtocol::Command_e&,
                                    const ICrc16SerialProtocol::SubCommand_e& subCommand, const QByteArray& payload)
{
    switch (subCommand)
    {
    case ICrc16SerialProtocol::SubCommand_e::Cli:
        Q_EMIT IncomingCliMessage(CliPacketParser::DecodePayloadText(payload));
        break;
    case ICrc16SerialProtocol::SubCommand_e::FwUpdate:
        ParseFwUpdatePacket(payload);
        break;
    default:
        break;
    }
}

// The base class has no command-line attributes, so LoadCliAttributes loads nothing and
// SendCliCommand refuses every key until a subclass overrides this.
const QMap<QString, CliCommand_t>& Crc16Device::GetAttributeCliCommands() const
{
    static const QMap<QString, CliCommand_t> s_Empty;
    return s_Empty;
}

void Crc16Device::SetAttributeValue(const QString&, const QVariant&)
{
}

void Crc16Device::FwUpdateCompleteHandler()
{
    Q_EMIT FirmwareUpdateCompleted();
}

QStringList Crc16Device::GetLoadableAttributeItems() const
{
    // Keys come back in QMap order, which is sorted by key.
    return GetAttributeCliCommands().keys();
}

bool Crc16Device::GetAttributeCliCommand(const QString& sKey, CliCommand_t& command) const
{
    const QMap<QString, CliCommand_t>& commands = GetAttributeCliCommands();
    const auto it = commands.constFind(sKey);
    if (it == commands.cend())
    {
        return false;
    }
    // The caller's command is only written when the key exists.
    command = it.value();
    return true;
}

void Crc16Device::ReadPendingBytes()
{
    const Connector::Ptr_t pConnector = GetConnector();
    // Reads only while connected; SendCliCommand uses this to drain stale replies before it
    // connects its reply check.
    if (pConnector && pConnector->IsConnected())
    {
        OnIncomingData();
    }
}

bool Crc16Device::SendCliCommand(const QString& sKey, QObject* pContext, const CliReply_t& onReply)
{
    const Connector::Ptr_t pConnector = GetConnector();
    if (!pConnector || !pConnector->IsConnected())
    {
        return false;
    }
    CliCommand_t command;
    if (!GetAttributeCliCommand(sKey, command))
    {
        Utils::LogWarning({s_sAttributeNotSupported, sKey});
        return false;
    }
    // Texts already waiting answer earlier commands: they are handled before the reply check is
    // connected. The account packet goes out right before the command, without waiting for an
    // answer the device may never give; its answer arrives ahead of the command's and is refused
    // by the command's pattern like any other text that is not the value.
    ReadPendingBytes();
    if (!command.sSuArgument.isEmpty() && !WritePacket(Crc16CliPacketBuilder::BuildCliUserPacket(command.sSuArgument)))
    {
        return false;
    }
    // The flag is shared by every copy of the lambda, so only the first reply that matches the
    // pattern reaches onReply. The connection itself stays until pContext is destroyed or the
    // caller disconnects it.
    const auto pTaken = std::make_shared<bool>(false);
    connect(this, &Crc16Device::IncomingCliMessage, pContext,
            [pTaken, onReply, sPattern = command.sResponsePattern](const QString& sMessage) {
                QVariant value;
                if (*pTaken ||
                    !CliPacketParser::ParseCliResponse(sMessage, sPattern, CliPacketParser::s_IgnoreRegEx, value))
                {
                    return;
                }
                *pTaken = true;
                onReply(value);
            });
    return WritePacket(Crc16CliPacketBuilder::BuildCliPacket(command.sCommand));
}

bool Crc16Device::LoadCliAttribute(const QString& sKey)
{
    // Uses the class defaults s_dwDefaultCliTimeout and s_dwDefaultCliPoll, in milliseconds.
    return LoadCliAttribute(sKey, s_dwDefaultCliTimeout, s_dwDefaultCliPoll);
}

bool Crc16Device::LoadCliAttribute(const QString& sKey, quint32 dwTimeoutMs, quint32 dwPollMs)
{
    // Holds a shared reference to this device until the method returns.
    const Device::Ptr_t pSelf = sharedFromThis();
    // The context lives on the stack; destroying it at return removes the reply connection, so a
    // reply after the time-out never writes to the gone value.
    QObject replyContext;
    QVariant value;
    if (!SendCliCommand(sKey, &replyContext, [&value](const QVariant& reply) { value = reply; }))
    {
        return false;
    }
    // Completion is seen as the value becoming valid. SetAttributeValue is only called after that.
    if (!Utils::WaitForCondition(dwPollMs, dwTimeoutMs, [&value] { return value.isValid(); }))
    {
        Utils::LogWarning({s_sFailedToReadAttribute, sKey});
        return false;
    }
    SetAttributeValue(sKey, value);
    return true;
}

void Crc16Device::StartCliRead(const QString& sKey, quint32 dwTimeoutMs, QObject* pContext,
                               const std::function<void(bool)>& done)
{
    // The read lives in its own object: whatever ends it first (reply or time-out) deletes it,
    // which also cuts the other path.
    auto* pRead = new QObject(pContext);
    auto* pTimer = new QTimer(pRead);
    pTimer->setSingleShot(true);
    // Shared by the reply and time-out paths. It stops the timer and cuts every connection from
    // this device to pRead at once, before the deferred delete, and only then reports.
    const auto finish = [this, pRead, pTimer, done](bool fRead) {
        pTimer->stop();
        disconnect(this, nullptr, pRead, nullptr);
        // A deferred delete is used because finish runs inside a slot whose context is pRead.
        pRead->deleteLater();
        done(fRead);
    };
    const bool fSent = SendCliCommand(sKey, pRead, [this, sKey, finish](const QVariant& value) {
        SetAttributeValue(sKey, value);
        finish(true);
    });
    if (!fSent)
    {
        // Deleting the read object also removes any reply check SendCliCommand already connected;
        // done is then called before StartCliRead returns.
        delete pRead;
        done(false);
        return;
    }
    connect(pTimer, &QTimer::timeout, pRead, [sKey, finish] {
        Utils::LogWarning({s_sFailedToReadAttribute, sKey});
        finish(false);
    });
    // The timer only starts once the command was sent.
    pTimer->start(static_cast<int>(dwTimeoutMs));
}

bool Crc16Device::LoadCliAttributes()
{
    const Device::Ptr_t pSelf = sharedFromThis();
    bool fAllLoaded = true;
    const QStringList keys = GetLoadableAttributeItems();
    for (const QString& sKey : keys)
    {
        // LoadCliAttribute is called first, so every key is tried even after a failure. For
        // example, if key A fails, the result becomes false but key B is still loaded.
        fAllLoaded = LoadCliAttribute(sKey) && fAllLoaded;
    }
    return fAllLoaded;
}

void Crc16Device::ParseFwVersion(const QString& sText)
{
    static const QStringList s_SubItems = {DeviceAttributes::Item::SubItem::sMajor,
                                           DeviceAttributes::Item::SubItem::sMinor,
                                           DeviceAttributes::Item::SubItem::sRevision,
                                           DeviceAttributes::Item::SubItem::sBuild};
    const QStringList parts = sText.split(Attributes::sVersionSeparator, Qt::KeepEmptyParts);
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    // Parts map in order to major, minor, revision and build. Parts 1, 2 and 3 set major 1, minor
    // 2 and revision 3 and leave build as it was; extra parts are ignored, and a part that is not
    // a number gives 0.
    for (int i = 0; i < s_SubItems.size() && i < parts.size(); ++i)
    {
        pAttributes->SetSubItemValue(DeviceAttributes::Item::sFirmwareVersion, s_SubItems.at(i),
                                     parts.at(i).toUInt(nullptr, 10));
    }
    // The full text is stored as the item's value next to its sub-items.
    pAttributes->SetValue(DeviceAttributes::Item::sFirmwareVersion, sText);
}

bool Crc16Device::RequestFirmwareUpdate(const QString& sPackageId)
{
    if (!m_pPacketController)
    {
        Utils::LogWarning({s_sFwPacketNotSet, GetId()});
        return false;
    }
    // A second request during an update is refused without a warning.
    if (IsUpdating())
    {
        return false;
    }
    return m_pUpdateSession->Start(sPackageId);
}

void Crc16Device::ParseFwUpdatePacket(const QByteArray& packet)
{
    FwUpdate::Command_e command{};
    quint8 byTag = 0;
    QByteArray payload;
    // The parser logs its own warning for malformed packets, so the packet is just dropped here.
    if (!Crc16FirmwarePacketParser::ParseFwUpdatePacket(packet, command, byTag, payload))
    {
        return;
    }
    QString sText;
    switch (command)
    {
    case FwUpdate::Command_e::DescriptorRequest:
    {
        quint16 wImage = 0;
        // Descriptor and image-data requests reach the session only when their payload parses.
        if (Crc16FirmwarePacketParser::RarseDescriptorRequest(payload, wImage))
        {
            FwUpdateDescriptorRequestHandler(wImage, byTag);
        }
        break;
    }
    case FwUpdate::Command_e::ImageDataRequest:
    {
        quint16 wImage = 0;
        quint32 dwOffset = 0;
        quint8 byMaxCount = 0;
        if (Crc16FirmwarePacketParser::RarseImageDataRequest(payload, wImage, dwOffset, byMaxCount))
        {
            FwUpdateImageDataRequestHandler(wImage, byTag, dwOffset, byMaxCount);
        }
        break;
    }
    case FwUpdate::Command_e::Disconnect:
        FwUpdateDisconnectHandler(byTag);
        break;
    case FwUpdate::Command_e::UpdateComplete:
        Utils::LogDebug({s_sFirmwareUpdateComplete, GetId()});
        // The session is told of completion before the complete handler emits
        // FirmwareUpdateCompleted.
        m_pUpdateSession->OnUpdateComplete();
        FwUpdateCompleteHandler();
        break;
    case FwUpdate::Command_e::InfoMessage:
        // Info and error texts both go to the session as device messages; they differ only in the
        // log level.
        Crc16FirmwarePacketParser::ParseMessageString(payload, sText);
        Utils::LogDebug({s_sFirmwareUpdateInfo, GetId(), sText});
        m_pUpdateSession->OnDeviceMessage(sText);
        break;
    case FwUpdate::Command_e::ErrorMessage:
        Crc16FirmwarePacketParser::ParseMessageString(payload, sText);
        Utils::LogWarning({s_sFirmwareUpdateError, GetId(), sText});
        m_pUpdateSession->OnDeviceMessage(sText);
        break;
    default:
        break;
    }
}

QByteArray Crc16Device::GetImageBinary(quint16 wImage)
{
    return m_pUpdateSession->GetImageBinary(wImage);
}

quint32 Crc16Device::GetUpdateProgress() const
{
    return m_pUpdateSession->GetProgress();
}

// These handlers only forward to the update session, with the tag unchanged.
void Crc16Device::FwUpdateDescriptorRequestHandler(quint16 wImage, quint8 byTag)
{
    m_pUpdateSession->OnDescriptorRequest(wImage, byTag);
}

void Crc16Device::FwUpdateImageDataRequestHandler(quint16 wImage, quint8 byTag, quint32 dwOffset, quint8 byMaxCount)
{
    m_pUpdateSession->OnImageDataRequest(wImage, byTag, dwOffset, byMaxCount);
}

void Crc16Device::FwUpdateDisconnectHandler(quint8 byTag)
{
    m_pUpdateSession->OnDisconnect(byTag);
}

} // namespace VRN
