#pragma once

#ifdef _WIN32
#error "The receive event stand-in is not built on Windows: the device layer uses the system's events there"
#endif

// The few Win32 calls the USB connector makes for its receive event, served on Linux by
// VRN::WinEvent. Only what the connector needs is here: unnamed auto-reset events.

using HANDLE = void*;

// Returns null for what this layer does not offer: manual-reset events and named events.
// Security attributes are ignored.
HANDLE CreateEventW(void* pEventAttributes, bool fManualReset, bool fInitialState, const wchar_t* pszName);

// False for a handle that is unknown or closed already. Whoever still watches or sets the
// event keeps it alive until they let go of it.
bool CloseHandle(HANDLE hObject);
