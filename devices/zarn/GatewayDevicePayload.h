#pragma once

#include <QString>
#include <QtGlobal>

// The vocabulary of the ZARN gateway link: operation modes, the commands and layouts of the
// binary application mode, the ASCII terminal mode, the bootloader mode and the UDP broadcast
// datagrams. Every multi-byte number on the link is big-endian, the CRC included.
namespace VRN::Zarn::GatewayDevicePayload
{

// The gateway device's state and the in/out argument of every stream parser: a parser that
// accepts a packet sets the mode it was written in.
enum class OperationMode_e : quint8
{
    None = 0,
    Terminal = 1,
    Application = 2,
    Bootloader = 3,
    ExpectingApplication = 4,
    ExpectingTerminal = 5,
    ExpectingBootloader = 6,
};

namespace ApplicationMode
{

// Received packets may carry any 16-bit id; the enumeration names the ones the system uses.
enum class CommandId_e : quint16
{
    ConfigQuery = 30,
    ConfigReply = 31,
    ConfigSet = 32,
    Ignored = 44,
    TransmitterLoadMessage = 52,
    TransmitterMessageKill = 53,
    MetricsQuery = 56,
    MetricsReply = 57,
    TransmitterReplyMessage = 76,
    SetBootloaderMode = 77,
    SetTerminalMode = 78,
};

// 0x02, total length (u16), 0x02, sequence (u16), command id (u16), payload, CRC-16/XMODEM (u16).
struct Constants_t
{
    static constexpr quint8 byStart = 0x02;
    static constexpr quint8 byMarker = 0x02;
    static constexpr int nHeaderLength = 8;
    static constexpr int nCrcLength = 2;
    static constexpr int nOverhead = nHeaderLength + nCrcLength;
    // The length field is 16 bits wide.
    static constexpr int nMaxPayloadLength = 0xFFFF - nOverhead;
    // The largest packet a gateway sends is a relayed transmitter reply of 269 bytes. A length
    // field above this is taken for a false start instead of waiting for up to 64 KiB.
    static constexpr quint32 dwMaxReceivedPacketLength = 1024;
    // Load and reply messages open their payload with this byte.
    static constexpr quint8 byTransmitterMessageMarker = 0x01;
    // A relayed reply message ends in two bytes behind the frame.
    static constexpr int nReplyMessageTrailerLength = 2;
};

} // namespace ApplicationMode

namespace TerminalMode
{

enum class CommandId_e : quint8
{
    ReadRegister = 0,
    WriteRegister = 1,
    RegisterValue = 2,
};

// The registers the system uses; the wire carries any number.
enum class Register_e : quint8
{
    SerialNumber = 2,
    FirmwareMajor = 3,
    FirmwareMinor = 4,
    FirmwareRevision = 5,
    // Reading it probes for terminal mode; writing 0 switches the gateway to application mode.
    Mode = 13,
    BootloaderMajor = 14,
    BootloaderMinor = 15,
    BootloaderRevision = 16,
};

// Each message is its text and one carriage return; no length, no checksum.
struct ReadRegister_t
{
    static inline const QString sFormat = QStringLiteral("$RR %1\r");
    static inline const QString sHeader = QStringLiteral("$RR ");
    static inline const QString sPattern = QStringLiteral("\\$RR (\\d*?)\\r");
};

struct WriteRegister_t
{
    static inline const QString sFormat = QStringLiteral("$RW %1,%2\r");
    static inline const QString sHeader = QStringLiteral("$RW ");
    static inline const QString sPattern = QStringLiteral("\\$RW (\\d*?),(\\d*?)\\r");
};

struct RegisterValue_t
{
    static inline const QString sFormat = QStringLiteral("$REG,%1,%2\r");
    static inline const QString sHeader = QStringLiteral("$REG,");
    static inline const QString sPattern = QStringLiteral("\\$REG,(\\d*?),(\\d*?)\\r");
};

struct Constants_t
{
    static constexpr char chStart = '$';
    static constexpr char chEnd = '\r';
    // The longest message is far shorter; a "$" that is not closed within this many bytes is
    // taken for noise instead of being kept for ever.
    static constexpr quint32 dwMaxMessageLength = 64;
};

} // namespace TerminalMode

namespace BootloaderMode
{

// Outgoing it denotes a data packet, incoming an acknowledgement.
enum class CommandId_e : quint8
{
    Data = 0,
};

// Any character other than "." is a bad acknowledgement.
enum class AckCode_e : quint8
{
    Accepted = 0x2E,
    // What the gateway device holds before the first acknowledgement arrives.
    NotReceived = 0x58,
};

struct Constants_t
{
    static constexpr quint8 byStart = 0x02;
    // An S-record header line: a harmless probe of the bootloader.
    static constexpr quint8 pbPokePacketPayload[11] = {'S', '0', '0', '3', '0', '0', '0', '0', 'F', 'C', 0x0A};
    static constexpr int nMaxDataLength = 0xFFFF;
    // 0x02, "A", code, "FF", line feed.
    static constexpr quint8 byAckMarker = 'A';
    static constexpr quint8 byAckFiller = 'F';
    static constexpr quint8 byAckEnd = 0x0A;
    static constexpr quint32 dwAckLength = 6;
};

} // namespace BootloaderMode

namespace Broadcast
{

// Two ASCII letters each.
enum class CommandId_e : quint16
{
    ConfigQuery = 0x4351,
    ConfigReply = 0x4352,
    ConfigSet = 0x4353,
    Reboot = 0x5243,
};

// "VRVR", total length (u16), sequence (u16), 0x00, command id (u16), payload, CRC-16/XMODEM (u16).
struct Constants_t
{
    // Four bytes on the wire, without the terminating zero.
    static constexpr char szId[] = "VRVR";
    static constexpr int nIdLength = 4;
    static constexpr int nHeaderLength = 11;
    static constexpr int nCrcLength = 2;
    static constexpr int nOverhead = nHeaderLength + nCrcLength;
    static constexpr int nMaxPayloadLength = 0xFFFF - nOverhead;
};

} // namespace Broadcast

struct UdpConstants_t
{
    static inline const QString sDiscoveryIp = QStringLiteral("255.255.255.255");
    static inline const QString sSimulatorDestinationIp = QStringLiteral("255.255.255.255");
    static inline const QString sListenIp;
    static inline const QString sMulticastGroup;
    static inline const QString sSimulatorListenIp;
    static inline const QString sSimulatorNetworkInterface;
    static inline const QString sSimulatorSenderIp;
};

} // namespace VRN::Zarn::GatewayDevicePayload
