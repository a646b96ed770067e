#pragma once

#include "devices/DeviceController.h"
#include "firmware/PacketController.h"
#include "stores/PacketImport.h"
#include "stores/QSListModel.h"
#include "stores/Store.h"

#include <QDir>
#include <QThreadPool>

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
    Q_PROPERTY(bool importing READ IsImporting NOTIFY importingChanged)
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
    using ImportRefusal = PacketImport::Refusal;

    static constexpr int s_iStoreVersion = 1;

    ~FamilyStore() override;

    QString GetId() const override;
    int GetVersion() const override;

    QSListModel* GetDevicesModel() const;
    QSListModel* GetFirmwarePacketModel() const;
    // Asked of the device controller each time: true while any device of the family updates.
    bool IsUpdating();
    // True from an import's request until its last file has been copied or refused.
    bool IsImporting() const;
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
    // folder under its own name, making the folder when it has gone; the others are named in one
    // importFailed. The files are read and copied off this thread, one import after another;
    // each package is listed as soon as its file is in. The newest package an import took
    // becomes the family's chosen version.
    void ImportPackets(const QStringList& urlStrings);
    // Removes the package's file from the firmware folder.
    void DeletePacket(const QString& szPacketId);

Q_SIGNALS:
    void devicesModelChanged();
    void fwModelChanged();
    void updatingChanged();
    void importingChanged();
    // The newest of the packages that one ImportPackets took, listed under this id: once per
    // import that took a package, after its row is in fwModel and it has become the chosen version.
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
    // The newest package of one import that is listed, with its version.
    struct ImportReport_t
    {
        QString sNewest;
        QString sNewestVersion;
    };

    // On this thread, for one file an import took: its package is listed, unless its file was
    // replaced meanwhile.
    void OnPacketCopied(ImportReport_t& report, const PacketImport::Outcome_t& outcome);
    // On this thread, once an import has gone through every file.
    void OnImportFinished(const ImportReport_t& report, const QVariantList& refusals, bool bFolderChanged);
    // The package becomes the chosen version, and the page hears of it.
    void ReportImported(const QString& sPacketId);
    void SetImportsUnderWay(int nImports);

    const QString m_szStoreId;
    const QString m_szSetUiModelValueFailMsg;
    PacketController::Ptr_t m_pPacketController;
    QSharedPointer<DeviceController> m_pDeviceController;
    QSListModel* m_pDevicesModel;
    QSListModel* m_pFwModel;
    QDir m_Directory;
    int m_nImportsUnderWay = 0;
    // The packages to report as imported once their rows are in, one entry per import.
    QStringList m_ImportedToReport;
    // Imports run here one after another; it goes first when the store does, waiting for the one
    // under way.
    QThreadPool m_ImportPool;
};

} // namespace VRN
