#pragma once

#include "core/Attributes.h"

namespace VRN
{

// The items every device has, whatever its family: family, firmware version and the state of a
// firmware update. The family key sets start from this tree.
class DeviceAttributes : public Attributes
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<DeviceAttributes>;

    struct Item
    {
        static inline const QString sFamily = QStringLiteral("family");
        static inline const QString sFirmwareVersion = QStringLiteral("firmwareVersion");
        static inline const QString sUpdateProgress = QStringLiteral("updateProgress");
        static inline const QString sIsUpdating = QStringLiteral("isUpdating");
        static inline const QString sUpdateMessages = QStringLiteral("updateMessages");
        static inline const QString sIsUpdateable = QStringLiteral("isUpdateable");

        struct SubItem
        {
            static inline const QString sMajor = QStringLiteral("major");
            static inline const QString sMinor = QStringLiteral("minor");
            static inline const QString sRevision = QStringLiteral("revision");
            static inline const QString sBuild = QStringLiteral("build");
            // The parts of a charge dock's part number.
            static inline const QString sCategory = QStringLiteral("category");
            static inline const QString sItem = QStringLiteral("item");
        };
    };

    static inline const QString s_sUnknownFirmwareVersion = QStringLiteral("-.-.-");

    explicit DeviceAttributes(const QString& sFamily);
    DeviceAttributes(const DeviceAttributes& other);
    ~DeviceAttributes() override;

    QString GetFamily() const;
    void BuildDefaultItems(const QString& sFamily);
};

} // namespace VRN
