#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// The receivers of a show: which device each is, of which family and model, with how many
// channels.
class ReceiverInventory : public Inventory
{
    Q_OBJECT

public:
    struct Item
    {
        // Spelled so: the key constant names a stored key.
        static inline const QString s_szInentoryId = QStringLiteral("inventoryId");
        static inline const QString s_szInventoryUuid = QStringLiteral("inventoryUuid");
        static inline const QString s_szDeviceUuid = QStringLiteral("deviceUuid");
        static inline const QString s_szFamily = QStringLiteral("family");
        static inline const QString s_szModel = QStringLiteral("deviceModel");
        static inline const QString s_szChannelCount = QStringLiteral("channelCount");
    };

    explicit ReceiverInventory(QObject* pParent = nullptr);
    ~ReceiverInventory() override;

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;
};

} // namespace VRN
