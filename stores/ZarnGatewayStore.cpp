/*
 * Builds the gateway family store and refuses firmware updates for any gateway that is not a
 * UsbGatewayDevice. Every other device goes on to the family store's checks.
 */
#include "stores/ZarnGatewayStore.h"

#include "devices/zarn/GatewayController.h"
#include "devices/zarn/UsbGatewayDevice.h"
#include "firmware/ZarnGatewayFwPacketController.h"

namespace VRN
{

ZarnGatewayStore::ZarnGatewayStore(QObject* pParent)
    : FamilyStore(s_szThisStoreId, s_szSetUiModelValueFailMsg, pParent)
{
    Start<ZarnGatewayFwPacketController, Zarn::GatewayController>();
}

ZarnGatewayStore::~ZarnGatewayStore() = default;

QString ZarnGatewayStore::GetUpdateRefusal(const Device::Ptr_t& pDevice) const
{
    // A null device also fails the cast and gets this message.
    if (pDevice.dynamicCast<Zarn::UsbGatewayDevice>().isNull())
    {
        return s_szNetworkGatewayNotUpdateableMsg;
    }
    return FamilyStore::GetUpdateRefusal(pDevice);
}

} // namespace VRN
