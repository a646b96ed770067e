#pragma once

#include "core/DeviceAttributes.h"
#include "devices/Connector.h"
#include "devices/DevicePayload.h"

#include <QEnableSharedFromThis>
#include <QObject>
#include <QPointer>

namespace VRN
{

class UpdateSession;

// The abstract device of every family. It owns its attribute tree, reaches its hardware through
// the connector its subclass holds, and reports every change of its tree with its family and id.
class Device : public QObject, public QEnableSharedFromThis<Device>
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<Device>;

    static inline const QString s_sInvalidAttributes =
        QStringLiteral("Device created with invalid connector or attributes");

    // The device keeps a deep copy of the schema under the given id.
    Device(const QSharedPointer<DeviceAttributes>& pSchema, const QString& sId);
    ~Device() override;

    virtual bool Init() = 0;
    virtual bool IsUpdateable();
    virtual bool RequestFirmwareUpdate(const QString& sPackageId);
    virtual bool RebindTransportOnCurrentThread();
    virtual bool IsConnected();
    virtual void Close() = 0;

public Q_SLOTS:
    virtual void SetConfig(const VRN::AttributeItem::ItemViewList_t& itemViewList) = 0;
    virtual void SendCommand(const VRN::AttributeItem::ItemViewList_t& itemViewList) = 0;
    virtual void ReadDevicePayload(VRN::DevicePayload::Ptr_t pPayload) = 0;
    virtual void OnIncomingData();
    virtual void OnDisconnected();
    virtual void OnFirmwareUpdateCompleted();

public:
    virtual Connector::Ptr_t GetConnector() const = 0;

    QString GetId() const;
    QString GetFamily() const;
    QVariant GetValue(const QString& sItem) const;
    QSharedPointer<DeviceAttributes> GetAttributes() const;
    bool IsUpdating() const;
    QString GetConnectorId() const;
    QString GetConnectorProtocol() const;
    QVariant GetConnectorValue(const QString& sItem) const;
    ConnectorAttributes::Ptr_t GetConnectorAttributes() const;

    // The session that runs the device's firmware updates, in a family that can update; the
    // session makes itself known when it is built.
    void SetUpdateSession(UpdateSession* pSession);
    // Run at every check of the controller: an update that cannot go on without the device's
    // link ends when the device's port is gone.
    void EndUpdateIfUnplugged();
    // Why the device's last update failed, when it failed with the device gone or going: the
    // device leaves the list then, and its row with the reason. Empty otherwise.
    QString GetUpdateFailureAtLeaving() const;
    // The connector's link is gone: a USB device unplugged, whatever the device makes of it.
    bool IsPortGone() const;

    // Always queued into the device's thread, even when called there.
    void RequestSetConfig(const AttributeItem::ItemViewList_t& views);
    void RequestSendCommand(const AttributeItem::ItemViewList_t& views);
    // Direct on the device's thread, queued from elsewhere.
    void RequestSendDevicePayload(DevicePayload::Ptr_t pPayload);

public Q_SLOTS:
    void OnAttributesUpdated(const QString& sDeviceId, const VRN::AttributeItem::ItemViewList_t& views);

Q_SIGNALS:
    void AttributesUpdated(const QString& szFamily, const QString& sDeviceId,
                           const VRN::AttributeItem::ItemViewList_t& subItemMapViewList);
    void DevicePayloadAvailable(VRN::DevicePayload::Ptr_t pPayload);
    void Disconnected(const QString& sDeviceId);
    void FirmwareUpdateCompleted();

private:
    QSharedPointer<DeviceAttributes> m_pAttributes;
    QPointer<UpdateSession> m_pUpdateSession;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::Device::Ptr_t)
