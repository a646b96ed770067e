/*
 * Checks AppVersion's fixed texts and its read-only properties in declared order, and that
 * AppStore's static getters return the same values. Also checks that BuildDateFrom reads compiler
 * date and time texts the same way under a German default locale. Values are read by name through
 * the meta-object system, as QML reads them.
 */
#include "stores/AppStore.h"
#include "stores/AppVersion.h"

#include <QLocale>
#include <QtTest>

class AppVersionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void FactsAreFixedTexts()
    {
        const AppVersion version;
        QCOMPARE(version.property("VersionFull"), QVariant(QStringLiteral("1.0.0.1")));
        // The release's Qt version, whatever library runs the program.
        QCOMPARE(version.property("QtVersion"), QVariant(QStringLiteral("6.8.2")));
        QVERIFY(version.property("CopyrightString").toString().contains(QStringLiteral("&copy;")));
        QVERIFY(version.property("CopyrightString").toString().contains(QStringLiteral("VRN")));
        QVERIFY(!version.property("OrganizationName").toString().isEmpty());

        QCOMPARE(VRN::AppStore::GetVersionStringFull(), AppVersion::GetVersionStringFull());
        QCOMPARE(VRN::AppStore::GetQtVersion(), AppVersion::GetQtVersion());
        QCOMPARE(VRN::AppStore::GetCopyrightString(), AppVersion::GetCopyrightString());
        QCOMPARE(VRN::AppStore::GetOrganizationName(), AppVersion::GetOrganizationName());
    }

    void PropertiesAreReadOnlyInTheirOrder()
    {
        const QMetaObject& meta = AppVersion::staticMetaObject;
        QStringList names;
        // Starting at propertyOffset skips QObject's inherited properties such as objectName, so
        // only AppVersion's own five are listed.
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        {
            names << QString::fromLatin1(meta.property(i).name());
            QVERIFY(!meta.property(i).isWritable());
        }
        QCOMPARE(names, QStringList({"VersionFull", "BuildDate", "QtVersion", "CopyrightString", "OrganizationName"}));
    }

    void BuildDateIsTheTimeOfTheBuild()
    {
        const QDateTime buildDate = AppVersion().property("BuildDate").toDateTime();
        QVERIFY(buildDate.isValid());
        // A build time can never lie after the moment the test runs.
        QVERIFY(buildDate <= QDateTime::currentDateTime());
        QVERIFY(VRN::AppStore::GetBuildDate().isValid());
    }

    void CompilerTextsAreReadInEnglish_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QDateTime>("expected");

        // Follows the compiler date layout, where a one-digit day is padded with a space.
        QTest::newRow("one-digit day padded with a space")
            << "Mar  8 2024" << "14:07:09" << QDateTime(QDate(2024, 3, 8), QTime(14, 7, 9));
        QTest::newRow("two-digit day") << "Dec 25 2023" << "00:00:01" << QDateTime(QDate(2023, 12, 25), QTime(0, 0, 1));
        QTest::newRow("leap day") << "Feb 29 2024" << "23:59:59" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
        // An unknown month name must give an invalid result, not a guessed date.
        QTest::newRow("no date") << "Foo  1 2024" << "12:00:00" << QDateTime();
    }

    void CompilerTextsAreReadInEnglish()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(QDateTime, expected);
        // The user's locale names the months otherwise ("Dez", "März").
        const QLocale previous;
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        const QDateTime parsed = AppVersion::BuildDateFrom(date, time);
        QLocale::setDefault(previous);

        // Validity is compared first, so invalid rows need no equal values.
        QCOMPARE(parsed.isValid(), expected.isValid());
        if (expected.isValid())
        {
            QCOMPARE(parsed, expected);
        }
    }
};

QTEST_GUILESS_MAIN(AppVersionTest)
#include "tst_app_version.moc"
