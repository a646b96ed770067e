/*
 * Reads and writes a tty's line settings through the kernel's termios2 ioctls, which carry the
 * baud rate as a plain number in c_ispeed and c_ospeed. Read() maps flag bits into Settings_t.
 * Write() reads the current settings first and replaces only the bits Settings_t covers.
 * DisableEcho() clears just the echo bits, and each returns false when an ioctl fails.
 */
#include "tests/support/PtyTermios.h"

// termios2 comes from the kernel's header, which cannot be combined with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace VRN::Test
{

namespace
{

int DataBits(tcflag_t cflag)
{
    switch (cflag & CSIZE)
    {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        // CSIZE holds one of four values, so only CS8 reaches the default.
        return 8;
    }
}

tcflag_t CSizeFlag(int iDataBits)
{
    switch (iDataBits)
    {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        // Any count other than 5, 6 or 7, such as 0 or 9, is written as CS8.
        return CS8;
    }
}

} // namespace

bool PtyTermios::Read(int iFd, Settings_t& settings)
{
    termios2 kernel{};
    if (ioctl(iFd, TCGETS2, &kernel) != 0)
    {
        return false;
    }
    settings.dwBaudRate = kernel.c_ospeed;
    settings.iDataBits = DataBits(kernel.c_cflag);
    settings.fParity = (kernel.c_cflag & PARENB) != 0;
    // CSTOPB set means two stop bits; clear means one.
    settings.iStopBits = (kernel.c_cflag & CSTOPB) != 0 ? 2 : 1;
    settings.fHardwareFlowControl = (kernel.c_cflag & CRTSCTS) != 0;
    // Either direction of XON/XOFF counts as software flow control.
    settings.fSoftwareFlowControl = (kernel.c_iflag & (IXON | IXOFF)) != 0;
    return true;
}

bool PtyTermios::Write(int iFd, const Settings_t& settings)
{
    termios2 kernel{};
    if (ioctl(iFd, TCGETS2, &kernel) != 0)
    {
        return false;
    }
    // Clears both the output baud field and the input one, which sits IBSHIFT bits higher, before
    // BOTHER marks the speed as given numerically in c_ispeed and c_ospeed.
    kernel.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | CSTOPB | CRTSCTS);
    kernel.c_cflag |= BOTHER | CSizeFlag(settings.iDataBits);
    kernel.c_cflag |= settings.fParity ? PARENB : 0;
    kernel.c_cflag |= settings.iStopBits == 2 ? CSTOPB : 0;
    kernel.c_cflag |= settings.fHardwareFlowControl ? CRTSCTS : 0;
    kernel.c_iflag &= ~(IXON | IXOFF);
    kernel.c_iflag |= settings.fSoftwareFlowControl ? (IXON | IXOFF) : 0;
    kernel.c_ispeed = settings.dwBaudRate;
    kernel.c_ospeed = settings.dwBaudRate;
    return ioctl(iFd, TCSETS2, &kernel) == 0;
}

bool PtyTermios::DisableEcho(int iFd)
{
    termios2 kernel{};
    if (ioctl(iFd, TCGETS2, &kernel) != 0)
    {
        return false;
    }
    kernel.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL | ECHOKE);
    return ioctl(iFd, TCSETS2, &kernel) == 0;
}

} // namespace VRN::Test
