/*
 * Implements the device side of the link at byte level. OnHostBytes feeds bytes one at a time to
 * the CRC-16 parser, and each complete packet goes to the command-line table, to the
 * firmware-update state machine, or out through OtherPacket for any other sub-command. An update
 * runs as a connect request, then a descriptor request and chunked data requests for each image,
 * then Finish. Each request goes out only after the matching response, whose tag must equal
 * m_byTag. Every reply leaves through BytesToHost, and every mismatch goes through Fail.
 */
#include "tests/support/serial/Crc16SerialPeer.h"

#include "devices/serial/CliPacketParser.h"
#include "devices/serial/Crc16FirmwarePacketBuilder.h"
#include "devices/serial/Crc16FirmwarePacketParser.h"
#include "devices/serial/Crc16PacketBuilder.h"

#include <QtEndian>

#include <algorithm>
#include <utility>

namespace VRN::Test
{

namespace
{

const QString s_sUserCommand = QStringLiteral("su ");
constexpr int s_nConnectRequestLength = 17;
constexpr int s_nDescriptorResponseLength = 23;

// Appends the value's bytes low byte first; e.g. quint16 0x0102 appends 0x02 then 0x01.
template <typename T>
void AppendLittleEndian(QByteArray& bytes, T value)
{
    char abValue[sizeof(T)];
    qToLittleEndian<T>(value, abValue);
    bytes.append(abValue, sizeof(T));
}

// Reads without a bounds check, so each caller in this file tests the payload size before reading.
template <typename T>
T ReadLittleEndian(const QByteArray& bytes, qsizetype nOffset)
{
    return qFromLittleEndian<T>(bytes.constData() + nOffset);
}

// Four little-endian numbers as a dotted text.
QString VersionText(const QByteArray& bytes, qsizetype nOffset)
{
    QStringList parts;
    for (int i = 0; i < 4; ++i)
    {
        parts.append(QString::number(ReadLittleEndian<quint32>(bytes, nOffset + 4 * i)));
    }
    return parts.join(QLatin1Char('.'));
}

// UTF-8 text followed by a NUL byte; both CLI replies and firmware messages use this form.
QByteArray TextPayload(const QString& sText)
{
    return sText.toUtf8() + QByteArray(1, '\0');
}

// The command travels as its 16-bit value; the payload stays empty for commands such as Disconnect
// and UpdateComplete.
QByteArray FwPacket(FwUpdate::Command_e command, quint8 byTag, const QByteArray& payload = {})
{
    return Crc16FirmwarePacketBuilder::BuildFwUpdatePacket(static_cast<quint16>(command), byTag, payload);
}

} // namespace

// The fixed replies HandleCliText sends for an unlisted command, for a privileged command without
// login, and for a wrong account argument.
const QString Crc16SerialPeer::s_sUnknownCommandReply = QStringLiteral("Unrecognized command");
const QString Crc16SerialPeer::s_sPermissionDeniedReply = QStringLiteral("Failed: permission denied");
const QString Crc16SerialPeer::s_sInvalidAccountReply = QStringLiteral("Invalid account");

Crc16SerialPeer::Crc16SerialPeer(QObject* pParent) : QObject(pParent)
{
}

// removeAll before the optional append keeps each command in the privileged list at most once, so
// the latest call decides whether it needs the account.
void Crc16SerialPeer::SetCliReplies(const QString& sCommand, const QStringList& replies, bool fNeedsAccount)
{
    m_CliReplies.insert(sCommand, replies);
    m_PrivilegedCommands.removeAll(sCommand);
    if (fNeedsAccount)
    {
        m_PrivilegedCommands.append(sCommand);
    }
}

void Crc16SerialPeer::SetAccountArgument(const QString& sArgument)
{
    m_sAccountArgument = sArgument;
}

void Crc16SerialPeer::SetAccountReply(const QString& sReply)
{
    m_sAccountReply = sReply;
}

QStringList Crc16SerialPeer::GetReceivedCliTexts() const
{
    return m_ReceivedCliTexts;
}

void Crc16SerialPeer::SetUpdateImages(const QList<Image_t>& images)
{
    m_Images = images;
}

void Crc16SerialPeer::SetRequestedCount(quint8 byCount)
{
    m_byRequestedCount = byCount;
}

void Crc16SerialPeer::SetOffsetOrder(OffsetOrder_e order)
{
    m_OffsetOrder = order;
}

void Crc16SerialPeer::SetRepeatEachDataRequest(bool fRepeat)
{
    m_fRepeat = fRepeat;
}

void Crc16SerialPeer::SetMessagesBeforeCompletion(const QStringList& info, const QStringList& errors)
{
    m_InfoMessages = info;
    m_ErrorMessages = errors;
}

void Crc16SerialPeer::SetCompleteBeforeDisconnect(bool fCompleteFirst)
{
    m_fCompleteFirst = fCompleteFirst;
}

void Crc16SerialPeer::SetWithholdCompletion(bool fWithhold)
{
    m_fWithholdCompletion = fWithhold;
}

Crc16SerialPeer::UpdateState_e Crc16SerialPeer::GetUpdateState() const
{
    return m_State;
}

QString Crc16SerialPeer::GetFailureReason() const
{
    return m_sFailureReason;
}

QString Crc16SerialPeer::GetConnectVersion() const
{
    return m_sConnectVersion;
}

QMap<quint16, Crc16SerialPeer::Descriptor_t> Crc16SerialPeer::GetDescriptors() const
{
    return m_Descriptors;
}

// Returns 0 for an image with no verified chunk, because QMap::value returns a default value for a
// missing key.
quint32 Crc16SerialPeer::GetVerifiedBytes(quint16 wImage) const
{
    return m_VerifiedBytes.value(wImage);
}

int Crc16SerialPeer::GetDataRequestCount() const
{
    return m_nDataRequests;
}

int Crc16SerialPeer::GetConnectRequestCount() const
{
    return m_nConnectRequests;
}

void Crc16SerialPeer::OnHostBytes(const QByteArray& bytes)
{
    // A host that answers synchronously re-enters here from BytesToHost; its bytes are queued
    // behind the ones being parsed so the stream order holds and the stack stays flat.
    m_PendingBytes.append(bytes);
    if (m_fProcessing)
    {
        return;
    }
    m_fProcessing = true;
    while (!m_PendingBytes.isEmpty())
    {
        // Takes the queued bytes and empties the queue, so bytes appended during HandlePacket are
        // handled in the next round of the while loop.
        const QByteArray chunk = std::exchange(m_PendingBytes, QByteArray());
        for (const char byte : chunk)
        {
            ICrc16SerialProtocol::Command_e command{};
            ICrc16SerialProtocol::SubCommand_e subCommand{};
            QByteArray payload;
            // The parser keeps a partial packet between calls, so a packet split across several
            // host writes still completes.
            if (m_Parser.ParseNextCrc16Packet(byte, command, subCommand, payload))
            {
                HandlePacket(subCommand, payload);
            }
        }
    }
    m_fProcessing = false;
}

void Crc16SerialPeer::HandlePacket(ICrc16SerialProtocol::SubCommand_e subCommand, const QByteArray& payload)
{
    switch (subCommand)
    {
    case ICrc16SerialProtocol::SubCommand_e::Cli:
        HandleCliText(CliPacketParser::DecodePayloadText(payload));
        break;
    case ICrc16SerialProtocol::SubCommand_e::FwUpdate:
        HandleFwPacket(payload);
        break;
    default:
        // Packets of any other sub-command are neither answered nor failed here; they are only
        // passed on.
        Q_EMIT OtherPacket(static_cast<quint8>(subCommand), payload);
        break;
    }
}

void Crc16SerialPeer::HandleCliText(const QString& sText)
{
    m_ReceivedCliTexts.append(sText);
    // For an account packet, the text after the prefix must equal the configured argument exactly.
    // An empty argument never logs in, and a wrong argument also ends an earlier login.
    if (sText.startsWith(s_sUserCommand))
    {
        m_fLoggedIn = !m_sAccountArgument.isEmpty() && sText.mid(s_sUserCommand.size()) == m_sAccountArgument;
        if (!m_fLoggedIn)
        {
            SendCli(s_sInvalidAccountReply);
        }
        else if (!m_sAccountReply.isEmpty())
        {
            SendCli(m_sAccountReply);
        }
        return;
    }
    // The unknown-command check comes before the account check, so an unlisted command gets the
    // unknown-command reply even when logged out.
    if (!m_CliReplies.contains(sText))
    {
        SendCli(s_sUnknownCommandReply);
        return;
    }
    if (m_PrivilegedCommands.contains(sText) && !m_fLoggedIn)
    {
        SendCli(s_sPermissionDeniedReply);
        return;
    }
    // Each reply text goes out as its own packet, in table order.
    for (const QString& sReply : m_CliReplies.value(sText))
    {
        SendCli(sReply);
    }
}

void Crc16SerialPeer::HandleFwPacket(const QByteArray& packet)
{
    FwUpdate::Command_e command{};
    quint8 byTag = 0;
    QByteArray payload;
    // A packet that does not parse as a firmware-update packet fails the run, even when no update
    // is under way.
    if (!Crc16FirmwarePacketParser::ParseFwUpdatePacket(packet, command, byTag, payload))
    {
        Fail(QStringLiteral("Malformed firmware update packet"));
        return;
    }
    switch (command)
    {
    case FwUpdate::Command_e::ConnectRequest:
        HandleConnectRequest(payload);
        break;
    case FwUpdate::Command_e::DescriptorResponse:
        HandleDescriptorResponse(byTag, payload);
        break;
    case FwUpdate::Command_e::ImageDataResponse:
        HandleImageDataResponse(byTag, payload);
        break;
    case FwUpdate::Command_e::DisconnectionAck:
        HandleDisconnectionAck(byTag);
        break;
    default:
        Fail(QStringLiteral("Unexpected firmware update command %1").arg(static_cast<quint16>(command)));
        break;
    }
}

void Crc16SerialPeer::HandleConnectRequest(const QByteArray& payload)
{
    ++m_nConnectRequests;
    // 17 bytes: the struct version byte, then four 32-bit version numbers read from offset 1.
    if (payload.size() != s_nConnectRequestLength || quint8(payload[0]) != FwUpdate::s_byStructVersion)
    {
        Fail(QStringLiteral("Malformed connect request"));
        return;
    }
    m_sConnectVersion = VersionText(payload, 1);
    // A valid connect request restarts the run from the first image and clears the results of any
    // earlier run; m_byTag is kept and goes on counting.
    m_sFailureReason.clear();
    m_Descriptors.clear();
    m_VerifiedBytes.clear();
    m_nDataRequests = 0;
    m_nImageIndex = 0;
    m_fRepeatPending = false;
    // With no images configured, the peer goes straight to completion.
    if (m_Images.isEmpty())
    {
        Finish();
        return;
    }
    RequestDescriptor();
}

void Crc16SerialPeer::HandleDescriptorResponse(quint8 byTag, const QByteArray& payload)
{
    // Only a response to the pending descriptor request counts, and it must carry the tag
    // RequestDescriptor just advanced to.
    if (m_State != UpdateState_e::Describing || byTag != m_byTag)
    {
        Fail(QStringLiteral("Unexpected descriptor response with tag %1").arg(byTag));
        return;
    }
    const Image_t& image = m_Images.at(m_nImageIndex);
    // 23 bytes: the version byte, the image id at offset 1, the 32-bit size at offset 3, and four
    // version numbers at offsets 7 to 22.
    if (payload.size() != s_nDescriptorResponseLength || quint8(payload[0]) != FwUpdate::s_byStructVersion ||
        ReadLittleEndian<quint16>(payload, 1) != image.wId)
    {
        Fail(QStringLiteral("Malformed descriptor response for image %1").arg(image.wId));
        return;
    }
    const quint32 dwSize = ReadLittleEndian<quint32>(payload, 3);
    // The descriptor is recorded before the size check, so GetDescriptors still shows what the
    // host reported when the size is wrong.
    m_Descriptors.insert(image.wId, {dwSize, VersionText(payload, 7)});
    if (dwSize != quint32(image.expected.size()))
    {
        Fail(QStringLiteral("Image %1 has %2 bytes, expected %3")
                 .arg(image.wId)
                 .arg(dwSize)
                 .arg(image.expected.size()));
        return;
    }
    PlanChunks(dwSize);
    // A zero-size image has no chunks and is finished at once.
    if (m_Chunks.isEmpty())
    {
        NextImage();
        return;
    }
    RequestChunk(true);
}

void Crc16SerialPeer::HandleImageDataResponse(quint8 byTag, const QByteArray& payload)
{
    if (m_State != UpdateState_e::Fetching || byTag != m_byTag)
    {
        Fail(QStringLiteral("Unexpected image data response with tag %1").arg(byTag));
        return;
    }
    const Image_t& image = m_Images.at(m_nImageIndex);
    // The front of m_Chunks is always the chunk that RequestChunk last asked for.
    const Chunk_t chunk = m_Chunks.first();
    // The head must echo the chunk's offset, the image id and the planned count, not the count
    // byte that was sent, and exactly that many data bytes must follow. E.g. with 137 asked for a
    // 300-byte image, the last response must carry 26 bytes.
    const bool fHeadValid = payload.size() >= FwUpdate::s_nImageDataHeadLength &&
                            quint8(payload[0]) == FwUpdate::s_byStructVersion &&
                            ReadLittleEndian<quint32>(payload, 1) == chunk.dwOffset &&
                            ReadLittleEndian<quint16>(payload, 5) == image.wId && quint8(payload[7]) == chunk.dwCount &&
                            payload.size() == FwUpdate::s_nImageDataHeadLength + qsizetype(chunk.dwCount);
    if (!fHeadValid)
    {
        Fail(QStringLiteral("Malformed image data response for image %1 at offset %2")
                 .arg(image.wId)
                 .arg(chunk.dwOffset));
        return;
    }
    if (payload.mid(FwUpdate::s_nImageDataHeadLength) != image.expected.mid(chunk.dwOffset, chunk.dwCount))
    {
        Fail(QStringLiteral("Image %1 corrupted at offset %2").arg(image.wId).arg(chunk.dwOffset));
        return;
    }
    // Bytes are counted once per chunk: the repeated answer is checked again but not added.
    if (!m_fRepeatPending)
    {
        m_VerifiedBytes[image.wId] += chunk.dwCount;
    }
    // With repetition on, the first good answer asks for the same chunk again under the same tag,
    // and the second good answer moves on to the next chunk.
    if (m_fRepeat && !m_fRepeatPending)
    {
        m_fRepeatPending = true;
        RequestChunk(false);
        return;
    }
    m_fRepeatPending = false;
    m_Chunks.removeFirst();
    if (m_Chunks.isEmpty())
    {
        NextImage();
        return;
    }
    RequestChunk(true);
}

void Crc16SerialPeer::HandleDisconnectionAck(quint8 byTag)
{
    // After a failure, the host's acknowledgement of the failure Disconnect arrives and is
    // ignored.
    if (m_State == UpdateState_e::Failed)
    {
        return;
    }
    // The acknowledgement must carry the tag that Finish used for UpdateComplete and Disconnect.
    if (m_State != UpdateState_e::Completing || byTag != m_byTag)
    {
        Fail(QStringLiteral("Unexpected disconnection acknowledgement with tag %1").arg(byTag));
        return;
    }
    m_State = UpdateState_e::Done;
    emit UpdateFinished(true);
}

void Crc16SerialPeer::SendCli(const QString& sText)
{
    emit BytesToHost(Crc16PacketBuilder::BuildPacket(ICrc16SerialProtocol::Command_e::Standard,
                                                     ICrc16SerialProtocol::SubCommand_e::Cli, 0, TextPayload(sText)));
}

void Crc16SerialPeer::SendFw(FwUpdate::Command_e command, const QByteArray& payload)
{
    // Each firmware packet carries the current tag, so callers advance m_byTag before sending a
    // new request.
    emit BytesToHost(FwPacket(command, m_byTag, payload));
}

void Crc16SerialPeer::RequestDescriptor()
{
    // The descriptor request payload is only the 16-bit image id, without a struct version byte.
    m_State = UpdateState_e::Describing;
    // quint8 wraps after 255, so tags repeat in long runs; responses are checked only for equality
    // with the pending tag.
    ++m_byTag;
    QByteArray payload;
    AppendLittleEndian<quint16>(payload, m_Images.at(m_nImageIndex).wId);
    SendFw(FwUpdate::Command_e::DescriptorRequest, payload);
}

void Crc16SerialPeer::PlanChunks(quint32 dwSize)
{
    // A configured 0 stands for the device's default count, and the step is capped at the protocol
    // maximum. E.g. a 300-byte image with a step of 137 (if within the maximum) gives (0,137),
    // (137,137), (274,26); Descending asks for them as 274, 137, 0.
    const quint32 dwAsked = m_byRequestedCount == 0 ? FwUpdate::s_byDefaultImageDataCount : m_byRequestedCount;
    const quint32 dwStep = std::min<quint32>(dwAsked, FwUpdate::s_byMaxImageDataCount);
    m_Chunks.clear();
    // The increment equals the chunk length, so the last chunk takes exactly what remains and the
    // loop stops at dwSize.
    for (quint32 dwOffset = 0; dwOffset < dwSize; dwOffset += std::min(dwStep, dwSize - dwOffset))
    {
        m_Chunks.append({dwOffset, std::min(dwStep, dwSize - dwOffset)});
    }
    if (m_OffsetOrder == OffsetOrder_e::Descending)
    {
        std::reverse(m_Chunks.begin(), m_Chunks.end());
    }
}

void Crc16SerialPeer::RequestChunk(bool fNewTag)
{
    // With fNewTag false, the current chunk is asked again under the same tag. Every call,
    // repeated or not, counts as a data request.
    m_State = UpdateState_e::Fetching;
    if (fNewTag)
    {
        ++m_byTag;
    }
    ++m_nDataRequests;
    QByteArray payload(1, static_cast<char>(FwUpdate::s_byStructVersion));
    AppendLittleEndian<quint32>(payload, m_Chunks.first().dwOffset);
    AppendLittleEndian<quint16>(payload, m_Images.at(m_nImageIndex).wId);
    // The count byte is sent exactly as configured, 0 included, while PlanChunks plans with the
    // default for 0.
    payload.append(static_cast<char>(m_byRequestedCount));
    SendFw(FwUpdate::Command_e::ImageDataRequest, payload);
}

void Crc16SerialPeer::NextImage()
{
    // Images are requested in the order of m_Images; once past the last one, the run moves to
    // completion.
    ++m_nImageIndex;
    if (m_nImageIndex < m_Images.size())
    {
        RequestDescriptor();
        return;
    }
    Finish();
}

void Crc16SerialPeer::Finish()
{
    // Everything goes out in one write, so a host that acknowledges at once finds the peer
    // already waiting for that acknowledgement.
    m_State = UpdateState_e::Completing;
    // Info and error messages go out under the tag of the last request, while UpdateComplete and
    // Disconnect share a fresh tag.
    QByteArray bytes;
    for (const QString& sText : std::as_const(m_InfoMessages))
    {
        bytes += FwPacket(FwUpdate::Command_e::InfoMessage, m_byTag, TextPayload(sText));
    }
    for (const QString& sText : std::as_const(m_ErrorMessages))
    {
        bytes += FwPacket(FwUpdate::Command_e::ErrorMessage, m_byTag, TextPayload(sText));
    }
    ++m_byTag;
    // Withholding drops only the completion report; the Disconnect is always sent.
    const QByteArray complete =
        m_fWithholdCompletion ? QByteArray() : FwPacket(FwUpdate::Command_e::UpdateComplete, m_byTag);
    const QByteArray disconnect = FwPacket(FwUpdate::Command_e::Disconnect, m_byTag);
    // m_fCompleteFirst decides whether UpdateComplete comes before or after Disconnect.
    bytes += m_fCompleteFirst ? complete + disconnect : disconnect + complete;
    emit BytesToHost(bytes);
}

void Crc16SerialPeer::Fail(const QString& sReason)
{
    // Only the first failure is reported. Later deviations, such as the host's answers to requests
    // already in flight, are ignored until a new connect request moves the state on.
    if (m_State == UpdateState_e::Failed)
    {
        return;
    }
    m_State = UpdateState_e::Failed;
    m_sFailureReason = sReason;
    // The error message and the Disconnect share a new tag and go out in one write.
    ++m_byTag;
    emit BytesToHost(FwPacket(FwUpdate::Command_e::ErrorMessage, m_byTag, TextPayload(sReason)) +
                     FwPacket(FwUpdate::Command_e::Disconnect, m_byTag));
    // UpdateFinished(false) is emitted after the bytes, so listeners find the Disconnect already
    // sent.
    emit UpdateFinished(false);
}

} // namespace VRN::Test
