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
    if (!InPrivateNetwork())
    {
        return false;
    }
    QByteArray commands;
    for (const QHostAddress& address : addresses)
    {
        commands += QStringLiteral("addr replace %1/24 dev %2\n").arg(address.toString(), sInterface).toUtf8();
    }
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-batch"), QStringLiteral("-")});
    ip.write(commands);
    ip.closeWriteChannel();
    return ip.waitForFinished(30000) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

} // namespace VRN::Test
