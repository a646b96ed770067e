// The items a transmitter or a charge dock holds after its heartbeats, checked against a table
// recorded from the devices: for every transmitter product and for a dock with its bays, each
// row applies two heartbeats of seeded random values (the second one with a change request
// pending) and compares every update the device emitted and its whole tree, value types
// included, with the recorded ones. Times of arrival are compared by type only.
//
// To record the table again after a deliberate change of what a heartbeat writes, run the test
// with VRN_RECORD_HEARTBEAT_ITEMS=1: it then writes the file instead of comparing.

#include "core/AttributeMetaTypes.h"
#include "core/ChargeDockAttributes.h"
#include "devices/DummyConnector.h"
#include "devices/zarn/ChargeDockPacketBuilder.h"
#include "devices/zarn/CorvidChargeDockDevice.h"
#include "devices/zarn/TransmitterDevice.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/zarn/RelayedFrameSource.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::Test::RelayedFrameSource;
using VRN::Zarn::ChargeDockDevicePayload;
using VRN::Zarn::TransmitterDevice;
using ItemViewList_t = VRN::AttributeItem::ItemViewList_t;
using NestedItems_t = VRN::AttributeItem::NestedItems_t;
using TxItem = TransmitterDevice::Attributes::Item;
using DockItem = VRN::ChargeDockAttributes::Attributes::Item;
using DockPayload = ChargeDockDevicePayload::Packet::Payload;
using Heartbeat_t = RelayedFrameSource::Heartbeat_t;

namespace
{

const QString s_sTablePath = QStringLiteral(VRN_HEARTBEAT_ITEMS_TABLE);
constexpr quint16 s_wTransmitterId = 42;
constexpr quint32 s_dwDockId = 12345;
constexpr quint8 s_byBayCount = 3;

// Texts from random records hold any character: line breaks and the like are percent-encoded.
QString Escaped(const QString& sText)
{
    return QString::fromLatin1(sText.toUtf8().toPercentEncoding(" .-_|:/()"));
}

// A value with its type: maps and lists element by element, times by their type alone (they
// differ from run to run), everything else as "type:text".
QString Typed(const QVariant& value)
{
    switch (value.typeId())
    {
    case QMetaType::UnknownType:
        return QStringLiteral("null");
    case QMetaType::QVariantMap:
    {
        QStringList entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
        {
            entries.append(it.key() + QLatin1Char('=') + Typed(it.value()));
        }
        return QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case QMetaType::QVariantList:
    {
        QStringList elements;
        for (const QVariant& element : value.toList())
        {
            elements.append(Typed(element));
        }
        return QLatin1Char('[') + elements.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case QMetaType::QString:
        return QStringLiteral("QString:") + Escaped(value.toString());
    case QMetaType::QStringList:
        return QStringLiteral("QStringList:") + Escaped(value.toStringList().join(QLatin1Char('|')));
    case QMetaType::QDateTime:
        return QStringLiteral("QDateTime");
    case QMetaType::QByteArray:
        return QStringLiteral("QByteArray:") + QString::fromLatin1(value.toByteArray().toHex());
    default:
        return QString::fromLatin1(value.typeName()) + QLatin1Char(':') + value.toString();
    }
}

QString TypedPath(const NestedItems_t& path)
{
    QStringList steps;
    for (const auto& [sList, sId] : path)
    {
        steps.append(sList + QLatin1Char('/') + sId);
    }
    return steps.join(QLatin1Char('/'));
}

// One line per leaf of a raw tree: its path, its name and its sub-items.
void AddTreeLines(const QString& sPrefix, const NestedItems_t& path, const QVariantMap& map, QStringList& lines)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it)
    {
        if (it.value().typeId() != QMetaType::QVariantList)
        {
            lines.append(QStringLiteral("%1 | tree | %2 | %3 | %4").arg(sPrefix, TypedPath(path), it.key(),
                                                                        Typed(it.value())));
            continue;
        }
        for (const QVariant& element : it.value().toList())
        {
            const QVariantMap nested = element.toMap();
            NestedItems_t nestedPath = path;
            nestedPath.append({it.key(), nested.value("id").toMap().value("value").toString()});
            AddTreeLines(sPrefix, nestedPath, nested, lines);
        }
    }
}

// Lets the clock move on, so that a heartbeat's time of arrival differs from the previous one's
// and is reported as a change every time.
void LetTheClockMove()
{
    const QDateTime last = QDateTime::currentDateTime();
    QTRY_VERIFY(QDateTime::currentDateTime() > last);
}

// One step of a row: every update the device emitted since the last step, one line per item,
// and, when asked, its whole tree afterwards.
void AddStepLines(const QString& sPrefix, QSignalSpy& updates, const VRN::Device& device, bool fWithTree,
                  QStringList& lines)
{
    // The tree's own updates reach the device queued.
    QCoreApplication::processEvents();
    for (qsizetype nUpdate = 0; nUpdate < updates.size(); ++nUpdate)
    {
        for (const VRN::AttributeItem::ItemView_t& view : updates.at(nUpdate).at(2).value<ItemViewList_t>())
        {
            lines.append(QStringLiteral("%1 | update %2 | %3 | %4 | %5")
                             .arg(sPrefix)
                             .arg(nUpdate)
                             .arg(TypedPath(view.nestedItems), view.sItem, Typed(view.value)));
        }
    }
    updates.clear();
    if (fWithTree)
    {
        AddTreeLines(sPrefix, {}, device.GetAttributes()->GetMap(), lines);
    }
}

// A heartbeat of the product with seeded random values in every field its layout has.
Heartbeat_t RandomHeartbeat(quint8 byProduct, quint32 dwSeed, quint16 wCounter)
{
    const int nLength = byProduct == 1 ? 85 : 95;
    QByteArray record = VRN::Test::RandomBytes(nLength, dwSeed);
    record[0] = static_cast<char>(byProduct);
    Heartbeat_t heartbeat;
    if (!VRN::Zarn::TransmitterDevicePayload::Packet::Payload::DecodeHeartbeat(record, heartbeat))
    {
        qFatal("heartbeat not decoded");
    }
    heartbeat.wHeartbeatCounter = wCounter;
    return heartbeat;
}

struct TransmitterRow_t
{
    quint8 byProduct = 0;
    quint32 dwSeed = 0;
    // Product 4 shows its frequency allocation only with a group; 0 keeps the device's side version.
    bool fNoGroup = false;
    bool fNoSideVersion = false;
};

void AddTransmitterRow(const QString& sRow, const TransmitterRow_t& row, QStringList& lines)
{
    auto pDevice = QSharedPointer<TransmitterDevice>::create(
        QSharedPointer<VRN::DummyConnector>::create(QString::number(s_wTransmitterId)));
    QSignalSpy updates(pDevice.data(), &VRN::Device::AttributesUpdated);
    RelayedFrameSource source;
    QObject::connect(&source, &RelayedFrameSource::DevicePayloadAvailable, pDevice.data(),
                     &TransmitterDevice::ReadDevicePayload);
    for (int nStep = 0; nStep < 2; ++nStep)
    {
        Heartbeat_t heartbeat = RandomHeartbeat(row.byProduct, row.dwSeed * 100 + static_cast<quint32>(nStep),
                                                static_cast<quint16>(10 + nStep));
        heartbeat.wFrequencyAllocGroupId = row.fNoGroup ? 0 : heartbeat.wFrequencyAllocGroupId;
        heartbeat.byFirmwareSideVersion = row.fNoSideVersion ? 0 : heartbeat.byFirmwareSideVersion;
        if (nStep == 1)
        {
            // The second heartbeat completes one pending request and leaves another pending.
            pDevice->GetAttributes()->SetRequestedValue(TxItem::sName, heartbeat.sName);
            pDevice->GetAttributes()->SetRequestedValue(TxItem::sGroupMask, heartbeat.dwGroupMask ^ 1u);
            QCoreApplication::processEvents();
        }
        LetTheClockMove();
        RelayedFrameSource::Gateway_t gateway;
        gateway.nRssi = static_cast<qint8>(-40 - nStep);
        source.Send(RelayedFrameSource::Relay(
            RelayedFrameSource::HeartbeatFrame(heartbeat, s_wTransmitterId, static_cast<quint16>(70 + nStep),
                                               nStep == 0),
            gateway));
        AddStepLines(QStringLiteral("%1 | step %2").arg(sRow).arg(nStep), updates, *pDevice, nStep == 1, lines);
    }
}

QByteArray DockFrame(ChargeDockDevicePayload::CommandId_e command, const QByteArray& record)
{
    return VRN::Zarn::ChargeDockPacketBuilder::BuildFramePacket(command, record, s_dwDockId, 1, 9);
}

QByteArray DeviceHeartbeatRecord(quint32 dwSeed)
{
    DockPayload::DeviceHeartbeat_t heartbeat =
        DockPayload::DecodeDeviceHeartbeat(VRN::Test::RandomBytes(DockPayload::s_nDeviceHeartbeatLength, dwSeed));
    heartbeat.byBayCount = s_byBayCount;
    return DockPayload::RawDeviceHeartbeat_t(heartbeat).ToBytes();
}

QByteArray BayHeartbeatRecord(quint32 dwSeed, quint8 byBay)
{
    QByteArray record = VRN::Test::RandomBytes(DockPayload::s_nBayHeartbeatLength, dwSeed);
    record[0] = static_cast<char>(ChargeDockDevicePayload::s_byBayHeartbeatVersion);
    record[1] = static_cast<char>(byBay);
    return record;
}

void AddDockRow(const QString& sRow, quint32 dwSeed, QStringList& lines)
{
    auto pDevice = QSharedPointer<VRN::Zarn::CorvidChargeDockDevice>::create(
        QSharedPointer<VRN::DummyConnector>::create(QString::number(s_dwDockId)), nullptr);
    QSignalSpy updates(pDevice.data(), &VRN::Device::AttributesUpdated);
    const auto apply = [&](ChargeDockDevicePayload::CommandId_e command, const QByteArray& record) {
        pDevice->HandleCrc16Packet(VRN::ICrc16SerialProtocol::Command_e::Standard,
                                   VRN::ICrc16SerialProtocol::SubCommand_e::ChargeDock, DockFrame(command, record));
    };
    for (quint32 nStep = 0; nStep < 2; ++nStep)
    {
        const quint32 dwStepSeed = dwSeed * 100 + nStep * 10;
        if (nStep == 1)
        {
            // One request the heartbeat completes, one it leaves pending.
            const DockPayload::BayHeartbeat_t next =
                DockPayload::DecodeBayHeartbeat(BayHeartbeatRecord(dwStepSeed + 1, 0));
            const NestedItems_t bay0{{DockItem::sBays, QStringLiteral("0")}};
            pDevice->GetAttributes()->SetRequestedValue(bay0, DockItem::BayItem::sMode, next.byMode);
            pDevice->GetAttributes()->SetRequestedValue(bay0, DockItem::BayItem::sCycleTarget,
                                                        next.wCycleTarget ^ 1u);
            QCoreApplication::processEvents();
        }
        apply(ChargeDockDevicePayload::CommandId_e::DeviceHeartbeat, DeviceHeartbeatRecord(dwStepSeed));
        AddStepLines(QStringLiteral("%1 | step %2 dock").arg(sRow).arg(nStep), updates, *pDevice, false, lines);
        for (quint8 byBay = 0; byBay < s_byBayCount; ++byBay)
        {
            LetTheClockMove();
            apply(ChargeDockDevicePayload::CommandId_e::BayHeartbeat,
                  BayHeartbeatRecord(dwStepSeed + 1 + byBay, byBay));
            AddStepLines(QStringLiteral("%1 | step %2 bay %3").arg(sRow).arg(nStep).arg(byBay), updates, *pDevice,
                         nStep == 1 && byBay + 1 == s_byBayCount, lines);
        }
    }
}

QStringList Table()
{
    QStringList lines;
    const QList<std::pair<QString, TransmitterRow_t>> transmitters{
        {"compact (1)", {1, 1}},
        {"compact (1), second seed", {1, 2}},
        {"full (3)", {3, 3}},
        {"full (3), no side version", {3, 4, false, true}},
        {"full with frequency allocation (4), group", {4, 5}},
        {"full with frequency allocation (4), no group", {4, 6, true}},
        {"simulated (98)", {98, 7}},
        {"simulated (98), second seed", {98, 8}},
    };
    for (const auto& [sName, row] : transmitters)
    {
        AddTransmitterRow(QStringLiteral("transmitter ") + sName, row, lines);
    }
    for (const quint32 dwSeed : {11u, 12u})
    {
        AddDockRow(QStringLiteral("corvid dock, seed %1").arg(dwSeed), dwSeed, lines);
    }
    return lines;
}

} // namespace

class HeartbeatItemsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VRN::AttributeMetaTypes::Register(); }

    void HeartbeatsOfEveryProductWriteTheRecordedItems()
    {
        const QStringList actual = Table();
        QFile file(s_sTablePath);
        if (qEnvironmentVariableIntValue("VRN_RECORD_HEARTBEAT_ITEMS") == 1)
        {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
            file.write(actual.join(QLatin1Char('\n')).toUtf8() + '\n');
            QSKIP("table recorded");
        }
        QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(s_sTablePath));
        const QStringList expected = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < std::min(expected.size(), actual.size()); ++i)
        {
            QCOMPARE(actual.at(i), expected.at(i));
        }
        QCOMPARE(actual.size(), expected.size());
    }
};

QTEST_GUILESS_MAIN(HeartbeatItemsTest)
#include "tst_heartbeat_items.moc"
