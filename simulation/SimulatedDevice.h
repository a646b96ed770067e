#pragma once

#include "devices/Device.h"

namespace VRN
{

// The base of every simulated device: an ordinary device whose hardware is code that answers
// the real protocol. It adds nothing to the device but its own meta-object, so a simulated
// device can be told apart with qobject_cast.
class SimulatedDevice : public Device
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<SimulatedDevice>;

    SimulatedDevice(const QSharedPointer<DeviceAttributes>& pAttributes, const QString& sId);
    ~SimulatedDevice() override;

    // Removes every connection of the object's own signals, the ones its classes declare.
    // QObject's destroyed stays connected: attribute trees and shared children rely on it to
    // leave their owner before it deletes them.
    static void DisconnectOwnSignals(const QObject* pSender);
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::SimulatedDevice::Ptr_t)
