#include "tests/support/ChildProcessTie.h"

#include <QCoreApplication>
#include <QtTest>

#include <sys/prctl.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdio>

namespace
{

const QString s_sStarterRole = QStringLiteral("--start-tied-child");
constexpr int s_iWaitMs = 20000;

// The role of the test process that the test kills: starts a long-running child tied to itself,
// writes the child's process id and waits to be killed.
int RunStarter()
{
    QProcess child;
    VRN::Test::ChildProcessTie::Tie(child);
    child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    if (!child.waitForStarted(s_iWaitMs))
        return 1;
    std::printf("%lld\n", child.processId());
    std::fflush(stdout);
    return QCoreApplication::exec();
}

} // namespace

// A test process killed before it could stop its children takes them with it.
class ChildProcessTieTest : public QObject
{
    Q_OBJECT

private:
    // The orphaned child, once it has ended and come back to this process to be reaped.
    bool Reaped(pid_t pid, int& iStatus) { return waitpid(pid, &iStatus, WNOHANG) == pid; }

private Q_SLOTS:
    void initTestCase()
    {
        // Children orphaned below this process are handed to it rather than to the machine's
        // first process, so the test can tell that one has ended.
        QCOMPARE(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    }

    void ATiedChildEndsWithTheKilledProcessThatStartedIt()
    {
        QProcess starter;
        starter.start(QCoreApplication::applicationFilePath(), {s_sStarterRole});
        QVERIFY(starter.waitForStarted(s_iWaitMs));
        QTRY_VERIFY_WITH_TIMEOUT(starter.canReadLine() || starter.state() == QProcess::NotRunning, s_iWaitMs);
        bool fOk = false;
        const pid_t child = static_cast<pid_t>(starter.readLine().trimmed().toLongLong(&fOk));
        QVERIFY(fOk && child > 0);

        starter.kill();
        QVERIFY(starter.waitForFinished(s_iWaitMs));
        int iStatus = 0;
        const bool fEnded = QTest::qWaitFor([&] { return Reaped(child, iStatus); }, s_iWaitMs);
        if (!fEnded)
        {
            kill(child, SIGKILL);
            waitpid(child, &iStatus, 0);
        }
        QVERIFY2(fEnded, "the child outlived the process that started it");
        QVERIFY(WIFSIGNALED(iStatus));
        QCOMPARE(WTERMSIG(iStatus), SIGKILL);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (QCoreApplication::arguments().value(1) == s_sStarterRole)
        return RunStarter();
    ChildProcessTieTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_child_process_tie.moc"
