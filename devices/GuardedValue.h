#pragma once

#include <QMutex>
#include <QMutexLocker>

namespace VRN
{

// A value that one thread sets and others read, such as the time-outs a controller gives the
// devices it builds on its pool threads: every read takes a copy under the lock.
template <typename Value_T>
class GuardedValue
{
public:
    void Set(const Value_T& value)
    {
        const QMutexLocker lock(&m_Lock);
        m_Value = value;
    }

    Value_T Get() const
    {
        const QMutexLocker lock(&m_Lock);
        return m_Value;
    }

private:
    mutable QMutex m_Lock;
    Value_T m_Value{};
};

} // namespace VRN
