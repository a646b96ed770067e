/*
 * Turns decoded dock and bay heartbeat structures into attribute values: text for addresses and
 * versions, numbers, lists, or an empty QVariant where the heartbeat carries no value. Dock
 * heartbeats give a name-to-value map plus sub-item views for each version part and both
 * part-number parts. Bay heartbeats give either a map or two position-matched lists, BayItemNames
 * and BayValues, which must stay in the same order and length. BayPath says which nested "bays"
 * entry the bay values belong under. Nothing is kept between calls.
 */
#include "devices/zarn/ChargeDockHeartbeatValues.h"

#include "core/ChargeDockAttributes.h"
#include "core/DeviceAttributes.h"
#include "core/Utils.h"

#include <QHostAddress>

namespace VRN::Zarn
{

namespace
{

using DockItem = ChargeDockAttributes::Attributes::Item;
using BayItem = ChargeDockAttributes::Attributes::Item::BayItem;
using SubItem = DeviceAttributes::Item::SubItem;

// Raw battery-cycle value that BatteryCycles turns into an empty QVariant instead of a number.
constexpr quint16 s_wNoBatteryCycles = 0xFFFF;
// Battery cycles arrive in hundredths, so 1234 becomes 12.34.
constexpr double s_dBatteryCyclesScale = 100.0;

// Writes each byte as an unpadded decimal and joins them with the separator, so {1, 20, 255} with
// '.' gives "1.20.255".
template <std::size_t N>
QString Joined(const std::array<quint8, N>& parts, QLatin1Char separator)
{
    QStringList texts;
    for (const quint8 byPart : parts)
    {
        texts.append(QString::number(byPart));
    }
    return texts.join(separator);
}

template <std::size_t N>
QString Dotted(const std::array<quint8, N>& parts)
{
    return Joined(parts, QLatin1Char('.'));
}

QString Ipv4Text(quint32 dwAddress)
{
    return QHostAddress(dwAddress).toString();
}

// Adds one view per array element, naming element i with subItems[i]. subItems must hold at least
// N names, or at() goes out of range; the caller passes four names.
template <std::size_t N>
void AddVersionParts(const QString& sItem, const std::array<quint8, N>& parts, const QStringList& subItems,
                     QList<AttributeItem::SubItemView_t>& views)
{
    for (std::size_t i = 0; i < N; ++i)
    {
        views.append({sItem, subItems.at(static_cast<qsizetype>(i)), parts[i]});
    }
}

} // namespace

QVariantMap ChargeDockHeartbeatValues::DeviceItemValues(const DeviceHeartbeat_t& h)
{
    // The part number is the category and item in decimal joined by a dot, so category 12 and item
    // 345 give "12.345".
    return {
        {DockItem::sName, h.sName},
        {DockItem::sHasEthernet, h.bHasEthernet},
        {DockItem::sDhcpEnabled, h.bDhcpEnabled},
        {DockItem::sEthIpAddress, Ipv4Text(h.dwIpAddress)},
        {DockItem::sEthGatewayIp, Ipv4Text(h.dwGatewayIp)},
        {DockItem::sEthSubnetMask, Ipv4Text(h.dwSubnetMask)},
        {DockItem::sEthMacAddress, MacAddressText(h.abyMacAddress)},
        {DeviceAttributes::Item::sFirmwareVersion, Dotted(h.abyFirmwareVersion)},
        {DockItem::sBootloaderVersion, Dotted(h.abyBootloaderVersion)},
        {DockItem::sHardwareVersion, Dotted(h.abyHardwareVersion)},
        {DockItem::sBayCount, h.byBayCount},
        {DockItem::sPartNumber,
         QStringLiteral("%1.%2").arg(h.dwPartNumberCategory).arg(h.dwPartNumberItem)},
        {DockItem::sCurrent, h.nCurrent},
        {DockItem::sHeartbeatCounter, h.wHeartbeatCounter},
        {DockItem::sTimeCodeJamActive, h.bTimeCodeJamActive},
    };
}

QList<AttributeItem::SubItemView_t> ChargeDockHeartbeatValues::DeviceSubItemValues(const DeviceHeartbeat_t& h)
{
    // Sub-item names in element order: byte 0 of each version array is the major part and byte 3
    // the build.
    const QStringList versionParts{SubItem::sMajor, SubItem::sMinor, SubItem::sRevision, SubItem::sBuild};
    QList<AttributeItem::SubItemView_t> views;
    AddVersionParts(DeviceAttributes::Item::sFirmwareVersion, h.abyFirmwareVersion, versionParts, views);
    AddVersionParts(DockItem::sBootloaderVersion, h.abyBootloaderVersion, versionParts, views);
    AddVersionParts(DockItem::sHardwareVersion, h.abyHardwareVersion, versionParts, views);
    views.append({DockItem::sPartNumber, SubItem::sCategory, h.dwPartNumberCategory});
    views.append({DockItem::sPartNumber, SubItem::sItem, h.dwPartNumberItem});
    return views;
}

// Pairs values with names by index, so it relies on BayValues and BayItemNames listing the same 32
// items in the same order. A value that is an empty QVariant still gets its key in the map.
QVariantMap ChargeDockHeartbeatValues::BayItemValues(const BayHeartbeat_t& h)
{
    const QVariantList values = BayValues(h);
    const QStringList& names = BayItemNames();
    QVariantMap map;
    for (qsizetype i = 0; i < values.size(); ++i)
    {
        map.insert(names.at(i), values.at(i));
    }
    return map;
}

const QStringList& ChargeDockHeartbeatValues::BayItemNames()
{
    // Built once on first call and then shared by every caller; the order here defines the
    // positions BayValues must follow.
    static const QStringList s_Names{
        BayItem::sBayState,
        BayItem::sChargeRate,
        BayItem::sDischargeRate,
        BayItem::sMode,
        BayItem::sStorageSoc,
        BayItem::sCycleTarget,
        BayItem::sErrors,
        BayItem::sCyclesCompleted,
        BayItem::sAvgCycleChargeTime,
        BayItem::sAvgCycleDischargeTime,
        BayItem::sBatterySoc,
        BayItem::sBatteryVoltage,
        BayItem::sBatteryCurrent,
        BayItem::sBatteryTemp,
        BayItem::sBatteryCycles,
        BayItem::sBatterySerialNumber,
        BayItem::sBatteryFullCapacity,
        BayItem::sBatteryDesignCapacity,
        BayItem::sBatteryTimeToFull,
        BayItem::sBatteryTimeToEmpty,
        BayItem::sHeartbeatCounter,
        BayItem::sHasRecordingSupport,
        BayItem::sIsJammed,
        BayItem::sJammerActive,
        BayItem::sSamplesSinceMidnight,
        BayItem::sSampleRate,
        BayItem::sFrameRate,
        BayItem::sUserBits,
        BayItem::sAutoForgetWhenIdleHours,
        BayItem::sMemoryStatus,
        BayItem::sHoursRemaining,
        BayItem::sTimeCodeDisplay,
    };
    return s_Names;
}

// In the order of BayItemNames().
QVariantList ChargeDockHeartbeatValues::BayValues(const BayHeartbeat_t& h)
{
    // Errors become a list of set-bit numbers. User bits become eight uppercase hex digits with
    // zero padding, so 0xAB12 gives "0000AB12".
    return {
        h.byBayState,
        h.wChargeRate,
        h.wDischargeRate,
        h.byMode,
        h.byStorageSoc,
        h.wCycleTarget,
        ErrorList(h.dwErrors),
        h.wCyclesCompleted,
        h.dwAvgCycleChargeTime,
        h.dwAvgCycleDischargeTime,
        h.byBatterySoc,
        h.wBatteryVoltage,
        h.nBatteryCurrent,
        h.nBatteryTemp,
        BatteryCycles(h.wBatteryCycles),
        h.dwBatterySerialNumber,
        h.wBatteryFullCapacity,
        h.wBatteryDesignCapacity,
        h.wBatteryTimeToFull,
        h.wBatteryTimeToEmpty,
        h.wHeartbeatCounter,
        h.bHasRecordingSupport,
        h.bIsJammed,
        h.bJammerActive,
        h.dwSamplesSinceMidnight,
        h.dwSampleRate,
        h.byFrameRate,
        QStringLiteral("%1").arg(h.dwUserBits, 8, 16, QLatin1Char('0')).toUpper(),
        h.byAutoForgetWhenIdleHours,
        h.byMemoryStatus,
        h.byHoursRemaining,
        TimeCodeDisplay(h.dwSamplesSinceMidnight, h.dwSampleRate),
    };
}

AttributeItem::NestedItems_t ChargeDockHeartbeatValues::BayPath(const BayHeartbeat_t& h)
{
    // One nesting level under the dock's bays item, keyed by the bay index in decimal, so bay 3
    // gives "3".
    return {{DockItem::sBays, QString::number(h.byBayIndex)}};
}

QString ChargeDockHeartbeatValues::MacAddressText(const std::array<quint8, 6>& abyMac)
{
    return Joined(abyMac, QLatin1Char(':'));
}

QStringList ChargeDockHeartbeatValues::ErrorList(quint32 dwErrors)
{
    QStringList bits;
    // Scans bits from lowest to highest, so 0x00000005 gives ["0", "2"].
    for (int nBit = 0; nBit < 32; ++nBit)
    {
        if ((dwErrors >> nBit) & 1u)
        {
            bits.append(QString::number(nBit));
        }
    }
    return bits;
}

QVariant ChargeDockHeartbeatValues::BatteryCycles(quint16 wHundredths)
{
    if (wHundredths == s_wNoBatteryCycles)
    {
        return {};
    }
    return wHundredths / s_dBatteryCyclesScale;
}

QVariant ChargeDockHeartbeatValues::TimeCodeDisplay(quint32 dwSamplesSinceMidnight, quint32 dwSampleRate)
{
    // A zero sample rate would divide by zero. A zero sample count also yields no value.
    if (dwSamplesSinceMidnight == 0 || dwSampleRate == 0)
    {
        return {};
    }
    // Integer division drops the fractional second, so 4,320,000 samples at 48,000 per second give
    // 90 seconds.
    return Utils::FormatDuration(dwSamplesSinceMidnight / dwSampleRate);
}

} // namespace VRN::Zarn
