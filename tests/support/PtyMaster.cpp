/*
 * Adapts a pty master descriptor to QIODevice. A socket notifier triggers OnReadable(), which
 * drains the descriptor into m_Received and emits readyRead; readData() then hands those bytes
 * out. writeData() writes straight to the descriptor. SetReading() pauses reading by gating the
 * notifier, and a single-shot timer re-enables the notifier after a hang-up.
 */
#include "tests/support/PtyMaster.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace VRN::Test
{

namespace
{

constexpr qint64 s_nReadChunk = 4096;
// After a hang-up the notifier stays off for this long before it watches again.
constexpr int s_iRearmMs = 20;

} // namespace

PtyMaster::PtyMaster(int iFd, QObject* pParent)
    : QIODevice(pParent)
    , m_iFd(iFd)
    , m_pNotifier(new QSocketNotifier(iFd, QSocketNotifier::Read, this))
    , m_pRearmTimer(new QTimer(this))
{
    connect(m_pNotifier, &QSocketNotifier::activated, this, &PtyMaster::OnReadable);
    m_pRearmTimer->setSingleShot(true);
    m_pRearmTimer->setInterval(s_iRearmMs);
    connect(m_pRearmTimer, &QTimer::timeout, this, [this] {
        // Re-arms only while reading is wanted and the device is still open, so a pause set during
        // the delay holds.
        if (m_pNotifier != nullptr && m_fReading)
        {
            m_pNotifier->setEnabled(true);
        }
    });
    // Unbuffered, so QIODevice keeps no read buffer of its own and every read goes through
    // readData() to m_Received.
    QIODevice::open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

PtyMaster::~PtyMaster()
{
    close();
}

int PtyMaster::Fd() const
{
    return m_iFd;
}

bool PtyMaster::isSequential() const
{
    return true;
}

qint64 PtyMaster::bytesAvailable() const
{
    return m_Received.size() + QIODevice::bytesAvailable();
}

void PtyMaster::close()
{
    // Idempotent: the destructor calls close() again, and a second call finds the descriptor
    // already -1.
    if (m_iFd < 0)
    {
        return;
    }
    QIODevice::close();
    m_pRearmTimer->stop();
    // The notifier is deleted before its descriptor is closed, so it never watches a closed
    // descriptor.
    delete m_pNotifier;
    m_pNotifier = nullptr;
    ::close(m_iFd);
    m_iFd = -1;
}

void PtyMaster::SetReading(bool fReading)
{
    m_fReading = fReading;
    if (m_pNotifier != nullptr)
    {
        m_pNotifier->setEnabled(fReading);
    }
}

bool PtyMaster::IsReading() const
{
    return m_fReading;
}

qint64 PtyMaster::readData(char* pData, qint64 nMaxSize)
{
    // Hands out at most what OnReadable() has collected; an empty buffer gives 0, not an error.
    const qint64 nCount = qMin(nMaxSize, static_cast<qint64>(m_Received.size()));
    std::copy_n(m_Received.constData(), nCount, pData);
    m_Received.remove(0, nCount);
    return nCount;
}

qint64 PtyMaster::writeData(const char* pData, qint64 nSize)
{
    if (m_iFd < 0)
    {
        return -1;
    }
    qint64 nWritten = 0;
    // Loops over partial writes: EINTR retries, EAGAIN (pty full) stops with the count so far, and
    // any other error sets the error string.
    while (nWritten < nSize)
    {
        const ssize_t nDone = ::write(m_iFd, pData + nWritten, static_cast<size_t>(nSize - nWritten));
        if (nDone > 0)
        {
            nWritten += nDone;
            continue;
        }
        if (nDone < 0 && errno == EINTR)
        {
            continue;
        }
        if (nDone < 0 && errno != EAGAIN)
        {
            setErrorString(QString::fromLocal8Bit(strerror(errno)));
            // A failure after some bytes went out still reports those bytes; -1 comes only when
            // nothing was written.
            return nWritten > 0 ? nWritten : -1;
        }
        // Reached on EAGAIN or on a write of 0 bytes.
        break;
    }
    return nWritten;
}

void PtyMaster::OnReadable()
{
    // Remembered so readyRead is emitted only when this call added bytes.
    const qsizetype nBefore = m_Received.size();
    char buffer[s_nReadChunk];
    // Reads in 4096-byte chunks until the descriptor has nothing more, so one activation takes
    // everything pending.
    for (;;)
    {
        const ssize_t nRead = ::read(m_iFd, buffer, sizeof(buffer));
        if (nRead > 0)
        {
            m_Received.append(buffer, nRead);
            continue;
        }
        if (nRead < 0 && errno == EINTR)
        {
            continue;
        }
        if (nRead < 0 && errno != EAGAIN)
        {
            // Every host-side descriptor is closed: nothing comes until the host opens the port
            // again, and the pty reports the hang-up until then, so look again a little later.
            m_pNotifier->setEnabled(false);
            m_pRearmTimer->start();
        }
        break;
    }
    if (m_Received.size() > nBefore)
    {
        emit readyRead();
    }
}

} // namespace VRN::Test
