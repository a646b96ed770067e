#include "core/NativeFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace
{

bool WriteFile(const QString& sPath, const QByteArray& bytes)
{
    QFile file(sPath);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Bytes(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// File operations that go to the system's own calls, with names from all over the world.
class NativeFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void Names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("Latin-1") << QStringLiteral("Firmware ü.fpk");
        // Outside code page 1252, where a best-fit mapping makes it "fw_l.fpk".
        QTest::newRow("Central European") << QStringLiteral("fw_ł.fpk");
        QTest::newRow("Cyrillic and Chinese") << QStringLiteral("Фирмваре/пакет ł 中.fpk");
        QTest::newRow("outside the Basic Multilingual Plane") << QStringLiteral("𝔣𝔴 📦.fpk");
    }

    // The system is handed the very name, and the name comes back unchanged.
    void Names()
    {
        QFETCH(QString, name);
        const std::filesystem::path path = VRN::NativeFile::Path(name);
        // The standard library's own lossless reading of the UTF-16 name.
        QCOMPARE(path, std::filesystem::path(name.toStdU16String()));
        QCOMPARE(QString::fromStdU16String(path.u16string()), name);
    }

    void RenameOverReplacesTheTargetUnderItsOwnName_data() { Names_data(); }

    void RenameOverReplacesTheTargetUnderItsOwnName()
    {
        QFETCH(QString, name);
        QTemporaryDir folder;
        const QString sTarget = folder.filePath(name);
        QVERIFY(QDir().mkpath(QFileInfo(sTarget).absolutePath()));
        const QString sCopy = QFileInfo(sTarget).absoluteDir().filePath(QStringLiteral(".copy"));
        // A name that a lossy conversion of the target's name could land on.
        const QString sLookAlike = QFileInfo(sTarget).absoluteDir().filePath(QStringLiteral("fw_l.fpk"));
        QVERIFY(WriteFile(sTarget, "old"));
        QVERIFY(WriteFile(sCopy, "new"));
        QVERIFY(WriteFile(sLookAlike, "other"));

        QCOMPARE(VRN::NativeFile::RenameOver(sCopy, sTarget), QString());
        QCOMPARE(Bytes(sTarget), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(sCopy));
        if (sLookAlike != sTarget)
        {
            QCOMPARE(Bytes(sLookAlike), QByteArray("other"));
        }
    }

    void FailuresSayWhy()
    {
        QTemporaryDir folder;
        QCOMPARE(VRN::NativeFile::RenameOver(folder.filePath("missing"), folder.filePath("target")),
                 qt_error_string(ENOENT));
        QFile closed(folder.filePath("closed"));
        QCOMPARE(VRN::NativeFile::SyncToStorage(closed), qt_error_string(EBADF));
        QFile open(folder.filePath("open"));
        QVERIFY(open.open(QIODevice::WriteOnly));
        QCOMPARE(open.write("bytes"), 5);
        QVERIFY(open.flush());
        QCOMPARE(VRN::NativeFile::SyncToStorage(open), QString());
    }
};

QTEST_GUILESS_MAIN(NativeFileTest)
#include "tst_native_file.moc"
