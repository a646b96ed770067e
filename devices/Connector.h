#pragma once

#include "core/AttributeItem.h"
#include "core/ConnectorAttributes.h"

#include <QByteArray>
#include <QObject>
#include <QSharedPointer>

namespace VRN
{

// The byte pipe under every device: one transport link. Its attribute tree names the link
// (the tree's id is the connector id) and holds the transport's parameters.
class Connector : public QObject
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<Connector>;

    static inline const QString s_sConnectorInUse =
        QStringLiteral("Creating a Device with a Connector that is already in use");
    static inline const QString s_sNoConnector = QStringLiteral("No connector has been provided");
    static inline const QString s_sInvalidConnectorType = QStringLiteral("Invalid connector type");

    ~Connector() override;

    virtual bool Init() = 0;
    virtual bool Open() = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;
    virtual bool Write(const QByteArray& bytes) const = 0;
    // Replaces the content of bytes with what is waiting now (possibly nothing).
    virtual bool Read(QByteArray& bytes) const = 0;
    virtual void BuildDefaultAttributes() const = 0;

    QString GetId() const;
    QString GetProtocol() const;
    QVariant GetValue(const QString& sItem) const;
    AttributeItem::ItemViewList_t SetValues(const AttributeItem::ItemViewList_t& views) const;
    ConnectorAttributes::Ptr_t GetAttributes() const;

Q_SIGNALS:
    void IncomingData();
    void Disconnected();

protected:
    // Both keep a deep copy of the given tree, parented to the connector.
    explicit Connector(const ConnectorAttributes::Ptr_t& pAttributes);
    Connector(const ConnectorAttributes::Ptr_t& pAttributes, const QString& sId);

    // Transports that hold an exclusive link warn when they are copied from an open one.
    static void WarnIfInUse(const Ptr_t& pOther);
    // True when the tree names the expected protocol; otherwise logs why and answers false.
    bool HasProtocol(const QString& sExpected) const;

private:
    ConnectorAttributes::Ptr_t m_pAttributes;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::Connector::Ptr_t)
