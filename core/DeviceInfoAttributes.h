#pragma once

#include "core/Attributes.h"

namespace VRN
{

// Describes a device family and the device models it supports, one nested map per model.
class DeviceInfoAttributes : public Attributes
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<DeviceInfoAttributes>;

    struct Item
    {
        static inline const QString s_szFamily = QStringLiteral("family");
        static inline const QString s_szSupportedDevices = QStringLiteral("supportedDevices");

        struct DeviceMap
        {
            static inline const QString s_szModel = QStringLiteral("deviceModel");
            static inline const QString s_szManufacturer = QStringLiteral("manufacturer");
        };
    };

    explicit DeviceInfoAttributes(const QString& sFamily);
    DeviceInfoAttributes(const DeviceInfoAttributes& other);
    ~DeviceInfoAttributes() override;

    QString GetFamily() const;
    void BuildDefaultItems(const QString& sFamily);
    // False when the model is already listed.
    bool AddDevice(const QString& sModel, const QString& sManufacturer);
};

} // namespace VRN
