#pragma once

#include <QByteArray>

class QAbstractSocket;

namespace VRN
{

// The socket operations that the network connectors share.
class SocketTransfer
{
public:
    // How long closing waits for a socket that did not drop at once.
    static constexpr int s_nDisconnectTimeout = 30000;

    // Connected, or bound as a listener.
    static bool IsOpen(const QAbstractSocket* pSocket);
    // Writes and flushes; true when the socket took every byte.
    static bool WriteAll(QAbstractSocket& socket, const QByteArray& bytes);
    // Replaces bytes with everything that is waiting. False when the socket delivered fewer
    // bytes than it announced; bytes then holds those it did deliver.
    static bool ReadAvailable(QAbstractSocket& socket, QByteArray& bytes);
    // Removes every connection of the socket's signals, aborts it and waits for it to drop.
    static void Abort(QAbstractSocket& socket);
};

} // namespace VRN
