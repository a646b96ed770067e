/*
 * Implements the placeholder device: Init always succeeds, every other device hook does nothing,
 * and its connector is a dummy created with the device's own id.
 */
#include "devices/GenericDevice.h"

namespace VRN
{

GenericDevice::GenericDevice(const QString& sId)
    : Device(GetDefaultAttributesMap(Attributes::Item::Family::sGenericDevice), sId),
      m_pConnector(QSharedPointer<DummyConnector>::create(sId))
{
}

// Builds bare attributes of the given family, with no items; the constructor passes the generic
// family.
QSharedPointer<DeviceAttributes> GenericDevice::GetDefaultAttributesMap(const QString& sFamily)
{
    return QSharedPointer<DeviceAttributes>::create(sFamily);
}

bool GenericDevice::Init()
{
    return true;
}

void GenericDevice::Close()
{
}

void GenericDevice::SetConfig(const AttributeItem::ItemViewList_t&)
{
}

void GenericDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
}

void GenericDevice::ReadDevicePayload(DevicePayload::Ptr_t)
{
}

Connector::Ptr_t GenericDevice::GetConnector() const
{
    // Always the dummy made at construction.
    return m_pConnector;
}

} // namespace VRN
