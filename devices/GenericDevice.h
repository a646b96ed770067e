#pragma once

#include "devices/Device.h"
#include "devices/DummyConnector.h"

namespace VRN
{

// Placeholder for a USB transport that matched a family's filter but is not one of its
// devices: it keeps the transport known so it is not retried, and is never listed.
class GenericDevice : public Device
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Family
            {
                static inline const QString sGenericDevice = QStringLiteral("genericDevice");
            };
        };
    };

    explicit GenericDevice(const QString& sId);

    static QSharedPointer<DeviceAttributes> GetDefaultAttributesMap(const QString& sFamily);

    bool Init() override;
    void Close() override;
    void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) override;
    void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) override;
    Connector::Ptr_t GetConnector() const override;

private:
    Connector::Ptr_t m_pConnector;
};

} // namespace VRN
