#pragma once

#include "devices/DeviceController.h"
#include "firmware/PacketController.h"
#include "stores/QSListModel.h"
#include "stores/Store.h"

#include <QDir>
#include <QSet>

namespace VRN
{

// The store of one device family, between the family's page and its device and package layers.
// It owns the family's package controller and device controller and shows their state as two
// keyed lists: devicesModel, one row per device (the device's raw attribute dictionary plus its
// id under "deviceId"), and fwModel, one row per package (the manifest's dictionary plus the
// package id under "modelUuid"). Rows follow the controllers' signals, each handled in a later
// turn of the event loop. Actions addressed to the store's id update devices, import package
// files into the family's firmware folder and delete them.
//
// A family's store builds its two controllers and hands them to Start() at the end of its
// constructor; the few points where families differ are the virtual operations below.
class FamilyStore : public Store
{
    Q_OBJECT
    Q_PROPERTY(QSListModel* devicesModel READ GetDevicesModel NOTIFY devicesModelChanged)
    Q_PROPERTY(QSListModel* fwModel READ GetFirmwarePacketModel NOTIFY fwModelChanged)
    Q_PROPERTY(bool updating READ IsUpdating NOTIFY updatingChanged)
    Q_PROPERTY(QString storeId READ GetId CONSTANT)

public:
    // Message keys of the actions a family store serves.
    struct ActionKeys
    {
        static inline const QString sStoreId = QStringLiteral("storeId");
        static inline const QString sManifestUuid = QStringLiteral("manifestUuid");
        static inline const QString sDevicesList = QStringLiteral("devicesList");
        static inline const QString sFileUrlStrings = QStringLiteral("fileUrlStrings");
    };

    static inline const QString s_szIgnoredNestedAttributeMsg = QStringLiteral("Ignoring nested attribute");
    // Shown in a device's update messages when "StartUpload" names it but the store passes it over.
    static inline const QString s_szNotUpdateableMsg =
        QStringLiteral("This device cannot be updated in its current state");
    static inline const QString s_szNotConnectedMsg = QStringLiteral("This device is no longer connected");

    // Why a file of an import was not taken, as the user reads it.
    struct ImportRefusal
    {
        static inline const QString sFileName = QStringLiteral("fileName");
        static inline const QString sReason = QStringLiteral("reason");

        static inline const QString sNotLocal = QStringLiteral("It is not a file on this computer.");
        static inline const QString sMissing = QStringLiteral("The file does not exist.");
        static inline const QString sNotAPackage = QStringLiteral("It is not a firmware package.");
        // The family the package is for, then the family of this page.
        static inline const QString sOtherFamily =
            QStringLiteral("It is a firmware package for %1, not for %2.");
        static inline const QString sInvalid = QStringLiteral("The firmware package is incomplete or damaged.");
        static inline const QString sNotCopied = QStringLiteral("It could not be copied into the firmware folder: %1");
    };

    static constexpr int s_iStoreVersion = 1;

    ~FamilyStore() override;

    QString GetId() const override;
    int GetVersion() const override;

    QSListModel* GetDevicesModel() const;
    QSListModel* GetFirmwarePacketModel() const;
    // Asked of the device controller each time: true while any device of the family updates.
    bool IsUpdating();
    QDir GetDirectory() const;
    PacketController::Ptr_t GetPacketController() const;
    QSharedPointer<DeviceController> GetDeviceController() const;

    // The package's version text; empty for a package id the package controller does not know.
    Q_INVOKABLE QString GetFirmwareVersion(const QString& szPacketId) const;

    // Asks each listed device that may be updated to update from the package; the others get
    // the reason in their update messages.
    void UpdateDevices(const QString& szManifestUuid, const QStringList& deviceIds);

    static void RemoveDeviceFromModel(QSListModel* pModel, const QString& sField, const QString& sValue);
    static void RemoveFwFromModel(QSListModel* pModel, const QString& szPacketId);
    // Writes the root-level items of the views into the row; false when there is no such row.
    bool SetDeviceModelValue(QSListModel* pModel, const QString& sField, const QString& sValue,
                             const AttributeItem::ItemViewList_t& views);

public Q_SLOTS:
    void SetDirectory(const QDir& newDirectory);
    // Copies each local file of the list that is a valid package of the family into the firmware
    // folder under its own name; the others are named in one importFailed.
    void ImportPackets(const QStringList& urlStrings);
    // Removes the package's file from the firmware folder.
    void DeletePacket(const QString& szPacketId);

Q_SIGNALS:
    void devicesModelChanged();
    void fwModelChanged();
    void updatingChanged();
    // A package copied in by ImportPackets has been read and listed under this id.
    void packetImported(const QString& sPacketId);
    // The files of one import that were not taken: each a map with the file's path under
    // "fileName" and why under "reason".
    void importFailed(const QVariantList& refusals);
    // A device left the list with an update that failed as it went: its serial number, its name
    // (empty when it reports none) and the reason, which its row no longer shows.
    void deviceLeftWithFailedUpdate(const QString& deviceId, const QString& name, const QString& reason);

protected:
    FamilyStore(const QString& szStoreId, const QString& szSetUiModelValueFailMsg, QObject* pParent);

    // Takes the family's controllers, connects their signals (queued), builds the store
    // attributes and starts the device scanners.
    void Start(const PacketController::Ptr_t& pPacketController,
               const QSharedPointer<DeviceController>& pDeviceController);

    template <typename PacketController_T, typename DeviceController_T>
    void Start()
    {
        const PacketController::Ptr_t pPacketController = QSharedPointer<PacketController_T>::create();
        Start(pPacketController, QSharedPointer<DeviceController_T>::create(pPacketController));
    }

    void CreateStoreAttributes() override;
    // Why a device found for "StartUpload" is passed over; empty when it may be asked.
    virtual QString GetUpdateRefusal(const Device::Ptr_t& pDevice) const;
    // Whether a change of an item inside a map list is logged when it is left out of the row.
    virtual bool LogsIgnoredNestedAttributes() const;

protected Q_SLOTS:
    void OnDispatched(const QString& szType, const QJSValue& message = QJSValue()) override;

private Q_SLOTS:
    void OnDeviceAdded(const QString& sFamily, const QString& sDeviceId);
    void OnDeviceRemoved(const QString& sFamily, const QString& sDeviceId);
    void OnDeviceLeftWithFailedUpdate(const QString& sFamily, const QString& sDeviceId, const QString& sReason);
    void OnAttributeUpdated(const QString& sFamily, const QString& sDeviceId,
                            const VRN::AttributeItem::ItemViewList_t& subItemMapViewList);
    void OnFirmwarePacketAdded(const QString& szUuid);
    void OnFirmwarePacketRemoved(const QString& szUuid);

private:
    bool IsForThisStore(const QJSValue& message) const;
    // Puts the reason where the page shows it: in the device's update messages, or, for a device
    // that has already left, in its row while the row is still there.
    void ShowUpdateRefusal(const QString& sDeviceId, const Device::Ptr_t& pDevice, const QString& sReason);
    // Copies one file of an import into the firmware folder. Empty when it was copied or is
    // already there; otherwise why not. The folder-changed flag is set by a copy.
    QString ImportPacket(const QString& sUrl, bool& bFolderChanged);
    QString CheckPacketFile(const QString& sSource) const;
    // Copies the file over the target through a temporary file in the target's folder, so a
    // failed copy leaves the target as it was. Empty on success; otherwise why not.
    static QString CopyOver(const QString& sSource, const QString& sTarget);
    static bool IsSameFile(const QString& sSource, const QString& sTarget);

    const QString m_szStoreId;
    const QString m_szSetUiModelValueFailMsg;
    PacketController::Ptr_t m_pPacketController;
    QSharedPointer<DeviceController> m_pDeviceController;
    QSListModel* m_pDevicesModel;
    QSListModel* m_pFwModel;
    QDir m_Directory;
    // Files copied in by ImportPackets whose packages have not been listed yet.
    QSet<QString> m_ImportedFiles;
};

} // namespace VRN
