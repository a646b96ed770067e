/*
 * Starts the probe program named by VRN_STORE_PROBE with the temporary home's environment and
 * waits up to 60 seconds for it. With a size limit, the child sets RLIMIT_FSIZE to that limit
 * before it runs. If the start fails, the wait times out or the child crashes, only the error text
 * is set and nExitCode stays -1; otherwise the exit code, stdout and stderr are all returned.
 */
#include "tests/stores/StoreProbe.h"

#include <QProcess>

#include <csignal>
#include <sys/resource.h>

namespace VRN::Test
{

StoreProbe::Result_t StoreProbe::Run(const TemporaryHome& home, const QStringList& arguments,
                                     std::optional<qint64> fileSizeLimit)
{
    QProcess probe;
    probe.setProcessEnvironment(home.Environment());
    if (fileSizeLimit.has_value())
    {
        const rlim_t nLimit = static_cast<rlim_t>(*fileSizeLimit);
        probe.setChildProcessModifier([nLimit] {
            // A write past the limit then fails with EFBIG instead of killing the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{nLimit, nLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        });
    }
    probe.start(QStringLiteral(VRN_STORE_PROBE), arguments);
    Result_t result;
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit)
    {
        result.sErrors = QStringLiteral("probe did not end normally: ") + probe.errorString();
        return result;
    }
    result.nExitCode = probe.exitCode();
    result.sOutput = QString::fromLocal8Bit(probe.readAllStandardOutput());
    result.sErrors = QString::fromLocal8Bit(probe.readAllStandardError());
    return result;
}

} // namespace VRN::Test
