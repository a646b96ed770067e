/*
 * Checks that SerialPortListCache calls its listing function again only when the device folder's
 * modification time shows a change, or when the last change still falls within the settling time.
 * Each test points the cache at a folder inside a temporary directory and sets that folder's time
 * with utimensat, as adding or removing a node would. It then counts the calls the cache makes to
 * the listing lambda passed to its constructor. A folder that does not exist makes every call list
 * again.
 */
#include "devices/SerialPortListCache.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

using VRN::SerialPortListCache;

namespace
{

// The settling time given to the cache. With a folder changed less than this long ago, each call
// lists again.
constexpr qint64 s_nSettleMs = 10000;
// One hour, well past the settling time, for a change that has settled.
constexpr qint64 s_nLongAgoMs = 3600 * 1000;

// Sets the folder's modification time, as adding or removing a device node does.
bool SetChangedAt(const QString& sFolder, const QDateTime& time)
{
    const qint64 nMs = time.toMSecsSinceEpoch();
    // Sets both access and modification time. Milliseconds split into whole seconds and
    // nanoseconds, e.g. 1500 ms gives {1, 500000000}.
    const struct timespec times[2] = {{nMs / 1000, (nMs % 1000) * 1000000}, {nMs / 1000, (nMs % 1000) * 1000000}};
    // Flag 0 follows symlinks. Returns false when the call fails, as it would for a missing
    // folder.
    return utimensat(AT_FDCWD, QFile::encodeName(sFolder).constData(), times, 0) == 0;
}

} // namespace

class TestSerialPortListCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Two calls: how often the system is listed, with the folder changed in between or not.
    void ListsAgainOnlyAfterAChange_data()
    {
        QTest::addColumn<bool>("fFolder");
        QTest::addColumn<qint64>("nChangedAgoMs");
        QTest::addColumn<qint64>("nChangedBetweenAgoMs");
        QTest::addColumn<int>("iListings");

        // A between value of -1 means the folder is not touched between the two calls.
        QTest::newRow("settled, unchanged") << true << s_nLongAgoMs << qint64(-1) << 1;
        // The time moves from one hour ago to half an hour ago: still settled, but different, so
        // the second call lists again.
        QTest::newRow("settled, a node came since") << true << s_nLongAgoMs << s_nLongAgoMs / 2 << 2;
        QTest::newRow("changed just now") << true << qint64(0) << qint64(-1) << 2;
        // 5000 ms ago is inside the 10000 ms settling time, so both calls list.
        QTest::newRow("changed within the settling time") << true << s_nSettleMs / 2 << qint64(-1) << 2;
        // Without the folder, the cache lists on each call.
        QTest::newRow("no device folder") << false << qint64(0) << qint64(-1) << 2;
    }

    void ListsAgainOnlyAfterAChange()
    {
        QFETCH(bool, fFolder);
        QFETCH(qint64, nChangedAgoMs);
        QFETCH(qint64, nChangedBetweenAgoMs);
        QFETCH(int, iListings);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString sFolder = root.filePath(QStringLiteral("dev"));
        const QDateTime now = QDateTime::currentDateTime();
        if (fFolder)
        {
            QVERIFY(QDir().mkdir(sFolder));
            QVERIFY(SetChangedAt(sFolder, now.addMSecs(-nChangedAgoMs)));
        }
        int iCalls = 0;
        // Each listing returns one port whose name and serial carry the call number, so the second
        // result shows which listing it came from.
        SerialPortListCache cache(
            sFolder,
            [&iCalls] {
                ++iCalls;
                return QList<SerialPortListCache::Port_t>{
                    {QStringLiteral("/dev/ttyUSB%1").arg(iCalls), QStringLiteral("LM60"), QStringLiteral("S%1").arg(iCalls)}};
            },
            s_nSettleMs);

        const QList<SerialPortListCache::Port_t> first = cache.Ports();
        if (nChangedBetweenAgoMs >= 0)
            QVERIFY(SetChangedAt(sFolder, now.addMSecs(-nChangedBetweenAgoMs)));
        const QList<SerialPortListCache::Port_t> second = cache.Ports();

        QCOMPARE(iCalls, iListings);
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.constFirst().sSerialNumber, QStringLiteral("S1"));
        QCOMPARE(second.size(), 1);
        // With one listing, the second call returns the kept S1; with two, it returns the fresh S2
        // and ttyUSB2.
        QCOMPARE(second.constFirst().sSerialNumber, QStringLiteral("S%1").arg(iListings));
        QCOMPARE(second.constFirst().sPortName, QStringLiteral("/dev/ttyUSB%1").arg(iListings));
    }

    // A list taken while the folder was still settling is not kept once the folder has settled:
    // the next call lists again, and only later calls reuse that list.
    void KeepsTheFirstListTakenAfterSettling()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString sFolder = root.filePath(QStringLiteral("dev"));
        QVERIFY(QDir().mkdir(sFolder));
        const QDateTime changedAt = QDateTime::currentDateTime();
        // Changed just now, so the first list is taken while the folder is still settling.
        QVERIFY(SetChangedAt(sFolder, changedAt));
        int iCalls = 0;
        SerialPortListCache cache(
            sFolder,
            [&iCalls] {
                ++iCalls;
                return QList<SerialPortListCache::Port_t>();
            },
            s_nSettleMs);

        cache.Ports();
        QCOMPARE(iCalls, 1);
        // The same change, now long past: moving the clock back is the same as time passing.
        const QDateTime past = changedAt.addMSecs(-s_nLongAgoMs);
        // Moves the change an hour back, past the settling time.
        QVERIFY(SetChangedAt(sFolder, past));
        cache.Ports();
        cache.Ports();
        cache.Ports();
        // Only the first of the three later calls lists again; the other two reuse that list.
        QCOMPARE(iCalls, 2);
    }
};

// Runs the tests under a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestSerialPortListCache)
#include "tst_serial_port_list_cache.moc"
