/*
 * Passes the attributes and id straight to Device and adds a static helper that cuts the listeners
 * of an object's own signals.
 */
#include "simulation/SimulatedDevice.h"

#include <QMetaMethod>

namespace VRN
{

SimulatedDevice::SimulatedDevice(const QSharedPointer<DeviceAttributes>& pAttributes, const QString& sId)
    : Device(pAttributes, sId)
{
}

SimulatedDevice::~SimulatedDevice() = default;

void SimulatedDevice::DisconnectOwnSignals(const QObject* pSender)
{
    const QMetaObject* pMetaObject = pSender->metaObject();
    // Starting at QObject's method count skips every method QObject itself declares, so only
    // signals of derived classes lose their receivers.
    for (int i = QObject::staticMetaObject.methodCount(); i < pMetaObject->methodCount(); ++i)
    {
        const QMetaMethod method = pMetaObject->method(i);
        if (method.methodType() == QMetaMethod::Signal)
        {
            QObject::disconnect(pSender, method, nullptr, QMetaMethod());
        }
    }
}

} // namespace VRN
