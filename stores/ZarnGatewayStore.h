#pragma once

#include "stores/FamilyStore.h"

namespace VRN
{

// The store of the ZARN gateways, on USB and on the local network. Only a gateway on USB can be
// updated: one on the network named for an update is passed over, with the reason in its row.
class ZarnGatewayStore : public FamilyStore
{
    Q_OBJECT

public:
    static inline const QString s_szThisStoreId = QStringLiteral("zarngatewaystore");
    static inline const QString s_szSetUiModelValueFailMsg =
        QStringLiteral("Failed to update transmitter in model with device ID: ");
    static inline const QString s_szNetworkGatewayNotUpdateableMsg =
        QStringLiteral("A gateway on the network cannot be updated: connect it by USB to update it");

    explicit ZarnGatewayStore(QObject* pParent = nullptr);
    ~ZarnGatewayStore() override;

protected:
    QString GetUpdateRefusal(const Device::Ptr_t& pDevice) const override;
};

} // namespace VRN
