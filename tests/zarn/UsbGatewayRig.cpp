/*
 * Owns an emulated gateway on its own virtual USB root and the USB gateway device built on that
 * emulator's connector, and exposes the device, its values and the host side's baud rate to tests.
 */
#include "tests/zarn/UsbGatewayRig.h"

#include "tests/zarn/GatewayTestKit.h"

namespace VRN::Test
{

UsbGatewayRig::UsbGatewayRig(const PacketController::Ptr_t& pPackages, const UsbGatewayEmulator::Identity_t& identity,
                             const Zarn::GatewayDevice::UpdateTimings_t& timings)
    : m_pEmulator(std::make_unique<UsbGatewayEmulator>(m_Root, identity))
    , m_pDevice(QSharedPointer<Zarn::UsbGatewayDevice>::create(MakeGatewayConnector(*m_pEmulator), pPackages))
{
    m_pDevice->SetUpdateTimings(timings);
}

UsbGatewayRig::~UsbGatewayRig()
{
    // The device is closed and released before the emulator; the root, a plain member, goes last.
    m_pDevice->Close();
    m_pDevice.reset();
    m_pEmulator.reset();
}

bool UsbGatewayRig::IsValid() const
{
    // True only when the root came up and the emulator obtained a USB device.
    return m_Root.IsValid() && m_pEmulator->UsbDevice() != nullptr;
}

UsbGatewayEmulator& UsbGatewayRig::Emulator() const
{
    return *m_pEmulator;
}

const QSharedPointer<Zarn::UsbGatewayDevice>& UsbGatewayRig::Device() const
{
    return m_pDevice;
}

quint32 UsbGatewayRig::HostBaudRate() const
{
    VirtualUsbDevice* pUsbDevice = m_pEmulator->UsbDevice();
    PtyTermios::Settings_t settings;
    // Gives 0 when there is no USB device or the terminal settings cannot be read.
    return pUsbDevice != nullptr && pUsbDevice->Termios(settings) ? settings.dwBaudRate : 0;
}

QString UsbGatewayRig::Value(const QString& sItem) const
{
    return m_pDevice->GetValue(sItem).toString();
}

} // namespace VRN::Test
