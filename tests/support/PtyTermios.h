#pragma once

#include <cstdint>

namespace VRN::Test
{

// The line settings of a pseudo-terminal, read back the way the kernel holds them, so tests can
// check what the host side applied (baud rate as a number, including rates without a B constant).
class PtyTermios
{
public:
    struct Settings_t
    {
        uint32_t dwBaudRate = 0;
        int iDataBits = 0;
        bool fParity = false;
        int iStopBits = 0;
        bool fHardwareFlowControl = false;
        bool fSoftwareFlowControl = false;
    };

    PtyTermios() = delete;

    static bool Read(int iFd, Settings_t& settings);
    // Through the master, as another program on the host might leave the line.
    static bool Write(int iFd, const Settings_t& settings);
    // A fresh tty echoes what it receives; a USB port that nobody has open receives nothing, so
    // the virtual device must not echo either. Every other setting stays the kernel's default
    // (line editing, CR/NL translation, XON/XOFF), which the host has to switch off itself.
    static bool DisableEcho(int iFd);
};

} // namespace VRN::Test
