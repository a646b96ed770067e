/*
 * Converts the dock's device and bay heartbeat records between their raw wire form and their
 * decoded form, in both directions. Decoding runs a received payload through
 * WireField::FixedLength into a raw record, and the decoded type's constructor then reads each
 * multi-byte field in the byte order the header states. Encoding reverses this field by field.
 * Equality of decoded records compares a std::tie of every member, built by the Fields helpers.
 * Flags become booleans on decode and become 1 or 0 on encode.
 */
#include "devices/zarn/ChargeDockDevicePayload.h"

#include "devices/zarn/WireField.h"

#include <algorithm>
#include <tuple>

namespace VRN::Zarn
{

namespace
{

using Payload = ChargeDockDevicePayload::Packet::Payload;
using DeviceHeartbeat_t = Payload::DeviceHeartbeat_t;
using RawDeviceHeartbeat_t = Payload::RawDeviceHeartbeat_t;
using BayHeartbeat_t = Payload::BayHeartbeat_t;
using RawBayHeartbeat_t = Payload::RawBayHeartbeat_t;

// Copies a raw byte array into the decoded std::array. Both lengths come from the same N, so a
// field whose raw and decoded lengths differ fails to compile instead of being cut.
template <std::size_t N>
void CopyArray(const quint8 (&from)[N], std::array<quint8, N>& to)
{
    std::copy(std::begin(from), std::end(from), to.begin());
}

// The encoding direction of the copy above, with the same compile-time check that the two lengths
// match.
template <std::size_t N>
void CopyArray(const std::array<quint8, N>& from, quint8 (&to)[N])
{
    std::copy(from.begin(), from.end(), std::begin(to));
}

// Encodes a flag as exactly 1 or 0. Decoding treats any nonzero byte as true, so a raw byte of 2
// decodes to true and encodes back as 1. A round trip keeps the meaning but not every byte.
quint8 Flag(bool bValue)
{
    return bValue ? 1 : 0;
}

// Ties every decoded device field in declaration order for operator==. A field added to
// DeviceHeartbeat_t but not listed here is ignored by the comparison. The name is compared as the
// decoded sName, not as the raw name bytes.
auto Fields(const DeviceHeartbeat_t& h)
{
    return std::tie(h.byFirst, h.sName, h.bHasEthernet, h.bDhcpEnabled, h.dwIpAddress, h.dwGatewayIp, h.dwSubnetMask,
                    h.abyMacAddress, h.abyFirmwareVersion, h.abyBootloaderVersion, h.abyHardwareVersion, h.byBayCount,
                    h.dwPartNumberCategory, h.dwPartNumberItem, h.nCurrent, h.wHeartbeatCounter,
                    h.bTimeCodeJamActive);
}

// The same for the bay record. It includes byReserved, so two heartbeats that differ only there
// compare unequal.
auto Fields(const BayHeartbeat_t& h)
{
    return std::tie(h.byVersion, h.byBayIndex, h.byBayState, h.wChargeRate, h.wDischargeRate, h.byMode,
                    h.byStorageSoc, h.wCycleTarget, h.dwErrors, h.wCyclesCompleted, h.dwAvgCycleChargeTime,
                    h.dwAvgCycleDischargeTime, h.byReserved, h.byBatterySoc, h.wBatteryVoltage, h.nBatteryCurrent,
                    h.nBatteryTemp, h.wBatteryCycles, h.dwBatterySerialNumber, h.wBatteryFullCapacity,
                    h.wBatteryDesignCapacity, h.wBatteryTimeToFull, h.wBatteryTimeToEmpty, h.wHeartbeatCounter,
                    h.bHasRecordingSupport, h.bIsJammed, h.bJammerActive, h.dwSamplesSinceMidnight, h.dwSampleRate,
                    h.byFrameRate, h.dwUserBits, h.byAutoForgetWhenIdleHours, h.byMemoryStatus, h.byHoursRemaining);
}

} // namespace

// Members are initialized in declaration order. The three IPv4 fields use ReadBig, so raw bytes C0
// A8 00 01 become 0xC0A80001. Every other multi-byte field uses ReadLittle, so counter bytes 34 12
// become 0x1234.
DeviceHeartbeat_t::DeviceHeartbeat_t(const RawDeviceHeartbeat_t& raw)
    : byFirst(raw.byFirst),
      sName(WireField::ReadText(raw.abName)),
      bHasEthernet(raw.byHasEthernet != 0),
      bDhcpEnabled(raw.byDhcpEnabled != 0),
      dwIpAddress(WireField::ReadBig<quint32>(raw.abIpAddress)),
      dwGatewayIp(WireField::ReadBig<quint32>(raw.abGatewayIp)),
      dwSubnetMask(WireField::ReadBig<quint32>(raw.abSubnetMask)),
      byBayCount(raw.byBayCount),
      dwPartNumberCategory(WireField::ReadLittle<quint32>(raw.abPartNumberCategory)),
      dwPartNumberItem(WireField::ReadLittle<quint32>(raw.abPartNumberItem)),
      nCurrent(WireField::ReadLittle<qint32>(raw.abCurrent)),
      wHeartbeatCounter(WireField::ReadLittle<quint16>(raw.abHeartbeatCounter)),
      bTimeCodeJamActive(raw.byTimeCodeJamActive != 0)
{
    // The MAC and version arrays have no byte order and are copied unchanged in the body.
    CopyArray(raw.abMacAddress, abyMacAddress);
    CopyArray(raw.abFirmwareVersion, abyFirmwareVersion);
    CopyArray(raw.abBootloaderVersion, abyBootloaderVersion);
    CopyArray(raw.abHardwareVersion, abyHardwareVersion);
}

bool DeviceHeartbeat_t::operator==(const DeviceHeartbeat_t& other) const
{
    return Fields(*this) == Fields(other);
}

// Only the single-byte fields are set in the initializer list. Every other raw member starts
// zeroed from its default initializer before the body writes it, so any bytes of abName that
// WriteText leaves unwritten stay zero.
RawDeviceHeartbeat_t::RawDeviceHeartbeat_t(const DeviceHeartbeat_t& h)
    : byFirst(h.byFirst),
      byHasEthernet(Flag(h.bHasEthernet)),
      byDhcpEnabled(Flag(h.bDhcpEnabled)),
      byBayCount(h.byBayCount),
      byTimeCodeJamActive(Flag(h.bTimeCodeJamActive))
{
    WireField::WriteText(abName, h.sName);
    // IPv4 values go back most significant byte first, which mirrors ReadBig in the decoding
    // constructor.
    WireField::WriteBig(abIpAddress, h.dwIpAddress);
    WireField::WriteBig(abGatewayIp, h.dwGatewayIp);
    WireField::WriteBig(abSubnetMask, h.dwSubnetMask);
    CopyArray(h.abyMacAddress, abMacAddress);
    CopyArray(h.abyFirmwareVersion, abFirmwareVersion);
    CopyArray(h.abyBootloaderVersion, abBootloaderVersion);
    CopyArray(h.abyHardwareVersion, abHardwareVersion);
    // The remaining numbers are written least significant byte first, which mirrors ReadLittle.
    WireField::WriteLittle(abPartNumberCategory, h.dwPartNumberCategory);
    WireField::WriteLittle(abPartNumberItem, h.dwPartNumberItem);
    WireField::WriteLittle(abCurrent, h.nCurrent);
    WireField::WriteLittle(abHeartbeatCounter, h.wHeartbeatCounter);
}

// The raw struct holds only byte-sized members, so its memory layout is the wire layout that the
// header's static_asserts pin.
RawDeviceHeartbeat_t::RawDeviceHeartbeat_t(const char* pBytes)
{
    WireField::CopyIn(*this, pBytes);
}

QByteArray RawDeviceHeartbeat_t::ToBytes() const
{
    return WireField::CopyOut(*this);
}

// Nothing is checked here. byVersion, byBayIndex and byBayState are kept as sent, so a heartbeat
// of another version, or one with an unexpected bay index, decodes without error and the caller
// must judge it.
BayHeartbeat_t::BayHeartbeat_t(const RawBayHeartbeat_t& raw)
    : byVersion(raw.byVersion),
      byBayIndex(raw.byBayIndex),
      byBayState(raw.byBayState),
      wChargeRate(WireField::ReadLittle<quint16>(raw.abChargeRate)),
      wDischargeRate(WireField::ReadLittle<quint16>(raw.abDischargeRate)),
      byMode(raw.byMode),
      byStorageSoc(raw.byStorageSoc),
      wCycleTarget(WireField::ReadLittle<quint16>(raw.abCycleTarget)),
      dwErrors(WireField::ReadLittle<quint32>(raw.abErrors)),
      wCyclesCompleted(WireField::ReadLittle<quint16>(raw.abCyclesCompleted)),
      dwAvgCycleChargeTime(WireField::ReadLittle<quint32>(raw.abAvgCycleChargeTime)),
      dwAvgCycleDischargeTime(WireField::ReadLittle<quint32>(raw.abAvgCycleDischargeTime)),
      byReserved(raw.byReserved),
      byBatterySoc(raw.byBatterySoc),
      wBatteryVoltage(WireField::ReadLittle<quint16>(raw.abBatteryVoltage)),
      nBatteryCurrent(WireField::ReadLittle<qint16>(raw.abBatteryCurrent)),
      nBatteryTemp(WireField::ReadLittle<qint16>(raw.abBatteryTemp)),
      wBatteryCycles(WireField::ReadLittle<quint16>(raw.abBatteryCycles)),
      dwBatterySerialNumber(WireField::ReadLittle<quint32>(raw.abBatterySerialNumber)),
      wBatteryFullCapacity(WireField::ReadLittle<quint16>(raw.abBatteryFullCapacity)),
      wBatteryDesignCapacity(WireField::ReadLittle<quint16>(raw.abBatteryDesignCapacity)),
      wBatteryTimeToFull(WireField::ReadLittle<quint16>(raw.abBatteryTimeToFull)),
      wBatteryTimeToEmpty(WireField::ReadLittle<quint16>(raw.abBatteryTimeToEmpty)),
      wHeartbeatCounter(WireField::ReadLittle<quint16>(raw.abHeartbeatCounter)),
      bHasRecordingSupport(raw.byHasRecordingSupport != 0),
      bIsJammed(raw.byIsJammed != 0),
      bJammerActive(raw.byJammerActive != 0),
      dwSamplesSinceMidnight(WireField::ReadLittle<quint32>(raw.abSamplesSinceMidnight)),
      dwSampleRate(WireField::ReadLittle<quint32>(raw.abSampleRate)),
      byFrameRate(raw.byFrameRate),
      dwUserBits(WireField::ReadLittle<quint32>(raw.abUserBits)),
      byAutoForgetWhenIdleHours(raw.byAutoForgetWhenIdleHours),
      byMemoryStatus(raw.byMemoryStatus),
      byHoursRemaining(raw.byHoursRemaining)
{
}

bool BayHeartbeat_t::operator==(const BayHeartbeat_t& other) const
{
    return Fields(*this) == Fields(other);
}

// Single-byte fields and flags are set in the initializer list. The multi-byte fields start zeroed
// and are filled in the body.
RawBayHeartbeat_t::RawBayHeartbeat_t(const BayHeartbeat_t& h)
    : byVersion(h.byVersion),
      byBayIndex(h.byBayIndex),
      byBayState(h.byBayState),
      byMode(h.byMode),
      byStorageSoc(h.byStorageSoc),
      byReserved(h.byReserved),
      byBatterySoc(h.byBatterySoc),
      byHasRecordingSupport(Flag(h.bHasRecordingSupport)),
      byIsJammed(Flag(h.bIsJammed)),
      byJammerActive(Flag(h.bJammerActive)),
      byFrameRate(h.byFrameRate),
      byAutoForgetWhenIdleHours(h.byAutoForgetWhenIdleHours),
      byMemoryStatus(h.byMemoryStatus),
      byHoursRemaining(h.byHoursRemaining)
{
    // Every multi-byte bay field is little-endian, including the signed current and temperature.
    // For example, a charge rate of 0x0102 is written as bytes 02 01.
    WireField::WriteLittle(abChargeRate, h.wChargeRate);
    WireField::WriteLittle(abDischargeRate, h.wDischargeRate);
    WireField::WriteLittle(abCycleTarget, h.wCycleTarget);
    WireField::WriteLittle(abErrors, h.dwErrors);
    WireField::WriteLittle(abCyclesCompleted, h.wCyclesCompleted);
    WireField::WriteLittle(abAvgCycleChargeTime, h.dwAvgCycleChargeTime);
    WireField::WriteLittle(abAvgCycleDischargeTime, h.dwAvgCycleDischargeTime);
    WireField::WriteLittle(abBatteryVoltage, h.wBatteryVoltage);
    WireField::WriteLittle(abBatteryCurrent, h.nBatteryCurrent);
    WireField::WriteLittle(abBatteryTemp, h.nBatteryTemp);
    WireField::WriteLittle(abBatteryCycles, h.wBatteryCycles);
    WireField::WriteLittle(abBatterySerialNumber, h.dwBatterySerialNumber);
    WireField::WriteLittle(abBatteryFullCapacity, h.wBatteryFullCapacity);
    WireField::WriteLittle(abBatteryDesignCapacity, h.wBatteryDesignCapacity);
    WireField::WriteLittle(abBatteryTimeToFull, h.wBatteryTimeToFull);
    WireField::WriteLittle(abBatteryTimeToEmpty, h.wBatteryTimeToEmpty);
    WireField::WriteLittle(abHeartbeatCounter, h.wHeartbeatCounter);
    WireField::WriteLittle(abSamplesSinceMidnight, h.dwSamplesSinceMidnight);
    WireField::WriteLittle(abSampleRate, h.dwSampleRate);
    WireField::WriteLittle(abUserBits, h.dwUserBits);
}

// The same layout argument as for the device record applies: 68 byte-sized members and no padding.
RawBayHeartbeat_t::RawBayHeartbeat_t(const char* pBytes)
{
    WireField::CopyIn(*this, pBytes);
}

QByteArray RawBayHeartbeat_t::ToBytes() const
{
    return WireField::CopyOut(*this);
}

// FixedLength returns a temporary. Its constData pointer stays valid until the end of the full
// expression, which covers the raw constructor's copy. A short payload is padded, so its missing
// trailing fields decode as zero.
DeviceHeartbeat_t Payload::DecodeDeviceHeartbeat(const QByteArray& payload)
{
    return DeviceHeartbeat_t(
        RawDeviceHeartbeat_t(WireField::FixedLength(payload, s_nDeviceHeartbeatLength).constData()));
}

// The version is not compared with s_byBayHeartbeatVersion here. A record of any version is
// decoded field by field with the current layout.
BayHeartbeat_t Payload::DecodeBayHeartbeat(const QByteArray& payload)
{
    return BayHeartbeat_t(RawBayHeartbeat_t(WireField::FixedLength(payload, s_nBayHeartbeatLength).constData()));
}

} // namespace VRN::Zarn
