#include "simulation/ZarnSimulatedTransmitterDevice.h"

#include "core/TransmitterDeviceAttributes.h"
#include "core/Utils.h"
#include "devices/zarn/TransmitterPacketBuilder.h"
#include "devices/zarn/ZarnDevicePayload.h"

#include <algorithm>
#include <limits>

namespace VRN::Zarn
{

namespace
{

using Item = TransmitterDeviceAttributes::Attributes::Item;
using Heartbeat_t = TransmitterDevicePayload::Packet::Payload::Heartbeat_t;

// The charge saw-tooth turns at 5 and 95, the MCU temperature moves at most 5 per heartbeat, and
// the heartbeat gap lies within 500 ms of the sleep/wake interval.
constexpr quint8 s_byLowestCharge = 5;
constexpr quint8 s_byHighestCharge = 95;
constexpr int s_nTemperatureStep = 5;
constexpr int s_nPeriodSpread = 500;

// Built once, on the first call, and shared by every transmitter; the reference stays valid for
// the rest of the program.
const AttributeItem::ItemViewList_t& DefaultValues()
{
    static const auto s_pZarnSimulatedTransmitterDefaultValues =
        QSharedPointer<const AttributeItem::ItemViewList_t>::create(AttributeItem::ItemViewList_t{
            {Item::sIsSecured, true},
            {Item::sProductId, 98},
            {Item::sHardwareFeatures, 0},
            {Item::sRfModemPowerInner, 0},
            {Item::sRfModemPowerOuter, 0},
            {Item::sLedEnable, 0},
            {Item::sFrequencyMin, 470125},
            {Item::sFrequencyMax, 607250},
            {Item::sFrequencyStep, 25},
            {Item::sPaPowerCount, 3},
            {Item::sPaPowerLevel1, 2},
            {Item::sPaPowerLevel2, 10},
            {Item::sPaPowerLevel3, 20},
            {Item::sPaPowerLevel4, 0},
            {Item::sPaPowerLevel5, 0},
            {Item::sCompandingTableAvailable, 0},
            {Item::sBatteryDesignedCapacity, 0},
            {Item::sFirmwareVersion, 99},
            {Item::sFirmwareSideVersion, 0},
            {Item::sHardwareVersion, 99},
            {Item::sUiType, 1},
            {Item::sLowFreqRolloffAvailable, 1},
            {Item::sStatLedBrightnessSupported, true},
            {Item::sAudioLedsSupported, true},
            {Item::sAuxButtonAvailable, false},
            {Item::sAuxButtonType, 0},
            {Item::sName, QStringLiteral("SIMVRN")},
            {Item::sSleepWakeInterval, 1500},
            {Item::sSleepWakeDuration, 50},
            {Item::sPaPowerSelected, 2},
            {Item::sFrequency, 607250},
            {Item::sRfModemChannel, 14},
            {Item::sGroupMask, 0},
            {Item::sAudioMicGain, 8},
            {Item::sPowerMode, 0},
            {Item::sMuteMode, 0},
            {Item::sLinkId, 0},
            {Item::sDebugFunction, 0},
            {Item::sCompandingTableSelected, 0},
            {Item::sLowFreqRolloffSelected, 1},
            {Item::sOnOffButtonMode, 1},
            {Item::sHeartbeatLedEnabled, true},
            {Item::sStatLedBrightness, 1},
            {Item::sAudioLedsMode, 1},
            {Item::sAuxButtonMode, 1},
            {Item::sAuxLedsEnabled, false},
            {Item::sBatteryVoltage, 4170},
            {Item::sChargeState, 0},
            {Item::sStatusLock, 1},
            {Item::sEncryptionEnabled, 0},
            {Item::sResetCode, 0},
            {Item::sHeartbeatCounter, 0},
            {Item::sMcuTemperature, 25},
            {Item::sFaultCounter, 0},
            {Item::sBatteryStateOfCharge, 97},
            {Item::sBatteryAverageCurrent, 0},
            {Item::sBatteryTemperature, 25},
            {Item::sBatteryAveragePower, 0},
            {Item::sBatteryFullAvailableCapacity, 0},
            {Item::sBatteryRemainingCapacity, 0},
            {Item::sLastHeartbeat, 0},
            {Item::sInMonitorRange, true},
            {Item::sInControlRange, true},
            {Item::sMaxRssi, -120},
        });
    return *s_pZarnSimulatedTransmitterDefaultValues;
}

// Pins an int to the qint8 range instead of letting the cast wrap: -200 gives -128 and 130 gives
// 127.
qint8 ClampToSigned8(int nValue)
{
    return static_cast<qint8>(
        std::clamp(nValue, int{std::numeric_limits<qint8>::min()}, int{std::numeric_limits<qint8>::max()}));
}

// The transmitter id a decimal device id gives: its low 16 bits; 0 for any other id.
quint16 SourceId(const QString& sDeviceId)
{
    // Base 10 only, so "abc" or "-1" fail and give 0; "70000" gives 70000 - 65536 = 4464.
    bool bOk = false;
    const uint dwId = sDeviceId.toUInt(&bOk, 10);
    return bOk ? static_cast<quint16>(dwId) : 0;
}

} // namespace

// The settings are ignored; the counter falls back to a private one, and the timer is parented to
// the device so it is freed with it.
SimulatedTransmitterDevice::SimulatedTransmitterDevice(const QString& sId, const QVariantMap&,
                                                       const TransactionCounter::Ptr_t& pTransactionCounter)
    : VRN::SimulatedTransmitterDevice(Attributes::Item::Family::sZarnSimulatedTransmitter, sId),
      m_pTransactionCounter(pTransactionCounter ? pTransactionCounter : TransactionCounter::Ptr_t::create()),
      m_pConnector(QSharedPointer<DummyConnector>::create(sId)), m_pHeartbeatTimer(new QTimer(this))
{
    // Defaults go in before any heartbeat can be built, so every frame has values for these items.
    GetAttributes()->SetValues(DefaultValues());
    // Each timeout sends one heartbeat; SendHeartbeat also sets the gap to the next one.
    connect(m_pHeartbeatTimer, &QTimer::timeout, this, &SimulatedTransmitterDevice::SendHeartbeat);
}

SimulatedTransmitterDevice::~SimulatedTransmitterDevice() = default;

// Always succeeds: the first heartbeat follows one drawn period later. Drawing that period already
// raises the heartbeat counter once.
bool SimulatedTransmitterDevice::Init()
{
    m_pHeartbeatTimer->start(GenerateHeartbeatPeriod());
    return true;
}

// Connected means the timer runs: true from Init until Close.
bool SimulatedTransmitterDevice::IsConnected()
{
    return m_pHeartbeatTimer->isActive();
}

// Stops the heartbeats; a later Init starts them again with a new period.
void SimulatedTransmitterDevice::Close()
{
    m_pHeartbeatTimer->stop();
}

Connector::Ptr_t SimulatedTransmitterDevice::GetConnector() const
{
    return m_pConnector;
}

// The transmitter has no inbound path, so payloads, configuration and commands are all dropped.
void SimulatedTransmitterDevice::ReadDevicePayload(DevicePayload::Ptr_t)
{
}

void SimulatedTransmitterDevice::SetConfig(const AttributeItem::ItemViewList_t&)
{
}

void SimulatedTransmitterDevice::SendCommand(const AttributeItem::ItemViewList_t&)
{
}

// Temperature and charge move before the frame is built, so each frame carries the new values. The
// new gap is set before sending, and drawing it raises the heartbeat counter that the frame then
// reports.
void SimulatedTransmitterDevice::SendHeartbeat()
{
    UpdateMcuTemperature();
    UpdateBatteryStateOfCharge();
    m_pHeartbeatTimer->setInterval(GenerateHeartbeatPeriod());
    SendToGateway(BuildHeartbeatFramePacket());
}

// The counter wraps through quint16: 65535 goes to 0. With the default interval of 1500 the gap is
// drawn between 1000 and 2000 ms.
int SimulatedTransmitterDevice::GenerateHeartbeatPeriod()
{
    const auto wCounter = static_cast<quint16>(GetValue(Item::sHeartbeatCounter).toUInt() + 1);
    GetAttributes()->SetValue(Item::sHeartbeatCounter, wCounter);
    const int nInterval = static_cast<int>(GetValue(Item::sSleepWakeInterval).toUInt());
    return Utils::Random(nInterval - s_nPeriodSpread, nInterval + s_nPeriodSpread);
}

// One random step: from the default 25 the next value lies between 20 and 30; at 125 the upper
// bound stays at 127.
void SimulatedTransmitterDevice::UpdateMcuTemperature()
{
    // The bounds stay inside the 8-bit range of the field: a bound that wrapped would turn the
    // range around near either end.
    const qint8 nTemperature = static_cast<qint8>(GetValue(Item::sMcuTemperature).toInt());
    const qint8 nLower = ClampToSigned8(nTemperature - s_nTemperatureStep);
    const qint8 nUpper = ClampToSigned8(nTemperature + s_nTemperatureStep);
    GetAttributes()->SetValue(Item::sMcuTemperature, int{ClampToSigned8(Utils::Random(nLower, nUpper))});
}

// The value is stepped as a quint8 and the direction flips in the same heartbeat that reaches a
// turn. From the default 97, not charging, it falls 96, 95, and so on; the step from 6 to 5 sets
// the charge state, and the next heartbeat gives 6. While charging, the step that reaches 95
// clears it.
void SimulatedTransmitterDevice::UpdateBatteryStateOfCharge()
{
    const bool bCharging = GetValue(Item::sChargeState).toBool();
    auto byCharge = static_cast<quint8>(GetValue(Item::sBatteryStateOfCharge).toUInt());
    if (bCharging)
    {
        ++byCharge;
        if (byCharge >= s_byHighestCharge)
        {
            GetAttributes()->SetValue(Item::sChargeState, false);
        }
    }
    else
    {
        --byCharge;
        if (byCharge <= s_byLowestCharge)
        {
            GetAttributes()->SetValue(Item::sChargeState, true);
        }
    }
    GetAttributes()->SetValue(Item::sBatteryStateOfCharge, byCharge);
}

QByteArray SimulatedTransmitterDevice::BuildHeartbeatFramePacket() const
{
    // Every field of the heartbeat is read fresh from the attributes, so values set elsewhere show
    // up in the next frame.
    const auto v = [this](const QString& sItem) { return GetValue(sItem); };
    const Heartbeat_t heartbeat(
        v(Item::sProductId), v(Item::sFirmwareVersion), v(Item::sFirmwareSideVersion), v(Item::sHardwareVersion),
        v(Item::sLastRssi), v(Item::sPowerMode), v(Item::sMuteMode), v(Item::sChargeState), v(Item::sStatusLock),
        v(Item::sEncryptionEnabled), v(Item::sBatteryVoltage), v(Item::sResetCode), v(Item::sHardwareFeatures),
        v(Item::sAudioMicGain), v(Item::sRfModemChannel), v(Item::sRfModemPowerInner), v(Item::sLedEnable),
        v(Item::sSleepWakeInterval), v(Item::sSleepWakeDuration), v(Item::sFrequency), v(Item::sFrequencyMin),
        v(Item::sFrequencyMax), v(Item::sFrequencyStep), v(Item::sGroupMask), v(Item::sPaPowerCount),
        v(Item::sPaPowerSelected), v(Item::sPaPowerLevel1), v(Item::sPaPowerLevel2), v(Item::sPaPowerLevel3),
        v(Item::sPaPowerLevel4), v(Item::sPaPowerLevel5), v(Item::sCompandingTableAvailable),
        v(Item::sCompandingTableSelected), v(Item::sName), v(Item::sUiType), v(Item::sBatteryStateOfCharge),
        v(Item::sBatteryAverageCurrent), v(Item::sBatteryTemperature), v(Item::sBatteryAveragePower),
        v(Item::sBatteryDesignedCapacity), v(Item::sBatteryFullAvailableCapacity), v(Item::sBatteryRemainingCapacity),
        v(Item::sRfModemPowerOuter), v(Item::sHeartbeatCounter), v(Item::sMcuTemperature), v(Item::sFaultCounter),
        v(Item::sLowFreqRolloffAvailable), v(Item::sLowFreqRolloffSelected), v(Item::sOnOffButtonMode),
        v(Item::sHeartbeatLedEnabled), v(Item::sStatLedBrightnessSupported), v(Item::sStatLedBrightness),
        v(Item::sAudioLedsSupported), v(Item::sAudioLedsMode), v(Item::sAuxButtonMode), v(Item::sAuxButtonAvailable),
        v(Item::sAuxButtonType), v(Item::sAuxLedsEnabled), v(Item::sHasRecorder), v(Item::sTimeCodeJammersAvailable),
        v(Item::sRecordingMode), v(Item::sFrameRate), v(Item::sSamplesSinceMidnight), v(Item::sTimeCodeUserBits),
        v(Item::sTimeCodeAutoForgetWhenIdle), v(Item::sActiveJammers), v(Item::sSampleRate),
        v(Item::sRecordingHoursRemaining), v(Item::sIsJammed), v(Item::sMemoryStatus), v(Item::sRecordingDuration));
    // The link id is cut to its low 16 bits.
    const auto wLinkId = static_cast<quint16>(GetValue(Item::sLinkId).toUInt());
    const bool bSecured = GetValue(Item::sIsSecured).toBool();
    // Draws the next id from the counter shared with the other transmitters of the same
    // controller, or from this transmitter's own counter when it was made without one.
    const quint16 wTransactionId = m_pTransactionCounter->Next();
    // The source id comes from the device id and the destination is the same for every simulated
    // transmitter.
    return TransmitterPacketBuilder::BuildHeartbeatFramePacket(&heartbeat, SourceId(GetId()), s_wDestinationId,
                                                               wTransactionId, wLinkId, bSecured);
}

// Hands the frame to the listeners of DevicePayloadAvailable as a TransmitterFrame payload tagged
// with this device's id; simulated gateways relay such frames to their TCP clients.
void SimulatedTransmitterDevice::SendToGateway(const QByteArray& frame)
{
    const auto pPayload = QSharedPointer<Zarn::DevicePayload>::create();
    pPayload->type = Zarn::DevicePayload::TransmitterFrame;
    pPayload->sourceDeviceId = GetId();
    pPayload->data = frame;
    Q_EMIT DevicePayloadAvailable(pPayload);
}

} // namespace VRN::Zarn
