#pragma once

#include "core/AttributeItem.h"
#include "devices/zarn/TransmitterDevicePayload.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace VRN::Zarn
{

// Turns a decoded transmitter heartbeat into the values of the transmitter's attribute items.
// Pure functions: what depends on the device (secured flag, link ID, time of arrival, range) is
// left to the device.
class TransmitterHeartbeatValues
{
public:
    using Heartbeat_t = TransmitterDevicePayload::Packet::Payload::Heartbeat_t;

    // A value per item of ItemNames(), at the same positions; no value where the heartbeat does
    // not feed the item.
    using Values_t = QList<std::optional<QVariant>>;

    TransmitterHeartbeatValues() = delete;

    // Item name -> value for every item the heartbeat feeds. "firmwareSideVersion" is missing
    // when the heartbeat carries 0 (the device keeps its value then); the three
    // frequency-allocation items are present only for product 4 with a non-zero group id.
    static QVariantMap ItemValues(const Heartbeat_t& heartbeat);
    // The same by position, for a device that writes the items it looked up once.
    static const QStringList& ItemNames();
    static Values_t Values(const Heartbeat_t& heartbeat);
    // "major", "minor" and "revision" of "firmwareVersion" and of "hardwareVersion".
    static QList<AttributeItem::SubItemView_t> SubItemValues(const Heartbeat_t& heartbeat);

    static QString FirmwareVersionText(const Heartbeat_t& heartbeat);
    // No value for the coded 0; t - 1 above it, t itself below it.
    static QVariant BatteryTemperature(qint8 nCoded);
    // "hh:mm:ss" of the samples at the coded sample rate (1: 46875 Hz, 2: 48000 Hz); no value for
    // any other code.
    static QVariant TimeCodeDisplay(quint32 dwSamplesSinceMidnight, quint32 dwSampleRateCode);
};

} // namespace VRN::Zarn
