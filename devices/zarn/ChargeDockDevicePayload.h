/*
 * Declares the charge-dock wire layouts as nested types of a class that cannot be instantiated.
 * Each raw heartbeat record is paired with a decoded one through explicit constructors in both
 * directions. DecodeDeviceHeartbeat and DecodeBayHeartbeat are the entry points for a received
 * payload. The static_asserts at the end tie each raw layout to its byte length, so the record
 * lengths, the length constants and the structs must change together.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace VRN::Zarn
{

// Definitions shared by everything that builds or reads charge-dock frames: the commands, the
// frame header, the device and bay heartbeat records in wire and decoded form, and the discovery
// datagram. Wire numbers are little-endian except IPv4 addresses; raw records keep them as byte
// arrays, so they have no padding and no alignment.
class ChargeDockDevicePayload
{
public:
    // Deleted so that the class serves only as a scope for the nested types and constants.
    ChargeDockDevicePayload() = delete;

    // The values are explicitly numbered wire identifiers carried in the header's two-byte
    // abCommand. The heartbeats the dock sends and the commands the host sends share this one
    // numbering.
    enum class CommandId_e : quint16
    {
        DeviceHeartbeat = 1,
        BayHeartbeat = 2,
        SetBayMode = 3,
        SetBayCycleTarget = 4,
        SetBayChargeRate = 5,
        SetBayDischargeRate = 6,
        SetBayStorageSoc = 7,
        SetDockName = 8,
        SetLinkId = 9,
        SetDhcp = 10,
        SetEthIpAddress = 11,
        SetGatewayIpAddress = 12,
        SetSubnetMask = 13,
        IdentifyDock = 14,
        IdentifyBay = 15,
        RequestHeartbeat = 16,
        StartTimeCodeJam = 17,
        StopTimeCodeJam = 18,
        ForgetTimeCode = 19,
        FormatRecorderMemory = 20,
        SetTimeCodeAutoForget = 21,
    };

    // Matches the literal 12 that the static_assert on Header_t checks, so the two must change
    // together.
    static constexpr int s_nHeaderLength = 12;
    // The total length is one byte.
    static constexpr int s_nMaxFrameLength = 255;
    static constexpr quint8 s_byFrameVersion = 1;
    // The only bay heartbeat version the host reads.
    static constexpr quint8 s_byBayHeartbeatVersion = 2;
    // The same 32 bytes as abName in the device heartbeat and abDescription in the discovery
    // record.
    static constexpr int s_nDockNameLength = 32;

    struct Packet
    {
        struct Frame
        {
            // The 12 header bytes in wire order. Multi-byte fields are byte arrays, so no padding
            // enters, as with the payload records.
            struct Header_t
            {
                quint8 byVersion = 0;
                quint8 byTotalLength = 0;
                quint8 abLinkId[2] = {}; // obscured
                // Four bytes, the same width as dwDockId in the discovery record.
                quint8 abDockId[4] = {};
                quint8 abTransactionId[2] = {};
                quint8 abCommand[2] = {};
            };
        };

        // The raw types are declared first so that each decoded type can name its raw counterpart
        // in a constructor.
        struct Payload
        {
            struct RawDeviceHeartbeat_t;
            struct RawBayHeartbeat_t;

            // The device heartbeat decoded: the name as text, IPv4 values in host order, flags as
            // booleans, every other field as it came.
            struct DeviceHeartbeat_t
            {
                // Copied unchanged in both directions and not interpreted by the payload code.
                quint8 byFirst = 0;
                QString sName;
                bool bHasEthernet = false;
                bool bDhcpEnabled = false;
                // These three are in host order. The decoding constructor reads them with ReadBig
                // from the raw bytes.
                quint32 dwIpAddress = 0;
                quint32 dwGatewayIp = 0;
                quint32 dwSubnetMask = 0;
                std::array<quint8, 6> abyMacAddress = {};
                std::array<quint8, 4> abyFirmwareVersion = {}; // major, minor, revision, build
                std::array<quint8, 4> abyBootloaderVersion = {};
                std::array<quint8, 3> abyHardwareVersion = {}; // major, minor, revision
                quint8 byBayCount = 0;
                quint32 dwPartNumberCategory = 0;
                quint32 dwPartNumberItem = 0;
                qint32 nCurrent = 0;
                // Wraps at 65535, like the two wire bytes it comes from.
                quint16 wHeartbeatCounter = 0;
                bool bTimeCodeJamActive = false;

                // Default construction gives an all-zero record with an empty name.
                DeviceHeartbeat_t() = default;
                // Explicit, so the raw and decoded forms never convert into each other implicitly.
                explicit DeviceHeartbeat_t(const RawDeviceHeartbeat_t& raw);

                // Compares every member, with the name compared as text.
                bool operator==(const DeviceHeartbeat_t& other) const;
                bool operator!=(const DeviceHeartbeat_t& other) const { return !(*this == other); }
            };

            // The payload of a device heartbeat frame, 80 bytes.
            struct RawDeviceHeartbeat_t
            {
                quint8 byFirst = 0;
                quint8 abName[32] = {};
                quint8 byHasEthernet = 0;
                quint8 byDhcpEnabled = 0;
                quint8 abIpAddress[4] = {}; // most significant byte first
                quint8 abGatewayIp[4] = {};
                quint8 abSubnetMask[4] = {};
                quint8 abMacAddress[6] = {};
                quint8 abFirmwareVersion[4] = {};
                quint8 abBootloaderVersion[4] = {};
                quint8 abHardwareVersion[3] = {};
                quint8 byBayCount = 0;
                quint8 abPartNumberCategory[4] = {};
                quint8 abPartNumberItem[4] = {};
                quint8 abCurrent[4] = {};
                quint8 abHeartbeatCounter[2] = {};
                quint8 byTimeCodeJamActive = 0;

                // Default construction gives 80 zero bytes.
                RawDeviceHeartbeat_t() = default;
                explicit RawDeviceHeartbeat_t(const DeviceHeartbeat_t& heartbeat);
                // Reads the first 80 bytes; the caller guarantees that many.
                explicit RawDeviceHeartbeat_t(const char* pBytes);
                QByteArray ToBytes() const;
            };

            // The bay heartbeat decoded; flags as booleans, every other field as it came.
            struct BayHeartbeat_t
            {
                // Kept as sent; the decoder does not compare it with s_byBayHeartbeatVersion.
                quint8 byVersion = 0;
                quint8 byBayIndex = 0;
                quint8 byBayState = 0;
                quint16 wChargeRate = 0;
                quint16 wDischargeRate = 0;
                quint8 byMode = 0;
                quint8 byStorageSoc = 0;
                quint16 wCycleTarget = 0;
                quint32 dwErrors = 0;
                quint16 wCyclesCompleted = 0;
                quint32 dwAvgCycleChargeTime = 0;
                quint32 dwAvgCycleDischargeTime = 0;
                quint8 byReserved = 0;
                quint8 byBatterySoc = 0;
                quint16 wBatteryVoltage = 0;
                // Signed, so a negative current or temperature decodes below zero because the two
                // bytes are read as qint16.
                qint16 nBatteryCurrent = 0;
                qint16 nBatteryTemp = 0;
                quint16 wBatteryCycles = 0; // hundredths
                quint32 dwBatterySerialNumber = 0;
                quint16 wBatteryFullCapacity = 0;
                quint16 wBatteryDesignCapacity = 0;
                quint16 wBatteryTimeToFull = 0;
                quint16 wBatteryTimeToEmpty = 0;
                quint16 wHeartbeatCounter = 0;
                // Each of these three is true for any nonzero wire byte.
                bool bHasRecordingSupport = false;
                bool bIsJammed = false;
                bool bJammerActive = false;
                quint32 dwSamplesSinceMidnight = 0;
                quint32 dwSampleRate = 0;
                quint8 byFrameRate = 0;
                quint32 dwUserBits = 0;
                quint8 byAutoForgetWhenIdleHours = 0;
                quint8 byMemoryStatus = 0;
                quint8 byHoursRemaining = 0;

                // Default construction gives an all-zero record.
                BayHeartbeat_t() = default;
                explicit BayHeartbeat_t(const RawBayHeartbeat_t& raw);

                bool operator==(const BayHeartbeat_t& other) const;
                bool operator!=(const BayHeartbeat_t& other) const { return !(*this == other); }
            };

            // The payload of a bay heartbeat frame, 68 bytes.
            struct RawBayHeartbeat_t
            {
                quint8 byVersion = 0;
                quint8 byBayIndex = 0;
                quint8 byBayState = 0;
                quint8 abChargeRate[2] = {};
                quint8 abDischargeRate[2] = {};
                quint8 byMode = 0;
                quint8 byStorageSoc = 0;
                quint8 abCycleTarget[2] = {};
                quint8 abErrors[4] = {};
                quint8 abCyclesCompleted[2] = {};
                quint8 abAvgCycleChargeTime[4] = {};
                quint8 abAvgCycleDischargeTime[4] = {};
                quint8 byReserved = 0; // copied, never read
                quint8 byBatterySoc = 0;
                quint8 abBatteryVoltage[2] = {};
                quint8 abBatteryCurrent[2] = {};
                quint8 abBatteryTemp[2] = {};
                quint8 abBatteryCycles[2] = {};
                quint8 abBatterySerialNumber[4] = {};
                quint8 abBatteryFullCapacity[2] = {};
                quint8 abBatteryDesignCapacity[2] = {};
                quint8 abBatteryTimeToFull[2] = {};
                quint8 abBatteryTimeToEmpty[2] = {};
                quint8 abHeartbeatCounter[2] = {};
                quint8 byHasRecordingSupport = 0;
                quint8 byIsJammed = 0;
                quint8 byJammerActive = 0;
                quint8 abSamplesSinceMidnight[4] = {};
                quint8 abSampleRate[4] = {};
                quint8 byFrameRate = 0;
                quint8 abUserBits[4] = {};
                quint8 byAutoForgetWhenIdleHours = 0;
                quint8 byMemoryStatus = 0;
                quint8 byHoursRemaining = 0;

                // Default construction gives 68 zero bytes.
                RawBayHeartbeat_t() = default;
                explicit RawBayHeartbeat_t(const BayHeartbeat_t& heartbeat);
                // Reads the first 68 bytes; the caller guarantees that many.
                explicit RawBayHeartbeat_t(const char* pBytes);
                QByteArray ToBytes() const;
            };

            // A dock on the network announces itself with this datagram, not framed.
            struct Discovery_t
            {
                // The decoded counterpart of RawDiscovery_t. Its dock id has the same four-byte
                // width as the header's abDockId.
                QString sDescription;
                quint32 dwDockId = 0;
                quint32 dwPartNumberCategory = 0;
                quint32 dwPartNumberItem = 0;
            };

            // 44 bytes: a 32-byte description followed by three four-byte numbers.
            struct RawDiscovery_t
            {
                quint8 abDescription[32] = {};
                quint8 abDockId[4] = {};
                quint8 abPartNumberCategory[4] = {};
                quint8 abPartNumberItem[4] = {};
            };

            // Each must equal the sizeof of its raw record. The static_asserts below check the
            // literals 80, 68 and 44, not these constants, so change all three places together.
            static constexpr int s_nDeviceHeartbeatLength = 80;
            static constexpr int s_nBayHeartbeatLength = 68;
            static constexpr int s_nDiscoveryLength = 44;

            // A heartbeat payload of any length, cut or padded with zero bytes to its record.
            static DeviceHeartbeat_t DecodeDeviceHeartbeat(const QByteArray& payload);
            // Because of the cutting and padding, a longer payload decodes only its first 68
            // bytes, and a shorter one decodes with zero in the missing tail.
            static BayHeartbeat_t DecodeBayHeartbeat(const QByteArray& payload);
        };
    };
};

// Each assert fails the build if a member is added, removed or resized without the record's length
// changing with it. The raw structs contain only byte members and have alignment 1, so each size
// is the plain sum of its field widths.
static_assert(sizeof(ChargeDockDevicePayload::Packet::Frame::Header_t) == 12, "the frame header is 12 bytes");
static_assert(sizeof(ChargeDockDevicePayload::Packet::Payload::RawDeviceHeartbeat_t) == 80,
              "the device heartbeat is 80 bytes");
static_assert(sizeof(ChargeDockDevicePayload::Packet::Payload::RawBayHeartbeat_t) == 68,
              "the bay heartbeat is 68 bytes");
static_assert(sizeof(ChargeDockDevicePayload::Packet::Payload::RawDiscovery_t) == 44,
              "the discovery datagram is 44 bytes");

} // namespace VRN::Zarn
