/*
 * Writes the igmp_max_memberships sysctl file and later writes back the value it read first, but
 * only inside the private network namespace. m_fSet records whether a restore is still owed.
 */
#include "tests/support/net/GroupMembershipLimit.h"

#include "tests/support/NetworkSandbox.h"

#include <QFile>

namespace VRN::Test
{

namespace
{

const QString s_sSetting = QStringLiteral("/proc/sys/net/ipv4/igmp_max_memberships");

} // namespace

GroupMembershipLimit::GroupMembershipLimit(int nLimit)
{
    QFile setting(s_sSetting);
    if (!InPrivateNetwork() || !setting.open(QIODevice::ReadOnly))
    {
        return;
    }
    m_Former = setting.readAll().trimmed();
    // An empty former value leaves the limit unset, since Restore would then have nothing to write
    // back.
    m_fSet = !m_Former.isEmpty() && Write(QByteArray::number(nLimit));
}

GroupMembershipLimit::~GroupMembershipLimit()
{
    Restore();
}

bool GroupMembershipLimit::IsSet() const
{
    return m_fSet;
}

void GroupMembershipLimit::Restore()
{
    if (m_fSet)
    {
        Write(m_Former);
        m_fSet = false;
    }
}

bool GroupMembershipLimit::Write(const QByteArray& value)
{
    QFile setting(s_sSetting);
    return setting.open(QIODevice::WriteOnly) && setting.write(value + '\n') == value.size() + 1;
}

} // namespace VRN::Test
