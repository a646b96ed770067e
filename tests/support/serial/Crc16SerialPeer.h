#pragma once

#include "devices/serial/Crc16PacketParser.h"
#include "devices/serial/FwUpdate.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

namespace VRN::Test
{

// The device end of a CRC-16 serial link, at byte level and independent of any transport: bytes
// from the host go into OnHostBytes, the peer's bytes come out of BytesToHost. It answers
// command-line requests from a table and drives the device side of a firmware update: after the
// host's connect request it asks for the descriptor of each configured image, fetches the image in
// chunks at offsets of its own choosing, checks every byte against what it expects, reports its
// messages and completion, and disconnects. Any deviation fails the update with a reason, which
// the peer also reports to the host as an error message before disconnecting.
class Crc16SerialPeer : public QObject
{
    Q_OBJECT

public:
    enum class UpdateState_e
    {
        Idle,
        Describing,  // waiting for a descriptor response
        Fetching,    // waiting for an image-data response
        Completing,  // waiting for the disconnection acknowledgement
        Done,
        Failed,
    };
    Q_ENUM(UpdateState_e)

    enum class OffsetOrder_e
    {
        Ascending,
        Descending,
    };

    struct Image_t
    {
        quint16 wId = 0;
        QByteArray expected;
    };

    struct Descriptor_t
    {
        quint32 dwSize = 0;
        QString sVersion;
    };

    static const QString s_sUnknownCommandReply;
    static const QString s_sPermissionDeniedReply;
    static const QString s_sInvalidAccountReply;

    explicit Crc16SerialPeer(QObject* pParent = nullptr);

    // Command line. Each reply text goes out as one packet. A command that needs the account is
    // answered only after an account packet with the right argument; others get an error reply.
    void SetCliReplies(const QString& sCommand, const QStringList& replies, bool fNeedsAccount = false);
    void SetAccountArgument(const QString& sArgument);
    // The text a successful account packet is answered with; empty answers nothing.
    void SetAccountReply(const QString& sReply);
    QStringList GetReceivedCliTexts() const;

    // Firmware update, set before the host connects.
    void SetUpdateImages(const QList<Image_t>& images);
    void SetRequestedCount(quint8 byCount); // the count byte of each data request; 0 asks for 64
    void SetOffsetOrder(OffsetOrder_e order);
    void SetRepeatEachDataRequest(bool fRepeat); // ask every chunk twice with the same tag
    void SetMessagesBeforeCompletion(const QStringList& info, const QStringList& errors);
    void SetCompleteBeforeDisconnect(bool fCompleteFirst);
    // The update ends with the Disconnect alone: the completion report never comes.
    void SetWithholdCompletion(bool fWithhold);

    UpdateState_e GetUpdateState() const;
    QString GetFailureReason() const;
    QString GetConnectVersion() const; // version named by the last connect request
    QMap<quint16, Descriptor_t> GetDescriptors() const;
    quint32 GetVerifiedBytes(quint16 wImage) const;
    int GetDataRequestCount() const;
    // Connect requests received since the peer was made.
    int GetConnectRequestCount() const;

public Q_SLOTS:
    void OnHostBytes(const QByteArray& bytes);

Q_SIGNALS:
    void BytesToHost(const QByteArray& bytes);
    void UpdateFinished(bool fSuccess);
    // A packet of another sub-command than the command line and the firmware update, for the
    // family's own protocol.
    void OtherPacket(quint8 bySubCommand, const QByteArray& payload);

private:
    struct Chunk_t
    {
        quint32 dwOffset = 0;
        quint32 dwCount = 0;
    };

    void HandlePacket(ICrc16SerialProtocol::SubCommand_e subCommand, const QByteArray& payload);
    void HandleCliText(const QString& sText);
    void HandleFwPacket(const QByteArray& payload);
    void HandleConnectRequest(const QByteArray& payload);
    void HandleDescriptorResponse(quint8 byTag, const QByteArray& payload);
    void HandleImageDataResponse(quint8 byTag, const QByteArray& payload);
    void HandleDisconnectionAck(quint8 byTag);

    void SendCli(const QString& sText);
    void SendFw(FwUpdate::Command_e command, const QByteArray& payload);
    void RequestDescriptor();
    void PlanChunks(quint32 dwSize);
    void RequestChunk(bool fNewTag);
    void NextImage();
    void Finish();
    void Fail(const QString& sReason);

    Crc16PacketParser m_Parser;
    QByteArray m_PendingBytes;
    bool m_fProcessing = false;

    QMap<QString, QStringList> m_CliReplies;
    QStringList m_PrivilegedCommands;
    QString m_sAccountArgument;
    QString m_sAccountReply;
    bool m_fLoggedIn = false;
    QStringList m_ReceivedCliTexts;

    QList<Image_t> m_Images;
    quint8 m_byRequestedCount = 0;
    OffsetOrder_e m_OffsetOrder = OffsetOrder_e::Ascending;
    bool m_fRepeat = false;
    QStringList m_InfoMessages;
    QStringList m_ErrorMessages;
    bool m_fCompleteFirst = true;
    bool m_fWithholdCompletion = false;

    UpdateState_e m_State = UpdateState_e::Idle;
    QString m_sFailureReason;
    QString m_sConnectVersion;
    QMap<quint16, Descriptor_t> m_Descriptors;
    QMap<quint16, quint32> m_VerifiedBytes;
    int m_nDataRequests = 0;
    int m_nConnectRequests = 0;
    int m_nImageIndex = 0;
    QList<Chunk_t> m_Chunks;
    bool m_fRepeatPending = false;
    quint8 m_byTag = 0;
};

} // namespace VRN::Test
