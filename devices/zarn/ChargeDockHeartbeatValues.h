#pragma once

#include "core/AttributeItem.h"
#include "devices/zarn/ChargeDockDevicePayload.h"

#include <QList>
#include <QVariant>
#include <QVariantMap>

namespace VRN::Zarn
{

// Turns decoded dock and bay heartbeats into the values of the charge-dock attribute items. Pure
// functions: the link ID, the connector's protocol and the time of arrival are the device's.
class ChargeDockHeartbeatValues
{
public:
    using DeviceHeartbeat_t = ChargeDockDevicePayload::Packet::Payload::DeviceHeartbeat_t;
    using BayHeartbeat_t = ChargeDockDevicePayload::Packet::Payload::BayHeartbeat_t;

    ChargeDockHeartbeatValues() = delete;

    // Item name -> value of the dock items a device heartbeat feeds.
    static QVariantMap DeviceItemValues(const DeviceHeartbeat_t& heartbeat);
    // The version parts of "firmwareVersion", "bootloaderVersion", "hardwareVersion" and the two
    // parts of "partNumber".
    static QList<AttributeItem::SubItemView_t> DeviceSubItemValues(const DeviceHeartbeat_t& heartbeat);

    // Item name -> value of the bay items a bay heartbeat feeds, "lastHeartbeat" aside.
    static QVariantMap BayItemValues(const BayHeartbeat_t& heartbeat);
    // The same by position, for a device that writes the items it looked up once.
    static const QStringList& BayItemNames();
    static QVariantList BayValues(const BayHeartbeat_t& heartbeat);
    // Where the bay's items live: the "bays" list, the decimal bay index.
    static AttributeItem::NestedItems_t BayPath(const BayHeartbeat_t& heartbeat);

    // Each byte as a decimal number, joined by ":".
    static QString MacAddressText(const std::array<quint8, 6>& abyMac);
    // The decimal numbers of the set bits, lowest first.
    static QStringList ErrorList(quint32 dwErrors);
    // Hundredths as a real number; no value for 0xFFFF.
    static QVariant BatteryCycles(quint16 wHundredths);
    // "hh:mm:ss" of whole seconds since midnight; no value when either number is 0.
    static QVariant TimeCodeDisplay(quint32 dwSamplesSinceMidnight, quint32 dwSampleRate);
};

} // namespace VRN::Zarn
