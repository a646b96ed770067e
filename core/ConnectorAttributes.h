#pragma once

#include "core/Attributes.h"

namespace VRN
{

// The tree of a transport: its protocol, to which each connector adds its own settings.
class ConnectorAttributes : public Attributes
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<ConnectorAttributes>;

    struct Item
    {
        static inline const QString sProtocol = QStringLiteral("protocol");
    };

    explicit ConnectorAttributes(const QString& sProtocol);
    ConnectorAttributes(const ConnectorAttributes& other);
    explicit ConnectorAttributes(const QVariantMap& raw);
    ~ConnectorAttributes() override;

    QString GetProtocol() const;
    void BuildDefaultItems(const QString& sProtocol);
};

} // namespace VRN
