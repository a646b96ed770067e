#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>

namespace VRN::Test
{

// The far end of a fake transport, shared by every copy of one fake connector: what the host
// wrote, what the peer sends, and whether the cable is in.
class FakeLink : public QObject
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<FakeLink>;

    QByteArray TakeWritten();
    void AppendWritten(const QByteArray& bytes);
    QByteArray TakeIncoming();
    bool IsPlugged() const;

    // Peer side.
    void Send(const QByteArray& bytes);
    void Unplug();

Q_SIGNALS:
    // The host wrote these bytes: a peer connected here answers them.
    void Written(const QByteArray& bytes);
    void BytesArrived();
    void Unplugged();

private:
    mutable QMutex m_Mutex;
    QByteArray m_Written;
    QByteArray m_Incoming;
    bool m_fPlugged = true;
};

} // namespace VRN::Test
