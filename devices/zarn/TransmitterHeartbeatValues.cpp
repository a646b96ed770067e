#include "devices/zarn/TransmitterHeartbeatValues.h"

#include "core/TransmitterDeviceAttributes.h"
#include "core/Utils.h"

namespace VRN::Zarn
{

namespace
{

using Item = TransmitterDeviceAttributes::Attributes::Item;
using Payload = TransmitterDevicePayload::Packet::Payload;
using ProductId_e = TransmitterDevicePayload::ProductId_e;
using UiType_e = TransmitterDevicePayload::UiType_e;

constexpr quint32 s_dwSampleRate46875 = 46875;
constexpr quint32 s_dwSampleRate48000 = 48000;
constexpr quint32 s_dwRecordingDurationUnit = 5;

uint Field(quint32 dwWord, int nShift, quint32 dwMask)
{
    return (dwWord >> nShift) & dwMask;
}

bool IsProduct(const TransmitterHeartbeatValues::Heartbeat_t& heartbeat, ProductId_e product)
{
    return heartbeat.byProductId == static_cast<quint8>(product);
}

QString Dotted(std::initializer_list<quint8> parts)
{
    QStringList texts;
    for (const quint8 byPart : parts)
    {
        texts.append(QString::number(byPart));
    }
    return texts.join(QLatin1Char('.'));
}

void AddStatusValues(const TransmitterHeartbeatValues::Heartbeat_t& h, QVariantMap& values)
{
    values.insert(Item::sPowerMode, Field(h.byStatusBits, 0, 3));
    values.insert(Item::sMuteMode, Field(h.byStatusBits, 2, 1));
    values.insert(Item::sChargeState, Field(h.byStatusBits, 3, 3));
    values.insert(Item::sStatusLock, Field(h.byStatusBits, 5, 1));
    values.insert(Item::sEncryptionEnabled, Field(h.byStatusBits, 6, 1));
}

void AddRecorderValues(const TransmitterHeartbeatValues::Heartbeat_t& h, QVariantMap& values)
{
    values.insert(Item::sHasRecorder, Field(h.wRecorder, 0, 1) != 0);
    values.insert(Item::sRecordingMode, Field(h.wRecorder, 1, 7));
    values.insert(Item::sIsJammed, Field(h.wRecorder, 4, 1) != 0);
    values.insert(Item::sFrameRate, Field(h.wRecorder, 5, 7));
    values.insert(Item::sSampleRate, Field(h.wRecorder, 8, 7));
    values.insert(Item::sMemoryStatus, Field(h.wRecorder, 11, 7));
    values.insert(Item::sTimeCodeDisplay,
                  TransmitterHeartbeatValues::TimeCodeDisplay(h.dwSamplesSinceMidnight, Field(h.wRecorder, 8, 7)));
    const quint32 dwDuration = h.wRecordingDuration * s_dwRecordingDurationUnit;
    values.insert(Item::sRecordingDuration, dwDuration);
    values.insert(Item::sRecordingDurationDisplay, Utils::FormatDuration(dwDuration));
    values.insert(Item::sRecordingHoursRemaining, h.byRecordingHoursRemaining);
}

void AddUiValues(const TransmitterHeartbeatValues::Heartbeat_t& h, QVariantMap& values)
{
    const UiType_e uiType = static_cast<UiType_e>(h.byUiType);
    QVariant onOffButtonMode, heartbeatLedEnabled, statusLedBrightness, audioLedsMode, auxButtonMode, auxLedsEnabled;
    Payload::ParseUiFeatureMaskConfig(uiType, h.dwUiFeatureMask, onOffButtonMode, heartbeatLedEnabled,
                                      statusLedBrightness, audioLedsMode, auxButtonMode, auxLedsEnabled);
    QVariant statusLedBrightnessSupported, audioLedsSupported, auxButtonAvailable, auxButtonType;
    Payload::ParseUiFeatureMaskProperties(uiType, h.dwUiFeatureMask, statusLedBrightnessSupported,
                                          audioLedsSupported, auxButtonAvailable, auxButtonType);
    values.insert(Item::sOnOffButtonMode, onOffButtonMode);
    values.insert(Item::sHeartbeatLedEnabled, heartbeatLedEnabled);
    values.insert(Item::sStatLedBrightness, statusLedBrightness);
    values.insert(Item::sAudioLedsMode, audioLedsMode);
    values.insert(Item::sAuxButtonMode, auxButtonMode);
    values.insert(Item::sAuxLedsEnabled, auxLedsEnabled);
    values.insert(Item::sStatLedBrightnessSupported, statusLedBrightnessSupported);
    values.insert(Item::sAudioLedsSupported, audioLedsSupported);
    values.insert(Item::sAuxButtonAvailable, auxButtonAvailable);
    values.insert(Item::sAuxButtonType, auxButtonType);
    values.insert(Item::sCachedUiFeatureMask, h.dwUiFeatureMask);
}

void AddFrequencyAllocValues(const TransmitterHeartbeatValues::Heartbeat_t& h, QVariantMap& values)
{
    if (!IsProduct(h, ProductId_e::FullWithFrequencyAlloc) || h.wFrequencyAllocGroupId == 0)
    {
        return;
    }
    QVariant licenceExemptOnly;
    Payload::ParseFrequencyAllocFeatureMask(h.byFrequencyAllocFeatureMask, licenceExemptOnly);
    values.insert(Item::sFrequencyAllocGroupId, h.wFrequencyAllocGroupId);
    values.insert(Item::sCachedFrequencyAllocFeatureMask, h.byFrequencyAllocFeatureMask);
    values.insert(Item::sFrequencyAllocLicenceExemptOnly, licenceExemptOnly);
}

} // namespace

QVariantMap TransmitterHeartbeatValues::ItemValues(const Heartbeat_t& h)
{
    QVariantMap values{
        {Item::sProductId, h.byProductId},
        {Item::sFirmwareVersion, FirmwareVersionText(h)},
        {Item::sHardwareVersion, Dotted({h.byHardwareMajor, h.byHardwareMinor})},
        {Item::sBatteryVoltage, h.wBatteryVoltage},
        {Item::sResetCode, h.byResetCode},
        {Item::sHardwareFeatures, h.byHardwareFeatures},
        {Item::sAudioMicGain, h.nAudioMicGain},
        {Item::sRfModemChannel, h.byRfModemChannel},
        {Item::sRfModemPowerInner, h.byRfModemPowerInner},
        {Item::sLedEnable, h.byLedEnable},
        {Item::sSleepWakeInterval, h.wSleepWakeInterval},
        {Item::sSleepWakeDuration, h.wSleepWakeDuration},
        {Item::sFrequency, h.dwFrequency},
        {Item::sFrequencyMin, h.dwFrequencyMin},
        {Item::sFrequencyMax, h.dwFrequencyMax},
        {Item::sFrequencyStep, h.wFrequencyStep},
        {Item::sGroupMask, h.dwGroupMask},
        {Item::sPaPowerCount, h.byPaPowerCount},
        {Item::sPaPowerSelected, h.byPaPowerSelected},
        {Item::sPaPowerLevel1, h.abyPaPowerLevels[0]},
        {Item::sPaPowerLevel2, h.abyPaPowerLevels[1]},
        {Item::sPaPowerLevel3, h.abyPaPowerLevels[2]},
        {Item::sPaPowerLevel4, h.abyPaPowerLevels[3]},
        {Item::sPaPowerLevel5, h.abyPaPowerLevels[4]},
        {Item::sCompandingTableAvailable, h.byCompandingTableAvailable},
        {Item::sCompandingTableSelected, h.byCompandingTableSelected},
        {Item::sName, h.sName},
        {Item::sUiType, h.byUiType},
        {Item::sBatteryStateOfCharge, h.byBatteryStateOfCharge},
        {Item::sBatteryAverageCurrent, h.nBatteryAverageCurrent},
        {Item::sBatteryTemperature, BatteryTemperature(h.nBatteryTemperature)},
        {Item::sBatteryAveragePower, h.wBatteryAveragePower},
        {Item::sBatteryDesignedCapacity, h.wBatteryDesignedCapacity},
        {Item::sBatteryFullAvailableCapacity, h.wBatteryFullAvailableCapacity},
        {Item::sBatteryRemainingCapacity, h.wBatteryRemainingCapacity},
        {Item::sRfModemPowerOuter, h.byRfModemPowerOuter},
        {Item::sHeartbeatCounter, h.wHeartbeatCounter},
        {Item::sMcuTemperature, h.nMcuTemperature},
        {Item::sFaultCounter, h.byFaultCounter},
        {Item::sLowFreqRolloffSelected, Field(h.byLowFreqRolloff, 0, 7)},
        {Item::sLowFreqRolloffAvailable, Field(h.byLowFreqRolloff, 3, 0x1F)},
        {Item::sTimeCodeJammersAvailable, Field(h.byJammer, 0, 0xF)},
        {Item::sActiveJammers, Field(h.byJammer, 4, 0xF)},
        {Item::sTimeCodeAutoForgetWhenIdle, h.byTimeCodeAutoForget},
        {Item::sSamplesSinceMidnight, h.dwSamplesSinceMidnight},
        {Item::sTimeCodeUserBits, h.dwTimeCodeUserBits},
    };
    if (h.byFirmwareSideVersion != 0)
    {
        values.insert(Item::sFirmwareSideVersion, QString::number(h.byFirmwareSideVersion));
    }
    AddStatusValues(h, values);
    AddRecorderValues(h, values);
    AddUiValues(h, values);
    AddFrequencyAllocValues(h, values);
    return values;
}

QList<AttributeItem::SubItemView_t> TransmitterHeartbeatValues::SubItemValues(const Heartbeat_t& h)
{
    using SubItem = Item::SubItem;
    return {
        {Item::sFirmwareVersion, SubItem::sMajor, h.byFirmwareMajor},
        {Item::sFirmwareVersion, SubItem::sMinor, h.byFirmwareMinor},
        {Item::sFirmwareVersion, SubItem::sRevision, h.byFirmwareRevision},
        {Item::sHardwareVersion, SubItem::sMajor, h.byHardwareMajor},
        {Item::sHardwareVersion, SubItem::sMinor, h.byHardwareMinor},
        {Item::sHardwareVersion, SubItem::sRevision, 0},
    };
}

QString TransmitterHeartbeatValues::FirmwareVersionText(const Heartbeat_t& h)
{
    if (IsProduct(h, ProductId_e::Full) || IsProduct(h, ProductId_e::FullWithFrequencyAlloc))
    {
        return Dotted({h.byFirmwareMajor, h.byFirmwareMinor, h.byFirmwareRevision});
    }
    return Dotted({h.byFirmwareMajor, h.byFirmwareMinor});
}

QVariant TransmitterHeartbeatValues::BatteryTemperature(qint8 nCoded)
{
    if (nCoded == 0)
    {
        return {};
    }
    return nCoded > 0 ? nCoded - 1 : static_cast<int>(nCoded);
}

QVariant TransmitterHeartbeatValues::TimeCodeDisplay(quint32 dwSamplesSinceMidnight, quint32 dwSampleRateCode)
{
    switch (dwSampleRateCode)
    {
    case 1:
        return Utils::FormatDuration(dwSamplesSinceMidnight / s_dwSampleRate46875);
    case 2:
        return Utils::FormatDuration(dwSamplesSinceMidnight / s_dwSampleRate48000);
    default:
        return {};
    }
}

} // namespace VRN::Zarn
