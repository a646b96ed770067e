/*
 * Declarations only: a class that cannot be created groups the protocol enums, the fixed-size wire
 * records and static codec functions. A received heartbeat payload goes to DecodeHeartbeat, which
 * reads it through one of the two raw layouts chosen by the product id in byte 0 and fills a
 * Heartbeat_t; EncodeHeartbeat goes the other way for the record's product. The UI and
 * frequency-allocation masks are built from and split into QVariant values by the Build and Parse
 * functions, and the config builders need the mask last received from the transmitter as their
 * cache. The static_asserts at the end pin the byte sizes that the framing constants and the
 * heartbeat lengths rely on.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>

namespace VRN::Zarn
{

// Definitions shared by everything that builds or reads ZARN transmitter frames: the command,
// property, product and UI-type numbers, the two frame headers, the two heartbeat layouts with
// their decoded record, and the packed feature masks. All multi-byte wire fields are big-endian
// and are kept as byte arrays, so the raw records have no padding and no alignment.
class TransmitterDevicePayload
{
public:
    // Only nested types and static functions live here, so the class is never instantiated.
    TransmitterDevicePayload() = delete;

    // 16 bits in a plain header, the low byte in a secured one. Received frames may carry any value.
    enum class CommandId_e : quint16
    {
        // Every value listed is at most 93, so each fits the single command byte of a secured
        // header.
        None = 0,
        IdentifyMe = 1,
        ConfigSet = 65,
        PowerModeSet = 67,
        MuteModeSet = 68,
        Heartbeat = 70,
        LinkIdSet = 89,
        FormatRecorderMemory = 92,
        ForgetTimeCode = 93,
    };

    // The first byte of a configuration-set payload.
    enum class PropertyId_e : quint8
    {
        // Gaps in the numbering (2, 8, 12 and 14 to 22) have no property here, and the largest id,
        // 251, still fits the one-byte field.
        AudioMicGain = 0,
        RfModemChannel = 1,
        Unassigned3 = 3, // framed like the others, though no item maps to it
        SleepWakeInterval = 4,
        SleepWakeDuration = 5,
        Frequency = 6,
        GroupMask = 7,
        PaPowerSelected = 9,
        CompandingTableSelected = 10,
        Name = 11,
        UiFeatureBitMask = 13,
        LowFreqRolloffSelected = 23,
        RecordingMode = 24,
        FrameRate = 25,
        SamplesSinceMidnight = 26,
        TimeCodeUserBits = 27,
        TimeCodeAutoForgetWhenIdle = 28,
        ActiveJammers = 29,
        FrequencyAllocGroupId = 30,
        FrequencyAllocFeatureMask = 31,
        DebugFunction = 251,
    };

    // Byte 0 of every heartbeat; it selects the heartbeat layout.
    enum class ProductId_e : quint8
    {
        Compact = 1,               // 85-byte layout
        Full = 3,                  // 95-byte layout
        FullWithFrequencyAlloc = 4, // 95-byte layout, frequency allocation and name
        Simulated = 98,            // 95-byte layout, the simulated transmitter
    };

    // How the transmitter's buttons and LEDs are described by the UI feature mask.
    enum class UiType_e : quint8
    {
        // A compact heartbeat has no UI-type byte, so decoding one leaves byUiType at 0, which is
        // NoUiInformation.
        NoUiInformation = 0,
        WithoutAuxButton = 1,
        AuxButtonType0 = 2,
        AuxButtonType1 = 3,
        FromMask = 4,
        Unknown = 255,
    };

    // Names under which the packed masks are sent; they are not attribute items.
    struct Item
    {
        static inline const QString sUiFeatureBitMask = QStringLiteral("uiFeatureBitMask");
        static inline const QString sFrequencyAllocFeatureMask = QStringLiteral("frequencyAllocFeatureMask");
    };

    // 0xFF00 to 0xFF0F address a transmitter group, 0xFFFF every transmitter.
    static bool IsBroadcastGroupId(quint16 wId);

    static constexpr int s_nHeaderLength = 12;
    static constexpr int s_nTrailerLength = 2;
    // 12 + 2 = 14 bytes surround every payload; with the one-byte length, the largest payload is
    // 255 - 14 = 241 bytes, enough for a 95-byte full heartbeat.
    static constexpr int s_nFrameOverhead = s_nHeaderLength + s_nTrailerLength;
    // The frame length is one byte.
    static constexpr int s_nMaxPayloadLength = 255 - s_nFrameOverhead;
    // The trailer of a frame that carries no checksum; every frame built here has it.
    static constexpr quint16 s_wNoChecksum = 0xFFFF;

    enum class FrameType_e : quint8
    {
        Plain = 2,
        Secured = 3,
        Type6 = 6, // carries no command or payload that the host reads
        Type7 = 7,
    };

    struct Packet
    {
        // Both headers are 12 bytes and agree on offset 0 (frame type), 2 (length), 3 (version),
        // 4-5 (transaction), 6-7 (source) and 8-9 (destination); they differ only at offsets 1, 10
        // and 11.
        struct Frame
        {
            // Plain header (frame type 2).
            struct Header_t
            {
                quint8 byFrameType = 0;
                // Offset 1; the secured header uses this byte for the high link-ID byte, so a
                // secured frame has only the one length byte at offset 2.
                quint8 byLengthHigh = 0;
                quint8 byLength = 0;
                quint8 byVersion = 0;
                quint8 abTransactionId[2] = {};
                quint8 abSourceId[2] = {};
                quint8 abDestinationId[2] = {};
                // Offsets 10 and 11, big-endian; the secured header puts the low link-ID byte at
                // 10 and keeps just the command's low byte at 11.
                quint8 abCommandId[2] = {};
            };

            // Secured header (frame type 3): the link ID travels obscured in bytes 1 and 10.
            struct SecuredHeader_t
            {
                quint8 byFrameType = 0;
                quint8 byLinkIdHigh = 0;
                quint8 byLength = 0;
                quint8 byVersion = 0;
                quint8 abTransactionId[2] = {};
                quint8 abSourceId[2] = {};
                quint8 abDestinationId[2] = {};
                quint8 byLinkIdLow = 0;
                quint8 byCommandId = 0;
            };
        };

        struct Payload
        {
            // Forward declarations are needed because Heartbeat_t converts from both raw layouts
            // while each raw layout in turn converts from Heartbeat_t.
            struct RawCompactHeartbeat_t;
            struct RawFullHeartbeat_t;

            // Both heartbeat layouts decoded into plain numbers. A field that the layout being
            // read does not carry is 0.
            struct Heartbeat_t
            {
                // Each multi-byte wire field has a native integer of matching width here: two
                // bytes become quint16 and four become quint32, so abBatteryVoltage 0x01 0x2C read
                // big-endian gives 300.
                quint8 byProductId = 0;
                quint8 byFirmwareMajor = 0;
                quint8 byHardwareMajor = 0;
                // The wire carries an unsigned byte; the record holds it signed, as it does for
                // nAudioMicGain, nBatteryTemperature, nMcuTemperature and the two-byte
                // nBatteryAverageCurrent.
                qint8 nLastRssi = 0;
                quint8 byStatusBits = 0;
                quint16 wBatteryVoltage = 0;
                quint8 byResetCode = 0;
                quint8 byFirmwareMinor = 0;
                quint8 byFirmwareRevision = 0;
                quint8 byFirmwareSideVersion = 0;
                quint8 byHardwareFeatures = 0;
                qint8 nAudioMicGain = 0;
                quint8 byRfModemChannel = 0;
                quint8 byRfModemPowerInner = 0;
                quint8 byLedEnable = 0;
                quint16 wSleepWakeInterval = 0;
                quint16 wSleepWakeDuration = 0;
                quint32 dwFrequency = 0;
                quint32 dwFrequencyMin = 0;
                quint32 dwFrequencyMax = 0;
                quint16 wFrequencyStep = 0;
                quint32 dwGroupMask = 0;
                // Carried only by the full layout, at offsets 37-40, where the compact layout puts
                // dwProduct1Word instead.
                quint32 dwUiFeatureMask = 0;
                quint32 dwProduct1Word = 0;
                quint8 byPaPowerCount = 0;
                quint8 byPaPowerSelected = 0;
                std::array<quint8, 5> abyPaPowerLevels = {};
                quint8 byCompandingTableAvailable = 0;
                quint8 byCompandingTableSelected = 0;
                quint16 wFrequencyAllocGroupId = 0;
                quint8 byFrequencyAllocFeatureMask = 0;
                // Built from the 16-byte name field at offset 50, which both layouts share.
                QString sName;
                // Compact-only, at offset 66, the byte that the full layout uses for byUiType.
                quint8 byProduct1Byte = 0;
                quint8 byUiType = 0;
                quint8 byBatteryStateOfCharge = 0;
                qint16 nBatteryAverageCurrent = 0;
                qint8 nBatteryTemperature = 0;
                quint16 wBatteryAveragePower = 0;
                quint16 wBatteryDesignedCapacity = 0;
                quint16 wBatteryFullAvailableCapacity = 0;
                quint16 wBatteryRemainingCapacity = 0;
                quint8 byRfModemPowerOuter = 0;
                quint16 wHeartbeatCounter = 0;
                qint8 nMcuTemperature = 0;
                quint8 byHardwareMinor = 0;
                quint8 byFaultCounter = 0;
                quint8 byLowFreqRolloff = 0;
                quint8 byJammer = 0;
                quint8 byTimeCodeAutoForget = 0;
                quint16 wRecorder = 0;
                quint32 dwSamplesSinceMidnight = 0;
                quint32 dwTimeCodeUserBits = 0;
                quint8 byRecordingHoursRemaining = 0;
                quint16 wRecordingDuration = 0;

                Heartbeat_t() = default;
                // Only compact-layout fields are filled; full-only ones such as byUiType,
                // dwUiFeatureMask and the time-code values keep their default 0.
                explicit Heartbeat_t(const RawCompactHeartbeat_t& raw);
                explicit Heartbeat_t(const RawFullHeartbeat_t& raw);
                // From the values of the transmitter's attribute items, as the simulated
                // transmitter holds them.
                Heartbeat_t(const QVariant& productId, const QVariant& firmwareVersion,
                            const QVariant& firmwareSideVersion, const QVariant& hardwareVersion,
                            const QVariant& lastRssi, const QVariant& powerMode, const QVariant& muteMode,
                            const QVariant& chargeState, const QVariant& statusLock,
                            const QVariant& encryptionEnabled, const QVariant& batteryVoltage,
                            const QVariant& resetCode, const QVariant& hardwareFeatures,
                            const QVariant& audioMicGain, const QVariant& rfModemChannel,
                            const QVariant& rfModemPowerInner, const QVariant& ledEnable,
                            const QVariant& sleepWakeInterval, const QVariant& sleepWakeDuration,
                            const QVariant& frequency, const QVariant& frequencyMin, const QVariant& frequencyMax,
                            const QVariant& frequencyStep, const QVariant& groupMask, const QVariant& paPowerCount,
                            const QVariant& paPowerSelected, const QVariant& paPowerLevel1,
                            const QVariant& paPowerLevel2, const QVariant& paPowerLevel3,
                            const QVariant& paPowerLevel4, const QVariant& paPowerLevel5,
                            const QVariant& compandingTableAvailable, const QVariant& compandingTableSelected,
                            const QVariant& name, const QVariant& uiType, const QVariant& batteryStateOfCharge,
                            const QVariant& batteryAverageCurrent, const QVariant& batteryTemperature,
                            const QVariant& batteryAveragePower, const QVariant& batteryDesignedCapacity,
                            const QVariant& batteryFullAvailableCapacity, const QVariant& batteryRemainingCapacity,
                            const QVariant& rfModemPowerOuter, const QVariant& heartbeatCounter,
                            const QVariant& mcuTemperature, const QVariant& faultCounter,
                            const QVariant& lowFreqRolloffAvailable, const QVariant& lowFreqRolloffSelected,
                            const QVariant& onOffButtonMode, const QVariant& heartbeatLedEnabled,
                            const QVariant& statusLedBrightnessSupported, const QVariant& statusLedBrightness,
                            const QVariant& audioLedsSupported, const QVariant& audioLedsMode,
                            const QVariant& auxButtonMode, const QVariant& auxButtonAvailable,
                            const QVariant& auxButtonType, const QVariant& auxLedsEnabled,
                            const QVariant& hasRecorder, const QVariant& timeCodeJammersAvailable,
                            const QVariant& recordingMode, const QVariant& frameRate,
                            const QVariant& samplesSinceMidnight, const QVariant& timeCodeUserBits,
                            const QVariant& timeCodeAutoForgetWhenIdle, const QVariant& activeJammers,
                            const QVariant& sampleRate, const QVariant& recordingHoursRemaining,
                            const QVariant& isJammed, const QVariant& memoryStatus,
                            const QVariant& recordingDuration);

                // operator!= is defined through this, so any change to the comparison changes both
                // operators.
                bool operator==(const Heartbeat_t& other) const;
                bool operator!=(const Heartbeat_t& other) const { return !(*this == other); }
            };

            // The heartbeat of product 1, 85 bytes.
            struct RawCompactHeartbeat_t
            {
                quint8 byProductId = 0;
                quint8 byFirmwareMajor = 0;
                quint8 byHardwareMajor = 0;
                quint8 byLastRssi = 0;
                quint8 byStatusBits = 0;
                quint8 abBatteryVoltage[2] = {};
                quint8 byResetCode = 0;
                quint8 byFirmwareMinor = 0;
                // Offsets 9, 10, 13 and 14 differ from the full layout, which puts firmware
                // revision, jammer, frequency-allocation mask and time-code auto-forget there; the
                // other shared fields sit at the same offsets in both layouts.
                quint8 byFirmwareSideVersion = 0;
                quint8 byHardwareFeatures = 0;
                quint8 byAudioMicGain = 0;
                quint8 byRfModemChannel = 0;
                quint8 byRfModemPowerInner = 0;
                quint8 byLedEnable = 0;
                quint8 abSleepWakeInterval[2] = {};
                quint8 abSleepWakeDuration[2] = {};
                quint8 abFrequency[4] = {};
                quint8 abFrequencyMin[4] = {};
                quint8 abFrequencyMax[4] = {};
                quint8 abFrequencyStep[2] = {};
                quint8 abGroupMask[4] = {};
                // Offsets 37-40, the same place as the full layout's UI feature mask.
                quint8 abProduct1Word[4] = {};
                quint8 byPaPowerCount = 0;
                quint8 byPaPowerSelected = 0;
                quint8 abPaPowerLevels[5] = {};
                // Offsets 48 and 49; the full layout uses these two bytes for the
                // frequency-allocation group id.
                quint8 byCompandingTableAvailable = 0;
                quint8 byCompandingTableSelected = 0;
                quint8 abName[16] = {};
                quint8 byProduct1Byte = 0;
                quint8 byBatteryStateOfCharge = 0;
                quint8 abBatteryAverageCurrent[2] = {};
                // Offsets 70-71; in the full layout these are the battery temperature and a
                // reserved byte.
                quint8 abBatteryAveragePower[2] = {};
                quint8 abBatteryDesignedCapacity[2] = {};
                quint8 abBatteryFullAvailableCapacity[2] = {};
                // Offsets 76-77; the full layout puts the recorder word here, so remaining
                // capacity comes only from compact heartbeats.
                quint8 abBatteryRemainingCapacity[2] = {};
                quint8 byRfModemPowerOuter = 0;
                quint8 abHeartbeatCounter[2] = {};
                quint8 byMcuTemperature = 0;
                quint8 byHardwareMinor = 0;
                quint8 byFaultCounter = 0;
                // Offset 84, the last byte; the full layout starts its samples-since-midnight
                // field at this offset.
                quint8 byLowFreqRolloff = 0;

                RawCompactHeartbeat_t() = default;
                explicit RawCompactHeartbeat_t(const Heartbeat_t& heartbeat);
                // Reads the first 85 bytes; the caller guarantees that many.
                explicit RawCompactHeartbeat_t(const char* pBytes);
                QByteArray ToBytes() const;
            };

            // The heartbeat of products 3, 4 and 98, 95 bytes.
            struct RawFullHeartbeat_t
            {
                quint8 byProductId = 0;
                quint8 byFirmwareMajor = 0;
                quint8 byHardwareMajor = 0;
                quint8 byLastRssi = 0;
                quint8 byStatusBits = 0;
                quint8 abBatteryVoltage[2] = {};
                quint8 byResetCode = 0;
                quint8 byFirmwareMinor = 0;
                quint8 byFirmwareRevision = 0;
                quint8 byJammer = 0;
                quint8 byAudioMicGain = 0;
                quint8 byRfModemChannel = 0;
                quint8 byFrequencyAllocFeatureMask = 0;
                quint8 byTimeCodeAutoForget = 0;
                quint8 abSleepWakeInterval[2] = {};
                quint8 abSleepWakeDuration[2] = {};
                quint8 abFrequency[4] = {};
                quint8 abFrequencyMin[4] = {};
                quint8 abFrequencyMax[4] = {};
                quint8 abFrequencyStep[2] = {};
                quint8 abGroupMask[4] = {};
                quint8 abUiFeatureMask[4] = {};
                quint8 byPaPowerCount = 0;
                quint8 byPaPowerSelected = 0;
                quint8 abPaPowerLevels[5] = {};
                quint8 abFrequencyAllocGroupId[2] = {};
                quint8 abName[16] = {};
                quint8 byUiType = 0;
                quint8 byBatteryStateOfCharge = 0;
                quint8 abBatteryAverageCurrent[2] = {};
                quint8 byBatteryTemperature = 0;
                // Offset 71, kept only so that the fields after it line up with the compact
                // layout's offsets 72 onwards.
                quint8 byReserved = 0;
                quint8 abBatteryDesignedCapacity[2] = {};
                quint8 abBatteryFullAvailableCapacity[2] = {};
                // Offsets 76-77, big-endian, decoded into wRecorder.
                quint8 abRecorder[2] = {};
                quint8 byRfModemPowerOuter = 0;
                quint8 abHeartbeatCounter[2] = {};
                quint8 byMcuTemperature = 0;
                quint8 byHardwareMinor = 0;
                quint8 byFaultCounter = 0;
                // Offsets 84 to 94 hold the time-code and recording fields, 4 + 4 + 1 + 2 = 11
                // bytes, which have no compact counterpart.
                quint8 abSamplesSinceMidnight[4] = {};
                quint8 abTimeCodeUserBits[4] = {};
                quint8 byRecordingHoursRemaining = 0;
                quint8 abRecordingDuration[2] = {};

                RawFullHeartbeat_t() = default;
                explicit RawFullHeartbeat_t(const Heartbeat_t& heartbeat);
                // Reads the first 95 bytes; the caller guarantees that many.
                explicit RawFullHeartbeat_t(const char* pBytes);
                QByteArray ToBytes() const;
            };

            // These match sizeof of the raw records, as the asserts at the end check; a compact
            // payload padded to 95 bytes has 10 trailing bytes that its layout does not read.
            static constexpr int s_nCompactHeartbeatLength = 85;
            static constexpr int s_nFullHeartbeatLength = 95;

            // The UI feature mask; bits 15-31 are unused.
            union UiBasicFeatureMask_u
            {
                // The whole mask as a native integer; the full heartbeat carries it big-endian at
                // offsets 37-40.
                quint32 dwValue;
                struct Bits_t
                {
                    // The widths sum to 15: onOffButtonMode, audioLedsMode and auxButtonType hold
                    // 0 to 3, auxButtonMode 0 to 7, and the other fields 0 or 1. Where each field
                    // sits within dwValue follows the compiler's bit-field allocation.
                    quint32 onOffButtonMode : 2;
                    quint32 audioLedsMode : 2;
                    quint32 heartbeatLedEnabled : 1;
                    quint32 statusLedBrightnessSupported : 1;
                    quint32 statusLedBrightness : 1;
                    quint32 audioLedsSupported : 1;
                    quint32 auxButtonMode : 3;
                    quint32 auxButtonAvailable : 1;
                    quint32 auxButtonType : 2;
                    quint32 auxLedsEnabled : 1;
                    quint32 unused : 17;
                } bits;
            };

            // Brings a heartbeat payload to 95 bytes (cut or zero-padded) and decodes it by its
            // product id. False, with the record untouched, for a product without a layout.
            static bool DecodeHeartbeat(const QByteArray& payload, Heartbeat_t& heartbeat);
            // The layout of the record's product id; empty for a product without a layout.
            static QByteArray EncodeHeartbeat(const Heartbeat_t& heartbeat);
            static bool HasHeartbeatLayout(quint8 byProductId);

            // The whole mask from the ten UI values. False, and mask 0, for an unknown UI type.
            static bool BuildUiFeatureMask(const UiType_e& uiType, const QVariant& onOffButtonMode,
                                           const QVariant& heartbeatLedEnabled,
                                           const QVariant& statusLedBrightnessSupported,
                                           const QVariant& statusLedBrightness, const QVariant& audioLedsSupported,
                                           const QVariant& audioLedsMode, const QVariant& auxButtonMode,
                                           const QVariant& auxButtonAvailable, const QVariant& auxButtonType,
                                           const QVariant& auxLedsEnabled, quint32& mask);
            // The cached mask with the six configuration values written in; the capability bits
            // stay those the transmitter reported. False, and mask 0, without a cached mask or
            // for an unknown UI type.
            static bool BuildUiConfigFeatureMask(const UiType_e& uiType, const QVariant& cachedMask,
                                                 const QVariant& onOffButtonMode,
                                                 const QVariant& heartbeatLedEnabled,
                                                 const QVariant& statusLedBrightness, const QVariant& audioLedsMode,
                                                 const QVariant& auxButtonMode, const QVariant& auxLedsEnabled,
                                                 quint32& mask);
            // Splits a mask into the same ten values that BuildUiFeatureMask takes; the two
            // functions below each give a part of them.
            static bool ParseUiFeatureMask(const UiType_e& uiType, quint32 mask, QVariant& onOffButtonMode,
                                           QVariant& heartbeatLedEnabled, QVariant& statusLedBrightnessSupported,
                                           QVariant& statusLedBrightness, QVariant& audioLedsSupported,
                                           QVariant& audioLedsMode, QVariant& auxButtonMode,
                                           QVariant& auxButtonAvailable, QVariant& auxButtonType,
                                           QVariant& auxLedsEnabled);
            // The six values that BuildUiConfigFeatureMask writes into a cached mask.
            static bool ParseUiFeatureMaskConfig(const UiType_e& uiType, quint32 mask, QVariant& onOffButtonMode,
                                                 QVariant& heartbeatLedEnabled, QVariant& statusLedBrightness,
                                                 QVariant& audioLedsMode, QVariant& auxButtonMode,
                                                 QVariant& auxLedsEnabled);
            // The four capability values, which the config builder leaves as the transmitter
            // reported them.
            static bool ParseUiFeatureMaskProperties(const UiType_e& uiType, quint32 mask,
                                                     QVariant& statusLedBrightnessSupported,
                                                     QVariant& audioLedsSupported, QVariant& auxButtonAvailable,
                                                     QVariant& auxButtonType);

            // The cached frequency-allocation mask with bit 0 replaced by the licence-exempt-only
            // flag. False, and mask 0, when either value is missing.
            static bool BuildFrequencyAllocFeatureMask(const QVariant& cachedMask, const QVariant& licenceExemptOnly,
                                                       quint8& mask);
            static bool ParseFrequencyAllocFeatureMask(quint8 mask, QVariant& licenceExemptOnly);
        };
    };
};

// Every member of the raw records is a byte or a byte array, so they have no padding; adding a
// wider member would change these sizes and fail the asserts.
static_assert(sizeof(TransmitterDevicePayload::Packet::Frame::Header_t) == 12, "the plain header is 12 bytes");
static_assert(sizeof(TransmitterDevicePayload::Packet::Frame::SecuredHeader_t) == 12,
              "the secured header is 12 bytes");
static_assert(sizeof(TransmitterDevicePayload::Packet::Payload::RawCompactHeartbeat_t) == 85,
              "the compact heartbeat is 85 bytes");
static_assert(sizeof(TransmitterDevicePayload::Packet::Payload::RawFullHeartbeat_t) == 95,
              "the full heartbeat is 95 bytes");
// Holds only while the bit-fields add up to 32 bits, 15 used plus 17 unused, all in one quint32
// unit.
static_assert(sizeof(TransmitterDevicePayload::Packet::Payload::UiBasicFeatureMask_u) == 4,
              "the UI feature mask is one 32-bit word");

} // namespace VRN::Zarn
