#pragma once

#include "devices/Device.h"
#include "devices/serial/CliCommand.h"
#include "devices/serial/Crc16PacketParser.h"
#include "devices/serial/ICrc16SerialProtocol.h"

#include <QMap>
#include <QTimer>

#include <memory>
#include <mutex>

namespace VRN
{

class PacketController;

// Base of every device that speaks the CRC-16 serial protocol: turns received bytes into
// packets, reads values through the device command line and serves the firmware update that
// the device itself drives, reporting it through "isUpdating", "updateProgress" and
// "updateMessages".
class Crc16Device : public Device, public Crc16PacketParser
{
    Q_OBJECT

public:
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read data from CRC-16 Device");
    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write data to CRC-16 Device");
    static inline const QString s_sFailedToBuildImageData = QStringLiteral("Failed to build image data response");
    static inline const QString s_sAttributeNotSupported = QStringLiteral("Attribute not supported");
    static inline const QString s_sFailedToReadAttribute = QStringLiteral("Failed to load attribute");
    static inline const QString s_sFwPacketNotSet = QStringLiteral("Firmware packet not set");
    static inline const QString s_sFwPacketNotAvailable =
        QStringLiteral("The firmware package is not available or has no images");
    static inline const QString s_sFirmwareUpdateInfo = QStringLiteral("FW INFO");
    static inline const QString s_sFirmwareUpdateError = QStringLiteral("FW ERROR");
    static inline const QString s_sFirmwareUpdateComplete = QStringLiteral("Firmware update complete");
    static inline const QString s_sFirmwareUpdateStalled =
        QStringLiteral("Firmware update ended: the device stopped asking for data");

    // How long an update may go without a request from the device before it is ended.
    static constexpr uint32_t s_dwDefaultUpdateInactivityTimeout = 30000;
    static constexpr uint32_t s_dwDefaultCliTimeout = 500;
    static constexpr uint32_t s_dwDefaultCliPoll = 50;

    Crc16Device(const QSharedPointer<DeviceAttributes>& pAttributes, const QString& sId,
                const QSharedPointer<PacketController>& pPacketController);
    ~Crc16Device() override;

    bool IsUpdateable() override;
    bool RequestFirmwareUpdate(const QString& sPackageId) override;

    virtual void HandleCrc16Packet(const ICrc16SerialProtocol::Command_e& command,
                                   const ICrc16SerialProtocol::SubCommand_e& subCommand, const QByteArray& payload);
    virtual const QMap<QString, CliCommand_t>& GetAttributeCliCommands() const;
    virtual void SetAttributeValue(const QString& sKey, const QVariant& value);
    virtual QString GetFwImageTargetString(quint16 wImage) = 0;
    virtual void FwUpdateCompleteHandler();

    bool LoadCliAttribute(const QString& sKey);
    bool LoadCliAttribute(const QString& sKey, quint32 dwTimeoutMs, quint32 dwPollMs);
    bool LoadCliAttributes();
    QStringList GetLoadableAttributeItems() const;
    bool GetAttributeCliCommand(const QString& sKey, CliCommand_t& command) const;
    void ParseFwVersion(const QString& sText);

    void ParseIncomingData();
    std::shared_ptr<std::scoped_lock<std::recursive_mutex>> IncomingBufferLock();

    void ParseFwUpdatePacket(const QByteArray& packet);
    void FwUpdateDescriptorRequestHandler(quint16 wImage, quint8 byTag);
    void FwUpdateImageDataRequestHandler(quint16 wImage, quint8 byTag, quint32 dwOffset, quint8 byMaxCount);
    void FwUpdateDisconnectHandler(quint8 byTag);
    QByteArray GetImageBinary(quint16 wImage);
    quint32 GetUpdateProgress() const;

    void SetUpdateInactivityTimeout(uint32_t dwMilliseconds);

public Q_SLOTS:
    void OnIncomingData() override;

Q_SIGNALS:
    void IncomingCliMessage(QString sMessage);

private:
    // What an update serves, taken from the package once when the update starts, so a package
    // removed or replaced meanwhile does not change what the device receives.
    struct UpdateImages_t
    {
        QString sVersion;
        QMap<QString, QByteArray> images;
        QMap<QString, QString> imageVersions;
    };

    bool WritePacket(const QByteArray& packet);
    bool TakeUpdateImages(const QString& sPackageId, UpdateImages_t& images) const;
    void SetProgress();
    void EndUpdate();
    void OnUpdateStalled();
    void AppendUpdateMessage(const QString& sText);
    void ReadPendingBytes();

    QSharedPointer<PacketController> m_pPacketController;
    QString m_sPackageId;
    UpdateImages_t m_UpdateImages;
    QList<quint32> m_CountedImageIds;
    quint64 m_qwTotalSize = 0;
    quint64 m_qwSentBytes = 0;
    quint32 m_dwLastCountedTag = 0;
    QByteArray m_IncomingBuffer;
    std::recursive_mutex m_IncomingBufferLock;
    quint64 m_qwCliTextCount = 0;
    QTimer* m_pUpdateWatchdog;
};

} // namespace VRN
