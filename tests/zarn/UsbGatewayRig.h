#pragma once

#include "devices/zarn/UsbGatewayDevice.h"
#include "firmware/PacketController.h"
#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"

#include <memory>

namespace VRN::Test
{

// An emulated gateway on a virtual USB root of its own, and the USB gateway device on its port,
// made the way the gateway controller makes it, with the update timings given. The device is closed and goes before the
// emulator, the emulator before the root.
class UsbGatewayRig
{
public:
    explicit UsbGatewayRig(const PacketController::Ptr_t& pPackages,
                           const UsbGatewayEmulator::Identity_t& identity = {},
                           const Zarn::GatewayDevice::UpdateTimings_t& timings = {});
    ~UsbGatewayRig();
    UsbGatewayRig(const UsbGatewayRig&) = delete;
    UsbGatewayRig& operator=(const UsbGatewayRig&) = delete;

    bool IsValid() const;
    UsbGatewayEmulator& Emulator() const;
    const QSharedPointer<Zarn::UsbGatewayDevice>& Device() const;
    // The rate the host side of the port has set; 0 once unplugged.
    quint32 HostBaudRate() const;
    QString Value(const QString& sItem) const;

private:
    VirtualUsbRoot m_Root;
    std::unique_ptr<UsbGatewayEmulator> m_pEmulator;
    QSharedPointer<Zarn::UsbGatewayDevice> m_pDevice;
};

} // namespace VRN::Test
