/*
 * Sends each request straight to the controller and then reads its single OperationCompleted
 * response through a QSignalSpy created together with the object. Because the spy already exists,
 * a response emitted during the request call itself is captured before any wait starts. Requests
 * run strictly one after another, each waiting for its own response.
 */
#include "tests/support/net/ControllerRequests.h"

namespace VRN::Test
{

namespace
{

// Long enough for a gateway to open its sockets on a loaded machine.
constexpr int s_nResponseTimeout = 10000;

} // namespace

ControllerRequests::ControllerRequests(SimulatedDeviceController& controller)
    : m_Controller(controller), m_Spy(&controller, &SimulatedDeviceController::OperationCompleted)
{
}

ControllerRequests::Response_t ControllerRequests::Add(const QVariantMap& settings)
{
    m_Controller.RequestAddDevice(settings);
    return TakeResponse();
}

ControllerRequests::Response_t ControllerRequests::Remove(const QString& sDeviceId)
{
    m_Controller.RequestRemoveDevice(sDeviceId);
    return TakeResponse();
}

ControllerRequests::Response_t ControllerRequests::SetConfig(const QString& sDeviceId, const QString& sNested,
                                                             const QString& sItem, const QString& sValue)
{
    m_Controller.RequestSetConfig(sDeviceId, sNested, sItem, sValue);
    return TakeResponse();
}

ControllerRequests::Response_t ControllerRequests::SendCommand(const QString& sDeviceId, const QString& sNested,
                                                               const QString& sItem, const QString& sValue)
{
    m_Controller.RequestSendCommand(sDeviceId, sNested, sItem, sValue);
    return TakeResponse();
}

ControllerRequests::Response_t ControllerRequests::TakeResponse()
{
    // If the response was emitted inside the request call, the spy already holds it and no wait
    // happens; otherwise it waits up to ten seconds.
    if (m_Spy.isEmpty() && !m_Spy.wait(s_nResponseTimeout))
    {
        // On time-out the caller gets a default-constructed response.
        return {};
    }
    if (m_Spy.size() != 1)
    {
        // Several responses mean leftovers or extra emits. All of them are dropped so that the
        // next request starts with an empty spy.
        m_Spy.clear();
        return {};
    }
    // The response is the signal's first argument taken out of its QVariant; a type mismatch gives
    // a default Response_t.
    return m_Spy.takeFirst().at(0).value<Response_t>();
}

} // namespace VRN::Test
