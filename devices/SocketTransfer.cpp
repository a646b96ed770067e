#include "devices/SocketTransfer.h"

#include <QAbstractSocket>

namespace VRN
{

bool SocketTransfer::IsOpen(const QAbstractSocket* pSocket)
{
    if (pSocket == nullptr)
    {
        return false;
    }
    const QAbstractSocket::SocketState state = pSocket->state();
    return state == QAbstractSocket::ConnectedState || state == QAbstractSocket::BoundState;
}

bool SocketTransfer::WriteAll(QAbstractSocket& socket, const QByteArray& bytes)
{
    const qint64 nWritten = socket.write(bytes);
    socket.flush();
    return nWritten == bytes.size();
}

bool SocketTransfer::ReadAvailable(QAbstractSocket& socket, QByteArray& bytes)
{
    const qint64 nAvailable = socket.bytesAvailable();
    if (nAvailable < 1)
    {
        bytes.clear();
        return true;
    }
    bytes = QByteArray(nAvailable, '\0');
    qint64 nTotal = 0;
    while (nTotal < nAvailable)
    {
        const qint64 nRead = socket.read(bytes.data() + nTotal, nAvailable - nTotal);
        if (nRead <= 0)
        {
            break;
        }
        nTotal += nRead;
    }
    bytes.truncate(nTotal);
    return nTotal == nAvailable;
}

void SocketTransfer::Abort(QAbstractSocket& socket)
{
    // Aborting a connected socket emits its disconnected at once: the receivers go first, so
    // that closing on purpose is not reported as a lost link.
    socket.disconnect();
    socket.abort();
    if (socket.state() != QAbstractSocket::UnconnectedState)
    {
        socket.waitForDisconnected(s_nDisconnectTimeout);
    }
}

} // namespace VRN
