// What gateways relay to a transmitter device: the input is the relay data, handed to a fresh
// device by two gateways in turn. Whatever the bytes, nothing may crash or read past them; the
// device lists at most the two gateways, its best level is the one they heard (or the floor, which
// never wins) and names one of them; a heartbeat it applied leaves it in range.
#include "devices/zarn/TransmitterDevice.h"
#include "devices/zarn/ZarnDevicePayload.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

using VRN::Fuzz::Require;
using VRN::Zarn::TransmitterDevice;
using Item = TransmitterDevice::Attributes::Item;

namespace
{

VRN::DevicePayload::Ptr_t Relay(const QByteArray& data, const QString& sGatewayId)
{
    const auto pPayload = QSharedPointer<VRN::Zarn::DevicePayload>::create();
    pPayload->type = VRN::Zarn::DevicePayload::RelayedTransmitterFrame;
    pPayload->sourceDeviceId = sGatewayId;
    pPayload->targetDeviceIds = {QStringLiteral("42")};
    pPayload->data = data;
    pPayload->settings = {{VRN::Zarn::DevicePayload::Settings::sRfChannel, 14}};
    return pPayload;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* pArgc, char*** pArgv)
{
    VRN::Fuzz::SilenceQtMessages();
    static QCoreApplication s_App(*pArgc, *pArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TransmitterDevice device(QSharedPointer<VRN::DummyConnector>::create(QStringLiteral("42")));
    const QStringList gateways{QStringLiteral("gw-1"), QStringLiteral("gw-2")};
    for (const QString& sGateway : gateways)
    {
        device.ReadDevicePayload(Relay(bytes, sGateway));
    }

    const QStringList listed = device.GetAttributes()->GetIdsList(Item::sRssiList);
    Require(listed.size() <= gateways.size(), "only the relaying gateways are listed");
    const QString sBest = device.GetValue(Item::sMaxRssiGatewayId).toString();
    const QVariant best = device.GetValue(Item::sMaxRssi);
    Require(sBest.isEmpty() || listed.contains(sBest), "the best gateway is a listed one");
    Require(!listed.isEmpty() || best.isNull(), "a relay that does not open leaves no level");
    Require(listed.isEmpty() || best.toInt() == static_cast<qint8>(bytes.at(1)) || best.toInt() == -128,
            "the best level is the one heard");
    const QVariant counter = device.GetValue(Item::sHeartbeatCounter);
    Require(counter.isNull() || device.GetValue(Item::sInControlRange).toBool(), "an applied heartbeat is in range");
    return 0;
}
