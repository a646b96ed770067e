/*
 * Checks that SocketTransfer::ReadAvailable replaces a buffer with exactly the bytes a socket
 * yields, and returns whether they reached the count the socket announced. ShortSocket fakes a
 * socket whose bytesAvailable reports a fixed number while readData hands out only a preset
 * payload. Each data row pairs an announced count with a payload.
 */
#include "devices/SocketTransfer.h"

#include <QTcpSocket>
#include <QtTest>

namespace
{

// A socket that announces more bytes than it can deliver, like one whose connection broke
// while its data were being read.
class ShortSocket : public QTcpSocket
{
public:
    ShortSocket(qint64 nAnnounced, const QByteArray& delivered) : m_nAnnounced(nAnnounced), m_Delivered(delivered)
    {
        // Marking the device open lets QIODevice::read reach readData with no real connection, and
        // Unbuffered keeps QIODevice from holding a read buffer of its own.
        setOpenMode(QIODevice::ReadWrite | QIODevice::Unbuffered);
    }

    qint64 bytesAvailable() const override { return m_nAnnounced; }

protected:
    qint64 readData(char* pData, qint64 nMaxSize) override
    {
        // Consumes what it hands out, so once the payload is spent every later read returns 0.
        const qint64 nCount = qMin(nMaxSize, qint64(m_Delivered.size()));
        memcpy(pData, m_Delivered.constData(), static_cast<size_t>(nCount));
        m_Delivered.remove(0, nCount);
        return nCount;
    }

private:
    qint64 m_nAnnounced;
    QByteArray m_Delivered;
};

} // namespace

class SocketTransferTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ReadAvailableKeepsWhatArrived_data()
    {
        QTest::addColumn<qint64>("nAnnounced");
        QTest::addColumn<QByteArray>("delivered");
        QTest::addColumn<bool>("fComplete");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("all") << qint64(3) << QByteArray("abc") << true << QByteArray("abc");
        QTest::newRow("short") << qint64(10) << QByteArray("abc") << false << QByteArray("abc");
        QTest::newRow("nothing delivered") << qint64(4) << QByteArray() << false << QByteArray();
        // Zero announced yields an empty buffer and true, although "abc" could be delivered: only
        // the announced count is read.
        QTest::newRow("nothing announced") << qint64(0) << QByteArray("abc") << true << QByteArray();
    }

    void ReadAvailableKeepsWhatArrived()
    {
        QFETCH(qint64, nAnnounced);
        QFETCH(QByteArray, delivered);
        QFETCH(bool, fComplete);
        QFETCH(QByteArray, expected);
        ShortSocket socket(nAnnounced, delivered);
        // The stale content shows that the buffer is replaced rather than appended to.
        QByteArray bytes("stale");
        QCOMPARE(VRN::SocketTransfer::ReadAvailable(socket, bytes), fComplete);
        QCOMPARE(bytes, expected);
    }
};

QTEST_GUILESS_MAIN(SocketTransferTest)
#include "tst_socket_transfer.moc"
