/*
 * Tests AppOptions::Parse on an argv built from byte arrays: it keeps only options matching the
 * known list regardless of case, lower-cases names and values, stores a bare option as true and
 * splits a value at the first '=', with a later argument overriding an earlier one.
 */
#include "core/AppOptions.h"

#include <QtTest>

#include <vector>

namespace
{

void Parse(const QList<QByteArray>& arguments, const QStringList& known)
{
    // Parse receives pointers into these copies, so they must live until the call returns.
    std::vector<QByteArray> storage(arguments.cbegin(), arguments.cend());
    std::vector<char*> argv;
    for (QByteArray& argument : storage)
    {
        argv.push_back(argument.data());
    }
    VRN::AppOptions::GetInstance().Parse(static_cast<int>(argv.size()), argv.data(), known);
}

} // namespace

class AppOptionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ParsesBareAndAssignedOptionsLaterWins()
    {
        // '--LOG' and '--log=File.TXT' both land on '--log' and the later one wins;
        // '--portnumber=7' is kept under its own name though only '--Port' is known, while
        // '--other' and the positional 'plain' are dropped.
        Parse({"/usr/bin/app", "--LOG", "--log=File.TXT", "plain", "--other=1", "--portnumber=7"},
              {"--log", "--Port"});
        const VRN::AppOptions& options = VRN::AppOptions::GetInstance();
        QCOMPARE(options.GetValue("--log"), QStringLiteral("file.txt"));
        QCOMPARE(options.GetValue("--portnumber"), QStringLiteral("7"));
        QVERIFY(!options.GetParsedOptions().contains("--other"));
        QVERIFY(!options.GetParsedOptions().contains("plain"));
        QCOMPARE(options.GetParsedOptions().size(), 2);
        QCOMPARE(options.GetValue("--absent"), QString());
    }

    void AssignmentEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("argument");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("bare") << QByteArray("--flag") << QVariant(true);
        // Only the first '=' separates name from value.
        QTest::newRow("nested =") << QByteArray("--flag=a=b") << QVariant(QStringLiteral("a=b"));
        // An empty value is stored as an empty string, not as true.
        QTest::newRow("empty value") << QByteArray("--flag=") << QVariant(QString());
    }

    void AssignmentEdgeCases()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QVariant, expected);
        // The argument sits alone at argv[0] and is still parsed.
        Parse({argument}, {"--flag"});
        QCOMPARE(VRN::AppOptions::GetInstance().GetParsedOptions().value("--flag"), expected);
    }

    void BareOptionReadsAsTrue()
    {
        Parse({"--flag"}, {"--flag"});
        // GetValue renders a stored true as the string "true".
        QCOMPARE(VRN::AppOptions::GetInstance().GetValue("--flag"), QStringLiteral("true"));
    }
};

QTEST_GUILESS_MAIN(AppOptionsTest)
#include "tst_app_options.moc"
