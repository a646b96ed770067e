#pragma once

#include "core/DeviceAttributes.h"

namespace VRN
{

// Key texts and the default tree of a Recorder: the common device items plus its product id,
// hardware feature bits and name.
class RecorderDeviceAttributes
{
public:
    struct Attributes
    {
        struct Item
        {
            static inline const QString sProductId = QStringLiteral("productId");
            static inline const QString sHardwareFeatures = QStringLiteral("hardwareFeatures");
            static inline const QString sName = QStringLiteral("name");
        };
    };

    virtual ~RecorderDeviceAttributes();

    // A new tree for each call; every recorder item starts null.
    static DeviceAttributes::Ptr_t GetDefaultAttributesMap(const QString& sFamily);
};

} // namespace VRN
