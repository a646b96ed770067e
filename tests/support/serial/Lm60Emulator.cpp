/*
 * Sets the base emulator up as an LM60: targets main, radio and codec map to images 2, 4 and 6.
 * The serial-number command answers only after the account packet, and the name command answers
 * without it.
 */
#include "tests/support/serial/Lm60Emulator.h"

namespace VRN::Test
{

Lm60Emulator::Lm60Emulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent)
    : SerialDeviceEmulator(
          root, {identity.sDescription, identity.sUsbSerial, identity.sSerialNumber, identity.sVersion}, pParent)
{
    SetImageIds({{QStringLiteral("main"), 2}, {QStringLiteral("radio"), 4}, {QStringLiteral("codec"), 6}});
    SetCliReply(QStringLiteral("vrn_mfgbrdserialnum tx"), identity.sSerialNumber, true);
    SetCliReply(QStringLiteral("vrn_devname"), identity.sName);
}

} // namespace VRN::Test
