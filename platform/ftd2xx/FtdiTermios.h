#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

#include <cstdint>

namespace VRN
{

// Line settings of an open tty through the kernel's termios2 interface, which takes any baud
// rate as a number. Each call reports failure by false and leaves errno set.
class FtdiTermios
{
public:
    FtdiTermios() = delete;

    // Raw bytes both ways, 8N1, no flow control, modem lines ignored, receiver on. Reads never
    // wait inside the kernel for a count or a time (the caller polls).
    static bool MakeRaw(int iFd, uint32_t dwBaudRate);
    static bool SetBaudRate(int iFd, uint32_t dwBaudRate);
    // The output rate in force; the kernel writes back the rate it accepted.
    static bool GetBaudRate(int iFd, uint32_t& dwBaudRate);
    static bool Set8N1(int iFd);
    static bool SetNoFlowControl(int iFd);
    static bool FlushInput(int iFd);
};

} // namespace VRN
