#pragma once

#include <QString>

namespace VRN::Test
{

// A storage device that fails as data is written to it: while an instance lives, the system's
// file sync (fsync, fdatasync) of a file whose path holds the given text fails with an I/O error,
// as a failing disk or a stick pulled out reports it. Other files sync as ever. Only the
// executable that compiles this file in is affected.
class FailingSync
{
public:
    explicit FailingSync(const QString& sPathPart);
    ~FailingSync();
    FailingSync(const FailingSync&) = delete;
    FailingSync& operator=(const FailingSync&) = delete;

    // The syncs refused so far.
    int Refused() const;
};

} // namespace VRN::Test
