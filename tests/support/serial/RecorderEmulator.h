#pragma once

#include "tests/support/serial/SerialDeviceEmulator.h"

namespace VRN::Test
{

// A Recorder on a virtual USB port: version and serial number on its command line; image
// "recorder" 2.
class RecorderEmulator : public SerialDeviceEmulator
{
    Q_OBJECT

public:
    static inline const QString s_sDescription = QStringLiteral("VRN_17_REC");

    struct Identity_t
    {
        QString sUsbSerial;
        QString sSerialNumber;
        QString sVersion;
        QString sDescription = s_sDescription;
    };

    RecorderEmulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent = nullptr);
};

} // namespace VRN::Test
