/*
 * Keeps every payload passed to the Record slot, in arrival order, until Clear is called; every
 * getter reads that one list.
 */
#include "tests/support/zarn/PayloadSink.h"

namespace VRN::Test
{

QList<DevicePayload::Ptr_t> PayloadSink::Payloads() const
{
    return m_Payloads;
}

int PayloadSink::Count() const
{
    return static_cast<int>(m_Payloads.size());
}

DevicePayload::Ptr_t PayloadSink::At(int nIndex) const
{
    // An index out of range gives a null pointer instead of failing.
    return m_Payloads.value(nIndex);
}

DevicePayload::Ptr_t PayloadSink::Last() const
{
    return m_Payloads.isEmpty() ? DevicePayload::Ptr_t() : m_Payloads.last();
}

QList<QByteArray> PayloadSink::Data() const
{
    QList<QByteArray> frames;
    for (const DevicePayload::Ptr_t& pPayload : m_Payloads)
    {
        // Each recorded payload is dereferenced here, so none may be null.
        frames.append(pPayload->data);
    }
    return frames;
}

void PayloadSink::Clear()
{
    m_Payloads.clear();
}

void PayloadSink::Record(DevicePayload::Ptr_t pPayload)
{
    m_Payloads.append(pPayload);
}

} // namespace VRN::Test
