#pragma once

#include "devices/Connector.h"
#include "tests/support/devices/FakeLink.h"

#include <atomic>

namespace VRN::Test
{

// An in-memory transport. Copies share the link (the same cable) but open and close on their
// own, like the real transports; OpenCount() tells how many links are open in the process.
class FakeConnector : public Connector
{
    Q_OBJECT

public:
    static inline const QString s_sProtocol = QStringLiteral("fake");

    explicit FakeConnector(const QString& sId);
    explicit FakeConnector(const Connector::Ptr_t& pOther);
    ~FakeConnector() override;

    static int OpenCount();

    FakeLink::Ptr_t GetLink() const;

    bool Init() override;
    bool Open() override;
    void Close() override;
    bool IsConnected() const override;
    bool Write(const QByteArray& bytes) const override;
    bool Read(QByteArray& bytes) const override;
    void BuildDefaultAttributes() const override;

private:
    void ConnectLink();

    static std::atomic<int> s_nOpenCount;
    FakeLink::Ptr_t m_pLink;
    bool m_fOpen = false;
};

} // namespace VRN::Test
