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

constexpr quint16 s_wNoBatteryCycles = 0xFFFF;
constexpr double s_dBatteryCyclesScale = 100.0;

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
    const QStringList versionParts{SubItem::sMajor, SubItem::sMinor, SubItem::sRevision, SubItem::sBuild};
    QList<AttributeItem::SubItemView_t> views;
    AddVersionParts(DeviceAttributes::Item::sFirmwareVersion, h.abyFirmwareVersion, versionParts, views);
    AddVersionParts(DockItem::sBootloaderVersion, h.abyBootloaderVersion, versionParts, views);
    AddVersionParts(DockItem::sHardwareVersion, h.abyHardwareVersion, versionParts, views);
    views.append({DockItem::sPartNumber, SubItem::sCategory, h.dwPartNumberCategory});
    views.append({DockItem::sPartNumber, SubItem::sItem, h.dwPartNumberItem});
    return views;
}

QVariantMap ChargeDockHeartbeatValues::BayItemValues(const BayHeartbeat_t& h)
{
    return {
        {BayItem::sBayState, h.byBayState},
        {BayItem::sChargeRate, h.wChargeRate},
        {BayItem::sDischargeRate, h.wDischargeRate},
        {BayItem::sMode, h.byMode},
        {BayItem::sStorageSoc, h.byStorageSoc},
        {BayItem::sCycleTarget, h.wCycleTarget},
        {BayItem::sErrors, ErrorList(h.dwErrors)},
        {BayItem::sCyclesCompleted, h.wCyclesCompleted},
        {BayItem::sAvgCycleChargeTime, h.dwAvgCycleChargeTime},
        {BayItem::sAvgCycleDischargeTime, h.dwAvgCycleDischargeTime},
        {BayItem::sBatterySoc, h.byBatterySoc},
        {BayItem::sBatteryVoltage, h.wBatteryVoltage},
        {BayItem::sBatteryCurrent, h.nBatteryCurrent},
        {BayItem::sBatteryTemp, h.nBatteryTemp},
        {BayItem::sBatteryCycles, BatteryCycles(h.wBatteryCycles)},
        {BayItem::sBatterySerialNumber, h.dwBatterySerialNumber},
        {BayItem::sBatteryFullCapacity, h.wBatteryFullCapacity},
        {BayItem::sBatteryDesignCapacity, h.wBatteryDesignCapacity},
        {BayItem::sBatteryTimeToFull, h.wBatteryTimeToFull},
        {BayItem::sBatteryTimeToEmpty, h.wBatteryTimeToEmpty},
        {BayItem::sHeartbeatCounter, h.wHeartbeatCounter},
        {BayItem::sHasRecordingSupport, h.bHasRecordingSupport},
        {BayItem::sIsJammed, h.bIsJammed},
        {BayItem::sJammerActive, h.bJammerActive},
        {BayItem::sSamplesSinceMidnight, h.dwSamplesSinceMidnight},
        {BayItem::sSampleRate, h.dwSampleRate},
        {BayItem::sFrameRate, h.byFrameRate},
        {BayItem::sUserBits, QStringLiteral("%1").arg(h.dwUserBits, 8, 16, QLatin1Char('0')).toUpper()},
        {BayItem::sAutoForgetWhenIdleHours, h.byAutoForgetWhenIdleHours},
        {BayItem::sMemoryStatus, h.byMemoryStatus},
        {BayItem::sHoursRemaining, h.byHoursRemaining},
        {BayItem::sTimeCodeDisplay, TimeCodeDisplay(h.dwSamplesSinceMidnight, h.dwSampleRate)},
    };
}

AttributeItem::NestedItems_t ChargeDockHeartbeatValues::BayPath(const BayHeartbeat_t& h)
{
    return {{DockItem::sBays, QString::number(h.byBayIndex)}};
}

QString ChargeDockHeartbeatValues::MacAddressText(const std::array<quint8, 6>& abyMac)
{
    return Joined(abyMac, QLatin1Char(':'));
}

QStringList ChargeDockHeartbeatValues::ErrorList(quint32 dwErrors)
{
    QStringList bits;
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
    if (dwSamplesSinceMidnight == 0 || dwSampleRate == 0)
    {
        return {};
    }
    return Utils::FormatDuration(dwSamplesSinceMidnight / dwSampleRate);
}

} // namespace VRN::Zarn
