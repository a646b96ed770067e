#pragma once

#include <QByteArray>
#include <QIODevice>

class QSocketNotifier;
class QTimer;

namespace VRN::Test
{

// The device side of a virtual USB serial port: the master of its pseudo-terminal as a QIODevice.
// Bytes the host writes arrive through readyRead; bytes written here reach the host's tty.
// write() never blocks: it returns how much the pty took (everything, unless the host has left
// tens of kilobytes unread). Closing it hangs the host side up, as pulling the cable does.
class PtyMaster : public QIODevice
{
    Q_OBJECT

public:
    // Takes over the descriptor, which must be non-blocking.
    explicit PtyMaster(int iFd, QObject* pParent = nullptr);
    ~PtyMaster() override;

    int Fd() const;
    bool isSequential() const override;
    qint64 bytesAvailable() const override;
    void close() override;

    // While not reading, bytes stay in the pty, so the host's writes back up once it is full:
    // a device that stops taking data.
    void SetReading(bool fReading);
    bool IsReading() const;

protected:
    qint64 readData(char* pData, qint64 nMaxSize) override;
    qint64 writeData(const char* pData, qint64 nSize) override;

private:
    void OnReadable();

    int m_iFd;
    QSocketNotifier* m_pNotifier = nullptr;
    QTimer* m_pRearmTimer = nullptr;
    bool m_fReading = true;
    QByteArray m_Received;
};

} // namespace VRN::Test
