#pragma once

#include "devices/TcpServerConnector.h"

namespace VRN::Zarn
{

// The server side of a ZARN gateway's TCP link, with the network settings a gateway reports;
// the connector itself does not use them.
class TcpServerConnector : public VRN::TcpServerConnector
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item : VRN::TcpServerConnector::Attributes::Item
        {
            static inline const QString sMacAddress = QStringLiteral("macAddress");
            static inline const QString sSubnetMask = QStringLiteral("subnetMask");
            static inline const QString sGatewayAddress = QStringLiteral("gatewayAddress");
        };
    };

    explicit TcpServerConnector(const QString& sId);
    // Copies the other connector's items as they are; adds none.
    explicit TcpServerConnector(const Connector::Ptr_t& pOther);
    ~TcpServerConnector() override;

    void BuildDefaultAttributes() const override;
};

} // namespace VRN::Zarn
