#pragma once

#ifdef _WIN32
#error "The FTDI driver stand-in is not built on Windows: the device layer uses the vendor's driver there"
#endif

#include <QString>

namespace VRN
{

// Where the USB layer looks for sysfs and device nodes. The environment variable VRN_USB_ROOT=DIR
// moves both under DIR (DIR/sys, DIR/dev): that is how virtual USB devices are attached in tests
// and end-to-end runs. It is read on every call, so it can change between test cases.
class UsbRootPaths
{
public:
    UsbRootPaths() = delete;

    static constexpr const char* s_szRootVariable = "VRN_USB_ROOT";

    // "/sys/" + sRelative, under the root when one is set.
    static QString Sys(const QString& sRelative);
    // "/dev/" + sRelative, under the root when one is set.
    static QString Dev(const QString& sRelative);

private:
    static QString Root();
};

} // namespace VRN
