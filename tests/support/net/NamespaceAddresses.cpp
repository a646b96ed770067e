/*
 * Builds ip command lines for addresses and veth interfaces and runs them through one ip -batch
 * process that reads from standard input. Every call fails without running anything when it is
 * outside the private network namespace.
 */
#include "tests/support/net/NamespaceAddresses.h"

#include "tests/support/NetworkSandbox.h"

#include <QProcess>

namespace VRN::Test
{

QList<QHostAddress> NamespaceAddresses::Range(int nCount)
{
    QList<QHostAddress> addresses;
    for (int i = 0; i < nCount; ++i)
    {
        addresses.append(QHostAddress(QStringLiteral("192.168.0.%1").arg(101 + i)));
    }
    return addresses;
}

bool NamespaceAddresses::Add(const QString& sInterface, const QList<QHostAddress>& addresses)
{
    QStringList commands;
    for (const QHostAddress& address : addresses)
    {
        // "replace" rather than "add" keeps an address that is already present from failing the
        // batch.
        commands.append(QStringLiteral("addr replace %1/24 dev %2").arg(address.toString(), sInterface));
    }
    return RunIp(commands);
}

bool NamespaceAddresses::AddInterfacePair(const QString& sFirst, const QHostAddress& first, const QString& sSecond,
                                          const QHostAddress& second)
{
    return RunIp({QStringLiteral("link add %1 type veth peer name %2").arg(sFirst, sSecond),
                  QStringLiteral("addr add %1/24 dev %2").arg(first.toString(), sFirst),
                  QStringLiteral("addr add %1/24 dev %2").arg(second.toString(), sSecond),
                  QStringLiteral("link set %1 multicast on up").arg(sFirst),
                  QStringLiteral("link set %1 multicast on up").arg(sSecond)});
}

bool NamespaceAddresses::RemoveInterface(const QString& sInterface)
{
    return RunIp({QStringLiteral("link del %1").arg(sInterface)});
}

bool NamespaceAddresses::RunIp(const QStringList& commands)
{
    if (!InPrivateNetwork())
    {
        return false;
    }
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    // Each command goes on its own line, with a trailing newline so ip reads the last one as
    // complete.
    ip.write((commands.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    ip.closeWriteChannel();
    // Waits up to 30 seconds; a timeout, a crash or a nonzero exit code all count as failure.
    return ip.waitForFinished(30000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

} // namespace VRN::Test
