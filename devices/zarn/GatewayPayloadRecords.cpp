/*
 * Converts each gateway payload record between its decoded form and its packed wire form. A
 * decoded record is built from QVariant values, from a pointer to a wire record, or from a
 * received payload. The pointer and payload constructors both delegate to a private constructor
 * that reads a wire record by reference: OrZero supplies an all-zero record for a null pointer,
 * and FromPayload pads a short payload with zeros. Wire constructors take a decoded record by
 * pointer and leave their zero defaults when it is null. Multi-byte numbers pass through the
 * WireField big-endian helpers, and the two broadcast records share NetworkSettings_t and
 * RawNetworkSettings_t for their network part.
 */
#include "devices/zarn/GatewayPayloadRecords.h"

#include "core/Utils.h"
#include "devices/zarn/WireField.h"

#include <algorithm>
#include <cstring>

namespace VRN::Zarn::GatewayDevicePayload::Packet::Payload
{

namespace
{

// QVariant::toUInt gives 0 for a value it cannot convert. The cast keeps the low byte, so 300
// becomes 44.
quint8 ToByte(const QVariant& value)
{
    return static_cast<quint8>(value.toUInt());
}

quint16 ToWord(const QVariant& value)
{
    // Keeps the low 16 bits, so 70000 becomes 4464.
    return static_cast<quint16>(value.toUInt());
}

// A short payload reads as if padded with zeros; bytes beyond the record are ignored.
template <typename Raw_t>
Raw_t FromPayload(const QByteArray& payload)
{
    // Zero-initialised, so bytes the payload does not cover stay zero: a 4-byte payload fills the
    // first 4 bytes of a 10-byte RawMetrics_t and leaves 6 zeros. memcpy is valid because the wire
    // records hold only bytes.
    Raw_t raw{};
    const size_t nCount = std::min(sizeof(Raw_t), static_cast<size_t>(payload.size()));
    std::memcpy(static_cast<void*>(&raw), payload.constData(), nCount);
    return raw;
}

// A null record pointer reads and writes as the all-zero record.
template <typename T>
T OrZero(const T* pRecord)
{
    // Copies the record, so the decoded object never refers back to the caller's wire storage.
    return pRecord == nullptr ? T{} : *pRecord;
}

} // namespace

// Each value is narrowed to its field's width by ToByte or ToWord, without range checks.
Config_t::Config_t(const QVariant& name, const QVariant& rfChannel, const QVariant& rfPower,
                   const QVariant& retryCount, const QVariant& retryInterval,
                   const QVariant& ethernetDisconnectOnIdle, const QVariant& ethernetIdleDisconnectTime,
                   const QVariant& visibleTransmitterExpireTime, const QVariant& backlightEnable)
    : sName(name.toString())
    , byRfChannel(ToByte(rfChannel))
    , byRfPower(ToByte(rfPower))
    , byRetryCount(ToByte(retryCount))
    , wRetryInterval(ToWord(retryInterval))
    , byEthernetDisconnectOnIdle(ToByte(ethernetDisconnectOnIdle))
    , wEthernetIdleDisconnectTime(ToWord(ethernetIdleDisconnectTime))
    , wVisibleTransmitterExpireTime(ToWord(visibleTransmitterExpireTime))
    , byBacklightEnable(ToByte(backlightEnable))
{
}

// Both the pointer and the payload constructors end in the private raw-reference constructor, so
// decoding rules live in one place.
Config_t::Config_t(const RawConfig_t* pRaw)
    : Config_t(OrZero(pRaw))
{
}

Config_t::Config_t(const QByteArray& payload)
    : Config_t(FromPayload<RawConfig_t>(payload))
{
}

// Single-byte fields are copied directly; the two-byte fields are assembled big-endian.
Config_t::Config_t(const RawConfig_t& raw)
    : sName(WireField::ReadText(raw.abName))
    , byRfChannel(raw.byRfChannel)
    , byRfPower(raw.byRfPower)
    , byRetryCount(raw.byRetryCount)
    , wRetryInterval(WireField::ReadBig<quint16>(raw.abRetryInterval))
    , byEthernetDisconnectOnIdle(raw.byEthernetDisconnectOnIdle)
    , wEthernetIdleDisconnectTime(WireField::ReadBig<quint16>(raw.abEthernetIdleDisconnectTime))
    , wVisibleTransmitterExpireTime(WireField::ReadBig<quint16>(raw.abVisibleTransmitterExpireTime))
    , byBacklightEnable(raw.byBacklightEnable)
{
}

// Compares every decoded field, the name as text included.
bool Config_t::operator==(const Config_t& other) const
{
    return sName == other.sName && byRfChannel == other.byRfChannel && byRfPower == other.byRfPower
        && byRetryCount == other.byRetryCount && wRetryInterval == other.wRetryInterval
        && byEthernetDisconnectOnIdle == other.byEthernetDisconnectOnIdle
        && wEthernetIdleDisconnectTime == other.wEthernetIdleDisconnectTime
        && wVisibleTransmitterExpireTime == other.wVisibleTransmitterExpireTime
        && byBacklightEnable == other.byBacklightEnable;
}

// The member initialisers have already zeroed every field, so a null config yields an all-zero
// record.
RawConfig_t::RawConfig_t(const Config_t* pConfig)
{
    if (pConfig == nullptr)
    {
        return;
    }
    // The name goes into the fixed 32-byte field by WireField::WriteText; the numbers follow in
    // wire order.
    WireField::WriteText(abName, pConfig->sName);
    byRfChannel = pConfig->byRfChannel;
    byRfPower = pConfig->byRfPower;
    byRetryCount = pConfig->byRetryCount;
    WireField::WriteBig(abRetryInterval, pConfig->wRetryInterval);
    byEthernetDisconnectOnIdle = pConfig->byEthernetDisconnectOnIdle;
    WireField::WriteBig(abEthernetIdleDisconnectTime, pConfig->wEthernetIdleDisconnectTime);
    WireField::WriteBig(abVisibleTransmitterExpireTime, pConfig->wVisibleTransmitterExpireTime);
    byBacklightEnable = pConfig->byBacklightEnable;
}

// Narrowed like Config_t: the firmware version keeps 16 bits, with major and minor packed by the
// caller.
Metrics_t::Metrics_t(const QVariant& productId, const QVariant& hardwareVersion, const QVariant& firmwareVersion,
                     const QVariant& serialNumber, const QVariant& txMessagesInQueue,
                     const QVariant& visibleTransmitters)
    : byProductId(ToByte(productId))
    , byHardwareVersion(ToByte(hardwareVersion))
    , wFirmwareVersion(ToWord(firmwareVersion))
    , wSerialNumber(ToWord(serialNumber))
    , wTxMessagesInQueue(ToWord(txMessagesInQueue))
    , wVisibleTransmitters(ToWord(visibleTransmitters))
{
}

Metrics_t::Metrics_t(const RawMetrics_t* pRaw)
    : Metrics_t(OrZero(pRaw))
{
}

Metrics_t::Metrics_t(const QByteArray& payload)
    : Metrics_t(FromPayload<RawMetrics_t>(payload))
{
}

// Product and hardware IDs are single bytes; the four counters are big-endian words.
Metrics_t::Metrics_t(const RawMetrics_t& raw)
    : byProductId(raw.byProductId)
    , byHardwareVersion(raw.byHardwareVersion)
    , wFirmwareVersion(WireField::ReadBig<quint16>(raw.abFirmwareVersion))
    , wSerialNumber(WireField::ReadBig<quint16>(raw.abSerialNumber))
    , wTxMessagesInQueue(WireField::ReadBig<quint16>(raw.abTxMessagesInQueue))
    , wVisibleTransmitters(WireField::ReadBig<quint16>(raw.abVisibleTransmitters))
{
}

bool Metrics_t::operator==(const Metrics_t& other) const
{
    return byProductId == other.byProductId && byHardwareVersion == other.byHardwareVersion
        && wFirmwareVersion == other.wFirmwareVersion && wSerialNumber == other.wSerialNumber
        && wTxMessagesInQueue == other.wTxMessagesInQueue && wVisibleTransmitters == other.wVisibleTransmitters;
}

// A null metrics pointer leaves the zero-initialised record.
RawMetrics_t::RawMetrics_t(const Metrics_t* pMetrics)
{
    if (pMetrics == nullptr)
    {
        return;
    }
    byProductId = pMetrics->byProductId;
    byHardwareVersion = pMetrics->byHardwareVersion;
    WireField::WriteBig(abFirmwareVersion, pMetrics->wFirmwareVersion);
    WireField::WriteBig(abSerialNumber, pMetrics->wSerialNumber);
    WireField::WriteBig(abTxMessagesInQueue, pMetrics->wTxMessagesInQueue);
    WireField::WriteBig(abVisibleTransmitters, pMetrics->wVisibleTransmitters);
}

// MessageKill_t::wCurrentBroadcast (0xFFFF) passes through ToWord unchanged.
MessageKill_t::MessageKill_t(const QVariant& messageId)
    : wMessageId(ToWord(messageId))
{
}

MessageKill_t::MessageKill_t(const RawMessageKill_t* pRaw)
    : MessageKill_t(OrZero(pRaw))
{
}

MessageKill_t::MessageKill_t(const QByteArray& payload)
    : MessageKill_t(FromPayload<RawMessageKill_t>(payload))
{
}

MessageKill_t::MessageKill_t(const RawMessageKill_t& raw)
    : wMessageId(WireField::ReadBig<quint16>(raw.abMessageId))
{
}

bool MessageKill_t::operator==(const MessageKill_t& other) const
{
    return wMessageId == other.wMessageId;
}

// Without a message, the ID stays 0, not wCurrentBroadcast.
RawMessageKill_t::RawMessageKill_t(const MessageKill_t* pMessageKill)
{
    if (pMessageKill != nullptr)
    {
        WireField::WriteBig(abMessageId, pMessageKill->wMessageId);
    }
}

// The MAC text is stored as given; it reaches the lower-case form only after a round trip through
// the wire record.
NetworkSettings_t::NetworkSettings_t(const QVariant& macAddress, const QVariant& ipAddress,
                                     const QVariant& subnetMask, const QVariant& gatewayIp,
                                     const QVariant& dnsServer, const QVariant& dhcp, const QVariant& name)
    : sMacAddress(macAddress.toString())
    , dwIpAddress(ipAddress.toUInt())
    , dwSubnetMask(subnetMask.toUInt())
    , dwGatewayIp(gatewayIp.toUInt())
    , dwDnsServer(dnsServer.toUInt())
    , byDhcp(ToByte(dhcp))
    , sName(name.toString())
{
}

// The six raw MAC bytes are turned into text by Utils; each IPv4 word keeps its first octet in the
// high byte.
NetworkSettings_t::NetworkSettings_t(const RawNetworkSettings_t& raw)
    : sMacAddress(Utils::MacAddressFromBytes(
        QByteArray(reinterpret_cast<const char*>(raw.abMacAddress), s_nMacAddressLength)))
    , dwIpAddress(WireField::ReadBig<quint32>(raw.abIpAddress))
    , dwSubnetMask(WireField::ReadBig<quint32>(raw.abSubnetMask))
    , dwGatewayIp(WireField::ReadBig<quint32>(raw.abGatewayIp))
    , dwDnsServer(WireField::ReadBig<quint32>(raw.abDnsServer))
    , byDhcp(raw.byDhcp)
    , sName(WireField::ReadText(raw.abName))
{
}

bool NetworkSettings_t::operator==(const NetworkSettings_t& other) const
{
    return sMacAddress == other.sMacAddress && dwIpAddress == other.dwIpAddress
        && dwSubnetMask == other.dwSubnetMask && dwGatewayIp == other.dwGatewayIp
        && dwDnsServer == other.dwDnsServer && byDhcp == other.byDhcp && sName == other.sName;
}

RawNetworkSettings_t::RawNetworkSettings_t(const NetworkSettings_t& settings)
{
    const QByteArray mac = Utils::MacAddressFromString(settings.sMacAddress);
    // At most six bytes are copied. If the text yields fewer, the rest stay zero from the member
    // initialiser; extra bytes are cut off.
    std::memcpy(abMacAddress, mac.constData(), std::min<size_t>(sizeof(abMacAddress), static_cast<size_t>(mac.size())));
    WireField::WriteBig(abIpAddress, settings.dwIpAddress);
    WireField::WriteBig(abSubnetMask, settings.dwSubnetMask);
    WireField::WriteBig(abGatewayIp, settings.dwGatewayIp);
    WireField::WriteBig(abDnsServer, settings.dwDnsServer);
    byDhcp = settings.byDhcp;
    WireField::WriteText(abName, settings.sName);
}

// The firmware word is split: 515 (0x0203) gives major 2 and minor 3. The revision and reserved
// bytes keep their zero defaults.
BroadcastConfigReply_t::BroadcastConfigReply_t(const QVariant& macAddress, const QVariant& ipAddress,
                                               const QVariant& subnetMask, const QVariant& gatewayIp,
                                               const QVariant& dnsServer, const QVariant& dhcp,
                                               const QVariant& name, const QVariant& productId,
                                               const QVariant& modelName, const QVariant& serialNumber,
                                               const QVariant& firmwareVersion, const QVariant& hardwareVersion)
    : NetworkSettings_t(macAddress, ipAddress, subnetMask, gatewayIp, dnsServer, dhcp, name)
    , wProductId(ToWord(productId))
    , sModelName(modelName.toString())
    , dwSerialNumber(serialNumber.toUInt())
    , byFirmwareMajor(static_cast<quint8>(ToWord(firmwareVersion) >> 8))
    , byFirmwareMinor(static_cast<quint8>(ToWord(firmwareVersion)))
    , byHardwareVersion(ToByte(hardwareVersion))
{
}

BroadcastConfigReply_t::BroadcastConfigReply_t(const RawBroadcastConfigReply_t* pRaw)
    : BroadcastConfigReply_t(OrZero(pRaw))
{
}

BroadcastConfigReply_t::BroadcastConfigReply_t(const QByteArray& payload)
    : BroadcastConfigReply_t(FromPayload<RawBroadcastConfigReply_t>(payload))
{
}

// The network part decodes through NetworkSettings_t, and the identity fields follow at their wire
// positions.
BroadcastConfigReply_t::BroadcastConfigReply_t(const RawBroadcastConfigReply_t& raw)
    : NetworkSettings_t(raw.network)
    , wProductId(WireField::ReadBig<quint16>(raw.abProductId))
    , sModelName(WireField::ReadText(raw.abModelName))
    , dwSerialNumber(WireField::ReadBig<quint32>(raw.abSerialNumber))
    , byFirmwareMajor(raw.byFirmwareMajor)
    , byFirmwareMinor(raw.byFirmwareMinor)
    , byFirmwareRevision(raw.byFirmwareRevision)
    , byHardwareVersion(raw.byHardwareVersion)
{
    // The reserved bytes are kept as they arrive, so a decoded reply re-encodes to the same bytes.
    std::copy(std::begin(raw.abReserved), std::end(raw.abReserved), std::begin(abReserved));
}

// Equality covers the shared network part first, then the identity fields and the reserved bytes.
bool BroadcastConfigReply_t::operator==(const BroadcastConfigReply_t& other) const
{
    return NetworkSettings_t::operator==(other) && wProductId == other.wProductId
        && sModelName == other.sModelName && dwSerialNumber == other.dwSerialNumber
        && byFirmwareMajor == other.byFirmwareMajor && byFirmwareMinor == other.byFirmwareMinor
        && byFirmwareRevision == other.byFirmwareRevision && byHardwareVersion == other.byHardwareVersion
        && std::equal(std::begin(abReserved), std::end(abReserved), std::begin(other.abReserved));
}

RawBroadcastConfigReply_t::RawBroadcastConfigReply_t(const BroadcastConfigReply_t* pReply)
{
    if (pReply == nullptr)
    {
        return;
    }
    // *pReply is passed as its NetworkSettings_t base, so only the shared network part is encoded
    // here.
    network = RawNetworkSettings_t(*pReply);
    WireField::WriteBig(abProductId, pReply->wProductId);
    WireField::WriteText(abModelName, pReply->sModelName);
    WireField::WriteBig(abSerialNumber, pReply->dwSerialNumber);
    byFirmwareMajor = pReply->byFirmwareMajor;
    byFirmwareMinor = pReply->byFirmwareMinor;
    byFirmwareRevision = pReply->byFirmwareRevision;
    byHardwareVersion = pReply->byHardwareVersion;
    // Reserved bytes go back out unchanged, so decoding and re-encoding a reply gives back its
    // wire bytes.
    std::copy(std::begin(pReply->abReserved), std::end(pReply->abReserved), std::begin(abReserved));
}

BroadcastConfigSet_t::BroadcastConfigSet_t(const QVariant& macAddress, const QVariant& ipAddress,
                                           const QVariant& subnetMask, const QVariant& gatewayIp,
                                           const QVariant& dnsServer, const QVariant& dhcp, const QVariant& name)
    : NetworkSettings_t(macAddress, ipAddress, subnetMask, gatewayIp, dnsServer, dhcp, name)
{
}

BroadcastConfigSet_t::BroadcastConfigSet_t(const RawBroadcastConfigSet_t* pRaw)
    : BroadcastConfigSet_t(OrZero(pRaw))
{
}

BroadcastConfigSet_t::BroadcastConfigSet_t(const QByteArray& payload)
    : BroadcastConfigSet_t(FromPayload<RawBroadcastConfigSet_t>(payload))
{
}

// A set record is nothing but the network part, so decoding ends in the base constructor.
BroadcastConfigSet_t::BroadcastConfigSet_t(const RawBroadcastConfigSet_t& raw)
    : NetworkSettings_t(raw.network)
{
}

RawBroadcastConfigSet_t::RawBroadcastConfigSet_t(const BroadcastConfigSet_t* pSet)
{
    if (pSet != nullptr)
    {
        // A null set leaves the zero-initialised network part.
        network = RawNetworkSettings_t(*pSet);
    }
}

} // namespace VRN::Zarn::GatewayDevicePayload::Packet::Payload
