/*
 * Tests the application store inside a temporary home. It covers the files and folders of a first
 * start, loading and saving the data file, session files, the order in which stores see actions,
 * the update check and the version facts. The in-process AppStore is a single instance shared by
 * all tests, which run in declaration order. Cases that need a fresh start or a fault affecting a
 * whole process, such as a file-size limit or a pipe in place of a file, run the store probe
 * program in a child process through StoreProbe. MessageCapture collects the log messages whose
 * warnings and infos the tests check.
 */
#include "firmware/ImportCopies.h"
#include "platform/quickflux/QuickFluxQmlTypes.h"
#include "stores/AppActionCreator.h"
#include "stores/AppStore.h"
#include "stores/AppVersion.h"
#include "stores/LoggerStore.h"
#include "tests/stores/StoreProbe.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/VirtualUsbRoot.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <utility>
#include <unistd.h>

using VRN::AppActionCreator;
using VRN::AppStore;
using VRN::AttributeItem;
using VRN::Store;
using VRN::Test::MessageCapture;
using VRN::Test::StoreProbe;
using HydratorMap_t = AppStore::HydratorMap_t;

namespace
{

// Attribute names used throughout; the first two are the store's own items, and the third is the
// single item of VersionStore.
const QString s_sTheme = AppStore::Attributes::Item::s_szThemeName;
const QString s_sSessionFileName = AppStore::Attributes::Item::s_szSessionFileName;
const QString s_sSelected = QStringLiteral("selectedFirmwareVersion");

// A family-like store that keeps the chosen firmware version.
class VersionStore : public Store
{
    Q_OBJECT

public:
    // Init is called in this constructor's body, where virtual calls reach this class's overrides
    // and m_sId is already set.
    explicit VersionStore(const QString& sId) : Store(sId, 1, nullptr), m_sId(sId) { Init(); }

    QString GetId() const override { return m_sId; }
    int GetVersion() const override { return 1; }
    QString Selected() const { return GetStoreAttributes()->GetValue(s_sSelected).toString(); }

protected:
    // A single string item, so saving and loading this store touches only selectedFirmwareVersion.
    void CreateStoreAttributes() override { GetStoreAttributes()->AddConfig(s_sSelected, AttributeItem::String); }

private:
    const QString m_sId;
};

// Gives an empty array when the file cannot be opened, so a missing file and an empty file read
// the same.
QByteArray ReadFile(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncates, so the new content fully replaces a longer old file; the byte count check catches a
// short write.
void WriteFile(const QString& sPath, const QByteArray& content)
{
    QFile file(sPath);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// setFileTime needs an open file, so the file is opened read-write; returns false if either step
// fails.
bool SetModified(const QString& sPath, const QDateTime& modified)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

QVariant Value(const QString& sItem)
{
    return AppStore::GetInstance().GetStoreAttributes()->GetValue(sItem);
}

// The texts of the captured messages of one type, in the order they were logged.
QStringList Texts(const MessageCapture& capture, QtMsgType type)
{
    QStringList texts;
    for (const MessageCapture::Message_t& message : capture.Messages())
    {
        if (message.type == type)
        {
            texts << message.sText;
        }
    }
    return texts;
}

// The family stores the application store made, in the order it made them.
QList<QFStore*> FamilyStores()
{
    const AppStore& store = AppStore::GetInstance();
    QList<QFStore*> stores;
    // qobject_cast drops any of the four getters' results that is null or not a QFStore.
    for (QObject* pStore : {store.GetZarnGatewayStore(), store.GetLm60TransmitterStore(),
                            store.GetCorvidChargeDockStore(), store.GetRecorderStore()})
    {
        if (auto* pFamilyStore = qobject_cast<QFStore*>(pStore))
        {
            stores.append(pFamilyStore);
        }
    }
    return stores;
}

// A fresh session holds one entry per family store, under its id.
QStringList SessionEntries(const QByteArray& content)
{
    // Invalid JSON or a top-level array gives an empty object, and so no entries.
    QStringList entries = QJsonDocument::fromJson(content).object().keys();
    entries.sort();
    return entries;
}

QStringList FamilyStoreIds()
{
    QStringList ids;
    for (QFStore* pStore : FamilyStores())
    {
        // The cast relies on each family store being a Store, where GetId is declared.
        ids.append(static_cast<Store*>(pStore)->GetId());
    }
    ids.sort();
    return ids;
}

} // namespace

class AppStoreTest : public QObject
{
    Q_OBJECT

private:
    // Before anything asks for a standard path: the stores must only ever see the temporary home.
    VRN::Test::TemporaryHome m_Home;
    // The family stores' scanners find no device: none is plugged into it.
    VRN::Test::VirtualUsbRoot m_UsbRoot;
    std::unique_ptr<QQmlEngine> m_pEngine;
    // Info messages logged while initTestCase first asks for the log store; the first-start test
    // looks among them for the data file's "File is empty" message.
    QStringList m_FirstStartInfos;

    QString DataFolder() const { return m_Home.GenericDataPath() + QStringLiteral("/VRN/VRN-UpdateUtility"); }
    QString DataFile() const { return DataFolder() + QStringLiteral("/KXDataFile.kxd"); }

    // The "appStore" member of the saved data file as a map; empty if the file is missing or is
    // not a JSON object.
    QVariantMap SavedAppStore() const
    {
        return QJsonDocument::fromJson(ReadFile(DataFile())).object().toVariantMap().value("appStore").toMap();
    }

    void SetTheme(const QString& sTheme)
    {
        // Goes through the action creator, so the change takes the dispatch path and, as the save
        // test shows, writes the data file.
        AppActionCreator::GetInstance().SetStoreConfigRequest(QStringLiteral("appStore"), s_sTheme, sTheme);
    }

private Q_SLOTS:
    void initTestCase()
    {
        {
            // The capture is scoped so that it covers only the first creation of the log store.
            MessageCapture capture;
            VRN::LoggerStore::GetInstance();
            m_FirstStartInfos = Texts(capture, QtInfoMsg);
        }
        registerQuickFluxQmlTypes();
        m_pEngine = std::make_unique<QQmlEngine>();
        QVERIFY(AppActionCreator::GetInstance().registerSignals(m_pEngine.get()));
        // From here on, actions from the creator reach the application store and, through it, its
        // child stores.
        AppStore::GetInstance().bind(&AppActionCreator::GetInstance());
    }

    void cleanupTestCase()
    {
        // Unbinds before the engine is destroyed, the reverse of initTestCase's order.
        AppStore::GetInstance().bind(nullptr);
        m_pEngine.reset();
    }

    void FirstStartCreatesTheDataFileTheFirmwareFoldersAndTheLogs()
    {
        AppStore& store = AppStore::GetInstance();
        QCOMPARE(AppStore::GetVRNDataLocation(), m_Home.GenericDataPath() + QStringLiteral("/VRN"));
        QCOMPARE(AppStore::GetAppDataLocation(), DataFolder());
        QCOMPARE(AppStore::GetAppName(), QStringLiteral("VRN-UpdateUtility"));

        QVERIFY(QFileInfo(DataFile()).isFile());
        // The first start creates an empty data file. This test must run before any test saves the
        // data file.
        QCOMPARE(QFileInfo(DataFile()).size(), 0);
        QVERIFY(m_FirstStartInfos.contains(QStringLiteral("File is empty: ") + DataFile()));
        QVERIFY(store.GetStoreAttributes()->Contains(s_sTheme));
        QCOMPARE(store.GetSessionFileName(), QString());
        QVERIFY(!store.HasActiveSessionFile());
        // The extension is given without a dot.
        QCOMPARE(store.GetSessionFileExtension(), QStringLiteral("kxs"));

        for (const char* szFamily : {"Gateway", "Transmitter", "CorvidChargeDock", "Recorder"})
        {
            QVERIFY2(QFileInfo(m_Home.DocumentsPath() + "/VRN/Firmware/" + szFamily).isDir(), szFamily);
        }

        const QString sLogFile = VRN::LoggerStore::GetInstance().GetLogFileName();
        QCOMPARE(QFileInfo(sLogFile).absolutePath(), DataFolder() + QStringLiteral("/Logs"));
        QVERIFY(QFileInfo(sLogFile).isFile());
        // The name holds the start date and time in fixed-width digits, in the form
        // KXLogFile_YYYY-MM-DD_hh_mm_ss.log.
        QVERIFY(QRegularExpression(R"(^KXLogFile_\d{4}-\d\d-\d\d_\d\d_\d\d_\d\d\.log$)")
                    .match(QFileInfo(sLogFile).fileName())
                    .hasMatch());
        // The application store becomes the log store's parent, which the child-order test relies
        // on.
        QCOMPARE(VRN::LoggerStore::GetInstance().parent(), &store);
    }

    // Regression: a copy that an import cut off by a crash, a kill or a power cut left in a
    // firmware folder stayed there for ever, as large as its package. The start removes those that
    // have not changed for a while, and nothing else: a copy written to lately may be another
    // running instance's import.
    void ImportCopiesLeftOverInTheFirmwareFoldersGoAtStart()
    {
        // A home of its own, so these files never mix with m_Home's firmware folders.
        const VRN::Test::TemporaryHome home;
        const QString sFolder = home.DocumentsPath() + QStringLiteral("/VRN/Firmware/Transmitter");
        QVERIFY(QDir().mkpath(sFolder));
        // Twice the threshold, so the old files are clearly past it however long the test takes.
        const QDateTime longAgo = QDateTime::currentDateTime().addSecs(-2 * VRN::ImportCopies::s_nLeftOverAfterSeconds);
        // The one file that must go: it has the copy prefix and a .part ending, and it has been
        // untouched long enough.
        const QString sLeftOver = VRN::ImportCopies::s_sPrefix + QStringLiteral("2f0c.part");
        // Each of these stays: a copy being written, and what only looks like a copy.
        const QMap<QString, QDateTime> kept{
            {VRN::ImportCopies::s_sPrefix + QStringLiteral("9a41.part"), QDateTime::currentDateTime()},
            {VRN::ImportCopies::s_sPrefix + QStringLiteral("77.txt"), longAgo},
            {QStringLiteral("notes.part"), longAgo},
            {QStringLiteral("update.fpk"), longAgo}};
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        {
            WriteFile(sFolder + "/" + it.key(), "bytes");
            QVERIFY(SetModified(sFolder + "/" + it.key(), it.value()));
        }
        WriteFile(sFolder + "/" + sLeftOver, "a package cut off");
        QVERIFY(SetModified(sFolder + "/" + sLeftOver, longAgo));
        // A directory named like a copy must stay, so only files are removed.
        const QString sFolderLike = sFolder + "/" + VRN::ImportCopies::s_sPrefix + QStringLiteral("dir.part");
        QVERIFY(QDir().mkpath(sFolderLike));

        // A start in a child process, where the store first runs against this home and so clears
        // its leftovers.
        const StoreProbe::Result_t probe = StoreProbe::Run(home, {"start"});
        QCOMPARE(probe.nExitCode, 0);

        QStringList expected = kept.keys();
        expected << QFileInfo(sFolderLike).fileName();
        expected.sort();
        QCOMPARE(QDir(sFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        {
            QCOMPARE(ReadFile(sFolder + "/" + it.key()), QByteArray("bytes"));
        }
        // The removal is reported on stderr together with the full path of the removed file.
        QVERIFY2(probe.sErrors.contains(VRN::ImportCopies::s_sRemovedMsg) &&
                     probe.sErrors.contains(sFolder + "/" + sLeftOver),
                 qPrintable(probe.sErrors));
        // Exactly one report, matching the one file that was expected to go.
        QCOMPARE(probe.sErrors.count(VRN::ImportCopies::s_sRemovedMsg), 1);
    }

    void AnExistingDataFileIsNeverTruncated()
    {
        WriteFile(DataFile(), "{\"kept\":true}");
        // When the file already exists, asking for its name leaves its content as it is.
        QCOMPARE(AppStore::GetAppDataFilename(), DataFile());
        QCOMPARE(ReadFile(DataFile()), QByteArray("{\"kept\":true}"));

        QVERIFY(QFile::remove(DataFile()));
        // With the file removed, the same call creates it again.
        AppStore::GetAppDataFilename();
        QVERIFY(QFileInfo(DataFile()).isFile());
    }

    void AChangedAttributeIsSavedAsCompactJson()
    {
        QSignalSpy persisted(&AppStore::GetInstance(), &Store::hydratableDataChanged);
        SetTheme(QStringLiteral("Dark"));
        // One change gives one hydratableDataChanged, which is what saves the data file.
        QCOMPARE(persisted.count(), 1);
        QCOMPARE(Value(s_sTheme), QVariant(QStringLiteral("Dark")));
        QCOMPARE(AppStore::GetInstance().GetAttributeModel()->value(s_sTheme).toMap().value("value"),
                 QVariant(QStringLiteral("Dark")));

        const QByteArray json = ReadFile(DataFile());
        const QJsonDocument document = QJsonDocument::fromJson(json);
        // The file is byte for byte its own compact re-serialization, with no spaces or line
        // breaks.
        QCOMPARE(json, document.toJson(QJsonDocument::Compact));
        QCOMPARE(document.object().keys(), QStringList({"appStore"}));
        const QVariantMap saved = SavedAppStore();
        // The store's five attributes, listed by the sorted QVariantMap keys.
        QCOMPARE(saved.keys(), QStringList({"id", "sessionFileName", "storeId", "storeVersion", "themeName"}));
        QCOMPARE(saved.value(s_sTheme).toMap().keys(),
                 QStringList({"attributeType", "failedRequestValue", "lengthMax", "requestedValue", "value",
                              "valueMax", "valueMin", "valueStep", "valueType"}));
        QCOMPARE(saved.value(s_sTheme).toMap().value("value"), QVariant(QStringLiteral("Dark")));
        // An unset failed request value is written as JSON null, not left out.
        QVERIFY(json.contains("\"failedRequestValue\":null"));
        QCOMPARE(saved.value("storeId").toMap().value("value"), QVariant(QStringLiteral("appStore")));
    }

    void ASecondStartLoadsTheSavedAttributesAndKeepsTheFile()
    {
        SetTheme(QStringLiteral("Dark"));
        const QByteArray before = ReadFile(DataFile());
        // The child reads the data file this process has just written.
        const StoreProbe::Result_t probe = StoreProbe::Run(m_Home, {"start"});
        QCOMPARE(probe.nExitCode, 0);
        QCOMPARE(probe.sOutput, QStringLiteral("themeName=Dark\n"));
        // The file holds data, so the second start logs no "File is empty".
        QVERIFY2(!probe.sErrors.contains(QStringLiteral("File is empty")), qPrintable(probe.sErrors));
        // A start only reads the data file and never rewrites it.
        QCOMPARE(ReadFile(DataFile()), before);
    }

    void ASessionNamedInTheDataFileIsLoadedAtStart()
    {
        const QString sSession = m_Home.Path() + QStringLiteral("/named.kxs");
        WriteFile(sSession, "{}");
        // Naming a session file stores its path in the data file, which the next start reads.
        AppStore::GetInstance().SetSessionFileName(sSession);
        QVERIFY(AppStore::GetInstance().HasActiveSessionFile());
        QCOMPARE(SavedAppStore().value(s_sSessionFileName).toMap().value("value"), QVariant(sSession));

        const StoreProbe::Result_t probe = StoreProbe::Run(m_Home, {"start"});
        QCOMPARE(probe.nExitCode, 0);
        QVERIFY2(probe.sErrors.contains(QStringLiteral("Loading session file: ") + sSession),
                 qPrintable(probe.sErrors));

        // Cleared again so that later tests, which expect no session file name, start without one.
        AppStore::GetInstance().SetSessionFileName(QString());
        QVERIFY(!AppStore::GetInstance().HasActiveSessionFile());
    }

    void LoadingTheDataFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("warning");

        const QString sNoData = QStringLiteral("No loaded data for hydrator: appStore");
        // The store's current dehydrated map is the template, so every valid row matches the
        // store's id and version.
        QVariantMap stored = AppStore::GetInstance().Dehydrate().toMap();
        QVariantMap theme = stored.value(s_sTheme).toMap();
        theme["value"] = QStringLiteral("Stored");
        stored[s_sTheme] = theme;
        // The extra member unknownStore checks that data for stores nobody loads is ignored.
        const QByteArray valid =
            QJsonDocument(QJsonObject::fromVariantMap({{"appStore", stored}, {"unknownStore", QVariantMap{{"a", 1}}}}))
                .toJson(QJsonDocument::Compact);
        QVariantMap foreign = stored;
        // Only the id's value differs from the store's, which must cause the id mismatch.
        foreign["storeId"] = QVariantMap{{"attributeType", "property"}, {"valueType", 4}, {"value", "otherStore"}};
        QVariantMap newer = stored;
        // Only the version's value, 2, differs from the store's, which must cause the version
        // mismatch.
        newer["storeVersion"] = QVariantMap{{"attributeType", "property"}, {"valueType", 1}, {"value", 2}};

        QTest::newRow("stored attributes, unknown member ignored") << valid << true << "Stored" << "";
        // An empty file counts as loaded with nothing to apply, so the theme keeps its value and
        // no warning is logged.
        QTest::newRow("empty file") << QByteArray() << true << "Before" << "";
        // When the file has no "appStore" entry, the store goes back to its defaults, so the theme
        // becomes empty, and one warning is logged.
        QTest::newRow("empty object") << QByteArray("{}") << true << "" << sNoData;
        QTest::newRow("no object") << QByteArray("[1,2]") << true << "" << sNoData;
        // Invalid JSON is the only case that fails. The theme is kept, and "*" accepts any single
        // warning text.
        QTest::newRow("invalid json") << QByteArray("{\"appStore\":") << false << "Before" << "*";
        QTest::newRow("another store id")
            << QJsonDocument(QJsonObject::fromVariantMap({{"appStore", foreign}})).toJson() << true << ""
            << "Failed to rehydrate store: Store ID mismatch";
        QTest::newRow("another store version")
            << QJsonDocument(QJsonObject::fromVariantMap({{"appStore", newer}})).toJson() << true << ""
            << "Failed to rehydrate store: Store version mismatch";
    }

    void LoadingTheDataFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(QString, theme);
        QFETCH(QString, warning);
        // Setting the theme also writes the data file, so the content must be written afterwards.
        SetTheme(QStringLiteral("Before"));
        WriteFile(DataFile(), content);

        MessageCapture capture;
        QSignalSpy persisted(&AppStore::GetInstance(), &Store::hydratableDataChanged);
        // Loading is called directly here, not through a start in a child process.
        QCOMPARE(AppStore::GetInstance().LoadAppData(), loaded);
        QCOMPARE(Value(s_sTheme).toString(), theme);
        // Whatever the file held, the store keeps all of its own attributes.
        QVERIFY(AppStore::GetInstance().GetStoreAttributes()->Contains(s_sTheme));
        // None of the rows names a session file, so after loading the name is empty.
        QCOMPARE(AppStore::GetInstance().GetSessionFileName(), QString());
        const QStringList warnings = Texts(capture, QtWarningMsg);
        if (warning.isEmpty())
        {
            QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        }
        else
        {
            QCOMPARE(warnings.size(), 1);
            QVERIFY2(warning == "*" || warnings.first().startsWith(warning), qPrintable(warnings.first()));
        }
        // Loading never triggers a save, so the file still holds exactly what the row wrote.
        QCOMPARE(persisted.count(), 0);
        QCOMPARE(ReadFile(DataFile()), content);
    }

    void ATooLargeOrUnreadableFileLoadsNothing()
    {
        VersionStore target(QStringLiteral("familyA"));
        target.RequestSetConfig(s_sSelected, QStringLiteral("kept"));
        const HydratorMap_t hydrators{{target.GetId(), &target}};

        MessageCapture capture;
        const QString sMissing = m_Home.Path() + QStringLiteral("/missing/session.kxs");
        // A path inside a missing folder fails to open, which is logged once.
        QVERIFY(!AppStore::LoadToHydrators(sMissing, hydrators));
        QCOMPARE(capture.Count(QStringLiteral("Failed to open file: ") + sMissing), 1);

        const QString sLarge = m_Home.Path() + QStringLiteral("/large.kxs");
        QFile large(sLarge);
        QVERIFY(large.open(QIODevice::WriteOnly));
        // resize makes a 17 MiB file without writing data; the store reports a file of this size
        // as too large.
        QVERIFY(large.resize(17 * 1024 * 1024));
        large.close();
        QVERIFY(!AppStore::LoadToHydrators(sLarge, hydrators));
        QCOMPARE(capture.Count(QStringLiteral("File is too large: ") + sLarge), 1);
        // Neither failure touched the store's value, so nothing was loaded.
        QCOMPARE(target.Selected(), QStringLiteral("kept"));
    }

    // Regression: a named pipe in place of the data file, or a session file naming one, held the
    // start in a blocking open for ever.
    void ANamedPipeInPlaceOfADataOrSessionFileIsRefusedAndTheStartGoesOn()
    {
        const QString sPipe = m_Home.Path() + QStringLiteral("/pipe.kxs");
        // A reader opening a FIFO waits until a writer opens it, so a plain open would never
        // return here.
        QCOMPARE(mkfifo(QFile::encodeName(sPipe).constData(), 0600), 0);
        VersionStore target(QStringLiteral("familyA"));
        target.RequestSetConfig(s_sSelected, QStringLiteral("kept"));
        {
            MessageCapture capture;
            // The pipe is refused with the same message as a file that cannot be opened, and the
            // store keeps its value.
            QVERIFY(!AppStore::LoadToHydrators(sPipe, {{target.GetId(), &target}}));
            QCOMPARE(capture.Count(QStringLiteral("Failed to open file: ") + sPipe), 1);
            QCOMPARE(target.Selected(), QStringLiteral("kept"));
        }

        // The session file named in the data file.
        AppStore::GetInstance().SetSessionFileName(sPipe);
        StoreProbe::Result_t probe = StoreProbe::Run(m_Home, {"start"});
        // Cleared before the checks, so a failed check does not leave the pipe named in the data
        // file for the tests that follow.
        AppStore::GetInstance().SetSessionFileName(QString());
        QCOMPARE(probe.nExitCode, 0);
        QVERIFY2(probe.sErrors.contains(QStringLiteral("Failed to open file: ") + sPipe), qPrintable(probe.sErrors));

        // The data file itself, in another home.
        const VRN::Test::TemporaryHome home;
        // A home of its own, so m_Home's real data file is never replaced by a pipe.
        const QString sDataFolder = home.GenericDataPath() + QStringLiteral("/VRN/VRN-UpdateUtility");
        QVERIFY(QDir().mkpath(sDataFolder));
        const QString sDataPipe = sDataFolder + QStringLiteral("/KXDataFile.kxd");
        QCOMPARE(mkfifo(QFile::encodeName(sDataPipe).constData(), 0600), 0);
        probe = StoreProbe::Run(home, {"start"});
        QCOMPARE(probe.nExitCode, 0);
        QVERIFY2(probe.sErrors.contains(QStringLiteral("Failed to open file: ") + sDataPipe),
                 qPrintable(probe.sErrors));
        // The start went on past the refused data file and printed the theme.
        QVERIFY(probe.sOutput.startsWith(QStringLiteral("themeName=")));
    }

    void SavedSessionsLoadBackIntoTheirStores()
    {
        VersionStore gateway(QStringLiteral("zarngatewaystore"));
        VersionStore dock(QStringLiteral("corvidChargeDockStore"));
        VersionStore recorder(QStringLiteral("recorderstore"));
        gateway.RequestSetConfig(s_sSelected, QStringLiteral("gw-1"));
        dock.RequestSetConfig(s_sSelected, QStringLiteral("dock-1"));
        const QString sSession = m_Home.Path() + QStringLiteral("/round.kxs");
        // Only two stores are saved; the recorder is left out of the file on purpose.
        QVERIFY(AppStore::SaveFromHydrators(sSession, {{gateway.GetId(), &gateway}, {dock.GetId(), &dock}}));
        const QByteArray json = ReadFile(sSession);
        QCOMPARE(json, QJsonDocument::fromJson(json).toJson(QJsonDocument::Compact));
        // Members are written in sorted key order, so corvidChargeDockStore comes first.
        QVERIFY(json.startsWith("{\"corvidChargeDockStore\":"));

        gateway.RequestSetConfig(s_sSelected, QStringLiteral("gw-2"));
        dock.RequestSetConfig(s_sSelected, QStringLiteral("dock-2"));
        recorder.RequestSetConfig(s_sSelected, QStringLiteral("rec-2"));
        MessageCapture capture;
        // Loading includes the recorder, which the file does not mention.
        QVERIFY(AppStore::LoadToHydrators(
            sSession, {{gateway.GetId(), &gateway}, {dock.GetId(), &dock}, {recorder.GetId(), &recorder}}));
        QCOMPARE(gateway.Selected(), QStringLiteral("gw-1"));
        QCOMPARE(dock.Selected(), QStringLiteral("dock-1"));
        QCOMPARE(gateway.GetAttributeModel()->value(s_sSelected).toMap().value("value"), QVariant("gw-1"));

        // The store the file says nothing about is back at its defaults, with its own attribute.
        QCOMPARE(Texts(capture, QtWarningMsg), QStringList({"No loaded data for hydrator: recorderstore"}));
        QVERIFY(recorder.GetStoreAttributes()->Contains(s_sSelected));
        QCOMPARE(recorder.Selected(), QString());
        // The store reset to its defaults still accepts a config request.
        QVERIFY(recorder.RequestSetConfig(s_sSelected, QStringLiteral("rec-3")));
        QCOMPARE(recorder.Selected(), QStringLiteral("rec-3"));
    }

    void SessionFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("saved");

        QTest::newRow("empty") << "" << false;
        QTest::newRow("undefined") << "undefined" << false;
        // The rejection of "undefined" is case-sensitive, so "Undefined" saves like any other
        // name.
        QTest::newRow("Undefined") << "Undefined" << true;
    }

    void SessionFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, saved);
        const QString sPrevious = QDir::currentPath();
        // A bare name is resolved against the current folder, so the test switches to m_Home for
        // the save and switches back straight after it.
        QVERIFY(QDir::setCurrent(m_Home.Path()));
        MessageCapture capture;
        const bool bSaved = AppStore::GetInstance().SaveSession(name);
        QVERIFY(QDir::setCurrent(sPrevious));

        QCOMPARE(bSaved, saved);
        QCOMPARE(capture.Count(QStringLiteral("Invalid session file name requested")), saved ? 0 : 1);
        QCOMPARE(QFileInfo(m_Home.Path() + "/" + name).isFile(), saved);
        // Neither the empty name nor "undefined" may fall back to writing a file called undefined.
        QVERIFY(!QFileInfo::exists(m_Home.Path() + "/undefined"));
        if (saved)
        {
            QCOMPARE(SessionEntries(ReadFile(m_Home.Path() + "/" + name)), FamilyStoreIds());
        }
    }

    void SessionOutOfDateIsSetOnceAndClearedBySaveLoadAndNew()
    {
        AppStore& store = AppStore::GetInstance();
        QSignalSpy changed(&store, &AppStore::isSessionOutOfDateChanged);
        const QString sSession = m_Home.Path() + QStringLiteral("/flag.kxs");

        // The three ways to clear the flag. SaveSession runs first and creates flag.kxs, which
        // LoadSession then reads.
        for (const auto& clear : {std::function<bool()>([&] { return store.SaveSession(sSession); }),
                                  std::function<bool()>([&] { return store.LoadSession(sSession); }),
                                  std::function<bool()>([&] {
                                      store.NewSession();
                                      return true;
                                  })})
        {
            changed.clear();
            QVERIFY(QMetaObject::invokeMethod(&store, "OnSessionDataChanged"));
            // A second change while the flag is already set must not emit the change signal again.
            QVERIFY(QMetaObject::invokeMethod(&store, "OnSessionDataChanged"));
            QVERIFY(store.IsSessionOutOfDate());
            QCOMPARE(store.property("isSessionOutOfDate"), QVariant(true));
            QCOMPARE(changed.count(), 1);
            QVERIFY(clear());
            QVERIFY(!store.IsSessionOutOfDate());
            // Clearing emits one more change.
            QCOMPARE(changed.count(), 2);
        }
    }

    void SaveFailuresKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("folder is a file") << "file";
        QTest::newRow("read-only folder") << "read-only";
    }

    void SaveFailuresKeepTheOldFile()
    {
        QFETCH(QString, fault);
        const QString sFolder = m_Home.Path() + QStringLiteral("/fault-") + fault;
        QString sTarget = sFolder + QStringLiteral("/session.kxs");
        if (fault == "file")
        {
            // A file in place of the folder means the target path cannot be created.
            WriteFile(sFolder, "a file, not a folder");
        }
        else
        {
            // A superuser writes into a read-only folder anyway, so this case cannot fail for one.
            if (geteuid() == 0)
            {
                QSKIP("Permissions do not bind the superuser; the full-disk case covers a failed write");
            }
            QVERIFY(QDir().mkpath(sFolder));
            WriteFile(sTarget, "old");
            // Only reading and listing stay allowed, so nothing can be created in the folder.
            QVERIFY(QFile::setPermissions(sFolder, QFile::ReadOwner | QFile::ExeOwner));
        }
        VersionStore store(QStringLiteral("familyA"));
        MessageCapture capture;
        const bool bSaved = AppStore::SaveFromHydrators(sTarget, {{store.GetId(), &store}});
        const QStringList entries = QDir(sFolder).entryList(QDir::Files | QDir::Hidden);
        const QByteArray content = ReadFile(sTarget);
        // Write permission is restored before the checks, so a failed check does not leave a
        // folder the temporary home cannot remove.
        QFile::setPermissions(sFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QVERIFY(!bSaved);
        // Both faults report the target path once as failing to open.
        QCOMPARE(capture.Count(QStringLiteral("Failed to open file: ") + sTarget), 1);
        if (fault == "read-only")
        {
            QCOMPARE(content, QByteArray("old"));
            // The old file is unchanged, and no other file was left beside it.
            QCOMPARE(entries, QStringList({"session.kxs"}));
        }
    }

    void AFullDiskKeepsTheOldDataAndSessionFiles()
    {
        SetTheme(QStringLiteral("Kept"));
        const QByteArray data = ReadFile(DataFile());
        const QString sSession = m_Home.Path() + QStringLiteral("/full.kxs");
        WriteFile(sSession, "{\"previous\":{}}");

        // A one-byte size limit in the child makes the save fail when it writes; the failure ends
        // with exit code 1.
        const StoreProbe::Result_t theme = StoreProbe::Run(m_Home, {"save-theme", "Lost"}, 1);
        QCOMPARE(theme.nExitCode, 1);
        QVERIFY2(theme.sErrors.contains(QStringLiteral("Failed to write file: ") + DataFile()),
                 qPrintable(theme.sErrors));
        QCOMPARE(ReadFile(DataFile()), data);
        // No partly written file is left in the data folder next to the data file.
        QCOMPARE(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"KXDataFile.kxd"}));

        const StoreProbe::Result_t session = StoreProbe::Run(m_Home, {"save-session", sSession}, 1);
        QCOMPARE(session.nExitCode, 1);
        QVERIFY2(session.sErrors.contains(QStringLiteral("Failed to write file: ") + sSession),
                 qPrintable(session.sErrors));
        QCOMPARE(ReadFile(sSession), QByteArray("{\"previous\":{}}"));

        // Without the fault the same run succeeds.
        QCOMPARE(StoreProbe::Run(m_Home, {"save-session", sSession}).nExitCode, 0);
        // A successful save holds one entry for each family store.
        QCOMPARE(SessionEntries(ReadFile(sSession)), FamilyStoreIds());
    }

    void ChildStoresSeeEveryActionBeforeTheApplicationStore()
    {
        AppStore& store = AppStore::GetInstance();
        QStringList order;
        // The family stores, made in the store's constructor, come before the log store, which is
        // given the store as its parent after both are built.
        QList<QFStore*> children = FamilyStores();
        QCOMPARE(children.size(), 4);
        children.append(&VRN::LoggerStore::GetInstance());
        // Direct children in creation order: the four family stores, then the log store.
        QCOMPARE(store.findChildren<QFStore*>(QString(), Qt::FindDirectChildrenOnly), children);
        QList<QFStore*> listeners = children;
        listeners.append(&store);
        QStringList expected;
        // For each action, every child store comes before the application store.
        for (const QString& sAction : {QStringLiteral("ExportLogs"), QStringLiteral("StartUpload")})
        {
            for (QFStore* pChild : children)
            {
                expected << static_cast<Store*>(pChild)->GetId() + ":" + sAction;
            }
            expected << store.GetId() + ":" + sAction;
        }
        for (QFStore* pStore : std::as_const(listeners))
        {
            // The lambda captures order by reference, so every connection is removed again before
            // order goes out of scope.
            connect(pStore, &QFStore::dispatched, this,
                    [&order, pStore](const QString& type) {
                        order << static_cast<Store*>(pStore)->GetId() + ":" + type;
                    });
        }
        AppActionCreator::GetInstance().ExportLogs();
        // StartUpload is given a gateway id, yet every child still sees the action.
        AppActionCreator::GetInstance().StartUpload(QStringLiteral("zarngatewaystore"), QStringLiteral("m"), {"d"});
        for (QFStore* pStore : std::as_const(listeners))
        {
            disconnect(pStore, &QFStore::dispatched, this, nullptr);
        }
        QCOMPARE(order, expected);
    }

    void CheckForAppUpdateWithoutTheToolReportsNoUpdate()
    {
        AppStore& store = AppStore::GetInstance();
        // The store's future watcher runs the update check in the background.
        auto* pWatcher = store.findChild<QFutureWatcherBase*>();
        QVERIFY(pWatcher != nullptr);
        QSignalSpy finished(pWatcher, &QFutureWatcherBase::finished);
        QSignalSpy changed(&store, &AppStore::isAppUpdateAvailableChanged);
        MessageCapture capture;
        AppActionCreator::GetInstance().CheckForAppUpdate();
        QVERIFY(finished.wait());
        // No maintenance tool sits beside the test executable, so the check logs that it is
        // missing.
        QCOMPARE(capture.Count(QCoreApplication::applicationDirPath() + "/maintenancetool does not exist."), 1);
        QVERIFY(!store.isAppUpdateAvailble());
        QCOMPARE(changed.count(), 0);
        // Without an available update, starting one fails.
        QVERIFY(!store.StartAppUpdate());
    }

    void VersionFactsMatchTheVersionObject()
    {
        AppVersion version;
        const AppStore& store = AppStore::GetInstance();
        const QMetaObject& meta = AppStore::staticMetaObject;
        QStringList names;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        {
            names << QString::fromLatin1(meta.property(i).name());
        }
        // Only the properties AppStore declares itself, in declaration order.
        QCOMPARE(names, QStringList({"VersionFull", "BuildDate", "QtVersion", "CopyrightString", "OrganizationName",
                                     "isAppUpdateAvailble", "isSessionOutOfDate"}));
        // BuildDate is left out here and checked only for a valid time that is not in the future.
        for (const char* szFact : {"VersionFull", "QtVersion", "CopyrightString", "OrganizationName"})
        {
            QCOMPARE(store.property(szFact), version.property(szFact));
        }
        QCOMPARE(store.property("VersionFull"), QVariant(QStringLiteral("1.0.0.1")));
        const QDateTime buildDate = store.property("BuildDate").toDateTime();
        QVERIFY(buildDate.isValid());
        QVERIFY(buildDate <= QDateTime::currentDateTime());
    }
};

// Runs with a QCoreApplication, as nothing here needs a GUI.
QTEST_GUILESS_MAIN(AppStoreTest)
#include "tst_app_store.moc"
