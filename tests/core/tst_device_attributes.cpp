/*
 * Exercises the generic attribute trees: a DeviceAttributes tree built from a family name, a
 * ConnectorAttributes tree built from a protocol or from a raw map, and a DeviceInfoAttributes
 * tree that lists supported models. Each test builds its own tree and reads it back through
 * GetMap, GetValue and the sub-item accessors. The tests check item kinds, value types, conversion
 * on write and copying. A QSignalSpy confirms that refused writes emit no AttributesUpdated
 * signal.
 */
#include "core/ConnectorAttributes.h"
#include "core/DeviceAttributes.h"
#include "core/DeviceInfoAttributes.h"

#include <QSignalSpy>
#include <QtTest>

using VRN::AttributeItem;
using VRN::ConnectorAttributes;
using VRN::DeviceAttributes;
using VRN::DeviceInfoAttributes;
using Item = VRN::DeviceAttributes::Item;
using SubItem = VRN::MapAttributeItem::Item::SubItem;

class DeviceAttributesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A fresh tree holds exactly seven items. GetMap returns a QVariantMap, so the keys come back
    // in alphabetical order, not in the order the tree added them.
    void DeviceTreeStartsWithTheCommonItems()
    {
        const DeviceAttributes tree(QStringLiteral("zarnGateway"));
        const QVariantMap raw = tree.GetMap();
        QCOMPARE(raw.size(), 7);
        QCOMPARE(raw.keys(), QStringList({"family", "firmwareVersion", "id", "isUpdateable", "isUpdating",
                                          "updateMessages", "updateProgress"}));
        // The id stays a null string until SetId is called; the constructor fills in only the
        // family.
        QCOMPARE(tree.GetId(), QString());
        QCOMPARE(tree.GetFamily(), QStringLiteral("zarnGateway"));
        QCOMPARE(tree.GetValue(Item::sFirmwareVersion), QVariant(QStringLiteral("-.-.-")));
        // The firmware version carries four extra sub-items that all start null, while its own
        // value is the placeholder text checked above.
        for (const QString& sPart : {Item::SubItem::sMajor, Item::SubItem::sMinor, Item::SubItem::sRevision,
                                     Item::SubItem::sBuild})
        {
            QVERIFY(tree.GetSubItemMap(Item::sFirmwareVersion).contains(sPart));
            QVERIFY(tree.GetSubItemValue(Item::sFirmwareVersion, sPart).isNull());
        }
        QVERIFY(tree.GetValue(Item::sUpdateProgress).isNull());
        QCOMPARE(tree.GetValue(Item::sIsUpdating), QVariant(false));
        QVERIFY(tree.GetValue(Item::sUpdateMessages).isNull());
        QCOMPARE(tree.GetValue(Item::sIsUpdateable), QVariant(false));

        QVERIFY(tree.IsProperty(Item::sFamily) && tree.IsProperty(Item::sFirmwareVersion));
        for (const QString& sStatus : {Item::sUpdateProgress, Item::sIsUpdating, Item::sUpdateMessages,
                                       Item::sIsUpdateable})
        {
            QVERIFY(tree.IsStatus(sStatus));
        }
        // GetValueType reports the enum as uint32_t, so the expected value is cast to match.
        QCOMPARE(tree.GetValueType(Item::sUpdateProgress), uint32_t(AttributeItem::SignedInteger));
        QCOMPARE(tree.GetValueType(Item::sUpdateMessages), uint32_t(AttributeItem::Variant));
    }

    // Requesting a value for a status item returns false and emits nothing. The isUpdating item
    // still has just three sub-items, so the refused request added none.
    void StatusItemsRefuseRequests()
    {
        DeviceAttributes tree(QStringLiteral("lm60Transmitter"));
        QSignalSpy spy(&tree, &DeviceAttributes::AttributesUpdated);
        QCOMPARE(tree.SetRequestedValue(Item::sIsUpdating, true), QVariant(false));
        QCOMPARE(tree.SetRequestedValue(Item::sIsUpdateable, true), QVariant(false));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(tree.GetSubItemMap(Item::sIsUpdating).size(), 3);
    }

    // Writes to the progress item are converted to int: a numeric string becomes its number, and
    // text that is not a number becomes 0, as in "abc" giving 0.
    void ProgressIsStoredAsANumber_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("int") << QVariant(42) << QVariant(42);
        QTest::newRow("text") << QVariant(QStringLiteral("42")) << QVariant(42);
        QTest::newRow("non-number") << QVariant(QStringLiteral("abc")) << QVariant(0);
    }

    void ProgressIsStoredAsANumber()
    {
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        DeviceAttributes tree(QStringLiteral("recorder"));
        tree.SetValue(Item::sUpdateProgress, input);
        QCOMPARE(tree.GetValue(Item::sUpdateProgress), expected);
        // This check also requires the stored type to be int, not only a value that compares
        // equal.
        QCOMPARE(tree.GetValue(Item::sUpdateProgress).typeId(), QMetaType::Int);
    }

    // The copy must carry the family, the id, the item values and the separately set firmware
    // sub-item. Comparing whole maps covers all of them at once.
    void DeviceCopyKeepsItemsAndValues()
    {
        DeviceAttributes tree(QStringLiteral("corvidChargeDock"));
        tree.SetId(QStringLiteral("CD-1"));
        tree.SetValue(Item::sFirmwareVersion, QStringLiteral("1.2.3"));
        tree.SetSubItemValue(Item::sFirmwareVersion, Item::SubItem::sMajor, 1u);
        tree.SetValue(Item::sUpdateMessages, QStringList{"Started"});
        const DeviceAttributes copy(tree);
        QCOMPARE(copy.GetMap(), tree.GetMap());
        QCOMPARE(copy.GetFamily(), QStringLiteral("corvidChargeDock"));
        QCOMPARE(copy.GetId(), QStringLiteral("CD-1"));
    }

    // A connector tree starts with only id and protocol. Extra items added with AddProperty must
    // survive both the copy constructor and a rebuild from the raw map.
    void ConnectorTreeAndItsCopy()
    {
        ConnectorAttributes tree(QStringLiteral("udp"));
        QCOMPARE(tree.GetMap().keys(), QStringList({"id", "protocol"}));
        QCOMPARE(tree.GetProtocol(), QStringLiteral("udp"));
        QVERIFY(tree.IsProperty(ConnectorAttributes::Item::sProtocol));

        tree.SetId(QStringLiteral("10.0.0.5::20790"));
        tree.AddProperty(QStringLiteral("senderIp"), AttributeItem::String, QStringLiteral("10.0.0.5"));
        // The port is given as an int but read back as 20790u, because the item is declared
        // UnsignedInteger.
        tree.AddProperty(QStringLiteral("senderPort"), AttributeItem::UnsignedInteger, 20790);
        const ConnectorAttributes copy(tree);
        QCOMPARE(copy.GetMap(), tree.GetMap());
        QCOMPARE(copy.GetId(), tree.GetId());
        QCOMPARE(copy.GetValue(QStringLiteral("senderPort")), QVariant(20790u));

        const ConnectorAttributes rebuilt(tree.GetMap());
        QCOMPARE(rebuilt.GetProtocol(), QStringLiteral("udp"));
        QCOMPARE(rebuilt.GetMap(), tree.GetMap());

        // An empty map gives a tree with a null protocol rather than failing.
        const ConnectorAttributes empty(QVariantMap{});
        QCOMPARE(empty.GetProtocol(), QString());
    }

    // Supported models are stored under supportedDevices, keyed by model name. AddDevice returns
    // false for a model already present and keeps the first entry, so ZG-1 still has the
    // manufacturer given first.
    void DeviceInfoListsSupportedModels()
    {
        DeviceInfoAttributes info(QStringLiteral("zarnGateway"));
        QCOMPARE(info.GetMap().keys(), QStringList({"family", "id", "supportedDevices"}));
        QCOMPARE(info.GetFamily(), QStringLiteral("zarnGateway"));
        QVERIFY(info.GetIdsList(DeviceInfoAttributes::Item::s_szSupportedDevices).isEmpty());

        QVERIFY(info.AddDevice(QStringLiteral("ZG-1"), QStringLiteral("Maker")));
        QVERIFY(info.AddDevice(QStringLiteral("ZG-2"), QStringLiteral("Maker")));
        QVERIFY(!info.AddDevice(QStringLiteral("ZG-1"), QStringLiteral("Other")));
        QCOMPARE(info.GetIdsList(DeviceInfoAttributes::Item::s_szSupportedDevices), QStringList({"ZG-1", "ZG-2"}));

        // The nested path picks the supportedDevices entry whose id is ZG-1; the two-argument
        // accessors then read items inside that entry.
        const VRN::AttributeItem::NestedItems_t path{{"supportedDevices", "ZG-1"}};
        QCOMPARE(info.GetValue(path, DeviceInfoAttributes::Item::DeviceMap::s_szModel), QVariant("ZG-1"));
        QCOMPARE(info.GetValue(path, DeviceInfoAttributes::Item::DeviceMap::s_szManufacturer), QVariant("Maker"));
        QVERIFY(info.IsProperty(path, DeviceInfoAttributes::Item::DeviceMap::s_szModel));
        QCOMPARE(info.GetValueType(path, DeviceInfoAttributes::Item::DeviceMap::s_szModel),
                 uint32_t(AttributeItem::Variant));
        QCOMPARE(DeviceInfoAttributes(info).GetMap(), info.GetMap());
    }
};

// Creates a QCoreApplication rather than a GUI application and runs every private slot as a test.
QTEST_GUILESS_MAIN(DeviceAttributesTest)
#include "tst_device_attributes.moc"
