/*
 * Declares the receiver base: the key names of its device and channel items, virtual listings of
 * channels, antennas and slots for subclasses to supply, and static builders that add default
 * items to a shared attribute tree. The builders take the tree as an argument, so they can fill a
 * tree before any device owns it.
 */
#pragma once

#include "devices/Device.h"

namespace VRN
{

// Base of multi-channel receivers: their default tree (device items and a list of channels,
// each with antennas and slots) and what a receiver does when it loses its transport.
class ReceiverDevice : public Device
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct DeviceItem
            {
                // Root keys; they match the names in the implementation's device item table.
                static inline const QString sDeviceId = QStringLiteral("deviceId");
                static inline const QString sFlash = QStringLiteral("flash");
                static inline const QString sEncryptionMode = QStringLiteral("encryptionMode");
                static inline const QString sMultiAntennaMode = QStringLiteral("multiAntennaMode");
                static inline const QString sRfBand = QStringLiteral("rfBand");
                static inline const QString sTransmissionMode = QStringLiteral("transmissionMode");
                static inline const QString sConnected = QStringLiteral("connected");
                static inline const QString sLockStatus = QStringLiteral("lockStatus");
                static inline const QString sDeviceModel = QStringLiteral("deviceModel");
                static inline const QString sMacAddress = QStringLiteral("macAddress");
                // Key of the list that holds one entry per channel.
                static inline const QString sChannels = QStringLiteral("channels");
            };
            struct ChannelItem
            {
                // Keys used under a channel's entry; active is the flag OnDisconnected clears.
                static inline const QString sActive = QStringLiteral("active");
                // Same text as the root deviceId key, but under a channel it is a property item.
                static inline const QString sDeviceId = QStringLiteral("deviceId");
                static inline const QString sDeviceUuid = QStringLiteral("deviceUuid");
                static inline const QString sFamily = QStringLiteral("family");
                // Keys of the nested lists that hold a channel's antennas and slots.
                static inline const QString sAntennas = QStringLiteral("antennas");
                static inline const QString sSlots = QStringLiteral("slots");
            };
        };
    };

    ReceiverDevice(const QString& sFamily, const QString& sId);

    // The base versions return empty lists; OnDisconnected walks what GetAllChannels returns, so
    // subclasses override it to have their channels reset.
    virtual QStringList GetAllChannels();
    virtual QStringList GetAllAntennas();
    virtual QStringList GetAllSlots();

    static QSharedPointer<DeviceAttributes> GetDefaultDeviceAttributesMap(const QString& sFamily);
    // Adds a channel's items to an existing tree and fills in its family, device id and uuid.
    static void CreateDefaultChannelAttributesMap(const QString& sFamily, const QString& sDeviceUuid,
                                                  const QString& sDeviceId, const QString& sChannelId,
                                                  QSharedPointer<DeviceAttributes> pAttributes);
    // Adds one antenna's items under the given channel's antennas list.
    static void CreateDefaultChannelAntennaAttributesMap(const QString& sChannelId, const QString& sAntennaId,
                                                         QSharedPointer<DeviceAttributes> pAttributes);
    static void CreateDefaultChannelSlotAttributesMap(const QString& sChannelId, const QString& sSlotId,
                                                      QSharedPointer<DeviceAttributes> pAttributes);

public Q_SLOTS:
    void OnDisconnected() override;
};

} // namespace VRN
