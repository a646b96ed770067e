/*
 * Tests sub-key support in the sorters and filters of QQmlSortFilterProxyModel. Each role of a
 * source row holds an attribute's sub-item map, and OnValueOf points a sorter or filter at the
 * "value" inside that map. init builds a fresh QSListModel keyed by "deviceId" with a proxy over
 * it, and cleanup destroys the proxy before its source. Cases cover numeric and case-sensitive
 * string sorting, collation that ignores the locale, and sorter priority and enabling. They also
 * cover invalid values, which changes trigger a re-sort, value, range and pattern filters, a
 * delayed proxy, and a sorter destroyed while in use.
 */
#include "platform/sortfilterproxymodel/QQmlSortFilterProxyModel.h"
#include "platform/sortfilterproxymodel/RangeFilter.h"
#include "platform/sortfilterproxymodel/RegExpFilter.h"
#include "platform/sortfilterproxymodel/StringSorter.h"
#include "platform/sortfilterproxymodel/ValueFilter.h"
#include "stores/QSListModel.h"

#include <QSignalSpy>
#include <QtTest>

using qqsfpm::QQmlSortFilterProxyModel;
using qqsfpm::RangeFilter;
using qqsfpm::RegExpFilter;
using qqsfpm::RoleSorter;
using qqsfpm::StringSorter;
using qqsfpm::ValueFilter;

namespace
{

const QString s_sValue = QStringLiteral("value");

QVariantMap Attribute(const QVariant& value)
{
    return {{"attributeType", "property"}, {"valueType", 4}, {s_sValue, value}};
}

// A device row as the family stores keep it: every role holds an attribute's sub-item map.
QVariantMap Device(const QString& sId, const QString& sFamily = QStringLiteral("lm60"), int iGroup = 0)
{
    return {{"deviceId", sId}, {"id", Attribute(sId)}, {"family", Attribute(sFamily)}, {"group", Attribute(iGroup)}};
}

// The filter or sorter works on the "value" of the role's sub-item map.
template <typename T>
void OnValueOf(T& roleBased, const char* szRole)
{
    roleBased.setRoleName(QString::fromLatin1(szRole));
    roleBased.setSubKey(s_sValue);
}

// Reads the role's "value" sub-key for each row in proxy order; a role that is not a map gives an
// empty string.
QStringList Column(const QQmlSortFilterProxyModel& proxy, const QString& sRole)
{
    QStringList values;
    for (int i = 0; i < proxy.count(); ++i)
    {
        values << proxy.get(i).value(sRole).toMap().value(s_sValue).toString();
    }
    return values;
}

} // namespace

class SubKeySortingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The CTest runs name the locale they set, so a run in the wrong locale cannot pass unseen.
        const QString sExpected = qEnvironmentVariable("VRN_EXPECT_LOCALE");
        // With the variable unset, any locale is accepted.
        if (!sExpected.isEmpty())
        {
            QCOMPARE(QLocale::system().name(), sExpected);
        }
    }

    void init()
    {
        m_pDevices = std::make_unique<QSListModel>(QStringLiteral("deviceId"));
        m_pProxy = std::make_unique<QQmlSortFilterProxyModel>();
        m_pProxy->setSourceModel(m_pDevices.get());
    }

    void cleanup()
    {
        m_pProxy.reset();
        m_pDevices.reset();
    }

    void NumericModeOrdersDigitRunsByNumber()
    {
        AddDevices({"100", "9", "B7", "10", "B10"});
        StringSorter sorter;
        OnValueOf(sorter, "id");
        // Numeric mode compares digit runs as numbers, giving 9 < 10 < 100 and B7 < B10; without
        // it, characters compare one by one, so "100" comes before "9" and "B10" before "B7".
        sorter.setNumericMode(true);
        m_pProxy->appendSorter(&sorter);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"9", "10", "100", "B7", "B10"}));

        sorter.setNumericMode(false);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"10", "100", "9", "B10", "B7"}));
    }

    void VersionsSortHighestFirst()
    {
        QSListModel packages;
        for (const char* szVersion : {"1.9.0.0", "2.0.0.0", "1.10.0.0", "1.9.0.12"})
        {
            const QString sUuid = QString::fromLatin1(szVersion) + "-uuid";
            packages.append({{"modelUuid", sUuid}, {"version", Attribute(szVersion)}});
        }
        QQmlSortFilterProxyModel proxy;
        proxy.setSourceModel(&packages);
        StringSorter sorter;
        OnValueOf(sorter, "version");
        sorter.setNumericMode(true);
        sorter.setSortOrder(Qt::DescendingOrder);
        proxy.appendSorter(&sorter);
        QCOMPARE(Column(proxy, "version"), QStringList({"2.0.0.0", "1.10.0.0", "1.9.0.12", "1.9.0.0"}));
        QCOMPARE(proxy.mapFromSource(1), 0);
        QCOMPARE(proxy.mapFromSource(4), -1);
    }

    void CollationIgnoresTheUsersLocale()
    {
        // Swedish puts "ä" after "z"; the pinned collation keeps it beside "a" under any LANG.
        for (const char* szId : {"zeta", "\xC3\xA4pfel", "Apfel", "beta"})
        {
            m_pDevices->append(Device(QString::fromUtf8(szId)));
        }
        StringSorter sorter;
        OnValueOf(sorter, "id");
        m_pProxy->appendSorter(&sorter);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"Apfel", QString::fromUtf8("\xC3\xA4pfel"), "beta", "zeta"}));
    }

    void CaseSensitivityDecidesBetweenLetterCases()
    {
        AddDevices({"B", "a", "A", "b"});
        StringSorter sorter;
        OnValueOf(sorter, "id");
        m_pProxy->appendSorter(&sorter);
        // Case-insensitive by default: a and A tie and keep source order (a came first), as do B
        // and b. Case-sensitive, lowercase comes before uppercase within each letter.
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"a", "A", "B", "b"}));
        sorter.setCaseSensitivity(Qt::CaseSensitive);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"a", "A", "b", "B"}));
    }

    void PriorityOutranksListOrder()
    {
        m_pDevices->append(Device("D1", "lm60", 2));
        m_pDevices->append(Device("D2", "recorder", 1));
        m_pDevices->append(Device("D3", "lm60", 1));
        RoleSorter byGroup;
        OnValueOf(byGroup, "group");
        StringSorter byFamily;
        OnValueOf(byFamily, "family");
        // Equal priority lets list order decide: group first, then family. D2 and D3 tie on group
        // 1, and "lm60" sorts before "recorder". Priority 1 makes family outrank group, giving D3,
        // D1, D2; with family disabled, D2 and D3 tie and keep source order.
        m_pProxy->appendSorter(&byGroup);
        m_pProxy->appendSorter(&byFamily);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"D3", "D2", "D1"}));

        byFamily.setPriority(1);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"D3", "D1", "D2"}));
        byFamily.setEnabled(false);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"D2", "D3", "D1"}));
    }

    void MissingSubKeyOrUnknownRoleGivesInvalidValues()
    {
        m_pDevices->append(Device("B"));
        m_pDevices->append({{"deviceId", "plain"}, {"id", "not a map"}});
        m_pDevices->append(Device("A"));
        m_pDevices->append({{"deviceId", "bare"}, {"id", QVariantMap{{"attributeType", "property"}}}});
        StringSorter sorter;
        OnValueOf(sorter, "id");
        m_pProxy->appendSorter(&sorter);
        auto order = [this] {
            QStringList ids;
            for (int i = 0; i < m_pProxy->count(); ++i)
            {
                ids << m_pProxy->get(i).value("deviceId").toString();
            }
            return ids;
        };
        // Rows with no "value" give invalid values that sort before every valid string and keep
        // source order among themselves. With an unknown role, every row is invalid and source
        // order returns.
        QCOMPARE(order(), QStringList({"plain", "bare", "A", "B"}));

        sorter.setRoleName("noSuchRole");
        QCOMPARE(order(), QStringList({"B", "plain", "A", "bare"}));
    }

    void SettingTheSameSubKeyDoesNotSortAgain()
    {
        m_pDevices->append(Device("2"));
        m_pDevices->append(Device("1"));
        StringSorter sorter;
        OnValueOf(sorter, "id");
        m_pProxy->appendSorter(&sorter);
        QSignalSpy subKeyChanged(&sorter, &RoleSorter::subKeyChanged);
        QSignalSpy layoutChanged(m_pProxy.get(), &QAbstractItemModel::layoutChanged);
        sorter.setSubKey(s_sValue);
        sorter.setRoleName("id");
        // Setting the sub-key and role name already in use emits nothing and causes no re-sort;
        // clearing the sub-key emits once and re-sorts once.
        QCOMPARE(subKeyChanged.count(), 0);
        QCOMPARE(layoutChanged.count(), 0);
        sorter.setSubKey(QString());
        QCOMPARE(subKeyChanged.count(), 1);
        QCOMPARE(layoutChanged.count(), 1);
    }

    void RowsMoveWhenTheirSortValueChanges()
    {
        AddDevices({"1", "2", "3"});
        StringSorter sorter;
        OnValueOf(sorter, "id");
        sorter.setNumericMode(true);
        m_pProxy->appendSorter(&sorter);
        // Changing a source row's value re-sorts it: "20" now comes after "3" numerically.
        m_pDevices->setProperties(m_pDevices->indexOf("deviceId", "1"), {{"id", Attribute("20")}});
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"2", "3", "20"}));
    }

    void ValueFilterLooksInsideTheRole()
    {
        m_pDevices->append(Device("D1", "lm60"));
        m_pDevices->append(Device("D2", "recorder"));
        m_pDevices->append(Device("D3", "lm60"));
        ValueFilter filter;
        OnValueOf(filter, "family");
        filter.setValue("lm60");
        // The spy starts before the filter is added, so dropping from three rows to two gives one
        // countChanged.
        QSignalSpy counted(m_pProxy.get(), &QQmlSortFilterProxyModel::countChanged);
        m_pProxy->appendFilter(&filter);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"D1", "D3"}));
        QCOMPARE(counted.count(), 1);

        // D2 now passes as well. Inverting hides all three rows. Without a sub-key, the whole map
        // is compared with "lm60" and never matches, so the inverted filter passes all three.
        m_pDevices->setProperties(1, {{"family", Attribute("lm60")}});
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"D1", "D2", "D3"}));
        filter.setInverted(true);
        QCOMPARE(m_pProxy->count(), 0);
        filter.setSubKey(QString());
        QCOMPARE(m_pProxy->count(), 3);
    }

    void RangeAndPatternFiltersLookInsideTheRole_data()
    {
        QTest::addColumn<QVariant>("minimum");
        QTest::addColumn<bool>("minimumInclusive");
        QTest::addColumn<QVariant>("maximum");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("ids");

        // Groups are 1, 2 and 3, and a row must pass both filters: "both" keeps only D3, with
        // group of at least 2 and a family matching "lm".
        QTest::newRow("from 2") << QVariant(2) << true << QVariant() << QString() << QStringList({"D2", "D3"});
        QTest::newRow("above 2") << QVariant(2) << false << QVariant() << QString() << QStringList({"D3"});
        QTest::newRow("up to 2") << QVariant() << true << QVariant(2) << QString() << QStringList({"D1", "D2"});
        QTest::newRow("pattern") << QVariant() << true << QVariant() << QString("^rec") << QStringList({"D2"});
        QTest::newRow("both") << QVariant(2) << true << QVariant() << QString("lm") << QStringList({"D3"});
    }

    void RangeAndPatternFiltersLookInsideTheRole()
    {
        QFETCH(QVariant, minimum);
        QFETCH(bool, minimumInclusive);
        QFETCH(QVariant, maximum);
        QFETCH(QString, pattern);
        QFETCH(QStringList, ids);

        m_pDevices->append(Device("D1", "lm60", 1));
        m_pDevices->append(Device("D2", "recorder", 2));
        m_pDevices->append(Device("D3", "lm60", 3));
        RangeFilter range;
        OnValueOf(range, "group");
        range.setMinimumValue(minimum);
        range.setMinimumInclusive(minimumInclusive);
        range.setMaximumValue(maximum);
        RegExpFilter regExp;
        OnValueOf(regExp, "family");
        regExp.setPattern(pattern);
        m_pProxy->appendFilter(&range);
        m_pProxy->appendFilter(&regExp);
        QCOMPARE(Column(*m_pProxy, "id"), ids);
    }

    void DelayedProxyAppliesChangesOnALaterPass()
    {
        AddDevices({"1", "3", "2"});
        // A delayed proxy applies changes on a later event-loop pass. Right after the changes the
        // order is still the source order, and adding the sorter and changing its order together
        // give one layoutChanged.
        m_pProxy->setDelayed(true);
        StringSorter sorter;
        OnValueOf(sorter, "id");
        QSignalSpy layoutChanged(m_pProxy.get(), &QAbstractItemModel::layoutChanged);
        m_pProxy->appendSorter(&sorter);
        sorter.setSortOrder(Qt::DescendingOrder);
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"1", "3", "2"}));
        QTRY_COMPARE(Column(*m_pProxy, "id"), QStringList({"3", "2", "1"}));
        QCOMPARE(layoutChanged.count(), 1);
    }

    void DestroyedSorterLeavesTheProxy()
    {
        m_pDevices->append(Device("2"));
        m_pDevices->append(Device("1"));
        auto pSorter = std::make_unique<StringSorter>();
        pSorter->setRoleName("id");
        pSorter->setSubKey(s_sValue);
        m_pProxy->appendSorter(pSorter.get());
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"1", "2"}));
        // Destroying the sorter removes it from the proxy, which falls back to source order.
        pSorter.reset();
        QVERIFY(m_pProxy->sorters().isEmpty());
        QCOMPARE(Column(*m_pProxy, "id"), QStringList({"2", "1"}));
    }

private:
    // Appends devices with the default family and group 0.
    void AddDevices(const QStringList& ids)
    {
        for (const QString& sId : ids)
        {
            m_pDevices->append(Device(sId));
        }
    }

    std::unique_ptr<QSListModel> m_pDevices;
    std::unique_ptr<QQmlSortFilterProxyModel> m_pProxy;
};

QTEST_MAIN(SubKeySortingTest)
#include "tst_sub_key_sorting.moc"
