/*
 * Runs the application's root store. At construction it creates the four family stores as
 * children, registers them as session hydrators keyed by their ids and itself as the only
 * application-data hydrator, then loads the application-data file and the session file that file
 * names. Only after loading does it connect change signals, so that later edits save application
 * data at once and merely flag the session as out of date. Both files hold one JSON object with
 * one member per hydrator, read and written by the static LoadToHydrators and SaveFromHydrators.
 * Update checks run on a worker thread and report back through a QFutureWatcher that this store
 * owns.
 */
#include "stores/AppStore.h"

#include "core/RegularFile.h"
#include "stores/AppActionTypes.h"
#include "stores/AppVersion.h"
#include "stores/CorvidChargeDockStore.h"
#include "stores/FamilyStore.h"
#include "stores/Lm60TransmitterStore.h"
#include "stores/MaintenanceTool.h"
#include "stores/RecorderStore.h"
#include "stores/ZarnGatewayStore.h"

#include <QDir>
#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <QtDebug>

#include <algorithm>
#include <iterator>

namespace VRN
{

namespace
{

// The key under which this store's own attributes sit in the application-data file, and the id
// GetId() returns.
const QString s_szThisStoreId = QStringLiteral("appStore");
constexpr int s_nThisStoreVersion = 1;

// Carries its own leading slash, so the concatenation in GetVRNDataLocation needs no separator.
const QString s_szVRNFolderName = QStringLiteral("/VRN");
const QString s_szAppName = QStringLiteral("VRN-UpdateUtility");
// Together with the extension below this gives the file name KXDataFile.kxd; the session extension
// is only reported to callers, never appended here.
const QString s_szAppDataFileNameBaseDefault = QStringLiteral("KXDataFile");
const QString s_szAppDataFileNameExtension = QStringLiteral("kxd");
const QString s_szSessionFileNameExtension = QStringLiteral("kxs");
// A session name that counts as unset: SaveSession refuses it like an empty one.
const QString s_szUndefinedFileName = QStringLiteral("undefined");
// The files hold a few attributes per store; anything near this size is not one of them.
constexpr qint64 s_nMaxDataFileSize = 16 * 1024 * 1024;

const QString s_szOpenFileFailedMsg = QStringLiteral("Failed to open file");
const QString s_szWriteFileFailedMsg = QStringLiteral("Failed to write file");
const QString s_szFileTooLargeMsg = QStringLiteral("File is too large");
const QString s_szEmptyFileMsg = QStringLiteral("File is empty");
const QString s_szNoMatchingHydratorDataMsg = QStringLiteral("No loaded data for hydrator");
const QString s_szLoadingAppDataFileMsg = QStringLiteral("Loading application data file");
const QString s_szSavingAppDataFileMsg = QStringLiteral("Saving application data file");
const QString s_szLoadingSessionFileMsg = QStringLiteral("Loading session file");
const QString s_szSavingSessionFileMsg = QStringLiteral("Saving session file");
const QString s_szInvalidSessionFileNameMsg = QStringLiteral("Invalid session file name requested");
const QString s_szNoMatchingItemKey = QStringLiteral("No matching attribute item key");

// The firmware folders of the four families, below the documents location of the user who runs
// the program; computed once.
struct FirmwareDirectories_t
{
    QString sGateway;
    QString sTransmitter;
    QString sCorvidChargeDock;
    QString sRecorder;
};

const FirmwareDirectories_t& FirmwareDirectories()
{
    // Computed on the first call only. With documents at /home/u/Documents, the gateway folder is
    // /home/u/Documents/VRN/Firmware/Gateway. A change of the documents location during a run is
    // not seen.
    static const FirmwareDirectories_t s_Directories = [] {
        const QString sDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return FirmwareDirectories_t{sDocuments + QStringLiteral("/VRN/Firmware/Gateway"),
                                     sDocuments + QStringLiteral("/VRN/Firmware/Transmitter"),
                                     sDocuments + QStringLiteral("/VRN/Firmware/CorvidChargeDock"),
                                     sDocuments + QStringLiteral("/VRN/Firmware/Recorder")};
    }();
    return s_Directories;
}

QString WithSubject(const QString& sText, const QString& sSubject)
{
    // For example "Failed to open file" and "/tmp/a.kxs" give "Failed to open file: /tmp/a.kxs".
    return sText + QStringLiteral(": ") + sSubject;
}

const QString& CreatedFolder(const QString& sPath)
{
    // An empty path is skipped. A failed mkpath is not reported, and the path is returned anyway.
    if (!sPath.isEmpty())
    {
        QDir().mkpath(sPath);
    }
    return sPath;
}

// Resets a hydrator to its defaults: an empty value taken from a file is a fresh state.
void ResetHydrator(Hydrator* pHydrator)
{
    pHydrator->Rehydrate(QVariantMap());
}

} // namespace

AppStore& AppStore::GetInstance()
{
    // Function-local static: constructed on the first call, destroyed at program exit.
    static AppStore s_Singleton;
    return s_Singleton;
}

AppStore::AppStore()
    : Store(s_szThisStoreId, s_nThisStoreVersion, nullptr), m_pUpdateWatcher(new QFutureWatcher<bool>(this))
{
    // The family members must be set before anything below calls GetFamilyStores(), which drops
    // null members.
    CreateFamilyStores();
    const QList<FamilyStore_t> familyStores = GetFamilyStores();
    for (const FamilyStore_t& family : familyStores)
    {
        // Kept in C++ ownership so that a QML engine receiving these pointers through the getters
        // never deletes them; the destructor deletes them instead.
        QJSEngine::setObjectOwnership(family.pStore, QJSEngine::CppOwnership);
        // Keyed by store id, which becomes that store's member name in the session file.
        m_SessionHydrators.insert(family.pStore->GetId(), family.pStore);
    }
    // Only this store's own attributes go to the application-data file.
    m_AppDataHydrators.insert(s_szThisStoreId, this);
    Init();

    // Application data is loaded first because it holds the session file name read on the next
    // line.
    LoadAppData();
    if (!GetSessionFileName().isEmpty())
    {
        LoadSession(GetSessionFileName());
    }

    // Connected after loading, so that loading neither saves nor flags anything.
    connect(this, &Store::hydratableDataChanged, this, &AppStore::OnAppDataChanged);
    for (const FamilyStore_t& family : familyStores)
    {
        connect(family.pStore, &Store::hydratableDataChanged, this, &AppStore::OnSessionDataChanged);
    }
    connect(m_pUpdateWatcher, &QFutureWatcherBase::finished, this, &AppStore::OnAppUpdateCheckFinished);

    // The folders are created before their paths are handed to the family stores, so each store
    // gets a folder that exists whenever mkpath succeeded.
    CreateFirmwareFolders();
    for (const FamilyStore_t& family : familyStores)
    {
        family.pStore->SetDirectory(QDir(family.sFirmwareDirectory));
    }
}

AppStore::~AppStore()
{
    // The maps hold raw pointers to the stores deleted below; emptying them first leaves no
    // dangling entries.
    m_SessionHydrators.clear();
    m_AppDataHydrators.clear();
    // Once teardown has begun, no update result reaches OnAppUpdateCheckFinished.
    disconnect(m_pUpdateWatcher, nullptr, this, nullptr);
    // Destroyed while this store is still whole: their signals reach its slots.
    const QList<FamilyStore_t> familyStores = GetFamilyStores();
    for (const FamilyStore_t& family : familyStores)
    {
        delete family.pStore;
    }
}

void AppStore::CreateFamilyStores()
{
    // Children of this store, in the order in which they receive every action; ownership, session
    // hydrators, change connections and firmware folders follow from GetFamilyStores().
    m_pZarnGatewayStore = new ZarnGatewayStore(this);
    m_pLm60TransmitterStore = new Lm60TransmitterStore(this);
    m_pCorvidChargeDockStore = new CorvidChargeDockStore(this);
    m_pRecorderStore = new RecorderStore(this);
}

QList<AppStore::FamilyStore_t> AppStore::GetFamilyStores() const
{
    const FirmwareDirectories_t& directories = FirmwareDirectories();
    // Same order as CreateFamilyStores: gateway, transmitter, charge dock, recorder.
    const QList<FamilyStore_t> all{{m_pZarnGatewayStore, directories.sGateway},
                                   {m_pLm60TransmitterStore, directories.sTransmitter},
                                   {m_pCorvidChargeDockStore, directories.sCorvidChargeDock},
                                   {m_pRecorderStore, directories.sRecorder}};
    QList<FamilyStore_t> created;
    // A store left null is dropped, so callers never see a null pStore. With all four stores
    // created, the list has four entries.
    std::copy_if(all.cbegin(), all.cend(), std::back_inserter(created),
                 [](const FamilyStore_t& family) { return family.pStore != nullptr; });
    return created;
}

void AppStore::CreateFirmwareFolders() const
{
    // Created whether or not a package was ever imported; a folder that cannot be created is
    // still handed on, and its package library then finds nothing.
    const FirmwareDirectories_t& directories = FirmwareDirectories();
    for (const QString& sDirectory :
         {directories.sGateway, directories.sTransmitter, directories.sCorvidChargeDock, directories.sRecorder})
    {
        QDir().mkpath(sDirectory);
    }
}

QString AppStore::GetId() const
{
    return s_szThisStoreId;
}

int AppStore::GetVersion() const
{
    return s_nThisStoreVersion;
}

QObject* AppStore::GetZarnGatewayStore() const
{
    return m_pZarnGatewayStore;
}

QObject* AppStore::GetLm60TransmitterStore() const
{
    return m_pLm60TransmitterStore;
}

QObject* AppStore::GetCorvidChargeDockStore() const
{
    return m_pCorvidChargeDockStore;
}

QObject* AppStore::GetRecorderStore() const
{
    return m_pRecorderStore;
}

void AppStore::CreateStoreAttributes()
{
    // These two strings are the only attributes this store itself declares.
    const StoreAttributes::Ptr_t pAttributes = GetStoreAttributes();
    pAttributes->AddConfig(Attributes::Item::s_szSessionFileName, AttributeItem::String);
    pAttributes->AddConfig(Attributes::Item::s_szThemeName, AttributeItem::String);
}

void AppStore::OnDispatched(const QString& type, const QJSValue& message)
{
    // The base handling runs first for every action; the update check is the only action handled
    // here beyond it.
    Store::OnDispatched(type, message);
    if (type == AppActionTypes::CheckForAppUpdate)
    {
        CheckForAppUpdate();
    }
}

QString AppStore::GetVRNDataLocation()
{
    // Computed once, but mkpath runs on every call, so a folder removed during a run is made
    // again.
    static const QString szPath =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + s_szVRNFolderName;
    return CreatedFolder(szPath);
}

QString AppStore::GetAppDataLocation()
{
    // Calling GetVRNDataLocation here also creates the parent folder.
    static const QString szPath = GetVRNDataLocation() + QLatin1Char('/') + s_szAppName;
    return CreatedFolder(szPath);
}

QString AppStore::GetAppName()
{
    return s_szAppName;
}

QString AppStore::GetAppDataFilename()
{
    // For example <generic data location>/VRN/VRN-UpdateUtility/KXDataFile.kxd.
    const QString sPath = GetAppDataLocation() +
                          QStringLiteral("/%1.%2").arg(s_szAppDataFileNameBaseDefault, s_szAppDataFileNameExtension);
    // Creates the file only when it is missing; an existing file is left as it is.
    QFile file(sPath);
    // NewOnly makes open fail when the file exists, which keeps an existing file from being
    // truncated. A failure for any other reason is silent; the path is still returned and
    // LoadToHydrators reports it.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    {
        file.close();
    }
    return sPath;
}

bool AppStore::SaveFromHydrators(const QString& sFileName, const HydratorMap_t& hydrators)
{
    QVariantMap content;
    // QMap iterates in key order; each hydrator's Dehydrate() result becomes the member under its
    // key.
    for (auto it = hydrators.cbegin(); it != hydrators.cend(); ++it)
    {
        content.insert(it.key(), it.value()->Dehydrate());
    }
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(content)).toJson(QJsonDocument::Compact);

    // QSaveFile writes to a temporary file and only commit() replaces the target, so an early
    // return leaves the old file as it was.
    QSaveFile file(sFileName);
    if (!file.open(QIODevice::WriteOnly))
    {
        qWarning().noquote() << WithSubject(s_szOpenFileFailedMsg, sFileName);
        return false;
    }
    // Flushed first: a failed flush inside commit() would go unnoticed and the short file would
    // replace the old one.
    if (file.write(json) != json.size() || !file.flush() || !file.commit())
    {
        qWarning().noquote() << WithSubject(s_szWriteFileFailedMsg, sFileName) << file.errorString();
        return false;
    }
    return true;
}

bool AppStore::LoadToHydrators(const QString& sFileName, const HydratorMap_t& hydrators)
{
    // Only a regular file: opening a named pipe in its place would hang the start for ever.
    QFile file(sFileName);
    // A non-empty result from OpenForReading is taken as failure; in that case no hydrator is
    // touched.
    if (!RegularFile::OpenForReading(file).isEmpty())
    {
        qWarning().noquote() << WithSubject(s_szOpenFileFailedMsg, sFileName);
        return false;
    }
    // One byte beyond the limit is read to tell an oversized file apart: 16,777,216 bytes pass,
    // while 16,777,217 are rejected.
    const QByteArray content = file.read(s_nMaxDataFileSize + 1);
    if (content.size() > s_nMaxDataFileSize)
    {
        qWarning().noquote() << WithSubject(s_szFileTooLargeMsg, sFileName);
        return false;
    }
    // An empty file, such as the one GetAppDataFilename creates on first run, counts as success.
    // It leaves every hydrator as it is, without the reset a missing member gets.
    if (content.isEmpty())
    {
        qInfo().noquote() << WithSubject(s_szEmptyFileMsg, sFileName);
        return true;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    // A parse error returns before any hydrator is touched.
    if (error.error != QJsonParseError::NoError)
    {
        qWarning().noquote() << WithSubject(error.errorString(), sFileName);
        return false;
    }
    // A document that is no object holds nothing for any hydrator.
    const QVariantMap loaded = document.object().toVariantMap();
    for (auto it = hydrators.cbegin(); it != hydrators.cend(); ++it)
    {
        // A member that is not itself an object gives toMap() an empty map, which resets the
        // hydrator just as a missing member does.
        if (loaded.contains(it.key()))
        {
            it.value()->Rehydrate(loaded.value(it.key()).toMap());
            continue;
        }
        // Members in the file with no matching hydrator are ignored.
        ResetHydrator(it.value());
        qWarning().noquote() << WithSubject(s_szNoMatchingHydratorDataMsg, it.key());
    }
    return true;
}

bool AppStore::LoadAppData()
{
    qDebug().noquote() << s_szLoadingAppDataFileMsg;
    return LoadToHydrators(GetAppDataFilename(), m_AppDataHydrators);
}

bool AppStore::SaveAppData()
{
    qDebug().noquote() << s_szSavingAppDataFileMsg;
    return SaveFromHydrators(GetAppDataFilename(), m_AppDataHydrators);
}

void AppStore::OnAppDataChanged()
{
    // Every change of this store's attributes rewrites the whole file at once. The result is not
    // checked; a failure is only logged.
    SaveAppData();
}

bool AppStore::SaveSession(const QString& sFileName)
{
    if (sFileName.isEmpty() || sFileName == s_szUndefinedFileName)
    {
        qWarning().noquote() << s_szInvalidSessionFileNameMsg;
        return false;
    }
    qInfo().noquote() << WithSubject(s_szSavingSessionFileMsg, sFileName);
    if (!SaveFromHydrators(sFileName, m_SessionHydrators))
    {
        return false;
    }
    // Cleared only after the write succeeded, so a failed save leaves the session flagged.
    SetSessionOutOfDate(false);
    return true;
}

bool AppStore::LoadSession(const QString& sFileName)
{
    qInfo().noquote() << WithSubject(s_szLoadingSessionFileMsg, sFileName);
    const bool bLoaded = LoadToHydrators(sFileName, m_SessionHydrators);
    if (bLoaded)
    {
        // Cleared after rehydration, so that a change signal raised while loading does not leave a
        // freshly loaded session flagged. A failed load keeps the flag as it was.
        SetSessionOutOfDate(false);
    }
    return bLoaded;
}

void AppStore::NewSession()
{
    for (Hydrator* pHydrator : std::as_const(m_SessionHydrators))
    {
        // Every session hydrator is reset, whether or not a file was ever loaded.
        ResetHydrator(pHydrator);
    }
    // Cleared after the resets, for the same reason as in LoadSession.
    SetSessionOutOfDate(false);
}

void AppStore::SetSessionFileName(const QString& sFileName)
{
    RequestSetConfig(Attributes::Item::s_szSessionFileName, sFileName);
}

QString AppStore::GetSessionFileName() const
{
    const StoreAttributes::Ptr_t pAttributes = GetStoreAttributes();
    // An undeclared attribute is logged and reads as no session file, the same as an empty name.
    if (!pAttributes->Contains(Attributes::Item::s_szSessionFileName))
    {
        qWarning().noquote() << WithSubject(s_szNoMatchingItemKey, Attributes::Item::s_szSessionFileName);
        return {};
    }
    return pAttributes->GetValue(Attributes::Item::s_szSessionFileName).toString();
}

bool AppStore::HasActiveSessionFile() const
{
    // Checks only the name; the file need not exist.
    return !GetSessionFileName().isEmpty();
}

QString AppStore::GetSessionFileExtension() const
{
    return s_szSessionFileNameExtension;
}

bool AppStore::IsSessionOutOfDate() const
{
    return m_bIsSessionOutOfDate;
}

void AppStore::SetSessionOutOfDate(bool bOutOfDate)
{
    // Emits only on a real change, so repeated edits raise one notification until the next save or
    // load clears the flag.
    if (m_bIsSessionOutOfDate == bOutOfDate)
    {
        return;
    }
    m_bIsSessionOutOfDate = bOutOfDate;
    Q_EMIT isSessionOutOfDateChanged();
}

void AppStore::OnSessionDataChanged()
{
    SetSessionOutOfDate(true);
}

bool AppStore::isAppUpdateAvailble() const
{
    return m_bIsAppUpdateAvailable;
}

void AppStore::CheckForAppUpdate()
{
    // A request while a check runs is dropped, not queued.
    if (m_pUpdateWatcher->isRunning())
    {
        return;
    }
    // The function is static, so the worker thread reaches no member of this store. The result
    // comes back through the watcher's finished signal on this store's thread.
    m_pUpdateWatcher->setFuture(QtConcurrent::run(&AppStore::CheckForAppUpdateInternal));
}

bool AppStore::CheckForAppUpdateInternal()
{
    return MaintenanceTool::CheckForUpdates();
}

void AppStore::OnAppUpdateCheckFinished()
{
    const QFuture<bool> future = m_pUpdateWatcher->future();
    // A future without a result, such as one cancelled before it ran, leaves the flag unchanged.
    if (!future.isFinished() || future.resultCount() == 0)
    {
        return;
    }
    const bool bAvailable = future.result();
    // Notifies only when availability flips, for example from false to true once an update
    // appears.
    if (bAvailable == m_bIsAppUpdateAvailable)
    {
        return;
    }
    m_bIsAppUpdateAvailable = bAvailable;
    Q_EMIT isAppUpdateAvailableChanged();
}

bool AppStore::StartAppUpdate()
{
    // Returns whatever the maintenance tool reports.
    return MaintenanceTool::StartUpdater();
}

QString AppStore::GetVersionStringFull()
{
    return AppVersion::GetVersionStringFull();
}

QDateTime AppStore::GetBuildDate()
{
    // __DATE__ and __TIME__ expand when this file is compiled, so the value can differ from
    // AppVersion::GetBuildDate, which expands them in its own file.
    return AppVersion::BuildDateFrom(QStringLiteral(__DATE__), QStringLiteral(__TIME__));
}

QString AppStore::GetQtVersion()
{
    return AppVersion::GetQtVersion();
}

QString AppStore::GetCopyrightString()
{
    return AppVersion::GetCopyrightString();
}

QString AppStore::GetOrganizationName()
{
    return AppVersion::GetOrganizationName();
}

} // namespace VRN
