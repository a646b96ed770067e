#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace VRN
{

// A record passed from device to device through a controller. The framework reads only
// targetDeviceIds (empty: every device of the controller); the families define the rest.
struct DevicePayload
{
    using Ptr_t = QSharedPointer<DevicePayload>;

    int32_t type = 0;
    QString sourceDeviceId;
    QString targetId;
    QStringList targetDeviceIds;
    QByteArray data;
    QVariantMap settings;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::DevicePayload::Ptr_t)
