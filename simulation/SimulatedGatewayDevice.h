#pragma once

#include "simulation/SimulatedDevice.h"

namespace VRN
{

// A simulated gateway: the gateway key set plus what a gateway reports about itself on the
// network (identity, metrics, DNS server and DHCP flag). Concrete simulators derive from it.
class SimulatedGatewayDevice : public SimulatedDevice
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            static inline const QString sProductId = QStringLiteral("productId");
            static inline const QString sModelName = QStringLiteral("modelName");
            static inline const QString sHardwareVersion = QStringLiteral("hardwareVersion");
            static inline const QString sTxMessagesInQueue = QStringLiteral("txMessagesInQueue");
            static inline const QString sVisibleTransmitters = QStringLiteral("visibleTransmitters");
            static inline const QString sEthDnsIp = QStringLiteral("ethernetDnsIp");
            static inline const QString sEthUseDhcp = QStringLiteral("ethernetUseDhcp");
        };
    };

    SimulatedGatewayDevice(const QString& sFamily, const QString& sId);
    ~SimulatedGatewayDevice() override;

    static QSharedPointer<DeviceAttributes> GetDefaultAttributesMap(const QString& sFamily);
};

} // namespace VRN
