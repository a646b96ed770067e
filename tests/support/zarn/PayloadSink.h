#pragma once

#include "devices/DevicePayload.h"

#include <QList>
#include <QObject>

namespace VRN::Test
{

// Plays the gateways' side for what the transmitters send: records every payload it is given,
// in order.
class PayloadSink : public QObject
{
    Q_OBJECT

public:
    QList<DevicePayload::Ptr_t> Payloads() const;
    int Count() const;
    DevicePayload::Ptr_t At(int nIndex) const;
    DevicePayload::Ptr_t Last() const;
    // The frames of the payloads, in order.
    QList<QByteArray> Data() const;
    void Clear();

public Q_SLOTS:
    void Record(VRN::DevicePayload::Ptr_t pPayload);

private:
    QList<DevicePayload::Ptr_t> m_Payloads;
};

} // namespace VRN::Test
