#include "core/AttributeMetaTypes.h"
#include "core/TransmitterDeviceAttributes.h"
#include "devices/UsbConnector.h"
#include "devices/serial/ICrc16SerialProtocol.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/CorvidChargeDockDevice.h"
#include "devices/zarn/TransmitterDevice.h"
#include "tests/support/zarn/RelayedFrameSource.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

using VRN::Zarn::ChargeDockDevice;
using VRN::Zarn::TransmitterDevice;
using VRN::Test::RelayedFrameSource;
using ItemViewList_t = VRN::AttributeItem::ItemViewList_t;

namespace
{

const QString s_sTransmitter = QStringLiteral("transmitter in range");
const QString s_sDock = QStringLiteral("dock heartbeat watchdog");
// A loaded machine only makes a timer later: a time-out that ends before this share of its length
// ended early.
constexpr double s_dLatestEarlyShare = 0.97;

// A device whose presence one time-out decides: refresh() is what keeps it present (a heartbeat).
struct Watched_t
{
    VRN::Device::Ptr_t pDevice;
    std::function<void()> refresh;
    std::function<bool()> isPresent;
};

Watched_t Transmitter(uint32_t dwTimeout, RelayedFrameSource& source)
{
    TransmitterDevice::Timeouts_t timeouts;
    timeouts.dwRange = dwTimeout;
    const auto pDevice =
        QSharedPointer<TransmitterDevice>::create(QSharedPointer<VRN::DummyConnector>::create("42"), timeouts);
    QObject::connect(&source, &RelayedFrameSource::DevicePayloadAvailable, pDevice.data(),
                     &TransmitterDevice::ReadDevicePayload);
    using Item = VRN::TransmitterDeviceAttributes::Attributes::Item;
    return {pDevice, [&source] { source.SendHeartbeat(42, 1); },
            [pDevice] { return pDevice->GetValue(Item::sInControlRange).toBool(); }};
}

Watched_t Dock(uint32_t dwTimeout)
{
    const auto pDevice = QSharedPointer<VRN::Zarn::CorvidChargeDockDevice>::create(
        QSharedPointer<VRN::UsbConnector>::create(QStringLiteral("4242")), nullptr);
    ChargeDockDevice::Timeouts_t timeouts;
    timeouts.dwWatchdog = dwTimeout;
    pDevice->SetTimeouts(timeouts);
    using Payload = VRN::Zarn::ChargeDockDevicePayload::Packet::Payload;
    const QByteArray record = Payload::RawDeviceHeartbeat_t(Payload::DeviceHeartbeat_t()).ToBytes();
    const QByteArray frame = VRN::Zarn::ChargeDockPacketBuilder::BuildFramePacket(
        VRN::Zarn::ChargeDockDevicePayload::CommandId_e::DeviceHeartbeat, record, 4242, 1, 0);
    return {pDevice,
            [pDevice, frame] {
                pDevice->HandleCrc16Packet(VRN::ICrc16SerialProtocol::Command_e::Standard,
                                           VRN::ICrc16SerialProtocol::SubCommand_e::ChargeDock, frame);
            },
            [pDevice] { return pDevice->IsConnected(); }};
}

} // namespace

// Regression: the transmitter's in-range timer and the dock's heartbeat watchdog ran on coarse
// timers, which may end up to 5 % early: a transmitter was taken out of range 9.56 s after its last
// heartbeat. A time-out that decides whether a device is there holds its length, counted from the
// last heartbeat.
class PresenceTimeoutsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN::AttributeMetaTypes::Register(); }

    void ADeviceStaysPresentUntilItsTimeOut_data()
    {
        QTest::addColumn<QString>("watched");
        QTest::addColumn<uint>("timeout");
        QTest::addColumn<bool>("bHeardAgain");
        for (const QString& sWatched : {s_sTransmitter, s_sDock})
        {
            for (const uint uTimeout : {200u, 500u, 1000u, 1500u})
            {
                QTest::addRow("%s, %u ms", qPrintable(sWatched), uTimeout) << sWatched << uTimeout << false;
            }
            // A heartbeat halfway through the time-out counts it again from there.
            for (const uint uTimeout : {500u, 1500u})
            {
                QTest::addRow("%s, %u ms, heard again halfway", qPrintable(sWatched), uTimeout)
                    << sWatched << uTimeout << true;
            }
        }
    }

    void ADeviceStaysPresentUntilItsTimeOut()
    {
        QFETCH(QString, watched);
        QFETCH(uint, timeout);
        QFETCH(bool, bHeardAgain);
        RelayedFrameSource source;
        const Watched_t device = watched == s_sTransmitter ? Transmitter(timeout, source) : Dock(timeout);
        // The moment the device was seen gone, on a clock started after its time-out was: it reads
        // no more than the time the time-out really ran.
        QElapsedTimer clock;
        qint64 nGoneAt = -1;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
            if (nGoneAt < 0 && !device.isPresent())
            {
                nGoneAt = clock.elapsed();
            }
        });

        device.refresh();
        if (bHeardAgain)
        {
            QTest::qWait(static_cast<int>(timeout / 2));
            QVERIFY(device.isPresent());
            device.refresh();
        }
        clock.start();
        QVERIFY(device.isPresent());
        probe.start();
        QTRY_VERIFY_WITH_TIMEOUT(nGoneAt >= 0, static_cast<int>(timeout) * 3 + 5000);
        QVERIFY2(nGoneAt >= static_cast<qint64>(timeout * s_dLatestEarlyShare),
                 qPrintable(QStringLiteral("gone after %1 ms of %2 ms").arg(nGoneAt).arg(timeout)));
        QVERIFY(!device.isPresent());
    }
};

QTEST_GUILESS_MAIN(PresenceTimeoutsTest)
#include "tst_presence_timeouts.moc"
