#pragma once

#include <memory>
#include <mutex>

namespace VRN
{

// Lock tokens.
//
// An object whose state several calls must see unchanged (a device map, a package library, a
// receive buffer, a link) hands out a token: a shared pointer that holds the object's recursive
// mutex locked for as long as any copy of it lives. The caller keeps the token across its calls
// and drops it when done; the object's own operations lock the same mutex, which is recursive,
// so they still work while the caller holds the token on the same thread. Tokens stay on the
// thread that took them.
using LockToken_t = std::shared_ptr<std::scoped_lock<std::recursive_mutex>>;

inline LockToken_t TakeLockToken(std::recursive_mutex& mutex)
{
    return std::make_shared<std::scoped_lock<std::recursive_mutex>>(mutex);
}

} // namespace VRN
