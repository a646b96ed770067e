#pragma once

#include "stores/Store.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QList>
#include <QMap>

namespace VRN
{

class FamilyStore;

// The root of the store tree and the store that start-up binds to the action creator ("AppStore"
// in QML). Its children, the family stores and the log store, see every action before it does.
// It keeps the application-data file (its own attributes) and the session file (the family
// stores' attributes), creates the firmware folders and hands them to the family stores, asks the
// maintenance tool for application updates and shows the version facts.
class AppStore : public Store
{
    Q_OBJECT
    Q_PROPERTY(QString VersionFull READ GetVersionStringFull CONSTANT)
    Q_PROPERTY(QDateTime BuildDate READ GetBuildDate CONSTANT)
    Q_PROPERTY(QString QtVersion READ GetQtVersion CONSTANT)
    Q_PROPERTY(QString CopyrightString READ GetCopyrightString CONSTANT)
    Q_PROPERTY(QString OrganizationName READ GetOrganizationName CONSTANT)
    Q_PROPERTY(bool isAppUpdateAvailble READ isAppUpdateAvailble NOTIFY isAppUpdateAvailableChanged)
    Q_PROPERTY(bool isSessionOutOfDate READ IsSessionOutOfDate NOTIFY isSessionOutOfDateChanged)

public:
    using HydratorMap_t = QMap<QString, Hydrator*>;

    struct Attributes
    {
        struct Item
        {
            static inline const QString s_szSessionFileName = QStringLiteral("sessionFileName");
            static inline const QString s_szThemeName = QStringLiteral("themeName");
        };
    };

    static AppStore& GetInstance();
    ~AppStore() override;

    QString GetId() const override;
    int GetVersion() const override;

    QObject* GetZarnGatewayStore() const;
    QObject* GetLm60TransmitterStore() const;
    QObject* GetCorvidChargeDockStore() const;
    QObject* GetRecorderStore() const;

    // Data folders; each call creates the folder when it is missing.
    static QString GetVRNDataLocation();
    static QString GetAppDataLocation();
    static QString GetAppName();
    // The application-data file; created empty when it does not exist, never truncated.
    static QString GetAppDataFilename();

    // One compact JSON object, one member per hydrator under its key. Written beside the file
    // and renamed over it: false, with the old file intact, when any step fails.
    static bool SaveFromHydrators(const QString& sFileName, const HydratorMap_t& hydrators);
    // Hands each hydrator its member of the file; a hydrator without one is reset to its
    // defaults. False, with every hydrator untouched, when the file cannot be read or parsed.
    static bool LoadToHydrators(const QString& sFileName, const HydratorMap_t& hydrators);

    bool LoadAppData();
    bool SaveAppData();

    bool SaveSession(const QString& sFileName);
    bool LoadSession(const QString& sFileName);
    void NewSession();
    void SetSessionFileName(const QString& sFileName);
    Q_INVOKABLE QString GetSessionFileName() const;
    Q_INVOKABLE bool HasActiveSessionFile() const;
    Q_INVOKABLE QString GetSessionFileExtension() const;

    bool IsSessionOutOfDate() const;
    void SetSessionOutOfDate(bool bOutOfDate);

    bool isAppUpdateAvailble() const;
    // Starts an update check on a worker thread unless one is running.
    void CheckForAppUpdate();
    static bool CheckForAppUpdateInternal();
    Q_INVOKABLE bool StartAppUpdate();

    static QString GetVersionStringFull();
    // When this class was compiled.
    static QDateTime GetBuildDate();
    static QString GetQtVersion();
    static QString GetCopyrightString();
    static QString GetOrganizationName();

Q_SIGNALS:
    void isAppUpdateAvailableChanged();
    void isSessionOutOfDateChanged();
    void closing();

private Q_SLOTS:
    void OnDispatched(const QString& type, const QJSValue& message = QJSValue()) override;
    void OnSessionDataChanged();
    void OnAppDataChanged();

protected:
    void CreateStoreAttributes() override;

private:
    // A family store and the firmware folder it is given.
    struct FamilyStore_t
    {
        FamilyStore* pStore;
        QString sFirmwareDirectory;
    };

    AppStore();

    void CreateFamilyStores();
    QList<FamilyStore_t> GetFamilyStores() const;
    void CreateFirmwareFolders() const;
    void OnAppUpdateCheckFinished();

    FamilyStore* m_pZarnGatewayStore = nullptr;
    FamilyStore* m_pLm60TransmitterStore = nullptr;
    FamilyStore* m_pCorvidChargeDockStore = nullptr;
    FamilyStore* m_pRecorderStore = nullptr;
    HydratorMap_t m_SessionHydrators;
    HydratorMap_t m_AppDataHydrators;
    bool m_bIsAppUpdateAvailable = false;
    QFutureWatcher<bool>* m_pUpdateWatcher;
    bool m_bIsSessionOutOfDate = false;
};

} // namespace VRN
