/*
 * Flattens a decoded transmitter heartbeat into attribute item values. Collect walks the heartbeat
 * in one fixed order, splitting packed bit fields and deriving text such as dotted versions and
 * durations, and hands each item to a ValueList_t. The ValueList_t stores each value and, when it
 * was given a name list, the item's name. ItemNames runs Collect once on a default heartbeat only
 * to record the names, Values runs it with no name list, and ItemValues pairs the two by position.
 * That pairing holds because every branch of Collect adds the same items in the same order,
 * whatever the heartbeat holds.
 */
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

// Samples per second for sample-rate codes 1 and 2 in TimeCodeDisplay.
constexpr quint32 s_dwSampleRate46875 = 46875;
constexpr quint32 s_dwSampleRate48000 = 48000;
// Multiplier from the heartbeat's recording duration field to the reported value; a field of 120
// becomes 600.
constexpr quint32 s_dwRecordingDurationUnit = 5;

// Collects the items' values in a fixed order, and their names when asked.
class ValueList_t
{
public:
    // A null pNames collects values only. The name list is not owned, so it must outlive this
    // object.
    explicit ValueList_t(QStringList* pNames) : m_pNames(pNames) { m_Values.reserve(s_nReserved); }

    // The one overload that stores. A name is appended on every call, even when value is empty, so
    // names and values always keep equal length.
    void Add(const QString& sItem, std::optional<QVariant> value)
    {
        if (m_pNames != nullptr)
        {
            m_pNames->append(sItem);
        }
        m_Values.append(std::move(value));
    }
    // Passing std::nullopt picks this overload, which stores an absent value that ItemValues later
    // skips.
    void Add(const QString& sItem, std::nullopt_t) { Add(sItem, std::optional<QVariant>()); }
    // Each value becomes the QVariant that it converts to implicitly.
    template <typename T>
    void Add(const QString& sItem, const T& value)
    {
        // An invalid QVariant passed here is still stored as a present value, so ItemValues keeps
        // its key with a null value.
        Add(sItem, std::optional<QVariant>(QVariant(value)));
    }

    // Moves the values out rather than copying them; call it once, after Collect.
    TransmitterHeartbeatValues::Values_t Take() { return std::move(m_Values); }

private:
    // Larger than the 76 values Collect adds, so the list does not regrow while collecting.
    static constexpr qsizetype s_nReserved = 80;

    QStringList* m_pNames;
    TransmitterHeartbeatValues::Values_t m_Values;
};

// Shifts the field down to bit 0, then masks it to its width. For 0x2C with shift 3 and mask 3,
// 0b101 & 3 gives 1.
uint Field(quint32 dwWord, int nShift, quint32 dwMask)
{
    return (dwWord >> nShift) & dwMask;
}

bool IsProduct(const TransmitterHeartbeatValues::Heartbeat_t& heartbeat, ProductId_e product)
{
    return heartbeat.byProductId == static_cast<quint8>(product);
}

// The list {2, 5, 1} gives "2.5.1"; an empty list gives an empty string.
QString Dotted(std::initializer_list<quint8> parts)
{
    QStringList texts;
    for (const quint8 byPart : parts)
    {
        texts.append(QString::number(byPart));
    }
    return texts.join(QLatin1Char('.'));
}

void AddStatusValues(const TransmitterHeartbeatValues::Heartbeat_t& h, ValueList_t& values)
{
    // byStatusBits holds two bits from bit 0, one bit at 2, two bits from 3, one bit at 5 and one
    // at 6. For 0x2C, power mode is 0, mute 1, charge state 1, lock 1 and encryption 0.
    values.Add(Item::sPowerMode, Field(h.byStatusBits, 0, 3));
    values.Add(Item::sMuteMode, Field(h.byStatusBits, 2, 1));
    values.Add(Item::sChargeState, Field(h.byStatusBits, 3, 3));
    values.Add(Item::sStatusLock, Field(h.byStatusBits, 5, 1));
    values.Add(Item::sEncryptionEnabled, Field(h.byStatusBits, 6, 1));
}

void AddRecorderValues(const TransmitterHeartbeatValues::Heartbeat_t& h, ValueList_t& values)
{
    // wRecorder packs single bits at 0 and 4, and three-bit fields from bits 1, 5, 8 and 11. The
    // two single bits become bool; the rest stay numbers.
    values.Add(Item::sHasRecorder, Field(h.wRecorder, 0, 1) != 0);
    values.Add(Item::sRecordingMode, Field(h.wRecorder, 1, 7));
    values.Add(Item::sIsJammed, Field(h.wRecorder, 4, 1) != 0);
    values.Add(Item::sFrameRate, Field(h.wRecorder, 5, 7));
    values.Add(Item::sSampleRate, Field(h.wRecorder, 8, 7));
    values.Add(Item::sMemoryStatus, Field(h.wRecorder, 11, 7));
    // The sample-rate field (bits 8 to 10) chooses the divisor. A code other than 1 or 2 yields an
    // invalid QVariant, which is still stored as present.
    values.Add(Item::sTimeCodeDisplay,
                  TransmitterHeartbeatValues::TimeCodeDisplay(h.dwSamplesSinceMidnight, Field(h.wRecorder, 8, 7)));
    // The product feeds both the number and the text from Utils::FormatDuration.
    const quint32 dwDuration = h.wRecordingDuration * s_dwRecordingDurationUnit;
    values.Add(Item::sRecordingDuration, dwDuration);
    values.Add(Item::sRecordingDurationDisplay, Utils::FormatDuration(dwDuration));
    values.Add(Item::sRecordingHoursRemaining, h.byRecordingHoursRemaining);
}

void AddUiValues(const TransmitterHeartbeatValues::Heartbeat_t& h, ValueList_t& values)
{
    // Both parsers read the same mask under the same UI type and fill their out parameters. Any
    // parameter a parser leaves unset is stored as an invalid but present QVariant.
    const UiType_e uiType = static_cast<UiType_e>(h.byUiType);
    QVariant onOffButtonMode, heartbeatLedEnabled, statusLedBrightness, audioLedsMode, auxButtonMode, auxLedsEnabled;
    Payload::ParseUiFeatureMaskConfig(uiType, h.dwUiFeatureMask, onOffButtonMode, heartbeatLedEnabled,
                                      statusLedBrightness, audioLedsMode, auxButtonMode, auxLedsEnabled);
    QVariant statusLedBrightnessSupported, audioLedsSupported, auxButtonAvailable, auxButtonType;
    Payload::ParseUiFeatureMaskProperties(uiType, h.dwUiFeatureMask, statusLedBrightnessSupported,
                                          audioLedsSupported, auxButtonAvailable, auxButtonType);
    values.Add(Item::sOnOffButtonMode, onOffButtonMode);
    values.Add(Item::sHeartbeatLedEnabled, heartbeatLedEnabled);
    values.Add(Item::sStatLedBrightness, statusLedBrightness);
    values.Add(Item::sAudioLedsMode, audioLedsMode);
    values.Add(Item::sAuxButtonMode, auxButtonMode);
    values.Add(Item::sAuxLedsEnabled, auxLedsEnabled);
    values.Add(Item::sStatLedBrightnessSupported, statusLedBrightnessSupported);
    values.Add(Item::sAudioLedsSupported, audioLedsSupported);
    values.Add(Item::sAuxButtonAvailable, auxButtonAvailable);
    values.Add(Item::sAuxButtonType, auxButtonType);
    // The raw mask is kept alongside the parsed fields.
    values.Add(Item::sCachedUiFeatureMask, h.dwUiFeatureMask);
}

void AddFrequencyAllocValues(const TransmitterHeartbeatValues::Heartbeat_t& h, ValueList_t& values)
{
    // For any product other than FullWithFrequencyAlloc, or with group id 0, the three items are
    // still added, as absent. This keeps positions matching ItemNames, and ItemValues then leaves
    // those keys out.
    if (!IsProduct(h, ProductId_e::FullWithFrequencyAlloc) || h.wFrequencyAllocGroupId == 0)
    {
        values.Add(Item::sFrequencyAllocGroupId, std::nullopt);
        values.Add(Item::sCachedFrequencyAllocFeatureMask, std::nullopt);
        values.Add(Item::sFrequencyAllocLicenceExemptOnly, std::nullopt);
        return;
    }
    QVariant licenceExemptOnly;
    Payload::ParseFrequencyAllocFeatureMask(h.byFrequencyAllocFeatureMask, licenceExemptOnly);
    values.Add(Item::sFrequencyAllocGroupId, h.wFrequencyAllocGroupId);
    values.Add(Item::sCachedFrequencyAllocFeatureMask, h.byFrequencyAllocFeatureMask);
    values.Add(Item::sFrequencyAllocLicenceExemptOnly, licenceExemptOnly);
}

void Collect(const TransmitterHeartbeatValues::Heartbeat_t& h, ValueList_t& values)
{
    values.Add(Item::sProductId, h.byProductId);
    values.Add(Item::sFirmwareVersion, TransmitterHeartbeatValues::FirmwareVersionText(h));
    values.Add(Item::sHardwareVersion, Dotted({h.byHardwareMajor, h.byHardwareMinor}));
    values.Add(Item::sBatteryVoltage, h.wBatteryVoltage);
    values.Add(Item::sResetCode, h.byResetCode);
    values.Add(Item::sHardwareFeatures, h.byHardwareFeatures);
    values.Add(Item::sAudioMicGain, h.nAudioMicGain);
    values.Add(Item::sRfModemChannel, h.byRfModemChannel);
    values.Add(Item::sRfModemPowerInner, h.byRfModemPowerInner);
    values.Add(Item::sLedEnable, h.byLedEnable);
    values.Add(Item::sSleepWakeInterval, h.wSleepWakeInterval);
    values.Add(Item::sSleepWakeDuration, h.wSleepWakeDuration);
    values.Add(Item::sFrequency, h.dwFrequency);
    values.Add(Item::sFrequencyMin, h.dwFrequencyMin);
    values.Add(Item::sFrequencyMax, h.dwFrequencyMax);
    values.Add(Item::sFrequencyStep, h.wFrequencyStep);
    values.Add(Item::sGroupMask, h.dwGroupMask);
    values.Add(Item::sPaPowerCount, h.byPaPowerCount);
    values.Add(Item::sPaPowerSelected, h.byPaPowerSelected);
    values.Add(Item::sPaPowerLevel1, h.abyPaPowerLevels[0]);
    values.Add(Item::sPaPowerLevel2, h.abyPaPowerLevels[1]);
    values.Add(Item::sPaPowerLevel3, h.abyPaPowerLevels[2]);
    values.Add(Item::sPaPowerLevel4, h.abyPaPowerLevels[3]);
    values.Add(Item::sPaPowerLevel5, h.abyPaPowerLevels[4]);
    values.Add(Item::sCompandingTableAvailable, h.byCompandingTableAvailable);
    values.Add(Item::sCompandingTableSelected, h.byCompandingTableSelected);
    values.Add(Item::sName, h.sName);
    values.Add(Item::sUiType, h.byUiType);
    values.Add(Item::sBatteryStateOfCharge, h.byBatteryStateOfCharge);
    values.Add(Item::sBatteryAverageCurrent, h.nBatteryAverageCurrent);
    values.Add(Item::sBatteryTemperature, TransmitterHeartbeatValues::BatteryTemperature(h.nBatteryTemperature));
    values.Add(Item::sBatteryAveragePower, h.wBatteryAveragePower);
    values.Add(Item::sBatteryDesignedCapacity, h.wBatteryDesignedCapacity);
    values.Add(Item::sBatteryFullAvailableCapacity, h.wBatteryFullAvailableCapacity);
    values.Add(Item::sBatteryRemainingCapacity, h.wBatteryRemainingCapacity);
    values.Add(Item::sRfModemPowerOuter, h.byRfModemPowerOuter);
    values.Add(Item::sHeartbeatCounter, h.wHeartbeatCounter);
    values.Add(Item::sMcuTemperature, h.nMcuTemperature);
    values.Add(Item::sFaultCounter, h.byFaultCounter);
    // byLowFreqRolloff holds the selection in bits 0 to 2 and the available set in bits 3 to 7.
    values.Add(Item::sLowFreqRolloffSelected, Field(h.byLowFreqRolloff, 0, 7));
    values.Add(Item::sLowFreqRolloffAvailable, Field(h.byLowFreqRolloff, 3, 0x1F));
    // byJammer splits into nibbles: the low nibble is jammers available, the high nibble is active
    // jammers.
    values.Add(Item::sTimeCodeJammersAvailable, Field(h.byJammer, 0, 0xF));
    values.Add(Item::sActiveJammers, Field(h.byJammer, 4, 0xF));
    values.Add(Item::sTimeCodeAutoForgetWhenIdle, h.byTimeCodeAutoForget);
    values.Add(Item::sSamplesSinceMidnight, h.dwSamplesSinceMidnight);
    values.Add(Item::sTimeCodeUserBits, h.dwTimeCodeUserBits);
    // Both ternary arms convert to std::optional<QVariant>. A 0 therefore reaches the storing
    // overload as absent rather than as the number 0.
    values.Add(Item::sFirmwareSideVersion, h.byFirmwareSideVersion != 0
                                               ? std::optional<QVariant>(QString::number(h.byFirmwareSideVersion))
                                               : std::nullopt);
    // The grouped items follow the flat ones. Moving a call reorders ItemNames and every Values_t
    // position along with it.
    AddStatusValues(h, values);
    AddRecorderValues(h, values);
    AddUiValues(h, values);
    AddFrequencyAllocValues(h, values);
}

} // namespace

QVariantMap TransmitterHeartbeatValues::ItemValues(const Heartbeat_t& h)
{
    // values and names come from the same Collect order, so index i names the same item in both.
    const Values_t values = Values(h);
    const QStringList& names = ItemNames();
    QVariantMap map;
    for (qsizetype i = 0; i < values.size(); ++i)
    {
        // Absent entries are skipped, but invalid QVariants stored as present still get a key.
        if (values.at(i).has_value())
        {
            map.insert(names.at(i), *values.at(i));
        }
    }
    return map;
}

const QStringList& TransmitterHeartbeatValues::ItemNames()
{
    // Built once, on first use, with thread-safe static initialisation. The default Heartbeat_t
    // only drives the calls; its values are discarded with the local ValueList_t.
    static const QStringList s_Names = [] {
        QStringList names;
        ValueList_t values(&names);
        Collect(Heartbeat_t(), values);
        return names;
    }();
    return s_Names;
}

TransmitterHeartbeatValues::Values_t TransmitterHeartbeatValues::Values(const Heartbeat_t& h)
{
    // No name list is given, so only values are gathered.
    ValueList_t values(nullptr);
    Collect(h, values);
    return values.Take();
}

QList<AttributeItem::SubItemView_t> TransmitterHeartbeatValues::SubItemValues(const Heartbeat_t& h)
{
    using SubItem = Item::SubItem;
    // Hardware has no revision field read here, so its revision is fixed at 0.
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
    // Full and FullWithFrequencyAlloc show three parts, such as 2.5.1. Every other product id
    // shows 2.5, leaving the revision out.
    if (IsProduct(h, ProductId_e::Full) || IsProduct(h, ProductId_e::FullWithFrequencyAlloc))
    {
        return Dotted({h.byFirmwareMajor, h.byFirmwareMinor, h.byFirmwareRevision});
    }
    return Dotted({h.byFirmwareMajor, h.byFirmwareMinor});
}

QVariant TransmitterHeartbeatValues::BatteryTemperature(qint8 nCoded)
{
    // Coded 0 gives an invalid QVariant, 26 gives 25, and -5 stays -5. Both arms are int, so the
    // result holds an int.
    if (nCoded == 0)
    {
        return {};
    }
    return nCoded > 0 ? nCoded - 1 : static_cast<int>(nCoded);
}

QVariant TransmitterHeartbeatValues::TimeCodeDisplay(quint32 dwSamplesSinceMidnight, quint32 dwSampleRateCode)
{
    // Converts to whole seconds by integer division. At code 2, 175,728,000 samples are 3661
    // seconds, which are passed to Utils::FormatDuration.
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
