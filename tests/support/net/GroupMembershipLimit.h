#pragma once

#include <QByteArray>

namespace VRN::Test
{

// Sets how many multicast groups one socket may join in the private network namespace
// (net.ipv4.igmp_max_memberships), so that the system refuses joins beyond it; the former limit
// comes back with Restore or when destroyed. Only inside the namespace of tools/netns-run.
class GroupMembershipLimit
{
public:
    explicit GroupMembershipLimit(int nLimit);
    ~GroupMembershipLimit();
    GroupMembershipLimit(const GroupMembershipLimit&) = delete;
    GroupMembershipLimit& operator=(const GroupMembershipLimit&) = delete;

    // True when the limit is in force.
    bool IsSet() const;
    void Restore();

private:
    static bool Write(const QByteArray& value);

    QByteArray m_Former;
    bool m_fSet = false;
};

} // namespace VRN::Test
