#pragma once

#include <QString>

namespace VRN
{

// Keys shared by the family stores and the views that read them.
struct DeviceStoreItem
{
    // The key field of a device row: the device id as a plain text.
    static inline const QString s_szDeviceId = QStringLiteral("deviceId");
    // The item of a device row that holds the name the device reports.
    static inline const QString s_szName = QStringLiteral("name");
    // The store attribute holding the package the user chose on a family page.
    static inline const QString s_szSelectedFirmwareVersion = QStringLiteral("selectedFirmwareVersion");
};

} // namespace VRN
