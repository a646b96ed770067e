/*
 * Converts ZARN transmitter heartbeat records between their two raw wire layouts, compact and
 * full, and the decoded Heartbeat_t. It also packs and unpacks the UI feature mask and the
 * frequency allocation mask. DecodeHeartbeat takes the product id from the record's first byte to
 * pick the layout, fills the raw struct from the bytes, then builds Heartbeat_t from it.
 * EncodeHeartbeat goes the other way through the raw struct's ToBytes. Fields shared by both
 * layouts go through the ReadCommonFields and WriteCommonFields templates; each layout's own
 * fields are handled in its constructor. The QVariant constructor packs separate attribute values
 * into the status, rolloff, jammer and recorder bit fields.
 */
#include "devices/zarn/TransmitterDevicePayload.h"

#include "core/Utils.h"
#include "devices/zarn/WireField.h"

#include <tuple>

namespace VRN::Zarn
{

namespace
{

using Payload = TransmitterDevicePayload::Packet::Payload;
using Heartbeat_t = Payload::Heartbeat_t;
using RawCompactHeartbeat_t = Payload::RawCompactHeartbeat_t;
using RawFullHeartbeat_t = Payload::RawFullHeartbeat_t;
using UiType_e = TransmitterDevicePayload::UiType_e;
using ProductId_e = TransmitterDevicePayload::ProductId_e;

// Logged together with the UI type's numeric value by ReportUnknownUiType.
const QString s_sUnknownUiType = QStringLiteral("Unknown UI Type");

// Bounds are inclusive and checked by IsBroadcastGroupId, so 0xFF0F is a group but 0xFF10 to
// 0xFFFE are neither a group nor all transmitters.
constexpr quint16 s_wFirstGroupId = 0xFF00;
constexpr quint16 s_wLastGroupId = 0xFF0F;
constexpr quint16 s_wAllTransmitters = 0xFFFF;

// Status bits.
constexpr int s_nMuteModeShift = 2;
// Together with powerMode, these give the status byte: power mode in bits 0–1, mute in bit 2,
// charge state in bits 3–4, lock in bit 5, encryption in bit 6. For example, powerMode 2, muteMode
// 1 and chargeState 1 give 0x02 | 0x04 | 0x08 = 0x0E.
constexpr int s_nChargeStateShift = 3;
constexpr int s_nStatusLockShift = 5;
constexpr int s_nEncryptionShift = 6;

// Recorder word.
constexpr int s_nRecordingModeShift = 1;
// Recorder word: the has-recorder flag is in bit 0, recording mode in bits 1–3, jammed in bit 4,
// frame rate in bits 5–7, sample rate in bits 8–10 and memory status in bits 11–13.
constexpr int s_nIsJammedShift = 4;
constexpr int s_nFrameRateShift = 5;
constexpr int s_nSampleRateShift = 8;
constexpr int s_nMemoryStatusShift = 11;

// Rolloff byte: the selected rolloff is in bits 0–2 and the available value starts at bit 3.
// Jammer byte: available jammers are in bits 0–3 and active jammers in bits 4–7.
constexpr int s_nRolloffAvailableShift = 3;
constexpr int s_nActiveJammersShift = 4;

// Keeps only the low 8 bits, so 300 becomes 44. A QVariant that does not convert to a number gives
// 0.
quint8 Byte(const QVariant& value)
{
    return static_cast<quint8>(value.toUInt());
}

// Keeps the low 8 bits as a signed value: -70 stays -70, while 200 wraps to -56 on
// two's-complement targets.
qint8 SignedByte(const QVariant& value)
{
    return static_cast<qint8>(value.toInt());
}

// Keeps the low 16 bits, so 70000 becomes 4464.
quint16 Word(const QVariant& value)
{
    return static_cast<quint16>(value.toUInt());
}

// Masks first, then shifts, and cuts the result to a byte, so bits shifted past bit 7 are lost.
// Example: chargeState 5 with mask 3 gives 1, and a shift of 3 gives 0x08.
quint8 Bits(const QVariant& value, quint32 dwMask, int nShift)
{
    return static_cast<quint8>((value.toUInt() & dwMask) << nShift);
}

// 0 (no UI information) and 255 are unknown without a message.
void ReportUnknownUiType(const UiType_e& uiType)
{
    // Only UI types other than these two produce a debug line; both still count as unknown for
    // IsKnownUiType.
    if (uiType != UiType_e::NoUiInformation && uiType != UiType_e::Unknown)
    {
        Utils::LogDebug({s_sUnknownUiType, QString::number(static_cast<quint8>(uiType))});
    }
}

bool IsKnownUiType(const UiType_e& uiType)
{
    const quint8 byType = static_cast<quint8>(uiType);
    // Accepts every numeric value from WithoutAuxButton through FromMask inclusive; anything
    // outside that range is reported and rejected.
    if (byType >= static_cast<quint8>(UiType_e::WithoutAuxButton) && byType <= static_cast<quint8>(UiType_e::FromMask))
    {
        return true;
    }
    ReportUnknownUiType(uiType);
    return false;
}

// Writes only the six user-settable fields and leaves the capability bits (the supported,
// available and type flags) as they are. This is what lets BuildUiConfigFeatureMask lay new
// settings over a cached mask. Each value is masked to its field width, so an auxButtonMode of 9
// is stored as 1.
void ApplyUiConfigFeatures(Payload::UiBasicFeatureMask_u& mask, const QVariant& onOffButtonMode,
                           const QVariant& heartbeatLedEnabled, const QVariant& statusLedBrightness,
                           const QVariant& audioLedsMode, const QVariant& auxButtonMode, const QVariant& auxLedsEnabled)
{
    mask.bits.onOffButtonMode = static_cast<quint32>(onOffButtonMode.toInt()) & 3u;
    mask.bits.heartbeatLedEnabled = heartbeatLedEnabled.toBool() ? 1u : 0u;
    mask.bits.statusLedBrightness = static_cast<quint32>(statusLedBrightness.toInt()) & 1u;
    mask.bits.audioLedsMode = static_cast<quint32>(audioLedsMode.toInt()) & 3u;
    mask.bits.auxButtonMode = static_cast<quint32>(auxButtonMode.toInt()) & 7u;
    mask.bits.auxLedsEnabled = auxLedsEnabled.toBool() ? 1u : 0u;
}

// The fields of the record in declaration order, for comparison.
auto Fields(const Heartbeat_t& h)
{
    // operator== compares exactly the fields in this tuple. A field added to Heartbeat_t but not
    // listed here is ignored by equality.
    return std::tie(h.byProductId, h.byFirmwareMajor, h.byHardwareMajor, h.nLastRssi, h.byStatusBits,
                    h.wBatteryVoltage, h.byResetCode, h.byFirmwareMinor, h.byFirmwareRevision,
                    h.byFirmwareSideVersion, h.byHardwareFeatures, h.nAudioMicGain, h.byRfModemChannel,
                    h.byRfModemPowerInner, h.byLedEnable, h.wSleepWakeInterval, h.wSleepWakeDuration, h.dwFrequency,
                    h.dwFrequencyMin, h.dwFrequencyMax, h.wFrequencyStep, h.dwGroupMask, h.dwUiFeatureMask,
                    h.dwProduct1Word, h.byPaPowerCount, h.byPaPowerSelected, h.abyPaPowerLevels,
                    h.byCompandingTableAvailable, h.byCompandingTableSelected, h.wFrequencyAllocGroupId,
                    h.byFrequencyAllocFeatureMask, h.sName, h.byProduct1Byte, h.byUiType, h.byBatteryStateOfCharge,
                    h.nBatteryAverageCurrent, h.nBatteryTemperature, h.wBatteryAveragePower,
                    h.wBatteryDesignedCapacity, h.wBatteryFullAvailableCapacity, h.wBatteryRemainingCapacity,
                    h.byRfModemPowerOuter, h.wHeartbeatCounter, h.nMcuTemperature, h.byHardwareMinor,
                    h.byFaultCounter, h.byLowFreqRolloff, h.byJammer, h.byTimeCodeAutoForget, h.wRecorder,
                    h.dwSamplesSinceMidnight, h.dwTimeCodeUserBits, h.byRecordingHoursRemaining,
                    h.wRecordingDuration);
}

// The fields both layouts carry at the same offsets.
template <typename Raw>
void ReadCommonFields(const Raw& raw, Heartbeat_t& h)
{
    // Single bytes are copied directly, and multi-byte fields go through WireField::ReadBig.
    // Signed quantities are reinterpreted as qint8 or qint16, so a raw RSSI byte of 0xB0 reads as
    // -80.
    h.byProductId = raw.byProductId;
    h.byFirmwareMajor = raw.byFirmwareMajor;
    h.byHardwareMajor = raw.byHardwareMajor;
    h.nLastRssi = static_cast<qint8>(raw.byLastRssi);
    h.byStatusBits = raw.byStatusBits;
    h.wBatteryVoltage = WireField::ReadBig<quint16>(raw.abBatteryVoltage);
    h.byResetCode = raw.byResetCode;
    h.byFirmwareMinor = raw.byFirmwareMinor;
    h.nAudioMicGain = static_cast<qint8>(raw.byAudioMicGain);
    h.byRfModemChannel = raw.byRfModemChannel;
    h.wSleepWakeInterval = WireField::ReadBig<quint16>(raw.abSleepWakeInterval);
    h.wSleepWakeDuration = WireField::ReadBig<quint16>(raw.abSleepWakeDuration);
    h.dwFrequency = WireField::ReadBig<quint32>(raw.abFrequency);
    h.dwFrequencyMin = WireField::ReadBig<quint32>(raw.abFrequencyMin);
    h.dwFrequencyMax = WireField::ReadBig<quint32>(raw.abFrequencyMax);
    h.wFrequencyStep = WireField::ReadBig<quint16>(raw.abFrequencyStep);
    h.dwGroupMask = WireField::ReadBig<quint32>(raw.abGroupMask);
    h.byPaPowerCount = raw.byPaPowerCount;
    h.byPaPowerSelected = raw.byPaPowerSelected;
    // The copy length comes from the raw array, so abyPaPowerLevels must hold at least that many
    // entries.
    std::copy(std::begin(raw.abPaPowerLevels), std::end(raw.abPaPowerLevels), h.abyPaPowerLevels.begin());
    h.sName = WireField::ReadText(raw.abName);
    h.byBatteryStateOfCharge = raw.byBatteryStateOfCharge;
    h.nBatteryAverageCurrent = WireField::ReadBig<qint16>(raw.abBatteryAverageCurrent);
    h.wBatteryDesignedCapacity = WireField::ReadBig<quint16>(raw.abBatteryDesignedCapacity);
    h.wBatteryFullAvailableCapacity = WireField::ReadBig<quint16>(raw.abBatteryFullAvailableCapacity);
    h.byRfModemPowerOuter = raw.byRfModemPowerOuter;
    h.wHeartbeatCounter = WireField::ReadBig<quint16>(raw.abHeartbeatCounter);
    h.nMcuTemperature = static_cast<qint8>(raw.byMcuTemperature);
    h.byHardwareMinor = raw.byHardwareMinor;
    h.byFaultCounter = raw.byFaultCounter;
}

template <typename Raw>
void WriteCommonFields(const Heartbeat_t& h, Raw& raw)
{
    // Mirrors ReadCommonFields field for field; both lists must stay in step, or a decode–encode
    // round trip changes the record.
    raw.byProductId = h.byProductId;
    raw.byFirmwareMajor = h.byFirmwareMajor;
    raw.byHardwareMajor = h.byHardwareMajor;
    raw.byLastRssi = static_cast<quint8>(h.nLastRssi);
    raw.byStatusBits = h.byStatusBits;
    WireField::WriteBig(raw.abBatteryVoltage, h.wBatteryVoltage);
    raw.byResetCode = h.byResetCode;
    raw.byFirmwareMinor = h.byFirmwareMinor;
    raw.byAudioMicGain = static_cast<quint8>(h.nAudioMicGain);
    raw.byRfModemChannel = h.byRfModemChannel;
    WireField::WriteBig(raw.abSleepWakeInterval, h.wSleepWakeInterval);
    WireField::WriteBig(raw.abSleepWakeDuration, h.wSleepWakeDuration);
    WireField::WriteBig(raw.abFrequency, h.dwFrequency);
    WireField::WriteBig(raw.abFrequencyMin, h.dwFrequencyMin);
    WireField::WriteBig(raw.abFrequencyMax, h.dwFrequencyMax);
    WireField::WriteBig(raw.abFrequencyStep, h.wFrequencyStep);
    WireField::WriteBig(raw.abGroupMask, h.dwGroupMask);
    raw.byPaPowerCount = h.byPaPowerCount;
    raw.byPaPowerSelected = h.byPaPowerSelected;
    std::copy(h.abyPaPowerLevels.begin(), h.abyPaPowerLevels.end(), std::begin(raw.abPaPowerLevels));
    WireField::WriteText(raw.abName, h.sName);
    raw.byBatteryStateOfCharge = h.byBatteryStateOfCharge;
    WireField::WriteBig(raw.abBatteryAverageCurrent, h.nBatteryAverageCurrent);
    WireField::WriteBig(raw.abBatteryDesignedCapacity, h.wBatteryDesignedCapacity);
    WireField::WriteBig(raw.abBatteryFullAvailableCapacity, h.wBatteryFullAvailableCapacity);
    raw.byRfModemPowerOuter = h.byRfModemPowerOuter;
    WireField::WriteBig(raw.abHeartbeatCounter, h.wHeartbeatCounter);
    raw.byMcuTemperature = static_cast<quint8>(h.nMcuTemperature);
    raw.byHardwareMinor = h.byHardwareMinor;
    raw.byFaultCounter = h.byFaultCounter;
}

// Three product ids share the full layout; only Compact uses the other one, and HasHeartbeatLayout
// accepts the union of the two.
bool IsFullLayout(quint8 byProductId)
{
    return byProductId == static_cast<quint8>(ProductId_e::Full) ||
           byProductId == static_cast<quint8>(ProductId_e::FullWithFrequencyAlloc) ||
           byProductId == static_cast<quint8>(ProductId_e::Simulated);
}

bool IsCompactLayout(quint8 byProductId)
{
    return byProductId == static_cast<quint8>(ProductId_e::Compact);
}

} // namespace

// Example: 0xFF00 and 0xFF0F return true, 0xFF10 returns false, and 0xFFFF returns true.
bool TransmitterDevicePayload::IsBroadcastGroupId(quint16 wId)
{
    return (wId >= s_wFirstGroupId && wId <= s_wLastGroupId) || wId == s_wAllTransmitters;
}

// Sets the common fields plus the compact-only ones. Full-only fields such as the firmware
// revision, UI type, UI mask and recorder data are not assigned here.
Heartbeat_t::Heartbeat_t(const RawCompactHeartbeat_t& raw)
{
    ReadCommonFields(raw, *this);
    byFirmwareSideVersion = raw.byFirmwareSideVersion;
    byHardwareFeatures = raw.byHardwareFeatures;
    byRfModemPowerInner = raw.byRfModemPowerInner;
    byLedEnable = raw.byLedEnable;
    dwProduct1Word = WireField::ReadBig<quint32>(raw.abProduct1Word);
    byCompandingTableAvailable = raw.byCompandingTableAvailable;
    byCompandingTableSelected = raw.byCompandingTableSelected;
    byProduct1Byte = raw.byProduct1Byte;
    wBatteryAveragePower = WireField::ReadBig<quint16>(raw.abBatteryAveragePower);
    wBatteryRemainingCapacity = WireField::ReadBig<quint16>(raw.abBatteryRemainingCapacity);
    byLowFreqRolloff = raw.byLowFreqRolloff;
}

// Sets the common fields plus the full-only ones. Compact-only fields such as the side version,
// hardware features, inner modem power, LED enable, product words, companding, average power,
// remaining capacity and rolloff are not assigned here.
Heartbeat_t::Heartbeat_t(const RawFullHeartbeat_t& raw)
{
    ReadCommonFields(raw, *this);
    byFirmwareRevision = raw.byFirmwareRevision;
    byJammer = raw.byJammer;
    byFrequencyAllocFeatureMask = raw.byFrequencyAllocFeatureMask;
    byTimeCodeAutoForget = raw.byTimeCodeAutoForget;
    dwUiFeatureMask = WireField::ReadBig<quint32>(raw.abUiFeatureMask);
    wFrequencyAllocGroupId = WireField::ReadBig<quint16>(raw.abFrequencyAllocGroupId);
    byUiType = raw.byUiType;
    nBatteryTemperature = static_cast<qint8>(raw.byBatteryTemperature);
    wRecorder = WireField::ReadBig<quint16>(raw.abRecorder);
    dwSamplesSinceMidnight = WireField::ReadBig<quint32>(raw.abSamplesSinceMidnight);
    dwTimeCodeUserBits = WireField::ReadBig<quint32>(raw.abTimeCodeUserBits);
    byRecordingHoursRemaining = raw.byRecordingHoursRemaining;
    wRecordingDuration = WireField::ReadBig<quint16>(raw.abRecordingDuration);
}

// Builds a record from separate attribute values, reducing each to its wire width with Byte,
// SignedByte, Word or the bit packers. For both firmwareVersion and hardwareVersion, the major
// number is taken from bits 8–15. hardwareVersion also supplies the hardware minor number from its
// low byte, so 0x0203 gives major 2 and minor 3. The firmware minor and revision are not set from
// firmwareVersion. lowFreqRolloffAvailable is shifted without a mask, so 1 sets 0x08.
Heartbeat_t::Heartbeat_t(
    const QVariant& productId, const QVariant& firmwareVersion, const QVariant& firmwareSideVersion,
    const QVariant& hardwareVersion, const QVariant& lastRssi, const QVariant& powerMode, const QVariant& muteMode,
    const QVariant& chargeState, const QVariant& statusLock, const QVariant& encryptionEnabled,
    const QVariant& batteryVoltage, const QVariant& resetCode, const QVariant& hardwareFeatures,
    const QVariant& audioMicGain, const QVariant& rfModemChannel, const QVariant& rfModemPowerInner,
    const QVariant& ledEnable, const QVariant& sleepWakeInterval, const QVariant& sleepWakeDuration,
    const QVariant& frequency, const QVariant& frequencyMin, const QVariant& frequencyMax,
    const QVariant& frequencyStep, const QVariant& groupMask, const QVariant& paPowerCount,
    const QVariant& paPowerSelected, const QVariant& paPowerLevel1, const QVariant& paPowerLevel2,
    const QVariant& paPowerLevel3, const QVariant& paPowerLevel4, const QVariant& paPowerLevel5,
    const QVariant& compandingTableAvailable, const QVariant& compandingTableSelected, const QVariant& name,
    const QVariant& uiType, const QVariant& batteryStateOfCharge, const QVariant& batteryAverageCurrent,
    const QVariant& batteryTemperature, const QVariant& batteryAveragePower, const QVariant& batteryDesignedCapacity,
    const QVariant& batteryFullAvailableCapacity, const QVariant& batteryRemainingCapacity,
    const QVariant& rfModemPowerOuter, const QVariant& heartbeatCounter, const QVariant& mcuTemperature,
    const QVariant& faultCounter, const QVariant& lowFreqRolloffAvailable, const QVariant& lowFreqRolloffSelected,
    const QVariant& onOffButtonMode, const QVariant& heartbeatLedEnabled, const QVariant& statusLedBrightnessSupported,
    const QVariant& statusLedBrightness, const QVariant& audioLedsSupported, const QVariant& audioLedsMode,
    const QVariant& auxButtonMode, const QVariant& auxButtonAvailable, const QVariant& auxButtonType,
    const QVariant& auxLedsEnabled, const QVariant& hasRecorder, const QVariant& timeCodeJammersAvailable,
    const QVariant& recordingMode, const QVariant& frameRate, const QVariant& samplesSinceMidnight,
    const QVariant& timeCodeUserBits, const QVariant& timeCodeAutoForgetWhenIdle, const QVariant& activeJammers,
    const QVariant& sampleRate, const QVariant& recordingHoursRemaining, const QVariant& isJammed,
    const QVariant& memoryStatus, const QVariant& recordingDuration)
    : byProductId(Byte(productId)),
      byFirmwareMajor(static_cast<quint8>(firmwareVersion.toUInt() >> 8)),
      byHardwareMajor(static_cast<quint8>(hardwareVersion.toUInt() >> 8)),
      nLastRssi(SignedByte(lastRssi)),
      byStatusBits(static_cast<quint8>(Bits(powerMode, 3, 0) | Bits(muteMode, 1, s_nMuteModeShift) |
                                       Bits(chargeState, 3, s_nChargeStateShift) |
                                       Bits(statusLock, 1, s_nStatusLockShift) |
                                       Bits(encryptionEnabled, 1, s_nEncryptionShift))),
      wBatteryVoltage(Word(batteryVoltage)),
      byResetCode(Byte(resetCode)),
      byFirmwareSideVersion(Byte(firmwareSideVersion)),
      byHardwareFeatures(Byte(hardwareFeatures)),
      nAudioMicGain(SignedByte(audioMicGain)),
      byRfModemChannel(Byte(rfModemChannel)),
      byRfModemPowerInner(Byte(rfModemPowerInner)),
      byLedEnable(Byte(ledEnable)),
      wSleepWakeInterval(Word(sleepWakeInterval)),
      wSleepWakeDuration(Word(sleepWakeDuration)),
      dwFrequency(frequency.toUInt()),
      dwFrequencyMin(frequencyMin.toUInt()),
      dwFrequencyMax(frequencyMax.toUInt()),
      wFrequencyStep(Word(frequencyStep)),
      dwGroupMask(groupMask.toUInt()),
      byPaPowerCount(Byte(paPowerCount)),
      byPaPowerSelected(Byte(paPowerSelected)),
      abyPaPowerLevels{Byte(paPowerLevel1), Byte(paPowerLevel2), Byte(paPowerLevel3), Byte(paPowerLevel4),
                       Byte(paPowerLevel5)},
      byCompandingTableAvailable(Byte(compandingTableAvailable)),
      byCompandingTableSelected(Byte(compandingTableSelected)),
      sName(name.toString()),
      byUiType(Byte(uiType)),
      byBatteryStateOfCharge(Byte(batteryStateOfCharge)),
      nBatteryAverageCurrent(static_cast<qint16>(batteryAverageCurrent.toInt())),
      nBatteryTemperature(SignedByte(batteryTemperature)),
      wBatteryAveragePower(Word(batteryAveragePower)),
      wBatteryDesignedCapacity(Word(batteryDesignedCapacity)),
      wBatteryFullAvailableCapacity(Word(batteryFullAvailableCapacity)),
      wBatteryRemainingCapacity(Word(batteryRemainingCapacity)),
      byRfModemPowerOuter(Byte(rfModemPowerOuter)),
      wHeartbeatCounter(Word(heartbeatCounter)),
      nMcuTemperature(SignedByte(mcuTemperature)),
      byHardwareMinor(Byte(hardwareVersion)),
      byFaultCounter(Byte(faultCounter)),
      byLowFreqRolloff(static_cast<quint8>(Bits(lowFreqRolloffSelected, 7, 0) |
                                           (lowFreqRolloffAvailable.toUInt() << s_nRolloffAvailableShift))),
      byJammer(static_cast<quint8>(Bits(timeCodeJammersAvailable, 0xF, 0) |
                                   Bits(activeJammers, 0xF, s_nActiveJammersShift))),
      byTimeCodeAutoForget(Byte(timeCodeAutoForgetWhenIdle)),
      wRecorder(static_cast<quint16>((hasRecorder.toBool() ? 1u : 0u) |
                                     ((recordingMode.toUInt() & 7u) << s_nRecordingModeShift) |
                                     ((isJammed.toBool() ? 1u : 0u) << s_nIsJammedShift) |
                                     ((frameRate.toUInt() & 7u) << s_nFrameRateShift) |
                                     ((sampleRate.toUInt() & 7u) << s_nSampleRateShift) |
                                     ((memoryStatus.toUInt() & 7u) << s_nMemoryStatusShift))),
      dwSamplesSinceMidnight(samplesSinceMidnight.toUInt()),
      dwTimeCodeUserBits(timeCodeUserBits.toUInt()),
      byRecordingHoursRemaining(Byte(recordingHoursRemaining)),
      wRecordingDuration(Word(recordingDuration))
{
    // Runs after the members are initialised, because it reads byUiType. For a UI type outside the
    // known range, BuildUiFeatureMask writes 0 to dwUiFeatureMask.
    BuildUiFeatureMask(static_cast<UiType_e>(byUiType), onOffButtonMode, heartbeatLedEnabled,
                       statusLedBrightnessSupported, statusLedBrightness, audioLedsSupported, audioLedsMode,
                       auxButtonMode, auxButtonAvailable, auxButtonType, auxLedsEnabled, dwUiFeatureMask);
}

// Field-by-field equality over the Fields tuple, including the name string and the PA power level
// array.
bool Heartbeat_t::operator==(const Heartbeat_t& other) const
{
    return Fields(*this) == Fields(other);
}

// Inverse of the compact Heartbeat_t constructor; any full-only values held in h are dropped from
// the encoded bytes.
RawCompactHeartbeat_t::RawCompactHeartbeat_t(const Heartbeat_t& h)
{
    WriteCommonFields(h, *this);
    byFirmwareSideVersion = h.byFirmwareSideVersion;
    byHardwareFeatures = h.byHardwareFeatures;
    byRfModemPowerInner = h.byRfModemPowerInner;
    byLedEnable = h.byLedEnable;
    WireField::WriteBig(abProduct1Word, h.dwProduct1Word);
    byCompandingTableAvailable = h.byCompandingTableAvailable;
    byCompandingTableSelected = h.byCompandingTableSelected;
    byProduct1Byte = h.byProduct1Byte;
    WireField::WriteBig(abBatteryAveragePower, h.wBatteryAveragePower);
    WireField::WriteBig(abBatteryRemainingCapacity, h.wBatteryRemainingCapacity);
    byLowFreqRolloff = h.byLowFreqRolloff;
}

// Fills the struct from the bytes at pBytes through WireField::CopyIn. DecodeHeartbeat passes a
// record already brought to the full heartbeat length.
RawCompactHeartbeat_t::RawCompactHeartbeat_t(const char* pBytes)
{
    WireField::CopyIn(*this, pBytes);
}

QByteArray RawCompactHeartbeat_t::ToBytes() const
{
    return WireField::CopyOut(*this);
}

// Inverse of the full Heartbeat_t constructor; compact-only values in h are dropped, and the
// reserved byte is always written as 0.
RawFullHeartbeat_t::RawFullHeartbeat_t(const Heartbeat_t& h)
{
    WriteCommonFields(h, *this);
    byFirmwareRevision = h.byFirmwareRevision;
    byJammer = h.byJammer;
    byFrequencyAllocFeatureMask = h.byFrequencyAllocFeatureMask;
    byTimeCodeAutoForget = h.byTimeCodeAutoForget;
    WireField::WriteBig(abUiFeatureMask, h.dwUiFeatureMask);
    WireField::WriteBig(abFrequencyAllocGroupId, h.wFrequencyAllocGroupId);
    byUiType = h.byUiType;
    byBatteryTemperature = static_cast<quint8>(h.nBatteryTemperature);
    byReserved = 0;
    WireField::WriteBig(abRecorder, h.wRecorder);
    WireField::WriteBig(abSamplesSinceMidnight, h.dwSamplesSinceMidnight);
    WireField::WriteBig(abTimeCodeUserBits, h.dwTimeCodeUserBits);
    byRecordingHoursRemaining = h.byRecordingHoursRemaining;
    WireField::WriteBig(abRecordingDuration, h.wRecordingDuration);
}

RawFullHeartbeat_t::RawFullHeartbeat_t(const char* pBytes)
{
    WireField::CopyIn(*this, pBytes);
}

QByteArray RawFullHeartbeat_t::ToBytes() const
{
    return WireField::CopyOut(*this);
}

// True only for the product ids that DecodeHeartbeat and EncodeHeartbeat can handle.
bool Payload::HasHeartbeatLayout(quint8 byProductId)
{
    return IsCompactLayout(byProductId) || IsFullLayout(byProductId);
}

// The payload is first passed through WireField::FixedLength at the full heartbeat length, so
// either layout reads from a buffer of that size. For a product id with no layout, the function
// returns false and leaves heartbeat unchanged.
bool Payload::DecodeHeartbeat(const QByteArray& payload, Heartbeat_t& heartbeat)
{
    const QByteArray record = WireField::FixedLength(payload, s_nFullHeartbeatLength);
    const quint8 byProductId = static_cast<quint8>(record.at(0));
    if (IsCompactLayout(byProductId))
    {
        heartbeat = Heartbeat_t(RawCompactHeartbeat_t(record.constData()));
        return true;
    }
    if (IsFullLayout(byProductId))
    {
        heartbeat = Heartbeat_t(RawFullHeartbeat_t(record.constData()));
        return true;
    }
    return false;
}

// Chooses the layout from heartbeat.byProductId; an unsupported product id gives an empty
// QByteArray.
QByteArray Payload::EncodeHeartbeat(const Heartbeat_t& heartbeat)
{
    if (IsCompactLayout(heartbeat.byProductId))
    {
        return RawCompactHeartbeat_t(heartbeat).ToBytes();
    }
    if (IsFullLayout(heartbeat.byProductId))
    {
        return RawFullHeartbeat_t(heartbeat).ToBytes();
    }
    return {};
}

// Packs every field of the mask, the capability bits included. If the UI type is outside the known
// range, the mask is set to 0 and the function returns false, logging unless the type is
// NoUiInformation or Unknown.
bool Payload::BuildUiFeatureMask(const UiType_e& uiType, const QVariant& onOffButtonMode,
                                 const QVariant& heartbeatLedEnabled, const QVariant& statusLedBrightnessSupported,
                                 const QVariant& statusLedBrightness, const QVariant& audioLedsSupported,
                                 const QVariant& audioLedsMode, const QVariant& auxButtonMode,
                                 const QVariant& auxButtonAvailable, const QVariant& auxButtonType,
                                 const QVariant& auxLedsEnabled, quint32& mask)
{
    UiBasicFeatureMask_u features{};
    ApplyUiConfigFeatures(features, onOffButtonMode, heartbeatLedEnabled, statusLedBrightness, audioLedsMode,
                          auxButtonMode, auxLedsEnabled);
    features.bits.statusLedBrightnessSupported = statusLedBrightnessSupported.toBool() ? 1u : 0u;
    features.bits.audioLedsSupported = audioLedsSupported.toBool() ? 1u : 0u;
    features.bits.auxButtonAvailable = auxButtonAvailable.toBool() ? 1u : 0u;
    features.bits.auxButtonType = static_cast<quint32>(auxButtonType.toInt()) & 3u;
    const bool bKnown = IsKnownUiType(uiType);
    mask = bKnown ? features.dwValue : 0;
    return bKnown;
}

// Starts from the cached mask, so the capability bits keep the values last reported by the
// transmitter, and only the user-settable fields change. An invalid cache or an unknown UI type
// returns false with the mask set to 0.
bool Payload::BuildUiConfigFeatureMask(const UiType_e& uiType, const QVariant& cachedMask,
                                       const QVariant& onOffButtonMode, const QVariant& heartbeatLedEnabled,
                                       const QVariant& statusLedBrightness, const QVariant& audioLedsMode,
                                       const QVariant& auxButtonMode, const QVariant& auxLedsEnabled, quint32& mask)
{
    mask = 0;
    if (!cachedMask.isValid() || !IsKnownUiType(uiType))
    {
        return false;
    }
    UiBasicFeatureMask_u features{};
    features.dwValue = cachedMask.toUInt();
    ApplyUiConfigFeatures(features, onOffButtonMode, heartbeatLedEnabled, statusLedBrightness, audioLedsMode,
                          auxButtonMode, auxLedsEnabled);
    mask = features.dwValue;
    return true;
}

bool Payload::ParseUiFeatureMask(const UiType_e& uiType, quint32 mask, QVariant& onOffButtonMode,
                                 QVariant& heartbeatLedEnabled, QVariant& statusLedBrightnessSupported,
                                 QVariant& statusLedBrightness, QVariant& audioLedsSupported, QVariant& audioLedsMode,
                                 QVariant& auxButtonMode, QVariant& auxButtonAvailable, QVariant& auxButtonType,
                                 QVariant& auxLedsEnabled)
{
    // Every output is reset first, so the NoUiInformation return leaves the settings invalid and
    // the capability flags false.
    onOffButtonMode = heartbeatLedEnabled = statusLedBrightness = audioLedsMode = QVariant();
    auxButtonMode = auxButtonType = auxLedsEnabled = QVariant();
    statusLedBrightnessSupported = audioLedsSupported = auxButtonAvailable = false;
    // Counts as success with nothing decoded from the mask.
    if (uiType == UiType_e::NoUiInformation)
    {
        return true;
    }

    UiBasicFeatureMask_u features{};
    features.dwValue = mask;
    onOffButtonMode = static_cast<uint>(features.bits.onOffButtonMode);
    heartbeatLedEnabled = static_cast<uint>(features.bits.heartbeatLedEnabled);
    statusLedBrightnessSupported = static_cast<uint>(features.bits.statusLedBrightnessSupported);
    statusLedBrightness = static_cast<uint>(features.bits.statusLedBrightness);
    audioLedsSupported = static_cast<uint>(features.bits.audioLedsSupported);
    audioLedsMode = static_cast<uint>(features.bits.audioLedsMode);
    auxButtonMode = static_cast<uint>(features.bits.auxButtonMode);
    auxButtonAvailable = static_cast<uint>(features.bits.auxButtonAvailable);
    auxButtonType = static_cast<uint>(features.bits.auxButtonType);
    auxLedsEnabled = static_cast<uint>(features.bits.auxLedsEnabled);

    // The UI type overrides the aux-button bits of the mask. WithoutAuxButton forces the button to
    // unavailable, Type0 and Type1 force it available with that type, and FromMask keeps the
    // mask's own bits. For example, AuxButtonType1 with a mask type of 0 reports type 1.
    switch (uiType)
    {
    case UiType_e::WithoutAuxButton:
        auxButtonAvailable = false;
        return true;
    case UiType_e::AuxButtonType0:
        auxButtonAvailable = true;
        auxButtonType = 0u;
        return true;
    case UiType_e::AuxButtonType1:
        auxButtonAvailable = true;
        auxButtonType = 1u;
        return true;
    case UiType_e::FromMask:
        return true;
    // Returns false, but the outputs keep the values already decoded from the mask.
    default:
        ReportUnknownUiType(uiType);
        return false;
    }
}

// Decodes through ParseUiFeatureMask and discards the four capability outputs, returning only the
// user-settable fields.
bool Payload::ParseUiFeatureMaskConfig(const UiType_e& uiType, quint32 mask, QVariant& onOffButtonMode,
                                       QVariant& heartbeatLedEnabled, QVariant& statusLedBrightness,
                                       QVariant& audioLedsMode, QVariant& auxButtonMode, QVariant& auxLedsEnabled)
{
    QVariant statusLedBrightnessSupported;
    QVariant audioLedsSupported;
    QVariant auxButtonAvailable;
    QVariant auxButtonType;
    return ParseUiFeatureMask(uiType, mask, onOffButtonMode, heartbeatLedEnabled, statusLedBrightnessSupported,
                              statusLedBrightness, audioLedsSupported, audioLedsMode, auxButtonMode,
                              auxButtonAvailable, auxButtonType, auxLedsEnabled);
}

// Decodes through ParseUiFeatureMask and keeps only the four capability outputs, so the UI type's
// aux-button override applies here too.
bool Payload::ParseUiFeatureMaskProperties(const UiType_e& uiType, quint32 mask,
                                           QVariant& statusLedBrightnessSupported, QVariant& audioLedsSupported,
                                           QVariant& auxButtonAvailable, QVariant& auxButtonType)
{
    QVariant onOffButtonMode;
    QVariant heartbeatLedEnabled;
    QVariant statusLedBrightness;
    QVariant audioLedsMode;
    QVariant auxButtonMode;
    QVariant auxLedsEnabled;
    return ParseUiFeatureMask(uiType, mask, onOffButtonMode, heartbeatLedEnabled, statusLedBrightnessSupported,
                              statusLedBrightness, audioLedsSupported, audioLedsMode, auxButtonMode,
                              auxButtonAvailable, auxButtonType, auxLedsEnabled);
}

// Bit 0 carries licenceExemptOnly, and all other bits come from the cached mask. For example,
// cached 0x06 with true gives 0x07, and cached 0x07 with false gives 0x06. If either input is
// invalid, the function returns false and the mask is 0.
bool Payload::BuildFrequencyAllocFeatureMask(const QVariant& cachedMask, const QVariant& licenceExemptOnly,
                                             quint8& mask)
{
    mask = 0;
    if (!cachedMask.isValid() || !licenceExemptOnly.isValid())
    {
        return false;
    }
    mask = static_cast<quint8>((cachedMask.toUInt() & ~1u) | (licenceExemptOnly.toBool() ? 1u : 0u));
    return true;
}

// Only bit 0 is read, and the function always returns true.
bool Payload::ParseFrequencyAllocFeatureMask(quint8 mask, QVariant& licenceExemptOnly)
{
    licenceExemptOnly = (mask & 1u) != 0;
    return true;
}

} // namespace VRN::Zarn
