#pragma once

#include "core/DeviceAttributes.h"

namespace VRN
{

// Key texts and the default tree of a ZARN gateway: the common device items plus the gateway's
// identity, network properties, radio and network settings and its two commands.
class GatewayDeviceAttributes
{
public:
    struct Attributes
    {
        struct Item
        {
            // The common device item; the gateway fills it but does not add it again.
            static inline const QString& sFirmwareVersion = DeviceAttributes::Item::sFirmwareVersion;

            static inline const QString sSerialNumber = QStringLiteral("serialNumber");
            static inline const QString sHasTerminalMode = QStringLiteral("hasTerminalMode");
            static inline const QString sBootloaderVersion = QStringLiteral("bootloaderVersion");
            static inline const QString sConnectorProtocol = QStringLiteral("connectorProtocol");
            static inline const QString sEthIpAddress = QStringLiteral("ethernetIpAddress");
            static inline const QString sEthMacAddress = QStringLiteral("ethernetMacAddress");
            static inline const QString sEthGatewayIp = QStringLiteral("ethernetGatewayIp");
            static inline const QString sEthSubnetMask = QStringLiteral("ethernetSubnetMask");
            static inline const QString sSerialPort = QStringLiteral("serialPort");
            static inline const QString sBroadcastStopSupport = QStringLiteral("broadcastStopSupport");
            static inline const QString sName = QStringLiteral("name");
            static inline const QString sRfChannel = QStringLiteral("rfChannel");
            static inline const QString sRfPower = QStringLiteral("rfPower");
            static inline const QString sRetryCount = QStringLiteral("retryCount");
            static inline const QString sRetryInterval = QStringLiteral("retryInterval");
            // A number, not a Boolean: the gateway reports a setting value.
            static inline const QString sEthDisconnectOnIdle = QStringLiteral("ethernetDisconnectOnIdle");
            static inline const QString sEthIdleDisconnectTime = QStringLiteral("ethernetIdleDisconnectTime");
            static inline const QString sVisibleTxrExpireTime = QStringLiteral("visibleTransmitterExpireTime");
            static inline const QString sBacklightEnable = QStringLiteral("backlightEnable");
            static inline const QString sCmdReboot = QStringLiteral("cmdReboot");
            static inline const QString sCmdNetworkSettings = QStringLiteral("cmdNetworkSettings");

            // Parts of "bootloaderVersion" (without the build) and of "firmwareVersion".
            struct SubItem
            {
                static inline const QString& sMajor = DeviceAttributes::Item::SubItem::sMajor;
                static inline const QString& sMinor = DeviceAttributes::Item::SubItem::sMinor;
                static inline const QString& sRevision = DeviceAttributes::Item::SubItem::sRevision;
                static inline const QString& sBuild = DeviceAttributes::Item::SubItem::sBuild;
            };
        };
    };

    // The value of "cmdNetworkSettings" is a map with these keys.
    struct CommandPayload
    {
        struct NetworkSettings
        {
            static inline const QString sIpAddress = QStringLiteral("ipAddress");
            static inline const QString sSubnetMask = QStringLiteral("subnetMask");
            static inline const QString sGatewayIp = QStringLiteral("gatewayIp");
        };
    };

    virtual ~GatewayDeviceAttributes();

    // A new tree for each call; every gateway item starts null.
    static DeviceAttributes::Ptr_t GetDefaultAttributesMap(const QString& sFamily);
};

} // namespace VRN
