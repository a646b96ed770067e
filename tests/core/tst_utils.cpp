/*
 * Tests the static Utils helpers in isolation, each test calling them directly and checking
 * returned values, side effects or captured log output. The file tests work inside a
 * QTemporaryDir. MessageCapture collects log messages for comparison. FileSizeLimit caps the
 * process's file size for one scope to simulate a full disk. The event-loop tests use queued calls
 * and timers to tell whether a wait or sleep processes events.
 */
#include "core/Utils.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/MessageCapture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <set>

using VRN::Utils;

class UtilsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void Crc16IsXmodemAndChainable()
    {
        const QByteArray digits("123456789");
        const auto* p = reinterpret_cast<const uint8_t*>(digits.constData());
        // One pass over all nine bytes with seed 0. The next line splits the same bytes 4 + 5,
        // passing the first CRC as the seed, and must give the same value, so chunks can be
        // chained.
        QCOMPARE(Utils::Crc16(p, 9, 0), uint16_t(0x31C3));
        QCOMPARE(Utils::Crc16(p + 4, 5, Utils::Crc16(p, 4, 0)), uint16_t(0x31C3));
        // Zero length returns the seed unchanged.
        QCOMPARE(Utils::Crc16(p, 0, 0xBEEF), uint16_t(0xBEEF));
    }

    void RandomCoversTheRangeUpToBPlusOne()
    {
        std::set<int32_t> seen;
        for (int i = 0; i < 2000; ++i)
        {
            // 2000 draws of Random(0, 2) must hit exactly 0 to 3, so the upper end reaches b + 1.
            seen.insert(Utils::Random(0, 2));
        }
        QCOMPARE(seen, (std::set<int32_t>{0, 1, 2, 3}));
        for (int i = 0; i < 50; ++i)
        {
            // With b below a, every draw returns a.
            QCOMPARE(Utils::Random(5, 4), 5);
        }
    }

    void WaitForConditionTimeoutZeroNeverAsks()
    {
        int nCalls = 0;
        // A zero timeout returns false without calling the condition once, even though it would be
        // true.
        QVERIFY(!Utils::WaitForCondition(10, 0, [&] { return ++nCalls > 0; }));
        QCOMPARE(nCalls, 0);
    }

    void WaitForConditionAlreadyTrueDoesNotSleep()
    {
        // A queued call only runs when the wait processes events: it must not have run.
        bool fEventDelivered = false;
        // The queued lambda runs only when events are processed; it is still pending after the
        // wait, so a condition already true returns at once without processing events.
        QMetaObject::invokeMethod(this, [&] { fEventDelivered = true; }, Qt::QueuedConnection);
        QVERIFY(Utils::WaitForCondition(10, 1000, [] { return true; }));
        QVERIFY(!fEventDelivered);
        QCoreApplication::processEvents();
        QVERIFY(fEventDelivered);
    }

    void WaitForConditionSeesEventsDeliveredDuringTheWait()
    {
        bool fDone = false;
        // The timer can fire only if the wait processes events between checks. The next call shows
        // that a condition which stays false gives false after the 30 ms timeout.
        QTimer::singleShot(20, this, [&] { fDone = true; });
        QVERIFY(Utils::WaitForCondition(5, 5000, [&] { return fDone; }));
        QVERIFY(!Utils::WaitForCondition(5, 30, [] { return false; }));
    }

    void QSleepDeliversEvents()
    {
        bool fFired = false;
        // Even a zero-delay timer needs the event loop, so fFired proves QSleep processes events.
        QTimer::singleShot(0, this, [&] { fFired = true; });
        QVERIFY(Utils::QSleep(20));
        QVERIFY(fFired);
    }

    void MacAddressFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("six") << QByteArray::fromHex("AABB0C0001FF") << "aa:bb:0c:00:01:ff";
        // Any length other than six gives the all-zero text, never a partial address.
        QTest::newRow("five") << QByteArray::fromHex("AABB0C0001") << "00:00:00:00:00:00";
        QTest::newRow("seven") << QByteArray::fromHex("AABB0C0001FF02") << "00:00:00:00:00:00";
        QTest::newRow("empty") << QByteArray() << "00:00:00:00:00:00";
    }

    void MacAddressFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(Utils::MacAddressFromBytes(bytes), expected);
    }

    void MacAddressFromString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray zeros(6, '\0');
        QTest::newRow("mixed case") << "AA:bb:0C:00:01:ff" << QByteArray::fromHex("AABB0C0001FF");
        // A one-digit group is read as one byte, so "a" becomes 0x0A.
        QTest::newRow("single digits") << "a:b:c:0:1:f" << QByteArray::fromHex("0A0B0C00010F");
        // Every malformed input yields six zero bytes, not a shorter array.
        QTest::newRow("five groups") << "AA:bb:0C:00:01" << zeros;
        QTest::newRow("seven groups") << "AA:bb:0C:00:01:ff:02" << zeros;
        QTest::newRow("empty group") << "AA::0C:00:01:ff" << zeros;
        QTest::newRow("not hex") << "AA:bg:0C:00:01:ff" << zeros;
        // A group above 0xFF is rejected, not truncated.
        QTest::newRow("above a byte") << "AA:100:0C:00:01:ff" << zeros;
        QTest::newRow("empty") << "" << zeros;
    }

    void MacAddressFromString()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(Utils::MacAddressFromString(text), expected);
    }

    void RoundTripOfMacAddress()
    {
        const QByteArray bytes = QByteArray::fromHex("0123456789AB");
        QCOMPARE(Utils::MacAddressFromString(Utils::MacAddressFromBytes(bytes)), bytes);
    }

    void FormatDuration_data()
    {
        QTest::addColumn<uint32_t>("seconds");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0u << "00:00:00";
        QTest::newRow("mixed") << 3725u << "01:02:05";
        // Hours do not wrap at 24: 360000 s is 100 hours. The row above it works the same way,
        // 3725 s being 1 h, 2 min and 5 s.
        QTest::newRow("more than a day") << 360000u << "100:00:00";
        QTest::newRow("59") << 59u << "00:00:59";
    }

    void FormatDuration()
    {
        QFETCH(uint32_t, seconds);
        QFETCH(QString, expected);
        QCOMPARE(Utils::FormatDuration(seconds), expected);
    }

    void ConvertAndFillPadsOrCuts()
    {
        uint8_t field[8];
        memset(field, 0xEE, sizeof(field));
        // Text shorter than the field is padded with zero bytes up to the given size.
        Utils::ConvertAndFill(QStringLiteral("abc"), field, sizeof(field));
        QCOMPARE(QByteArray(reinterpret_cast<char*>(field), 8), QByteArray("abc\0\0\0\0\0", 8));

        uint8_t guarded[10];
        memset(guarded, 0xEE, sizeof(guarded));
        // Text longer than the size is cut to it without a terminating zero, and guarded[8], just
        // past the size, stays 0xEE.
        Utils::ConvertAndFill(QStringLiteral("0123456789"), guarded, 8);
        QCOMPARE(QByteArray(reinterpret_cast<char*>(guarded), 8), QByteArray("01234567"));
        QCOMPARE(guarded[8], uint8_t(0xEE));
    }

    void MapFromJsonAcceptsOnlyObjects()
    {
        // A JSON array, malformed text and an empty string each give an empty map.
        QVERIFY(Utils::MapFromJson(QStringLiteral("[1,2]")).isEmpty());
        QVERIFY(Utils::MapFromJson(QStringLiteral("{nope")).isEmpty());
        QVERIFY(Utils::MapFromJson(QString()).isEmpty());
        const QVariantMap map = Utils::MapFromJson(QStringLiteral("{\"a\":1,\"b\":\"x\"}"));
        QCOMPARE(map.value("a").toInt(), 1);
        QCOMPARE(map.value("b").toString(), QStringLiteral("x"));
        // JsonFromMap writes compact JSON without spaces.
        QCOMPARE(Utils::JsonFromMap(map), QStringLiteral("{\"a\":1,\"b\":\"x\"}"));
    }

    void JsonFileRoundTripAndFailedWriteKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString sPath = dir.filePath("data.kxd");
        // A file that does not exist yet reads as an empty map.
        QVERIFY(Utils::MapFromJsonFile(sPath).isEmpty());
        QVERIFY(Utils::JsonFileFromMap({{"k", 1}}, sPath));
        QCOMPARE(Utils::MapFromJsonFile(sPath).value("k").toInt(), 1);
        // Writing into a folder that does not exist fails.
        QVERIFY(!Utils::JsonFileFromMap({{"k", 2}}, dir.filePath("missing/data.kxd")));

        // A read-only folder refuses the new file: the old content must survive.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        // Where folder permissions are not enforced the write may succeed, so the expected value
        // follows fWritten; either way the file must hold a whole map.
        const bool fWritten = Utils::JsonFileFromMap({{"k", 3}}, sPath);
        // Write permission is restored before reading so QTemporaryDir can remove the folder
        // afterwards.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(Utils::MapFromJsonFile(sPath).value("k").toInt(), fWritten ? 3 : 1);
    }

    void JsonFileOnFullDiskKeepsOldFile()
    {
        QTemporaryDir dir;
        const QString sPath = dir.filePath("data.kxd");
        QVERIFY(Utils::JsonFileFromMap({{"k", 1}}, sPath));

        // A file-size limit makes the disk "full" for this process: the text fits the file
        // buffer, so only the final flush fails, and that failure must not replace the file.
        const QVariantMap large{{"k", QString(8000, QLatin1Char('x'))}};
        bool fWritten = true;
        {
            // The limit lives only in this block, so the read-back below runs without it.
            const VRN::Test::FileSizeLimit limit(1024);
            QVERIFY(limit.IsSet());
            fWritten = Utils::JsonFileFromMap(large, sPath);
        }

        QVERIFY(!fWritten);
        // The earlier content with k = 1 must still be readable.
        QCOMPARE(Utils::MapFromJsonFile(sPath).value("k").toInt(), 1);
    }

    void FindSequence_data()
    {
        QTest::addColumn<QByteArray>("buffer");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<uint32_t>("expected");
        QTest::newRow("start") << QByteArray("abcdef") << QByteArray("abc") << 0u;
        QTest::newRow("end") << QByteArray("abcdef") << QByteArray("def") << 3u;
        // Returns the first match: "yx" first starts at index 1.
        QTest::newRow("first of two") << QByteArray("xyxyxy") << QByteArray("yx") << 1u;
        QTest::newRow("absent") << QByteArray("abcdef") << QByteArray("xyz") << Utils::s_dwSequenceNotFound;
        // A pattern longer than the buffer is reported as not found.
        QTest::newRow("longer pattern") << QByteArray("ab") << QByteArray("abc") << Utils::s_dwSequenceNotFound;
        // An empty pattern matches at index 0.
        QTest::newRow("empty pattern") << QByteArray("ab") << QByteArray() << 0u;
    }

    void FindSequence()
    {
        QFETCH(QByteArray, buffer);
        QFETCH(QByteArray, pattern);
        QFETCH(uint32_t, expected);
        QCOMPARE(Utils::FindSequence(reinterpret_cast<const uint8_t*>(buffer.constData()), buffer.size(),
                                     reinterpret_cast<const uint8_t*>(pattern.constData()), pattern.size()),
                 expected);
    }

    void LoggingWrappersQuoteTheTaggedText()
    {
        VRN::Test::MessageCapture capture;
        Utils::LogWarning({QStringLiteral("A"), QStringLiteral("B")});
        Utils::LogDebug({QStringLiteral("say \"hi\"")});
        Utils::LogInfo({QStringLiteral("one")});
        Utils::LogCritical({});
        const auto messages = capture.Messages();
        QCOMPARE(messages.size(), 4);
        QCOMPARE(messages[0].type, QtWarningMsg);
        QCOMPARE(messages[0].sCategory, QStringLiteral("default"));
        // Parts are joined with " - " after a tag. The whole text reaches the handler quoted, with
        // inner quotes escaped as the next message shows.
        QCOMPARE(messages[0].sText, QStringLiteral("\"[WRN] A - B\""));
        QCOMPARE(messages[1].type, QtDebugMsg);
        QCOMPARE(messages[1].sText, QStringLiteral("\"[DBG] say \\\"hi\\\"\""));
        QCOMPARE(messages[2].type, QtInfoMsg);
        QCOMPARE(messages[2].sText, QStringLiteral("\"[INF] one\""));
        QCOMPARE(messages[3].type, QtCriticalMsg);
        // An empty list still gives the tag and its trailing space.
        QCOMPARE(messages[3].sText, QStringLiteral("\"[CRI] \""));
    }

    void ExcelEntryPointsWarnAndReturnEmpty()
    {
        VRN::Test::MessageCapture capture;
        QVERIFY(Utils::ImportExcelFile("x.xlsx").isEmpty());
        QVERIFY(!Utils::ExportExcelFileSheet("x.xlsx", "s", {}, {}));
        // Both entry points log the same warning, once each.
        QCOMPARE(capture.Count(QStringLiteral(
                     "\"Excel support is disabled. To enable, add VRN_EXCEL_SUPPORT project define.\"")),
                 2);
    }

    void QMatchReturnsGroupsUpToTheLastCaptured()
    {
        // The dot before build has to match the newline in the input for this case to pass.
        QCOMPARE(Utils::QMatch("version: 1.2\nbuild 7", "version: (\\d+)\\.(\\d+).build (\\d+)"),
                 QStringList({"1", "2", "7"}));
        const QStringList groups = Utils::QMatch("ac", "(a)(b)?(c)");
        QCOMPARE(groups.size(), 3);
        // An optional group that did not take part stays in the middle as a null string.
        QVERIFY(groups.at(1).isNull());
        // A trailing group that did not take part is dropped: the list ends at the last captured
        // group.
        QCOMPARE(Utils::QMatch("ab", "(a)(x)?"), QStringList({"a"}));
        QVERIFY(Utils::QMatch("abc", "(z)").isEmpty());
    }

    void MatchUsesExtendedGrammarAndSearches()
    {
        // Searches anywhere in the text; the list holds the groups without the whole match.
        QCOMPARE(Utils::Match("ver=12.3;", "([0-9]+)\\.([0-9]+)"), (QList<QByteArray>{"12", "3"}));
        const QList<QByteArray> groups = Utils::Match("ac", "(a)(b)?(c)");
        // Unlike QMatch, a group that did not take part is kept as an empty array.
        QCOMPARE(groups, (QList<QByteArray>{"a", "", "c"}));
        QVERIFY(Utils::Match("abc", "(z)").isEmpty());
        // An invalid pattern gives an empty list rather than an error escaping the call.
        QVERIFY(Utils::Match("abc", "(").isEmpty());
    }

    void QConcatJoinsEveryArgument()
    {
        QCOMPARE(Utils::QConcat(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")), QStringLiteral("abc"));
        // A uint16_t port is written as its decimal number.
        QCOMPARE(Utils::QConcat(QStringLiteral("10.0.0.1"), QStringLiteral("::"), uint16_t(20790)),
                 QStringLiteral("10.0.0.1::20790"));
        QCOMPARE(Utils::QConcat(QVariant(5), QStringLiteral("x"), QStringLiteral("y")), QStringLiteral("5xy"));
        const QDateTime time(QDate(2024, 3, 5), QTime(14, 7, 9, 250));
        // A QDateTime is written in ISO form with milliseconds.
        QCOMPARE(Utils::QConcat(QStringLiteral("/p.fpk"), time), QStringLiteral("/p.fpk2024-03-05T14:07:09.250"));

        char description[64];
        char serial[16];
        memset(description, 'D', sizeof(description));
        memcpy(serial, "FT1234\0garbage!", 16);
        // A char array is read up to its first zero byte or its full size. description has no zero
        // and gives all 64 characters, while serial stops at its zero before the bytes that
        // follow.
        QCOMPARE(Utils::QConcat(description, QStringLiteral("::"), serial), QString(64, 'D') + "::FT1234");
    }

    void SmallHelpers()
    {
        QCOMPARE(Utils::SwapBytes(uint16_t(0x1234)), uint16_t(0x3412));
        QCOMPARE(Utils::SwapBytes(uint32_t(0x12345678)), uint32_t(0x78563412));
        const QString sUuid = Utils::GenerateUuid();
        QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(sUuid)
                    .hasMatch());
        // Two calls must give different UUIDs; the pattern requires lowercase without braces.
        QVERIFY(sUuid != Utils::GenerateUuid());
        // GetEpochTime is compared in milliseconds with a minute of slack.
        QVERIFY(qAbs(Utils::GetEpochTime() - QDateTime::currentMSecsSinceEpoch()) < 60000);
    }

    void NetworkLookupsSkipLoopback()
    {
        const auto interfaces = Utils::GetNetworkInterfaces();
        for (const QNetworkInterface& networkInterface : interfaces)
        {
            QVERIFY(!networkInterface.flags().testFlag(QNetworkInterface::IsLoopBack));
        }
        // Loopback and unknown names give a null address, and an unknown name gives an empty
        // interface name.
        QVERIFY(Utils::GetLocalIpAddress(QStringLiteral("lo")).isNull());
        QVERIFY(Utils::GetLocalIpAddress(QStringLiteral("no-such-interface")).isNull());
        QVERIFY(Utils::GetNetworkInterfaceName(QStringLiteral("no-such-interface")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(UtilsTest)
#include "tst_utils.moc"
