#pragma once

#include "devices/Connector.h"
#include "devices/ExternalDevicePayload.h"

#include <QObject>
#include <QTimer>

namespace VRN
{

// Periodic discovery of transports: every tick emits a fresh connector per find, then
// ValidateConnectors so the controller can drop the devices it lost.
class Scanner : public QObject
{
    Q_OBJECT

public:
    static constexpr int s_nDefaultPeriod = 5000;

    explicit Scanner(QObject* pParent);
    ~Scanner() override;

    void SetPeriod(unsigned int dwMilliseconds);
    void Start();
    void Stop();

public Q_SLOTS:
    virtual void Scan() = 0;

Q_SIGNALS:
    void ConnectorFound(VRN::Connector::Ptr_t pConnector, VRN::ExternalDevicePayload::Ptr_t pPayload);
    void ValidateConnectors();

private:
    QTimer* m_pTimer;
};

} // namespace VRN
