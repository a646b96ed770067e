#pragma once

#include "simulation/SimulatedDeviceController.h"

#include <QSignalSpy>

namespace VRN::Test
{

// Runs the requests of a simulated-device controller one at a time from the controller's thread
// and hands back each response, waiting for it where the request is queued.
class ControllerRequests
{
public:
    using Response_t = SimulatedDeviceController::Response_t;

    explicit ControllerRequests(SimulatedDeviceController& controller);

    Response_t Add(const QVariantMap& settings);
    Response_t Remove(const QString& sDeviceId);
    Response_t SetConfig(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                         const QString& sValue);
    Response_t SendCommand(const QString& sDeviceId, const QString& sNested, const QString& sItem,
                           const QString& sValue);

private:
    // The one response the last request gave; an empty response when none or several came.
    Response_t TakeResponse();

    SimulatedDeviceController& m_Controller;
    QSignalSpy m_Spy;
};

} // namespace VRN::Test
