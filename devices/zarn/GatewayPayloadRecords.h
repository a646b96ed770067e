#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// The records that travel as payloads of the gateway link, each in a decoded form with plain
// numbers and texts and in a packed wire form of fixed size. Wire numbers are big-endian; text
// fields are Latin-1, zero-padded, without a terminator when the text fills them.
//
// Decoding a received payload reads it as the wire record: a shorter payload counts as padded
// with zero bytes, bytes beyond the record are ignored.
namespace VRN::Zarn::GatewayDevicePayload::Packet::Payload
{

struct RawConfig_t;
struct RawMetrics_t;
struct RawMessageKill_t;
struct RawBroadcastConfigReply_t;
struct RawBroadcastConfigSet_t;
struct RawNetworkSettings_t;

// Gateway configuration: application commands 31 (reply) and 32 (set).
struct Config_t
{
    static constexpr int nNameLength = 32;

    Config_t(const QVariant& name, const QVariant& rfChannel, const QVariant& rfPower, const QVariant& retryCount,
             const QVariant& retryInterval, const QVariant& ethernetDisconnectOnIdle,
             const QVariant& ethernetIdleDisconnectTime, const QVariant& visibleTransmitterExpireTime,
             const QVariant& backlightEnable);
    explicit Config_t(const RawConfig_t* pRaw);
    explicit Config_t(const QByteArray& payload);

    bool operator==(const Config_t& other) const;

    QString sName;
    quint8 byRfChannel = 0;
    quint8 byRfPower = 0;
    quint8 byRetryCount = 0;
    quint16 wRetryInterval = 0;
    quint8 byEthernetDisconnectOnIdle = 0;
    quint16 wEthernetIdleDisconnectTime = 0;
    quint16 wVisibleTransmitterExpireTime = 0;
    quint8 byBacklightEnable = 0;

private:
    explicit Config_t(const RawConfig_t& raw);
};

// Gateway metrics: application command 57. The firmware version holds the major number in its
// high byte and the minor number in its low byte.
struct Metrics_t
{
    Metrics_t(const QVariant& productId, const QVariant& hardwareVersion, const QVariant& firmwareVersion,
              const QVariant& serialNumber, const QVariant& txMessagesInQueue, const QVariant& visibleTransmitters);
    explicit Metrics_t(const RawMetrics_t* pRaw);
    explicit Metrics_t(const QByteArray& payload);

    bool operator==(const Metrics_t& other) const;

    quint8 byProductId = 0;
    quint8 byHardwareVersion = 0;
    quint16 wFirmwareVersion = 0;
    quint16 wSerialNumber = 0;
    quint16 wTxMessagesInQueue = 0;
    quint16 wVisibleTransmitters = 0;

private:
    explicit Metrics_t(const RawMetrics_t& raw);
};

// Transmitter message kill: application command 53. 0xFFFF names the current broadcast.
struct MessageKill_t
{
    static constexpr quint16 wCurrentBroadcast = 0xFFFF;

    explicit MessageKill_t(const QVariant& messageId);
    explicit MessageKill_t(const RawMessageKill_t* pRaw);
    explicit MessageKill_t(const QByteArray& payload);

    bool operator==(const MessageKill_t& other) const;

    quint16 wMessageId = 0;

private:
    explicit MessageKill_t(const RawMessageKill_t& raw);
};

// The network part that the broadcast reply and set records share.
struct NetworkSettings_t
{
    static constexpr int nNameLength = 32;

    NetworkSettings_t(const QVariant& macAddress, const QVariant& ipAddress, const QVariant& subnetMask,
                      const QVariant& gatewayIp, const QVariant& dnsServer, const QVariant& dhcp,
                      const QVariant& name);
    explicit NetworkSettings_t(const RawNetworkSettings_t& raw);

    bool operator==(const NetworkSettings_t& other) const;

    // Lower-case text such as 00:1a:2b:3c:4d:5e.
    QString sMacAddress;
    // IPv4 addresses with the first octet in the most significant byte.
    quint32 dwIpAddress = 0;
    quint32 dwSubnetMask = 0;
    quint32 dwGatewayIp = 0;
    quint32 dwDnsServer = 0;
    // Non-zero: the address is assigned by DHCP.
    quint8 byDhcp = 0;
    QString sName;
};

// Broadcast "CR": a gateway's network settings and identity. The firmware version bytes
// (major, minor, revision), the hardware version and the two reserved bytes are kept as they are
// on the wire.
struct BroadcastConfigReply_t : NetworkSettings_t
{
    static constexpr int nModelNameLength = 16;
    static constexpr int nReservedLength = 2;

    // The firmware version is major × 256 + minor; the revision and the reserved bytes become 0.
    BroadcastConfigReply_t(const QVariant& macAddress, const QVariant& ipAddress, const QVariant& subnetMask,
                           const QVariant& gatewayIp, const QVariant& dnsServer, const QVariant& dhcp,
                           const QVariant& name, const QVariant& productId, const QVariant& modelName,
                           const QVariant& serialNumber, const QVariant& firmwareVersion,
                           const QVariant& hardwareVersion);
    explicit BroadcastConfigReply_t(const RawBroadcastConfigReply_t* pRaw);
    explicit BroadcastConfigReply_t(const QByteArray& payload);

    bool operator==(const BroadcastConfigReply_t& other) const;

    quint16 wProductId = 0;
    QString sModelName;
    quint32 dwSerialNumber = 0;
    quint8 byFirmwareMajor = 0;
    quint8 byFirmwareMinor = 0;
    quint8 byFirmwareRevision = 0;
    quint8 byHardwareVersion = 0;
    quint8 abReserved[nReservedLength] = {};

private:
    explicit BroadcastConfigReply_t(const RawBroadcastConfigReply_t& raw);
};

// Broadcast "CS": new network settings for the gateway whose MAC address it names.
struct BroadcastConfigSet_t : NetworkSettings_t
{
    BroadcastConfigSet_t(const QVariant& macAddress, const QVariant& ipAddress, const QVariant& subnetMask,
                         const QVariant& gatewayIp, const QVariant& dnsServer, const QVariant& dhcp,
                         const QVariant& name);
    explicit BroadcastConfigSet_t(const RawBroadcastConfigSet_t* pRaw);
    explicit BroadcastConfigSet_t(const QByteArray& payload);

private:
    explicit BroadcastConfigSet_t(const RawBroadcastConfigSet_t& raw);
};

// Wire forms: byte arrays only, so the records have no padding and no alignment.
constexpr int s_nMacAddressLength = 6;

struct RawConfig_t
{
    RawConfig_t() = default;
    // A null record encodes as zeros.
    explicit RawConfig_t(const Config_t* pConfig);

    quint8 abName[Config_t::nNameLength] = {};
    quint8 byRfChannel = 0;
    quint8 byRfPower = 0;
    quint8 byRetryCount = 0;
    quint8 abRetryInterval[2] = {};
    quint8 byEthernetDisconnectOnIdle = 0;
    quint8 abEthernetIdleDisconnectTime[2] = {};
    quint8 abVisibleTransmitterExpireTime[2] = {};
    quint8 byBacklightEnable = 0;
};

struct RawMetrics_t
{
    RawMetrics_t() = default;
    explicit RawMetrics_t(const Metrics_t* pMetrics);

    quint8 byProductId = 0;
    quint8 byHardwareVersion = 0;
    quint8 abFirmwareVersion[2] = {};
    quint8 abSerialNumber[2] = {};
    quint8 abTxMessagesInQueue[2] = {};
    quint8 abVisibleTransmitters[2] = {};
};

struct RawMessageKill_t
{
    RawMessageKill_t() = default;
    explicit RawMessageKill_t(const MessageKill_t* pMessageKill);

    quint8 abMessageId[2] = {};
};

struct RawNetworkSettings_t
{
    RawNetworkSettings_t() = default;
    explicit RawNetworkSettings_t(const NetworkSettings_t& settings);

    quint8 abMacAddress[s_nMacAddressLength] = {};
    quint8 abIpAddress[4] = {};
    quint8 abSubnetMask[4] = {};
    quint8 abGatewayIp[4] = {};
    quint8 abDnsServer[4] = {};
    quint8 byDhcp = 0;
    quint8 abName[NetworkSettings_t::nNameLength] = {};
};

struct RawBroadcastConfigReply_t
{
    RawBroadcastConfigReply_t() = default;
    explicit RawBroadcastConfigReply_t(const BroadcastConfigReply_t* pReply);

    RawNetworkSettings_t network;
    quint8 abProductId[2] = {};
    quint8 abModelName[BroadcastConfigReply_t::nModelNameLength] = {};
    quint8 abSerialNumber[4] = {};
    quint8 byFirmwareMajor = 0;
    quint8 byFirmwareMinor = 0;
    quint8 byFirmwareRevision = 0;
    quint8 byHardwareVersion = 0;
    quint8 abReserved[BroadcastConfigReply_t::nReservedLength] = {};
};

struct RawBroadcastConfigSet_t
{
    RawBroadcastConfigSet_t() = default;
    explicit RawBroadcastConfigSet_t(const BroadcastConfigSet_t* pSet);

    RawNetworkSettings_t network;
};

static_assert(sizeof(RawConfig_t) == 43, "the configuration record is 43 bytes");
static_assert(sizeof(RawMetrics_t) == 10, "the metrics record is 10 bytes");
static_assert(sizeof(RawMessageKill_t) == 2, "the message-kill record is 2 bytes");
static_assert(sizeof(RawNetworkSettings_t) == 55, "the network settings are 55 bytes");
static_assert(sizeof(RawBroadcastConfigReply_t) == 83, "the configuration reply is 83 bytes");
static_assert(sizeof(RawBroadcastConfigSet_t) == 55, "the configuration set is 55 bytes");

// The wire bytes of a record, for use as a packet payload.
template <typename Raw_t>
QByteArray ToBytes(const Raw_t& raw)
{
    return QByteArray(reinterpret_cast<const char*>(&raw), static_cast<qsizetype>(sizeof(Raw_t)));
}

} // namespace VRN::Zarn::GatewayDevicePayload::Packet::Payload
