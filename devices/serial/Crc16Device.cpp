#include "devices/serial/Crc16Device.h"

#include "core/Utils.h"
#include "devices/serial/CliPacketParser.h"
#include "devices/serial/Crc16CliPacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketParser.h"
#include "firmware/PacketController.h"

namespace VRN
{

namespace
{

const QString s_sFirmwareSizeUpdated = QStringLiteral("Firmware size updated:");

} // namespace

Crc16Device::Crc16Device(const QSharedPointer<DeviceAttributes>& pAttributes, const QString& sId,
                         const QSharedPointer<PacketController>& pPacketController)
    : Device(pAttributes, sId), m_pPacketController(pPacketController), m_pUpdateWatchdog(new QTimer(this))
{
    m_pUpdateWatchdog->setSingleShot(true);
    m_pUpdateWatchdog->setInterval(static_cast<int>(s_dwDefaultUpdateInactivityTimeout));
    connect(m_pUpdateWatchdog, &QTimer::timeout, this, &Crc16Device::OnUpdateStalled);
}

Crc16Device::~Crc16Device() = default;

bool Crc16Device::IsUpdateable()
{
    return true;
}

void Crc16Device::SetUpdateInactivityTimeout(uint32_t dwMilliseconds)
{
    m_pUpdateWatchdog->setInterval(static_cast<int>(dwMilliseconds));
}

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
    const auto lock = IncomingBufferLock();
    const Connector::Ptr_t pConnector = GetConnector();
    QByteArray bytes;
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

void Crc16Device::ParseIncomingData()
{
    const auto lock = IncomingBufferLock();
    const qsizetype nCount = m_IncomingBuffer.size();
    ICrc16SerialProtocol::Command_e command{};
    ICrc16SerialProtocol::SubCommand_e subCommand{};
    QByteArray payload;
    for (qsizetype i = 0; i < nCount; ++i)
    {
        if (ParseNextCrc16Packet(m_IncomingBuffer.at(i), command, subCommand, payload))
        {
            HandleCrc16Packet(command, subCommand, payload);
        }
    }
    m_IncomingBuffer.remove(0, nCount);
}

std::shared_ptr<std::scoped_lock<std::recursive_mutex>> Crc16Device::IncomingBufferLock()
{
    return std::make_shared<std::scoped_lock<std::recursive_mutex>>(m_IncomingBufferLock);
}

void Crc16Device::HandleCrc16Packet(const ICrc16SerialProtocol::Command_e&,
                                    const ICrc16SerialProtocol::SubCommand_e& subCommand, const QByteArray& payload)
{
    switch (subCommand)
    {
    case ICrc16SerialProtocol::SubCommand_e::Cli:
        ++m_qwCliTextCount;
        Q_EMIT IncomingCliMessage(CliPacketParser::DecodePayloadText(payload));
        break;
    case ICrc16SerialProtocol::SubCommand_e::FwUpdate:
        ParseFwUpdatePacket(payload);
        break;
    default:
        break;
    }
}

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
    command = it.value();
    return true;
}

void Crc16Device::ReadPendingBytes()
{
    const Connector::Ptr_t pConnector = GetConnector();
    if (pConnector && pConnector->IsConnected())
    {
        OnIncomingData();
    }
}

bool Crc16Device::LoadCliAttribute(const QString& sKey)
{
    return LoadCliAttribute(sKey, s_dwDefaultCliTimeout, s_dwDefaultCliPoll);
}

bool Crc16Device::LoadCliAttribute(const QString& sKey, quint32 dwTimeoutMs, quint32 dwPollMs)
{
    const Device::Ptr_t pSelf = sharedFromThis();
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
    // A reply is taken only for the command sent here: texts already waiting belong to earlier
    // commands, and the account packet's own reply is let through before the command goes.
    ReadPendingBytes();
    if (!command.sSuArgument.isEmpty())
    {
        const quint64 qwBefore = m_qwCliTextCount;
        if (!WritePacket(Crc16CliPacketBuilder::BuildCliUserPacket(command.sSuArgument)))
        {
            return false;
        }
        Utils::WaitForCondition(dwPollMs, dwTimeoutMs, [this, qwBefore] { return m_qwCliTextCount > qwBefore; });
        ReadPendingBytes();
    }
    QObject replyContext;
    QVariant value;
    connect(this, &Crc16Device::IncomingCliMessage, &replyContext, [&value, &command](const QString& sMessage) {
        if (!value.isValid())
        {
            CliPacketParser::ParseCliResponse(sMessage, command.sResponsePattern, CliPacketParser::s_IgnoreRegEx,
                                              value);
        }
    });
    if (!WritePacket(Crc16CliPacketBuilder::BuildCliPacket(command.sCommand)))
    {
        return false;
    }
    if (!Utils::WaitForCondition(dwPollMs, dwTimeoutMs, [&value] { return value.isValid(); }))
    {
        Utils::LogWarning({s_sFailedToReadAttribute, sKey});
        return false;
    }
    SetAttributeValue(sKey, value);
    return true;
}

bool Crc16Device::LoadCliAttributes()
{
    const Device::Ptr_t pSelf = sharedFromThis();
    bool fAllLoaded = true;
    const QStringList keys = GetLoadableAttributeItems();
    for (const QString& sKey : keys)
    {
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
    for (int i = 0; i < s_SubItems.size() && i < parts.size(); ++i)
    {
        pAttributes->SetSubItemValue(DeviceAttributes::Item::sFirmwareVersion, s_SubItems.at(i),
                                     parts.at(i).toUInt(nullptr, 10));
    }
    pAttributes->SetValue(DeviceAttributes::Item::sFirmwareVersion, sText);
}

bool Crc16Device::TakeUpdateImages(const QString& sPackageId, UpdateImages_t& images) const
{
    images.sVersion = m_pPacketController->GetVersion(sPackageId);
    images.images = m_pPacketController->GetApplicationBinaries(sPackageId);
    if (images.sVersion.isEmpty() || images.images.isEmpty())
    {
        return false;
    }
    for (auto it = images.images.cbegin(); it != images.images.cend(); ++it)
    {
        if (it.value().isEmpty())
        {
            return false;
        }
        images.imageVersions.insert(it.key(), m_pPacketController->GetApplicationVersion(sPackageId, it.key()));
    }
    return true;
}

bool Crc16Device::RequestFirmwareUpdate(const QString& sPackageId)
{
    if (!m_pPacketController)
    {
        Utils::LogWarning({s_sFwPacketNotSet, GetId()});
        return false;
    }
    if (IsUpdating())
    {
        return false;
    }
    UpdateImages_t images;
    if (!TakeUpdateImages(sPackageId, images))
    {
        Utils::LogWarning({s_sFwPacketNotAvailable, GetId(), sPackageId});
        GetAttributes()->SetValue(DeviceAttributes::Item::sUpdateMessages, QStringList{s_sFwPacketNotAvailable});
        return false;
    }
    m_sPackageId = sPackageId;
    m_UpdateImages = images;
    m_CountedImageIds.clear();
    m_qwTotalSize = 0;
    m_qwSentBytes = 0;
    m_dwLastCountedTag = 0;
    GetAttributes()->SetValue(DeviceAttributes::Item::sUpdateMessages, QVariant());
    if (!WritePacket(Crc16FirmwarePacketBuilder::BuildConnectRequestPacket(images.sVersion)))
    {
        m_sPackageId.clear();
        m_UpdateImages = {};
        return false;
    }
    m_pUpdateWatchdog->start();
    return true;
}

void Crc16Device::ParseFwUpdatePacket(const QByteArray& packet)
{
    FwUpdate::Command_e command{};
    quint8 byTag = 0;
    QByteArray payload;
    if (!Crc16FirmwarePacketParser::ParseFwUpdatePacket(packet, command, byTag, payload))
    {
        return;
    }
    if (!m_sPackageId.isEmpty() && command != FwUpdate::Command_e::Disconnect)
    {
        m_pUpdateWatchdog->start();
    }
    QString sText;
    switch (command)
    {
    case FwUpdate::Command_e::DescriptorRequest:
    {
        quint16 wImage = 0;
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
        FwUpdateCompleteHandler();
        break;
    case FwUpdate::Command_e::InfoMessage:
        Crc16FirmwarePacketParser::ParseMessageString(payload, sText);
        Utils::LogDebug({s_sFirmwareUpdateInfo, GetId(), sText});
        AppendUpdateMessage(sText);
        return;
    case FwUpdate::Command_e::ErrorMessage:
        Crc16FirmwarePacketParser::ParseMessageString(payload, sText);
        Utils::LogWarning({s_sFirmwareUpdateError, GetId(), sText});
        AppendUpdateMessage(sText);
        return;
    default:
        break;
    }
    AppendUpdateMessage(QString());
}

void Crc16Device::AppendUpdateMessage(const QString& sText)
{
    // Every accepted packet writes the list back; only info and error texts extend it.
    QStringList messages = GetValue(DeviceAttributes::Item::sUpdateMessages).toStringList();
    if (!sText.isNull())
    {
        messages.append(sText);
    }
    GetAttributes()->SetValue(DeviceAttributes::Item::sUpdateMessages, messages);
}

QByteArray Crc16Device::GetImageBinary(quint16 wImage)
{
    if (!m_pPacketController || m_sPackageId.isEmpty())
    {
        return {};
    }
    return m_UpdateImages.images.value(GetFwImageTargetString(wImage));
}

quint32 Crc16Device::GetUpdateProgress() const
{
    if (m_qwTotalSize == 0)
    {
        return 0;
    }
    return static_cast<quint32>(std::min<quint64>(m_qwSentBytes * 100 / m_qwTotalSize, 100));
}

void Crc16Device::SetProgress()
{
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    pAttributes->SetValue(DeviceAttributes::Item::sUpdateProgress, GetUpdateProgress());
    pAttributes->SetValue(DeviceAttributes::Item::sIsUpdating, true);
}

void Crc16Device::FwUpdateDescriptorRequestHandler(quint16 wImage, quint8 byTag)
{
    const QByteArray image = GetImageBinary(wImage);
    if (image.isEmpty())
    {
        return;
    }
    if (!m_CountedImageIds.contains(wImage))
    {
        m_CountedImageIds.append(wImage);
        m_qwTotalSize += static_cast<quint64>(image.size());
        Utils::LogDebug({s_sFirmwareSizeUpdated, QString::number(m_qwTotalSize)});
        SetProgress();
    }
    const QString sImageVersion = m_UpdateImages.imageVersions.value(GetFwImageTargetString(wImage));
    WritePacket(Crc16FirmwarePacketBuilder::BuildImageDescriptorResponsePacket(
        wImage, static_cast<quint32>(image.size()), byTag, sImageVersion));
}

void Crc16Device::FwUpdateImageDataRequestHandler(quint16 wImage, quint8 byTag, quint32 dwOffset, quint8 byMaxCount)
{
    const QByteArray image = GetImageBinary(wImage);
    if (image.isEmpty())
    {
        return;
    }
    quint32 dwSent = 0;
    const QByteArray packet =
        Crc16FirmwarePacketBuilder::BuildImageDataResponsePacket(wImage, byTag, dwOffset, byMaxCount, image, dwSent);
    if (packet.isEmpty())
    {
        Utils::LogWarning({s_sFailedToBuildImageData, GetId(), QString::number(dwOffset)});
        return;
    }
    if (!WritePacket(packet))
    {
        return;
    }
    if (byTag != m_dwLastCountedTag)
    {
        m_qwSentBytes += dwSent;
        m_dwLastCountedTag = byTag;
        SetProgress();
    }
}

void Crc16Device::FwUpdateDisconnectHandler(quint8 byTag)
{
    WritePacket(Crc16FirmwarePacketBuilder::BuildDisconnectionAckPacket(byTag));
    EndUpdate();
}

void Crc16Device::EndUpdate()
{
    m_pUpdateWatchdog->stop();
    const QSharedPointer<DeviceAttributes> pAttributes = GetAttributes();
    pAttributes->SetValue(DeviceAttributes::Item::sUpdateProgress, QVariant());
    pAttributes->SetValue(DeviceAttributes::Item::sIsUpdating, false);
}

void Crc16Device::OnUpdateStalled()
{
    Utils::LogWarning({s_sFirmwareUpdateStalled, GetId(), m_sPackageId});
    AppendUpdateMessage(s_sFirmwareUpdateStalled);
    EndUpdate();
}

} // namespace VRN
