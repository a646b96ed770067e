#include "stores/FamilyStore.h"

#include "core/DeviceAttributes.h"
#include "core/RegularFile.h"
#include "stores/AppActionTypes.h"
#include "stores/DeviceStoreItem.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QSaveFile>
#include <QUrl>

namespace VRN
{

namespace
{

constexpr const char s_szCopyFailed[] = "Failed to copy file ";
constexpr const char s_szCopyTo[] = " to ";
constexpr const char s_szSeparator[] = ": ";
constexpr qint64 s_qwCopyChunk = 1 << 20;

// A short write is followed by another for the rest: only a write that takes nothing tells why
// (a full disk, a size limit) in the file's error text.
bool WriteAll(QIODevice& target, const QByteArray& bytes)
{
    qint64 nWritten = 0;
    while (nWritten < bytes.size())
    {
        const qint64 nPart = target.write(bytes.constData() + nWritten, bytes.size() - nWritten);
        if (nPart <= 0)
        {
            return false;
        }
        nWritten += nPart;
    }
    return true;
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
    bool bFolderChanged = false;
    QVariantList refusals;
    for (const QString& sUrl : urlStrings)
    {
        const QString sRefusal = ImportPacket(sUrl, bFolderChanged);
        if (!sRefusal.isEmpty())
        {
            const QUrl url(sUrl, QUrl::TolerantMode);
            const QString sFileName = url.isLocalFile() ? url.toLocalFile() : sUrl;
            refusals.append(QVariantMap{{ImportRefusal::sFileName, sFileName}, {ImportRefusal::sReason, sRefusal}});
        }
    }
    if (bFolderChanged)
    {
        m_pPacketController->Refresh();
    }
    if (!refusals.isEmpty())
    {
        Q_EMIT importFailed(refusals);
    }
}

QString FamilyStore::ImportPacket(const QString& sUrl, bool& bFolderChanged)
{
    const QUrl url(sUrl, QUrl::TolerantMode);
    if (!url.isLocalFile())
    {
        return ImportRefusal::sNotLocal;
    }
    const QString sSource = url.toLocalFile();
    if (!QFileInfo::exists(sSource))
    {
        return ImportRefusal::sMissing;
    }
    const QString sTarget = QStringLiteral("%1/%2").arg(m_Directory.path(), QFileInfo(sSource).fileName());
    // A package chosen from the folder itself is already in place.
    if (IsSameFile(sSource, sTarget))
    {
        return {};
    }
    // Examined before anything is copied: a file the family cannot list would lie in the folder
    // unseen, out of the user's reach.
    const QString sInvalid = CheckPacketFile(sSource);
    if (!sInvalid.isEmpty())
    {
        return sInvalid;
    }
    const QString sCopyFailure = CopyOver(sSource, sTarget);
    if (!sCopyFailure.isEmpty())
    {
        qWarning() << s_szCopyFailed << sSource << s_szCopyTo << sTarget;
        return ImportRefusal::sNotCopied.arg(sCopyFailure);
    }
    m_ImportedFiles.insert(QFileInfo(sTarget).absoluteFilePath());
    bFolderChanged = true;
    return {};
}

QString FamilyStore::CheckPacketFile(const QString& sSource) const
{
    const PacketController::FileCheck_t check = m_pPacketController->CheckPacketFile(sSource);
    switch (check.result)
    {
    case PacketController::FileCheck_e::Valid:
        return {};
    case PacketController::FileCheck_e::OtherFamily:
        return ImportRefusal::sOtherFamily.arg(check.sFamily, check.sOwnFamily);
    case PacketController::FileCheck_e::Invalid:
        return ImportRefusal::sInvalid;
    case PacketController::FileCheck_e::NotAPackage:
        break;
    }
    return ImportRefusal::sNotAPackage;
}

bool FamilyStore::IsSameFile(const QString& sSource, const QString& sTarget)
{
    const QFileInfo target(sTarget);
    return target.exists() && target.canonicalFilePath() == QFileInfo(sSource).canonicalFilePath();
}

QString FamilyStore::CopyOver(const QString& sSource, const QString& sTarget)
{
    QFile source(sSource);
    const QString sRefusal = RegularFile::OpenForReading(source);
    if (!sRefusal.isEmpty())
    {
        return sRefusal;
    }
    QSaveFile target(sTarget);
    if (!target.open(QIODevice::WriteOnly))
    {
        return target.errorString();
    }
    while (!source.atEnd())
    {
        const QByteArray chunk = source.read(s_qwCopyChunk);
        if (chunk.isEmpty() || !WriteAll(target, chunk))
        {
            const QString sFailure = chunk.isEmpty() ? source.errorString() : target.errorString();
            target.cancelWriting();
            return sFailure;
        }
    }
    // Flushed first: a failed flush inside commit() would go unnoticed in its error text.
    if (!target.flush() || !target.commit())
    {
        return target.errorString();
    }
    return {};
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
    if (m_ImportedFiles.remove(QFileInfo(m_pPacketController->GetPacketUrl(szUuid)).absoluteFilePath()))
    {
        emit packetImported(szUuid);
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
