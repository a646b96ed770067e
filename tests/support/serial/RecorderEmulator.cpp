/*
 * Sets the base emulator up as a Recorder: target recorder maps to image 2, and the serial-number
 * command answers only after the account packet.
 */
#include "tests/support/serial/RecorderEmulator.h"

namespace VRN::Test
{

RecorderEmulator::RecorderEmulator(VirtualUsbRoot& root, const Identity_t& identity, QObject* pParent)
    : SerialDeviceEmulator(
          root, {identity.sDescription, identity.sUsbSerial, identity.sSerialNumber, identity.sVersion}, pParent)
{
    SetImageIds({{QStringLiteral("recorder"), 2}});
    SetCliReply(QStringLiteral("vrn_mfgbrdserialnum"), identity.sSerialNumber, true);
}

} // namespace VRN::Test
