#pragma once

#include "devices/Scanner.h"

#include <QStringList>

namespace VRN::Test
{

// Finds the fake transports the test has plugged in: every Scan emits a fresh connector for
// each of them, like the real scanners.
class FakeScanner : public Scanner
{
    Q_OBJECT

public:
    explicit FakeScanner(QObject* pParent);

    // The connector whose copies this scanner hands out; the test keeps it to reach the link.
    Connector::Ptr_t Plug(const QString& sConnectorId);
    void Remove(const QString& sConnectorId);

public Q_SLOTS:
    void Scan() override;

private:
    QMap<QString, Connector::Ptr_t> m_Plugged;
};

} // namespace VRN::Test
