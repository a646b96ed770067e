#pragma once

#include "tests/support/serial/SerialDeviceEmulator.h"

namespace VRN::Test
{

// An LM60 transmitter on a virtual USB port: version, serial number (after the account packet)
// and name on its command line; images "main" 2, "radio" 4 and "codec" 6.
class Lm60Emulator : public SerialDeviceEmulator
{
    Q_OBJECT

public:
    static inline const QString s_sDescription = QStringLiteral("LM60 Transmitter");

    struct Identity_t
    {
        QString sUsbSerial;
        QString sSerialNumber;
        QString sName;
        QString sVersion;
        QString sDescription = s_sDescription;
    };

    Lm60Emulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent = nullptr);
};

} // namespace VRN::Test
