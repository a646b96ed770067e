/*
 * Tests the attribute item that keeps its state as a map of named sub-items. It checks which
 * sub-items each kind gets, and how values are converted to the item's value type and held to its
 * minimum, maximum, step and length. It also checks how a requested value on a config item is
 * confirmed by a matching value or fails after a time-out. Requests and their time-outs need an
 * event loop, which QSignalSpy::wait runs. The request time-out is a setting shared by every item,
 * so initTestCase shortens it and cleanupTestCase restores it. Outcomes are observed through the
 * MapAttributeItemUpdated signal, whose second argument is the sub-item map, and through debug
 * messages gathered by MessageCapture.
 */
#include "core/MapAttributeItem.h"
#include "tests/support/MessageCapture.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

using VRN::AttributeItem;
using VRN::MapAttributeItem;
using SubItem = VRN::MapAttributeItem::Item::SubItem;
using Kind = VRN::MapAttributeItem::Item::AttributeType;
using VRN::Test::MessageCapture;

namespace
{

// Request time-out in milliseconds for these tests; waits of three or four times this length show
// that no time-out fired.
constexpr uint32_t s_dwShortTimeout = 150;

// Every item built here is a config item named "setting", the name carried by its update signal.
MapAttributeItem::Ptr_t MakeConfig(AttributeItem::ValueType_e valueType, const QVariant& initialValue = QVariant())
{
    return MapAttributeItem::Ptr_t::create(QStringLiteral("setting"), Kind::sConfig, valueType, initialValue);
}

} // namespace

class MapAttributeItemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A setting shared by every item, so it is changed once here and restored after the last
        // test.
        MapAttributeItem::SetRequestTimeout(s_dwShortTimeout);
    }

    void cleanupTestCase()
    {
        MapAttributeItem::SetRequestTimeout(MapAttributeItem::s_dwDefaultRequestTimeout);
    }

    void SubItemsDependOnTheKind()
    {
        // Config items get nine sub-items, listed in key order. The value type is stored as an
        // unsigned number, 2 for UnsignedInteger.
        const MapAttributeItem config(QStringLiteral("rfChannel"), Kind::sConfig, AttributeItem::UnsignedInteger);
        QCOMPARE(config.GetSubItemMap().keys(),
                 QStringList({"attributeType", "failedRequestValue", "lengthMax", "requestedValue", "value",
                              "valueMax", "valueMin", "valueStep", "valueType"}));
        QCOMPARE(config.GetSubItemValue(SubItem::sValueType).typeId(), QMetaType::UInt);
        QCOMPARE(config.GetValueType(), 2u);
        QVERIFY(config.IsTypeConfig() && !config.IsTypeStatus());

        // Every other kind, and "Config" written with a capital, gets only the attribute type,
        // value and value type. An initial 5 is stored as the text "5" for a String item.
        for (const QString& sKind : {Kind::sProperty, Kind::sStatus, Kind::sCommand, QStringLiteral("Config")})
        {
            const MapAttributeItem item(QStringLiteral("x"), sKind, AttributeItem::String, 5);
            QCOMPARE(item.GetSubItemMap().keys(), QStringList({"attributeType", "value", "valueType"}));
            QCOMPARE(item.GetType(), sKind);
            QCOMPARE(item.GetValue(), QVariant(QStringLiteral("5")));
        }
    }

    void ConvertsToTheValueType_data()
    {
        QTest::addColumn<int>("valueType");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("expectedTypeId");

        // Rows that cannot be converted, such as a map to a number or to text, come back as a null
        // variant with no type.
        const QVariant null;
        const QVariantMap map{{"a", 1}};
        QTest::newRow("variant keeps a list") << int(AttributeItem::Variant) << QVariant(QStringList{"a", "b"})
                                              << QVariant(QStringList{"a", "b"}) << int(QMetaType::QStringList);
        QTest::newRow("signed from text") << int(AttributeItem::SignedInteger) << QVariant("42") << QVariant(42)
                                          << int(QMetaType::Int);
        QTest::newRow("signed negative text")
            << int(AttributeItem::SignedInteger) << QVariant("-6") << QVariant(-6) << int(QMetaType::Int);
        // Text that is not a number converts to 0 of the target type rather than to null.
        QTest::newRow("signed from non-number") << int(AttributeItem::SignedInteger) << QVariant("abc") << QVariant(0)
                                                << int(QMetaType::Int);
        QTest::newRow("signed from map") << int(AttributeItem::SignedInteger) << QVariant(map) << null
                                         << int(QMetaType::UnknownType);
        QTest::newRow("unsigned from text") << int(AttributeItem::UnsignedInteger) << QVariant("42") << QVariant(42u)
                                            << int(QMetaType::UInt);
        QTest::newRow("unsigned from non-number")
            << int(AttributeItem::UnsignedInteger) << QVariant("abc") << QVariant(0u) << int(QMetaType::UInt);
        QTest::newRow("real from text") << int(AttributeItem::Real) << QVariant("2.5") << QVariant(2.5)
                                        << int(QMetaType::Double);
        QTest::newRow("real from int") << int(AttributeItem::Real) << QVariant(-3) << QVariant(-3.0)
                                       << int(QMetaType::Double);
        QTest::newRow("string from int") << int(AttributeItem::String) << QVariant(42) << QVariant("42")
                                         << int(QMetaType::QString);
        QTest::newRow("string from map") << int(AttributeItem::String) << QVariant(map) << null
                                         << int(QMetaType::UnknownType);
        QTest::newRow("boolean from int") << int(AttributeItem::Boolean) << QVariant(1) << QVariant(true)
                                          << int(QMetaType::Bool);
        QTest::newRow("boolean from text") << int(AttributeItem::Boolean) << QVariant("false") << QVariant(false)
                                           << int(QMetaType::Bool);
        const QDateTime moment(QDate(2024, 1, 2), QTime(3, 4, 5));
        QTest::newRow("date-time from text")
            << int(AttributeItem::DateTime) << QVariant(moment.toString(Qt::ISODate)) << QVariant(moment)
            << int(QMetaType::QDateTime);
        // Unparsable text gives an invalid QDateTime, which still has the QDateTime type.
        QTest::newRow("date-time from garbage") << int(AttributeItem::DateTime) << QVariant("garbage")
                                                << QVariant(QDateTime()) << int(QMetaType::QDateTime);
        QTest::newRow("null stays null") << int(AttributeItem::UnsignedInteger) << null << null
                                         << int(QMetaType::UnknownType);
    }

    void ConvertsToTheValueType()
    {
        QFETCH(int, valueType);
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        QFETCH(int, expectedTypeId);
        // QVariant comparison treats numbers of different types as equal, so the type id is
        // checked on its own below.
        const QVariant converted =
            MapAttributeItem::ConvertToValueType(static_cast<AttributeItem::ValueType_e>(valueType), input);
        QCOMPARE(converted, expected);
        QCOMPARE(converted.typeId(), expectedTypeId);
    }

    void ValueTypesAboveTheKnownOnesAreStoredAsText()
    {
        // Built from a raw entry with value type 9, beyond the known types. Any value is then
        // stored as text, so 42 becomes "42".
        MapAttributeItem item(QStringLiteral("x"), QVariantMap{{"attributeType", "status"}, {"valueType", 9}});
        QCOMPARE(item.GetValueType(), 9u);
        QCOMPARE(item.SetValue(42), QVariant(QStringLiteral("42")));
        QCOMPARE(item.GetValue().typeId(), QMetaType::QString);
    }

    void ValidatesAgainstTheLimits_data()
    {
        QTest::addColumn<int>("valueType");
        QTest::addColumn<QVariant>("min");
        QTest::addColumn<QVariant>("max");
        QTest::addColumn<QVariant>("step");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<int>("expectedTypeId");

        const QVariant none;
        const int u = AttributeItem::UnsignedInteger;
        const int s = AttributeItem::SignedInteger;
        const int r = AttributeItem::Real;
        // Rounding is measured from the minimum. With min 100 and step 25, 112 is 12 above 100,
        // under half a step, so it goes to 100, while 113 goes to 125.
        QTest::newRow("u below half step rounds down")
            << u << QVariant(100) << QVariant(1000) << QVariant(25) << QVariant(112) << QVariant(100)
            << int(QMetaType::ULongLong);
        QTest::newRow("u above half step rounds up") << u << QVariant(100) << QVariant(1000) << QVariant(25)
                                                     << QVariant(113) << QVariant(125) << int(QMetaType::ULongLong);
        QTest::newRow("u above max") << u << QVariant(100) << QVariant(1000) << QVariant(25) << QVariant(2000)
                                     << QVariant(1000) << int(QMetaType::ULongLong);
        QTest::newRow("u below min") << u << QVariant(100) << QVariant(1000) << QVariant(25) << QVariant(50)
                                     << QVariant(100) << int(QMetaType::ULongLong);
        // A value already within the limits and on the grid is returned unchanged with its own
        // type, UInt here. Any value that is moved comes back as a 64-bit type, ULongLong or
        // LongLong.
        QTest::newRow("u on the grid keeps its type") << u << QVariant(100) << QVariant(1000) << QVariant(25)
                                                      << QVariant(125) << QVariant(125) << int(QMetaType::UInt);
        // 989 is 14 above 975, so it rounds up to 1000, past max 990, and ends at the max.
        QTest::newRow("u rounded past max ends at max") << u << QVariant(100) << QVariant(990) << QVariant(25)
                                                        << QVariant(989) << QVariant(990) << int(QMetaType::ULongLong);
        QTest::newRow("u text converted then rounded") << u << QVariant(100) << QVariant(1000) << QVariant(25)
                                                       << QVariant("113") << QVariant(125)
                                                       << int(QMetaType::ULongLong);
        // With no minimum the grid is based on zero, and a negative value moves towards zero: -17
        // becomes -10, not -20.
        QTest::newRow("s negative moves towards zero") << s << none << none << QVariant(10) << QVariant(-17)
                                                       << QVariant(-10) << int(QMetaType::LongLong);
        // An exact half step rounds down for integers and reals alike: 15 with step 10 gives 10,
        // and 0.25 with step 0.5 gives 0.
        QTest::newRow("s tie rounds down") << s << none << none << QVariant(10) << QVariant(15) << QVariant(10)
                                           << int(QMetaType::LongLong);
        QTest::newRow("s above half step") << s << none << none << QVariant(10) << QVariant(16) << QVariant(20)
                                           << int(QMetaType::LongLong);
        QTest::newRow("s negative min") << s << QVariant(-50) << QVariant(50) << none << QVariant(-80)
                                        << QVariant(-50) << int(QMetaType::LongLong);
        QTest::newRow("s negative inside") << s << QVariant(-50) << QVariant(50) << none << QVariant(-20)
                                           << QVariant(-20) << int(QMetaType::Int);
        // The grid is based on min -7 with step 5. 0 is 7 above -7, one step plus 2, which is
        // under half a step, so it becomes -2.
        QTest::newRow("s step from negative min") << s << QVariant(-7) << none << QVariant(5) << QVariant(0)
                                                  << QVariant(-2) << int(QMetaType::LongLong);
        QTest::newRow("r tie rounds down") << r << QVariant(0) << none << QVariant(0.5) << QVariant(0.25)
                                           << QVariant(0.0) << int(QMetaType::Double);
        QTest::newRow("r above half step") << r << QVariant(0) << none << QVariant(0.5) << QVariant(0.3)
                                           << QVariant(0.5) << int(QMetaType::Double);
        QTest::newRow("r negative below min") << r << QVariant(0) << QVariant(2.0) << QVariant(0.5) << QVariant(-1.2)
                                              << QVariant(0.0) << int(QMetaType::Double);
        QTest::newRow("r above max") << r << QVariant(0) << QVariant(2.0) << QVariant(0.5) << QVariant(3.7)
                                     << QVariant(2.0) << int(QMetaType::Double);
        QTest::newRow("r unlimited") << r << none << none << none << QVariant(-3.14) << QVariant(-3.14)
                                     << int(QMetaType::Double);
        // A step of 0 turns rounding off but leaves clamping in place.
        QTest::newRow("step 0 does not round") << u << QVariant(10) << QVariant(20) << QVariant(0) << QVariant(13)
                                               << QVariant(13) << int(QMetaType::UInt);
        QTest::newRow("step 0 keeps min") << u << QVariant(10) << QVariant(20) << QVariant(0) << QVariant(5)
                                          << QVariant(10) << int(QMetaType::ULongLong);
        QTest::newRow("step 0 keeps max") << u << QVariant(10) << QVariant(20) << QVariant(0) << QVariant(25)
                                          << QVariant(20) << int(QMetaType::ULongLong);

        // Limits at and beyond the ends of the 64-bit range (damaged data files) stand for those
        // ends, and neither the clamping nor the rounding overflows.
        const qlonglong nMax = std::numeric_limits<qlonglong>::max();
        const qlonglong nMin = std::numeric_limits<qlonglong>::min();
        const qulonglong uMax = std::numeric_limits<qulonglong>::max();
        const QVariant nan(std::numeric_limits<double>::quiet_NaN());
        // An item of any value type keeps the 64-bit values it is given.
        const int v = AttributeItem::Variant;
        // Min -7.8e68 is taken as the smallest 64-bit value. 3 is inside the limits and on a
        // step-1 grid, so it stays an Int.
        QTest::newRow("s huge negative min is the smallest") << s << QVariant(-7.8e68) << none << QVariant(1)
                                                             << QVariant(3) << QVariant(3) << int(QMetaType::Int);
        // Min 7.8e68 is taken as the largest 64-bit value, so 3 is raised to it.
        QTest::newRow("s min beyond the range with a step") << s << QVariant(7.8e68) << none << QVariant(10)
                                                            << QVariant(3) << QVariant(nMax)
                                                            << int(QMetaType::LongLong);
        // The smallest 64-bit value ends in 808, so its grid with step 10 holds the numbers ending
        // in 2, and 3 goes to 2.
        QTest::newRow("s tiny min rounds from the smallest") << s << QVariant(-7.8e68) << none << QVariant(10)
                                                             << QVariant(3) << QVariant(2)
                                                             << int(QMetaType::LongLong);
        QTest::newRow("v huge max keeps the value") << v << none << QVariant(1e300) << none << QVariant(nMax)
                                                    << QVariant(nMax) << int(QMetaType::LongLong);
        // A step of 1e300 leaves only the base on the grid near 5, so 5 rounds down to the min, 0.
        QTest::newRow("s huge step rounds to the base") << s << QVariant(0) << none << QVariant(1e300)
                                                        << QVariant(5) << QVariant(0)
                                                        << int(QMetaType::LongLong);
        // A NaN min counts as no min, so the grid is based on zero and -5, an exact half step,
        // becomes 0.
        QTest::newRow("s NaN min is no limit") << s << nan << none << QVariant(10) << QVariant(-5)
                                               << QVariant(0) << int(QMetaType::LongLong);
        // The grid is -2 + 4k. The largest value is one above a grid point, under half a step, so
        // it rounds down to the largest minus 1 without the offset overflowing.
        QTest::newRow("v largest with a negative min") << v << QVariant(-2) << none << QVariant(4)
                                                       << QVariant(nMax) << QVariant(nMax - 1)
                                                       << int(QMetaType::LongLong);
        // The largest value minus 1 ends in 6, above half of step 10, so it would round up past
        // the range; it ends at the largest value instead.
        QTest::newRow("v step up past the largest ends there") << v << QVariant(0) << none << QVariant(10)
                                                               << QVariant(nMax - 1) << QVariant(nMax)
                                                               << int(QMetaType::LongLong);
        // The smallest value ends in 808 and moves towards zero to the grid point ending in 800,
        // eight above it.
        QTest::newRow("v smallest without min") << v << none << none << QVariant(10) << QVariant(nMin)
                                                << QVariant(nMin + 8) << int(QMetaType::LongLong);
        // With the min at the smallest value and a step of -3, the value one above the smallest
        // goes to the min.
        QTest::newRow("v negative step at the smallest") << v << QVariant(nMin) << none << QVariant(-3)
                                                         << QVariant(nMin + 1) << QVariant(nMin)
                                                         << int(QMetaType::LongLong);
        // A negative min on an unsigned item counts as 0, so 7 with step 10 rounds up to 10.
        QTest::newRow("u negative min is zero") << u << QVariant(-5) << none << QVariant(10) << QVariant(7)
                                                << QVariant(10) << int(QMetaType::ULongLong);
        QTest::newRow("v unsigned huge max keeps the largest")
            << v << none << QVariant(7.8e68) << none << QVariant(uMax) << QVariant(uMax) << int(QMetaType::ULongLong);
        // The largest unsigned value is 2^63 - 2 above the grid point 2^63 + 1, more than half a
        // step. It would round up past the range, so it ends at the largest value.
        QTest::newRow("v unsigned step up past the largest ends there")
            << v << none << none << QVariant((qulonglong(1) << 63) + 1) << QVariant(uMax) << QVariant(uMax)
            << int(QMetaType::ULongLong);
        // The largest unsigned value, 18446744073709551615, is 1615 above a multiple of 10000,
        // under half a step, so it drops by exactly 1615.
        QTest::newRow("v unsigned largest rounds down exactly")
            << v << none << none << QVariant(10000) << QVariant(uMax) << QVariant(uMax - 1615)
            << int(QMetaType::ULongLong);
    }

    void ValidatesAgainstTheLimits()
    {
        QFETCH(int, valueType);
        QFETCH(QVariant, min);
        QFETCH(QVariant, max);
        QFETCH(QVariant, step);
        QFETCH(QVariant, input);
        QFETCH(QVariant, expected);
        QFETCH(int, expectedTypeId);

        // The limits are set on an empty config item of the row's value type; a null limit means
        // none.
        const auto pItem = MakeConfig(static_cast<AttributeItem::ValueType_e>(valueType));
        pItem->SetSubItemValue(SubItem::sValueMin, min);
        pItem->SetSubItemValue(SubItem::sValueMax, max);
        pItem->SetSubItemValue(SubItem::sValueStep, step);
        QCOMPARE(pItem->SetValue(input), expected);
        QCOMPARE(pItem->GetValue().typeId(), expectedTypeId);

        // A request is held to the same limits; the current value is moved away first so that
        // the request is not dropped as equal to it.
        pItem->SetSubItemValue(SubItem::sValue, QVariant());
        QCOMPARE(pItem->SetRequestedValue(input), expected);
    }

    void TextsAreCutToTheirLength()
    {
        const auto pItem = MakeConfig(AttributeItem::String);
        // The text is cut to 4 characters after conversion, so the number 123456 becomes "123456"
        // and then "1234"; a null length turns cutting off.
        pItem->SetSubItemValue(SubItem::sLengthMax, 4);
        QCOMPARE(pItem->SetValue(QStringLiteral("Gateway")), QVariant(QStringLiteral("Gate")));
        QCOMPARE(pItem->SetValue(QStringLiteral("Dock")), QVariant(QStringLiteral("Dock")));
        QCOMPARE(pItem->SetValue(123456), QVariant(QStringLiteral("1234")));
        pItem->SetSubItemValue(SubItem::sLengthMax, QVariant());
        QCOMPARE(pItem->SetValue(QStringLiteral("Gateway")), QVariant(QStringLiteral("Gateway")));
    }

    void SubItemsWithoutATypeTakeTheTypeOfTheirFirstValue()
    {
        const auto pItem = MakeConfig(AttributeItem::String);
        // Without an initial value the given type is not kept: the new sub-item is Variant until
        // it gets its first value.
        QVERIFY(pItem->AddSubItem(QStringLiteral("major"), AttributeItem::UnsignedInteger));
        QCOMPARE(pItem->GetSubItemValueType(QStringLiteral("major")), AttributeItem::Variant);
        // The first value, an Int, fixes the sub-item's type, so the text "7" set next converts to
        // 7.
        QCOMPARE(pItem->SetSubItemValue(QStringLiteral("major"), 5).typeId(), QMetaType::Int);
        QCOMPARE(pItem->SetSubItemValue(QStringLiteral("major"), QStringLiteral("7")), QVariant(7));
        QCOMPARE(pItem->GetSubItemValue(QStringLiteral("major")).typeId(), QMetaType::Int);

        QVERIFY(pItem->AddSubItem(QStringLiteral("label"), AttributeItem::Variant));
        pItem->SetSubItemValue(QStringLiteral("label"), QStringLiteral("x"));
        // A Variant sub-item likewise takes the type of its first value, here a string, so 5
        // becomes "5".
        QCOMPARE(pItem->SetSubItemValue(QStringLiteral("label"), 5), QVariant(QStringLiteral("5")));

        // The value-like sub-items always follow the item's value type.
        QCOMPARE(pItem->GetSubItemValueType(SubItem::sFailedRequestValue), AttributeItem::String);
        // With an initial value the given type is applied, so "12" is stored as an unsigned 12.
        QCOMPARE(pItem->AddSubItem(QStringLiteral("typed"), AttributeItem::UnsignedInteger, "12"), true);
        QCOMPARE(pItem->GetSubItemValue(QStringLiteral("typed")).typeId(), QMetaType::UInt);
    }

    void ChangedFlagAndSignalOnlyWhenTheValueChanges()
    {
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger);
        QSignalSpy spy(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);

        bool bChanged = false;
        // 5 is stored as 5u. The flag is set, and one update carries the item name and the
        // sub-item map.
        pItem->SetValue(5, true, bChanged);
        QVERIFY(bChanged);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("setting"));
        QCOMPARE(spy.at(0).at(1).value<AttributeItem::SubItemMap_t>().value(SubItem::sValue), QVariant(5u));

        bool bSecond = false;
        // 5u equals the stored value, so nothing changes and nothing is emitted.
        pItem->SetValue(5u, true, bSecond);
        QVERIFY(!bSecond);
        QCOMPARE(spy.count(), 1);

        // The flag accumulates: an unchanged call neither clears it nor emits because of it.
        pItem->SetValue(QStringLiteral("5"), true, bChanged);
        QVERIFY(bChanged);
        QCOMPARE(spy.count(), 1);

        // A change with emitting off sets the flag but sends no signal.
        pItem->SetValue(6, false, bSecond);
        QVERIFY(bSecond);
        QCOMPARE(spy.count(), 1);

        // Setting null clears the value, which counts as a change and emits.
        QCOMPARE(pItem->SetValue(QVariant()), QVariant());
        QVERIFY(pItem->GetValue().isNull());
        QCOMPARE(spy.count(), 2);

        // Text that is not a number is stored as 0u, as in ConvertsToTheValueType.
        QCOMPARE(pItem->SetValue(QStringLiteral("abc")), QVariant(0u));
    }

    void SubItemSetterNeverEmits()
    {
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger);
        QSignalSpy spy(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);
        bool bChanged = false;
        // The value sub-item set through this setter is still converted to the value type and sets
        // the flag, but no signal is sent.
        QCOMPARE(pItem->SetSubItemValue(SubItem::sValue, 3, bChanged), QVariant(3u));
        QVERIFY(bChanged);
        QCOMPARE(spy.count(), 0);
    }

    void FailuresAreLoggedAndChangeNothing()
    {
        MessageCapture capture;
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger, 4);

        bool bChanged = false;
        // An unknown sub-item is not created. The call returns null, leaves the flag clear and
        // logs the sub-item name.
        QCOMPARE(pItem->SetSubItemValue(QStringLiteral("nope"), 1, bChanged), QVariant());
        QVERIFY(!bChanged);
        QVERIFY(!pItem->Contains(QStringLiteral("nope")));
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Cannot set sub-item value: sub-item does not exist", "nope"}),
                 1);

        // Adding a sub-item that already exists fails and keeps its value, 4u.
        QVERIFY(!pItem->AddSubItem(SubItem::sValue, AttributeItem::UnsignedInteger, 9));
        QCOMPARE(pItem->GetValue(), QVariant(4u));
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Cannot add sub-item: sub-item already exists", "value"}), 1);

        MapAttributeItem variant(QStringLiteral("cmd"), Kind::sCommand, AttributeItem::Variant);
        const QVariantMap payload{{"ipAddress", "10.0.0.2"}};
        // A Variant item keeps a map as it is, but logs the map's type number with the item and
        // sub-item names.
        QCOMPARE(variant.SetValue(payload), QVariant(payload));
        QCOMPARE(capture.Logged(MessageCapture::Debug,
                                {"Unknown attribute type", QString::number(QMetaType::QVariantMap), "cmd", "value"}),
                 1);
        variant.SetValue(QStringList{"line"});
        // A string list adds no message; the three captured so far are all there are.
        QCOMPARE(capture.Messages().size(), 3);
    }

    void RebuildsFromARawEntryAsGiven()
    {
        // Values from a raw entry are kept as given, except the value type, which is converted to
        // unsigned. Missing config sub-items such as the step are added.
        const QVariantMap raw{{"attributeType", "config"},
                              {"valueType", "2"},
                              {"value", "not a number"},
                              {"requestedValue", QVariant()},
                              {"custom", 7}};
        const MapAttributeItem item(QStringLiteral("x"), raw);
        QCOMPARE(item.GetValueType(), 2u);
        QCOMPARE(item.GetSubItemValue(SubItem::sValueType).typeId(), QMetaType::UInt);
        QCOMPARE(item.GetValue(), QVariant(QStringLiteral("not a number")));
        QCOMPARE(item.GetSubItemValue(QStringLiteral("custom")), QVariant(7));
        QVERIFY(item.Contains(SubItem::sValueStep));

        MessageCapture capture;
        // Without an attribute type no sub-items are made, and the failure is logged.
        const MapAttributeItem broken(QStringLiteral("y"), QVariantMap{{"value", 5}});
        QVERIFY(broken.GetSubItemMap().isEmpty());
        QCOMPARE(capture.Logged(MessageCapture::Debug, {"Cannot create attribute item of unknown attribute type"}), 1);
    }

    void RequestIsConfirmedByTheValue()
    {
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger, 5);
        QSignalSpy spy(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);

        // The request is converted to 7u and announced once; the current value stays 5u until a
        // value confirms it.
        QCOMPARE(pItem->SetRequestedValue(7), QVariant(7u));
        QCOMPARE(pItem->GetRequestedValue(false), QVariant(7u));
        QCOMPARE(pItem->GetValue(), QVariant(5u));
        QCOMPARE(spy.count(), 1);

        // One request at a time.
        QCOMPARE(pItem->SetRequestedValue(9), QVariant());
        QCOMPARE(pItem->GetRequestedValue(false), QVariant(7u));
        QCOMPARE(spy.count(), 1);

        // A different value leaves the request pending; the requested one completes it.
        pItem->SetValue(6);
        QCOMPARE(pItem->GetRequestedValue(false), QVariant(7u));
        pItem->SetValue(7);
        QVERIFY(pItem->GetRequestedValue(false).isNull());
        // Passing true still yields the completed request's 7u, while false gives null once the
        // request is confirmed.
        QCOMPARE(pItem->GetRequestedValue(true), QVariant(7u));
        // Three updates: the request, value 6 and value 7.
        QCOMPARE(spy.count(), 3);

        // The completed request's time-out fails nothing.
        QVERIFY(!spy.wait(3 * s_dwShortTimeout));
        QVERIFY(pItem->GetSubItemValue(SubItem::sFailedRequestValue).isNull());
    }

    void UnansweredRequestFailsOnce()
    {
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger, 5);
        pItem->SetRequestedValue(7);
        QSignalSpy spy(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);

        // The 150 ms time-out fires within QSignalSpy's default wait. The request is cleared and
        // 7u moves to failedRequestValue, all in one update.
        QVERIFY(spy.wait());
        QVERIFY(pItem->GetRequestedValue(false).isNull());
        QCOMPARE(pItem->GetSubItemValue(SubItem::sFailedRequestValue), QVariant(7u));
        const auto subItems = spy.at(0).at(1).value<AttributeItem::SubItemMap_t>();
        QCOMPARE(subItems.value(SubItem::sFailedRequestValue), QVariant(7u));
        QVERIFY(subItems.value(SubItem::sRequestedValue).isNull());
        // No further update follows, so the failure is announced only once.
        QVERIFY(!spy.wait(3 * s_dwShortTimeout));
        QCOMPARE(spy.count(), 1);

        // A value does not leave the failed state; the next request does and clears the failure.
        pItem->SetValue(8);
        QCOMPARE(pItem->GetSubItemValue(SubItem::sFailedRequestValue), QVariant(7u));
        QCOMPARE(pItem->SetRequestedValue(9), QVariant(9u));
        QVERIFY(pItem->GetSubItemValue(SubItem::sFailedRequestValue).isNull());
    }

    void RequestEqualToTheValueIsDroppedButAnnounced()
    {
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger, 5);
        pItem->SetRequestedValue(7);
        QSignalSpy failed(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);
        QVERIFY(failed.wait());

        QSignalSpy spy(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);
        // Requesting the current value 5 is dropped and returns null. It still clears the earlier
        // failure, sends one update and starts no time-out.
        QCOMPARE(pItem->SetRequestedValue(5), QVariant());
        QVERIFY(pItem->GetRequestedValue(false).isNull());
        QVERIFY(pItem->GetSubItemValue(SubItem::sFailedRequestValue).isNull());
        QCOMPARE(spy.count(), 1);
        QVERIFY(!spy.wait(3 * s_dwShortTimeout));
    }

    void EachRequestCountsItsOwnTimeOut()
    {
        // A request completed under a short time-out leaves nothing behind that could fail a
        // later request made with the default one.
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger, 5);
        pItem->SetRequestedValue(7);
        pItem->SetValue(7);
        // The time-out is read when a request is made: request 9 gets the default one, and
        // restoring the short value afterwards does not shorten it.
        MapAttributeItem::SetRequestTimeout(MapAttributeItem::s_dwDefaultRequestTimeout);
        pItem->SetRequestedValue(9);
        MapAttributeItem::SetRequestTimeout(s_dwShortTimeout);
        QSignalSpy spy(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);
        // Four short time-outs pass without an update, so nothing left over from request 7 failed
        // request 9.
        QVERIFY(!spy.wait(4 * s_dwShortTimeout));
        QCOMPARE(pItem->GetRequestedValue(false), QVariant(9u));

        // And a new request gets a time-out of its own.
        pItem->SetValue(9);
        // Request 11 is made under the short time-out again and fails within the wait.
        pItem->SetRequestedValue(11);
        QVERIFY(spy.wait());
        QCOMPARE(pItem->GetSubItemValue(SubItem::sFailedRequestValue), QVariant(11u));
    }

    void SilentRequestStillTimesOut()
    {
        const auto pItem = MakeConfig(AttributeItem::UnsignedInteger, 5);
        QSignalSpy spy(pItem.data(), &MapAttributeItem::MapAttributeItemUpdated);
        bool bChanged = false;
        // With emitting off, the request is stored and flagged as a change but not announced.
        QCOMPARE(pItem->SetRequestedValue(7, false, bChanged), QVariant(7u));
        QVERIFY(bChanged);
        QCOMPARE(spy.count(), 0);
        // The time-out still emits its update.
        QVERIFY(spy.wait());
        QCOMPARE(pItem->GetSubItemValue(SubItem::sFailedRequestValue), QVariant(7u));
    }

    void PendingRequestFromARawEntryTimesOut()
    {
        // A raw entry with a pending requestedValue starts that request's time-out when the item
        // is built.
        MapAttributeItem item(QStringLiteral("x"), QVariantMap{{"attributeType", "config"},
                                                                {"valueType", 2},
                                                                {"value", 5u},
                                                                {"requestedValue", 7u}});
        QSignalSpy spy(&item, &MapAttributeItem::MapAttributeItemUpdated);
        QVERIFY(spy.wait());
        QVERIFY(item.GetRequestedValue(false).isNull());
        QCOMPARE(item.GetSubItemValue(SubItem::sFailedRequestValue), QVariant(7u));
    }

    void RequestsOnOtherKindsDoNothing()
    {
        MessageCapture capture;
        MapAttributeItem status(QStringLiteral("isUpdating"), Kind::sStatus, AttributeItem::Boolean, false);
        QSignalSpy spy(&status, &MapAttributeItem::MapAttributeItemUpdated);
        bool bChanged = false;
        // A status item has no requestedValue sub-item, so the request is refused and logged as a
        // missing sub-item, and the map keeps its three entries.
        QCOMPARE(status.SetRequestedValue(true, true, bChanged), QVariant());
        QVERIFY(!bChanged);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(status.GetSubItemMap().size(), 3);
        QVERIFY(capture.Logged(MessageCapture::Debug,
                               {"Cannot set sub-item value: sub-item does not exist", "requestedValue"}) >= 1);
    }
};

// Builds a QCoreApplication without a GUI; its event loop, run by QSignalSpy::wait, delivers the
// request time-outs.
QTEST_GUILESS_MAIN(MapAttributeItemTest)
#include "tst_map_attribute_item.moc"
