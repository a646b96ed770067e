#include "platform/ftd2xx/FtdiTermios.h"

// termios2 lives in the kernel's own header, which cannot be combined with <termios.h>: this file
// includes neither <termios.h> nor anything that pulls it in.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace VRN
{

namespace
{

bool Get(int iFd, termios2& settings)
{
    return ioctl(iFd, TCGETS2, &settings) == 0;
}

bool Put(int iFd, const termios2& settings)
{
    // TCSETS2 applies at once, without draining or flushing, so an open link changes in place.
    return ioctl(iFd, TCSETS2, &settings) == 0;
}

void ApplyBaudRate(termios2& settings, uint32_t dwBaudRate)
{
    // BOTHER takes the rate from c_ispeed/c_ospeed; clearing the input bits makes input follow output.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER;
    settings.c_ispeed = dwBaudRate;
    settings.c_ospeed = dwBaudRate;
}

void Apply8N1(termios2& settings)
{
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    settings.c_cflag |= CS8;
    settings.c_iflag &= ~(INPCK | PARMRK | ISTRIP);
}

void ApplyNoFlowControl(termios2& settings)
{
    settings.c_cflag &= ~CRTSCTS;
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
}

} // namespace

bool FtdiTermios::MakeRaw(int iFd, uint32_t dwBaudRate)
{
    termios2 settings{};
    if (!Get(iFd, settings))
    {
        return false;
    }
    settings.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN | ECHOCTL | ECHOKE);
    settings.c_cflag |= CREAD | CLOCAL;
    // One byte completes a read, no inter-byte timer: with O_NONBLOCK an empty queue gives EAGAIN
    // and a hung-up line gives end of file, so the two cannot be confused.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    Apply8N1(settings);
    ApplyNoFlowControl(settings);
    ApplyBaudRate(settings, dwBaudRate);
    return Put(iFd, settings);
}

bool FtdiTermios::SetBaudRate(int iFd, uint32_t dwBaudRate)
{
    termios2 settings{};
    if (!Get(iFd, settings))
    {
        return false;
    }
    ApplyBaudRate(settings, dwBaudRate);
    return Put(iFd, settings);
}

bool FtdiTermios::GetBaudRate(int iFd, uint32_t& dwBaudRate)
{
    termios2 settings{};
    if (!Get(iFd, settings))
    {
        return false;
    }
    dwBaudRate = settings.c_ospeed;
    return true;
}

bool FtdiTermios::Set8N1(int iFd)
{
    termios2 settings{};
    if (!Get(iFd, settings))
    {
        return false;
    }
    Apply8N1(settings);
    return Put(iFd, settings);
}

bool FtdiTermios::SetNoFlowControl(int iFd)
{
    termios2 settings{};
    if (!Get(iFd, settings))
    {
        return false;
    }
    ApplyNoFlowControl(settings);
    return Put(iFd, settings);
}

bool FtdiTermios::FlushInput(int iFd)
{
    return ioctl(iFd, TCFLSH, TCIFLUSH) == 0;
}

} // namespace VRN
