#pragma once

#include "core/LockToken.h"
#include "devices/Device.h"
#include "devices/serial/CliCommand.h"
#include "devices/serial/Crc16PacketParser.h"
#include "devices/serial/FwUpdateSession.h"
#include "devices/serial/ICrc16SerialProtocol.h"

#include <QMap>

#include <functional>

namespace VRN
{

class PacketController;

// Base of every device that speaks the CRC-16 serial protocol: turns received bytes into
// packets, reads values through the device command line and serves the firmware update that
// the device itself drives through its update session, reporting it through "isUpdating",
// "updateProgress" and "updateMessages".
class Crc16Device : public Device, public Crc16PacketParser
{
    Q_OBJECT

    friend class FwUpdateSession;

public:
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read data from CRC-16 Device");
    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write data to CRC-16 Device");
    static inline const QString s_sFailedToBuildImageData = QStringLiteral("Failed to build image data response");
    static inline const QString s_sAttributeNotSupported = QStringLiteral("Attribute not supported");
    static inline const QString s_sFailedToReadAttribute = QStringLiteral("Failed to load attribute");
    static inline const QString s_sFwPacketNotSet = QStringLiteral("Firmware packet not set");
    static inline const QString s_sFwPacketNotAvailable = FwUpdateSession::s_sFwPacketNotAvailable;
    static inline const QString s_sFirmwareUpdateInfo = QStringLiteral("FW INFO");
    static inline const QString s_sFirmwareUpdateError = QStringLiteral("FW ERROR");
    static inline const QString s_sFirmwareUpdateComplete = QStringLiteral("Firmware update complete");
    static inline const QString s_sFirmwareUpdateStalled = FwUpdateSession::s_sStalled;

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
    // Reads one value without waiting: done(true) once an acceptable reply was applied through
    // SetAttributeValue, done(false) when the command could not be sent or no reply came in
    // time. Nothing is called when pContext goes first.
    void StartCliRead(const QString& sKey, quint32 dwTimeoutMs, QObject* pContext,
                      const std::function<void(bool)>& done);
    QStringList GetLoadableAttributeItems() const;
    bool GetAttributeCliCommand(const QString& sKey, CliCommand_t& command) const;
    void ParseFwVersion(const QString& sText);

    void ParseIncomingData();
    LockToken_t IncomingBufferLock();

    void ParseFwUpdatePacket(const QByteArray& packet);
    void FwUpdateDescriptorRequestHandler(quint16 wImage, quint8 byTag);
    void FwUpdateImageDataRequestHandler(quint16 wImage, quint8 byTag, quint32 dwOffset, quint8 byMaxCount);
    void FwUpdateDisconnectHandler(quint8 byTag);
    QByteArray GetImageBinary(quint16 wImage);
    quint32 GetUpdateProgress() const;

    FwUpdateSession& GetUpdateSession();

public Q_SLOTS:
    void OnIncomingData() override;
    // A lost link ends a running update at once.
    void OnDisconnected() override;

Q_SIGNALS:
    void IncomingCliMessage(QString sMessage);

protected:
    // A closed device ends its update at once; subclasses call it from their Close.
    void EndUpdateOnLinkLoss();

private:
    using CliReply_t = std::function<void(const QVariant&)>;

    bool WritePacket(const QByteArray& packet);
    // Sends the key's command (after its account packet) with the reply check connected to
    // pContext; onReply gets the first acceptable reply. False when it cannot be sent.
    bool SendCliCommand(const QString& sKey, QObject* pContext, const CliReply_t& onReply);
    void ReadPendingBytes();

    QSharedPointer<PacketController> m_pPacketController;
    FwUpdateSession* m_pUpdateSession;
    QByteArray m_IncomingBuffer;
    // The bytes being parsed, taken out of the incoming buffer, and the position in them.
    QByteArray m_ParseChunk;
    qsizetype m_nParsePosition = 0;
    std::recursive_mutex m_IncomingBufferLock;
};

} // namespace VRN
