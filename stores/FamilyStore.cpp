#include "stores/FamilyStore.h"

#include "core/DeviceAttributes.h"
#include "core/Utils.h"
#include "stores/AppActionTypes.h"
#include "stores/DeviceStoreItem.h"

#include <QCollator>
#include <QDebug>
#include <QJSEngine>
#include <QtConcurrent/QtConcurrentRun>

namespace VRN
{

namespace
{

constexpr const char s_szSeparator[] = ": ";

// Versions compare as the version list sorts them: numbers in the text by their value, so
// 2.10.0.0 is newer than 2.9.0.0.
bool IsNewerVersion(const QString& sVersion, const QString& sThan)
{
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    return collator.compare(sVersion, sThan) > 0;
}

} // namespace

FamilyStore::FamilyStore(const QString& szStoreId, const QString& szSetUiModelValueFailMsg, QObject* pParent)
    : Store(szStoreId, s_iStoreVersion, pParent),
      m_szStoreId(szStoreId),
      m_szSetUiModelValueFailMsg(szSetUiModelValueFailMsg),
      m_pDevicesModel(new QSListModel(DeviceStoreItem::s_szDeviceId, this)),
      m_pFwModel(new QSListModel(this))
{
    QJSEngine::setObjectOwnership(m_pDevicesModel, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(m_pFwModel, QJSEngine::CppOwnership);
    m_ImportPool.setMaxThreadCount(1);
}

// The members go in reverse order: the device controller before the package controller that
// its devices take their images from.
FamilyStore::~FamilyStore() = default;

void FamilyStore::Start(const PacketController::Ptr_t& pPacketController,
                        const QSharedPointer<DeviceController>& pDeviceController)
{
    m_pPacketController = pPacketController;
    m_pDeviceController = pDeviceController;
    DeviceController::RegisterMetaTypes();
    // Queued although both sides live on this thread: a slot runs after the sender has finished.
    connect(m_pDeviceController.data(), &DeviceController::DeviceAdded, this, &FamilyStore::OnDeviceAdded,
            Qt::QueuedConnection);
    connect(m_pDeviceController.data(), &DeviceController::DeviceRemoved, this, &FamilyStore::OnDeviceRemoved,
            Qt::QueuedConnection);
    connect(m_pDeviceController.data(), &DeviceController::DeviceLeftWithFailedUpdate, this,
            &FamilyStore::OnDeviceLeftWithFailedUpdate, Qt::QueuedConnection);
    connect(m_pDeviceController.data(), &DeviceController::AttributesUpdated, this,
            &FamilyStore::OnAttributeUpdated, Qt::QueuedConnection);
    connect(m_pPacketController.data(), &PacketController::PacketAdded, this, &FamilyStore::OnFirmwarePacketAdded,
            Qt::QueuedConnection);
    connect(m_pPacketController.data(), &PacketController::PacketRemoved, this,
            &FamilyStore::OnFirmwarePacketRemoved, Qt::QueuedConnection);
    Init();
    m_pDeviceController->StartScanner();
}

QString FamilyStore::GetId() const
{
    return m_szStoreId;
}

int FamilyStore::GetVersion() const
{
    return s_iStoreVersion;
}

QSListModel* FamilyStore::GetDevicesModel() const
{
    return m_pDevicesModel;
}

QSListModel* FamilyStore::GetFirmwarePacketModel() const
{
    return m_pFwModel;
}

bool FamilyStore::IsUpdating()
{
    return m_pDeviceController->IsUpdating();
}

bool FamilyStore::IsImporting() const
{
    return m_nImportsUnderWay > 0;
}

QDir FamilyStore::GetDirectory() const
{
    return m_Directory;
}

PacketController::Ptr_t FamilyStore::GetPacketController() const
{
    return m_pPacketController;
}

QSharedPointer<DeviceController> FamilyStore::GetDeviceController() const
{
    return m_pDeviceController;
}

QString FamilyStore::GetFirmwareVersion(const QString& szPacketId) const
{
    return m_pPacketController->GetVersion(szPacketId);
}

void FamilyStore::CreateStoreAttributes()
{
    GetStoreAttributes()->AddConfig(DeviceStoreItem::s_szSelectedFirmwareVersion, AttributeItem::String);
}

QString FamilyStore::GetUpdateRefusal(const Device::Ptr_t& pDevice) const
{
    return pDevice->IsUpdateable() ? QString() : s_szNotUpdateableMsg;
}

bool FamilyStore::LogsIgnoredNestedAttributes() const
{
    return true;
}

void FamilyStore::SetDirectory(const QDir& newDirectory)
{
    m_Directory = newDirectory;
    m_pPacketController->SetDirectory(newDirectory);
}

bool FamilyStore::IsForThisStore(const QJSValue& message) const
{
    return message.hasProperty(ActionKeys::sStoreId) && message.property(ActionKeys::sStoreId).toString() == GetId();
}

void FamilyStore::OnDispatched(const QString& szType, const QJSValue& message)
{
    Store::OnDispatched(szType, message);
    if (!IsForThisStore(message))
    {
        return;
    }
    if (szType == AppActionTypes::StartUpload)
    {
        if (message.hasProperty(ActionKeys::sManifestUuid) && message.hasProperty(ActionKeys::sDevicesList))
        {
            UpdateDevices(message.property(ActionKeys::sManifestUuid).toString(),
                          message.property(ActionKeys::sDevicesList).toVariant().toStringList());
        }
        return;
    }
    if (szType == AppActionTypes::ImportFirwarePackets)
    {
        const QJSValue urls = message.property(ActionKeys::sFileUrlStrings);
        if (urls.isArray())
        {
            ImportPackets(urls.toVariant().toStringList());
        }
        return;
    }
    if (szType == AppActionTypes::DeleteFirmwarePacket)
    {
        const QJSValue packetId = message.property(ActionKeys::sManifestUuid);
        if (packetId.isString())
        {
            DeletePacket(packetId.toString());
        }
    }
}

void FamilyStore::UpdateDevices(const QString& szManifestUuid, const QStringList& deviceIds)
{
    for (const QString& sDeviceId : deviceIds)
    {
        const Device::Ptr_t pDevice = m_pDeviceController->GetDevice(sDeviceId);
        if (pDevice.isNull())
        {
            ShowUpdateRefusal(sDeviceId, pDevice, s_szNotConnectedMsg);
            continue;
        }
        const QString sRefusal = GetUpdateRefusal(pDevice);
        if (!sRefusal.isEmpty())
        {
            ShowUpdateRefusal(sDeviceId, pDevice, sRefusal);
            continue;
        }
        // Whether the package exists is the device's business; it reports through its attributes.
        pDevice->RequestFirmwareUpdate(szManifestUuid);
    }
}

void FamilyStore::ShowUpdateRefusal(const QString& sDeviceId, const Device::Ptr_t& pDevice, const QString& sReason)
{
    const QStringList messages{sReason};
    if (!pDevice.isNull())
    {
        // A running update keeps its own messages.
        if (!pDevice->IsUpdating())
        {
            pDevice->GetAttributes()->SetValue(DeviceAttributes::Item::sUpdateMessages, messages);
        }
        return;
    }
    const int iRow = m_pDevicesModel->indexOf(DeviceStoreItem::s_szDeviceId, sDeviceId);
    QVariantMap updateMessages = m_pDevicesModel->get(iRow).value(DeviceAttributes::Item::sUpdateMessages).toMap();
    if (updateMessages.isEmpty())
    {
        return;
    }
    updateMessages.insert(MapAttributeItem::Item::SubItem::sValue, messages);
    m_pDevicesModel->setProperties(iRow, {{DeviceAttributes::Item::sUpdateMessages, updateMessages}});
}

void FamilyStore::ImportPackets(const QStringList& urlStrings)
{
    if (urlStrings.isEmpty())
    {
        return;
    }
    SetImportsUnderWay(m_nImportsUnderWay + 1);
    const PacketImport import(m_pPacketController, m_Directory.path());
    // Each import keeps its own report, read and written on this thread only.
    const auto pReport = QSharedPointer<ImportReport_t>::create();
    // The store is only the receiver of what the task posts: a posted call dies with the store,
    // and the store waits for the task before it goes.
    [[maybe_unused]] const auto future = QtConcurrent::run(&m_ImportPool, [this, import, urlStrings, pReport] {
        QVariantList refusals;
        bool bFolderChanged = false;
        for (const QString& sUrl : urlStrings)
        {
            if (Utils::GetAboutToQuitFlag())
            {
                break;
            }
            const PacketImport::Outcome_t outcome = import.Import(sUrl);
            bFolderChanged = bFolderChanged || outcome.bCopied;
            if (!outcome.sRefusal.isEmpty())
            {
                refusals.append(QVariantMap{{ImportRefusal::sFileName, outcome.sFileName},
                                            {ImportRefusal::sReason, outcome.sRefusal}});
                continue;
            }
            // Neither taken nor refused: stopped by quitting.
            if (outcome.pPacket.isNull())
            {
                continue;
            }
            QMetaObject::invokeMethod(
                this, [this, pReport, outcome] { OnPacketCopied(*pReport, outcome); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this, [this, pReport, refusals, bFolderChanged] { OnImportFinished(*pReport, refusals, bFolderChanged); },
            Qt::QueuedConnection);
    });
}

void FamilyStore::OnPacketCopied(ImportReport_t& report, const PacketImport::Outcome_t& outcome)
{
    if (!m_pPacketController->AddCheckedPacket(outcome.pPacket))
    {
        return;
    }
    const QString sVersion = outcome.pPacket->GetVersion();
    if (report.sNewest.isEmpty() || IsNewerVersion(sVersion, report.sNewestVersion))
    {
        report.sNewest = outcome.pPacket->GetId();
        report.sNewestVersion = sVersion;
    }
}

void FamilyStore::OnImportFinished(const ImportReport_t& report, const QVariantList& refusals, bool bFolderChanged)
{
    // The copies are listed already: the scan only drops what has gone meanwhile.
    if (bFolderChanged)
    {
        m_pPacketController->Refresh();
    }
    // A package listed before under the same id has its row; a new one's row comes with
    // PacketAdded, which is still on its way.
    if (!report.sNewest.isEmpty())
    {
        if (m_pFwModel->indexOf(Store::s_szModelUuid, report.sNewest) >= 0)
        {
            ReportImported(report.sNewest);
        }
        else
        {
            m_ImportedToReport.append(report.sNewest);
        }
    }
    SetImportsUnderWay(m_nImportsUnderWay - 1);
    if (!refusals.isEmpty())
    {
        Q_EMIT importFailed(refusals);
    }
}

void FamilyStore::ReportImported(const QString& sPacketId)
{
    // Kept by the store, so the user's import makes it the choice also on a page made later.
    RequestSetConfig(DeviceStoreItem::s_szSelectedFirmwareVersion, sPacketId);
    Q_EMIT packetImported(sPacketId);
}

void FamilyStore::SetImportsUnderWay(int nImports)
{
    const bool bWasImporting = IsImporting();
    m_nImportsUnderWay = nImports;
    if (IsImporting() != bWasImporting)
    {
        Q_EMIT importingChanged();
    }
}

void FamilyStore::DeletePacket(const QString& szPacketId)
{
    const QString sPath = m_pPacketController->GetPacketUrl(szPacketId);
    if (sPath.isEmpty() || !m_Directory.exists(sPath) || !m_Directory.remove(sPath))
    {
        return;
    }
    m_pPacketController->Refresh();
}

void FamilyStore::OnDeviceAdded(const QString&, const QString& sDeviceId)
{
    QVariantMap row = m_pDeviceController->GetAttributesMap(sDeviceId);
    row.insert(DeviceStoreItem::s_szDeviceId, sDeviceId);
    // A row left from an earlier arrival of the same device goes; the new one is last.
    RemoveDeviceFromModel(m_pDevicesModel, DeviceStoreItem::s_szDeviceId, sDeviceId);
    m_pDevicesModel->append(row);
}

void FamilyStore::OnDeviceRemoved(const QString&, const QString& sDeviceId)
{
    RemoveDeviceFromModel(m_pDevicesModel, DeviceStoreItem::s_szDeviceId, sDeviceId);
    // Only the devices still there count: one that left while it updated ends "updating" too.
    Q_EMIT updatingChanged();
}

void FamilyStore::OnDeviceLeftWithFailedUpdate(const QString&, const QString& sDeviceId, const QString& sReason)
{
    // Handled ahead of the removal that follows it: the row is still there to give the name.
    const int iRow = m_pDevicesModel->indexOf(DeviceStoreItem::s_szDeviceId, sDeviceId);
    const QVariantMap name = m_pDevicesModel->get(iRow).value(DeviceStoreItem::s_szName).toMap();
    Q_EMIT deviceLeftWithFailedUpdate(sDeviceId, name.value(MapAttributeItem::Item::SubItem::sValue).toString(),
                                      sReason);
}

void FamilyStore::OnAttributeUpdated(const QString&, const QString& sDeviceId,
                                     const AttributeItem::ItemViewList_t& subItemMapViewList)
{
    if (AttributeItem::ItemView_t::Contains(subItemMapViewList, DeviceAttributes::Item::sIsUpdating))
    {
        Q_EMIT updatingChanged();
    }
    if (!SetDeviceModelValue(m_pDevicesModel, DeviceStoreItem::s_szDeviceId, sDeviceId, subItemMapViewList))
    {
        qWarning() << m_szSetUiModelValueFailMsg << s_szSeparator << sDeviceId;
    }
}

void FamilyStore::OnFirmwarePacketAdded(const QString& szUuid)
{
    QVariantMap row = m_pPacketController->GetAttributesMap(szUuid);
    row.insert(Store::s_szModelUuid, szUuid);
    // A package id that already has a row keeps it: the model refuses the duplicate.
    m_pFwModel->append(row);
    const qsizetype nReports = m_ImportedToReport.removeAll(szUuid);
    for (qsizetype i = 0; i < nReports; ++i)
    {
        ReportImported(szUuid);
    }
}

void FamilyStore::OnFirmwarePacketRemoved(const QString& szUuid)
{
    RemoveFwFromModel(m_pFwModel, szUuid);
}

void FamilyStore::RemoveDeviceFromModel(QSListModel* pModel, const QString& sField, const QString& sValue)
{
    const int iRow = pModel->indexOf(sField, sValue);
    if (iRow >= 0 && iRow < pModel->count())
    {
        pModel->remove(iRow, 1);
    }
}

void FamilyStore::RemoveFwFromModel(QSListModel* pModel, const QString& szPacketId)
{
    RemoveDeviceFromModel(pModel, Store::s_szModelUuid, szPacketId);
}

bool FamilyStore::SetDeviceModelValue(QSListModel* pModel, const QString& sField, const QString& sValue,
                                      const AttributeItem::ItemViewList_t& views)
{
    const int iRow = pModel->indexOf(sField, sValue);
    if (iRow < 0 || iRow >= pModel->count())
    {
        return false;
    }
    QVariantMap changes;
    for (const AttributeItem::ItemView_t& view : views)
    {
        // A row keeps a map list as it was when the device arrived.
        if (!view.nestedItems.isEmpty())
        {
            if (LogsIgnoredNestedAttributes())
            {
                qWarning() << s_szIgnoredNestedAttributeMsg << s_szSeparator << view.nestedItems.first().first;
            }
            continue;
        }
        changes.insert(view.sItem, view.value);
    }
    pModel->setProperties(iRow, changes);
    return true;
}

} // namespace VRN
