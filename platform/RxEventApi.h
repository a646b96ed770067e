#pragma once

// The receive event of the USB layer: an auto-reset event that the FTDI driver sets when bytes
// arrive (CreateEventW, CloseHandle) and the notifier that watches it (QWinEventNotifier). On
// Windows they are the system's and Qt's own; elsewhere our stand-ins in platform/winevent. The
// interface target vrn_rx_event links the one that applies.

#ifdef _WIN32
#include <windows.h>

#include <QWinEventNotifier>
#else
#include "platform/winevent/QWinEventNotifier.h"
#include "platform/winevent/WinApi.h"
#endif
