#pragma once

#include "devices/TcpSocketConnector.h"

namespace VRN::Zarn
{

// The TCP data link of a ZARN gateway on the network, with the network settings the gateway
// reports alongside it.
class TcpSocketConnector : public VRN::TcpSocketConnector
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item : VRN::TcpSocketConnector::Attributes::Item
        {
            static inline const QString sMacAddress = QStringLiteral("macAddress");
            static inline const QString sSubnetMask = QStringLiteral("subnetMask");
            static inline const QString sGatewayAddress = QStringLiteral("gatewayAddress");
            static inline const QString sFirmwareVersionMajor = QStringLiteral("firmwareVersionMajor");
            static inline const QString sFirmwareVersionMinor = QStringLiteral("firmwareVersionMinor");
            static inline const QString sFirmwareVersionRevision = QStringLiteral("firmwareVersionRevision");
        };
    };

    explicit TcpSocketConnector(const QString& sId);
    // Copies the other connector's items as they are; adds none.
    explicit TcpSocketConnector(const Connector::Ptr_t& pOther);
    ~TcpSocketConnector() override;

    void BuildDefaultAttributes() const override;
};

} // namespace VRN::Zarn
