#pragma once

#include "core/Attributes.h"

namespace VRN
{

// The manifest of one package as an attribute tree; its id is the package id.
class PacketAttributes : public Attributes
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<PacketAttributes>;

    struct Item
    {
        static inline const QString sFamily = QStringLiteral("family");
    };

    PacketAttributes();
    PacketAttributes(const PacketAttributes& other);
    ~PacketAttributes() override;

    QString GetFamily() const;
};

} // namespace VRN
