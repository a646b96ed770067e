#pragma once

#include <QProcess>

namespace VRN::Test
{

// Ends a child process together with the test process that started it. A test that dies without
// stopping its children (a crash, a time-out's kill) would otherwise leave them running: a
// program left so keeps scanning its fake USB tree, whose links name pseudo-terminals that later
// tests get again, and holds their ports.
class ChildProcessTie
{
public:
    ChildProcessTie() = delete;

    // Call before the process starts. The kernel signals the child when the thread that started
    // it ends, so start tied processes from a thread that lasts as long as the test.
    static void Tie(QProcess& process);
};

} // namespace VRN::Test
