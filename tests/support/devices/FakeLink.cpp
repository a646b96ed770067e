/*
 * Keeps the two byte queues and the plug flag of a fake cable behind one mutex. Every method that
 * changes them emits its signal only after the lock is released.
 */
#include "tests/support/devices/FakeLink.h"

namespace VRN::Test
{

QByteArray FakeLink::TakeWritten()
{
    QMutexLocker lock(&m_Mutex);
    return std::exchange(m_Written, {});
}

void FakeLink::AppendWritten(const QByteArray& bytes)
{
    {
        QMutexLocker lock(&m_Mutex);
        m_Written.append(bytes);
    }
    // Emitting outside the lock lets a directly connected receiver call back into TakeWritten or
    // Send without blocking on the same mutex.
    Q_EMIT Written(bytes);
}

QByteArray FakeLink::TakeIncoming()
{
    QMutexLocker lock(&m_Mutex);
    return std::exchange(m_Incoming, {});
}

bool FakeLink::IsPlugged() const
{
    QMutexLocker lock(&m_Mutex);
    return m_fPlugged;
}

void FakeLink::Send(const QByteArray& bytes)
{
    {
        QMutexLocker lock(&m_Mutex);
        m_Incoming.append(bytes);
    }
    Q_EMIT BytesArrived();
}

void FakeLink::Unplug()
{
    {
        QMutexLocker lock(&m_Mutex);
        m_fPlugged = false;
    }
    Q_EMIT Unplugged();
}

} // namespace VRN::Test
