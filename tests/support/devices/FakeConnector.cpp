/*
 * An in-memory connector whose open flag belongs to each object while the link behind it is shared
 * between copies. A process-wide atomic counts the objects that are currently open. Link signals
 * become IncomingData and Disconnected only while this object is open. Write and Read go through
 * the link only when the object is open and the link is plugged.
 */
#include "tests/support/devices/FakeConnector.h"

namespace VRN::Test
{

std::atomic<int> FakeConnector::s_nOpenCount{0};

FakeConnector::FakeConnector(const QString& sId)
    : Connector(QSharedPointer<ConnectorAttributes>::create(s_sProtocol), sId),
      m_pLink(QSharedPointer<FakeLink>::create())
{
    ConnectLink();
}

// pOther is cast to FakeConnector to take its link, so it must be one. The new object starts
// closed, whatever state pOther is in.
FakeConnector::FakeConnector(const Connector::Ptr_t& pOther)
    : Connector(pOther->GetAttributes()), m_pLink(qSharedPointerCast<FakeConnector>(pOther)->GetLink())
{
    ConnectLink();
}

FakeConnector::~FakeConnector()
{
    // Closing here keeps the open count balanced for objects destroyed while still open.
    Close();
}

void FakeConnector::ConnectLink()
{
    connect(m_pLink.data(), &FakeLink::BytesArrived, this, [this] {
        if (m_fOpen)
        {
            Q_EMIT IncomingData();
        }
    });
    connect(m_pLink.data(), &FakeLink::Unplugged, this, [this] {
        if (m_fOpen)
        {
            Q_EMIT Disconnected();
        }
    });
}

int FakeConnector::OpenCount()
{
    return s_nOpenCount.load();
}

FakeLink::Ptr_t FakeConnector::GetLink() const
{
    return m_pLink;
}

bool FakeConnector::Init()
{
    return Open();
}

bool FakeConnector::Open()
{
    if (!m_pLink->IsPlugged())
    {
        return false;
    }
    // A second Open on an open object is not counted again, so the counter tracks open objects
    // rather than calls.
    if (!m_fOpen)
    {
        m_fOpen = true;
        ++s_nOpenCount;
    }
    return true;
}

void FakeConnector::Close()
{
    if (m_fOpen)
    {
        m_fOpen = false;
        --s_nOpenCount;
    }
}

bool FakeConnector::IsConnected() const
{
    return m_fOpen && m_pLink->IsPlugged();
}

bool FakeConnector::Write(const QByteArray& bytes) const
{
    if (!IsConnected())
    {
        return false;
    }
    m_pLink->AppendWritten(bytes);
    return true;
}

bool FakeConnector::Read(QByteArray& bytes) const
{
    if (!IsConnected())
    {
        return false;
    }
    // Takes all queued bytes, so a second Read with no Send in between gives an empty array.
    bytes = m_pLink->TakeIncoming();
    return true;
}

void FakeConnector::BuildDefaultAttributes() const
{
}

} // namespace VRN::Test
