#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// The transmitters of a show, known by id only.
class TransmitterInventory : public Inventory
{
    Q_OBJECT

public:
    explicit TransmitterInventory(QObject* pParent = nullptr);
    ~TransmitterInventory() override;

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;
};

} // namespace VRN
