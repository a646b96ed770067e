/*
 * Checks that QSListModel keeps its key index right and refuses rows whose key is already present.
 * In the table-driven case, every row starts from six rows keyed A to F under "modelUuid" and runs
 * one operation. It then checks the resulting key order, that indexOf finds each row at its own
 * position, that removed or refused keys are gone, and that row A still has its original name. The
 * other cases cover refused rows that emit no signals, a number and its text counting as one key,
 * and rows without the key field always being accepted. They also cover role numbering,
 * out-of-range reads, copies handed out, and the signals emitted by clear, move and setProperties.
 */
#include "stores/QSListModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace
{

using Operation_t = std::function<void(QSListModel&)>;

const QString s_sKey = QStringLiteral("modelUuid");

// An empty name defaults to "row " plus the key text, so Row("A") gives name "row A". The table
// test relies on this to see whether A's row was overwritten.
QVariantMap Row(const QVariant& key, const QString& sName = QString())
{
    return {{s_sKey, key}, {"name", sName.isEmpty() ? QStringLiteral("row ") + key.toString() : sName}};
}

QVariantList Rows(const QStringList& keys)
{
    QVariantList rows;
    for (const QString& sKey : keys)
    {
        rows.append(Row(sKey));
    }
    return rows;
}

// Reads the key column in model order; a row without the key field contributes an empty string.
QStringList Keys(const QSListModel& model)
{
    QStringList keys;
    for (int i = 0; i < model.count(); ++i)
    {
        keys << model.get(i).value(s_sKey).toString();
    }
    return keys;
}

// Every row is found under its key at its own position.
bool IndexIsRight(const QSListModel& model)
{
    for (int i = 0; i < model.count(); ++i)
    {
        const QVariantMap row = model.get(i);
        // Rows lacking the key field are skipped, because only keyed rows must be findable by key.
        if (row.contains(s_sKey) && model.indexOf(s_sKey, row.value(s_sKey)) != i)
        {
            return false;
        }
    }
    return true;
}

} // namespace

class QSListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void KeyIndexFollowsEveryOperation_data()
    {
        QTest::addColumn<Operation_t>("operation");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("gone");

        const QStringList all{"A", "B", "C", "D", "E", "F"};
        // gone defaults to empty, so most rows list only the expected key order.
        auto row = [](const char* szName, const Operation_t& operation, const QStringList& keys,
                      const QStringList& gone = {}) { QTest::newRow(szName) << operation << keys << gone; };

        row("append", [](QSListModel& m) { m.append(Row("G")); }, all + QStringList{"G"});
        // The expected keys are unchanged and A must keep "row A", so appending a present key is
        // refused rather than overwriting row A.
        row("append a present key", [](QSListModel& m) { m.append(Row("A", "other")); }, all);
        row("insert at the front", [](QSListModel& m) { m.insert(0, Row("X")); }, QStringList{"X"} + all);
        // Index 6 equals the count of six rows and is accepted as an append position; index 7 and
        // -1 on the next row are refused.
        row("insert at the end", [](QSListModel& m) { m.insert(6, Row("X")); }, all + QStringList{"X"});
        row("insert out of range", [](QSListModel& m) { m.insert(7, Row("X")); m.insert(-1, Row("Y")); }, all);
        row("insert a present key", [](QSListModel& m) { m.insert(2, Row("C")); }, all);
        // Only the first X and Y go in at position 2, giving A, B, X, Y, C, D, E, F; the repeated
        // X and the present A are dropped.
        row("insert a list with repeats", [](QSListModel& m) { m.insert(2, Rows({"X", "Y", "X", "A"})); },
            {"A", "B", "X", "Y", "C", "D", "E", "F"});
        row("insert a list of one", [](QSListModel& m) { m.insert(1, Rows({"X"})); },
            {"A", "X", "B", "C", "D", "E", "F"});
        row("insert a list of present keys", [](QSListModel& m) { m.insert(1, Rows({"A", "B"})); }, all);
        row("remove from the middle", [](QSListModel& m) { m.remove(1, 2); }, {"A", "D", "E", "F"}, {"B", "C"});
        row("remove the last", [](QSListModel& m) { m.remove(5); }, {"A", "B", "C", "D", "E"}, {"F"});
        // A zero count, a negative start and a span running past the end (2 + 5 > 6) are each
        // refused whole, not truncated.
        row("remove out of range", [](QSListModel& m) { m.remove(0, 0); m.remove(-1, 1); m.remove(2, 5); }, all);
        // The destination is where the first moved row ends up, so move(5, 2, 1) puts F at index
        // 2, and move(1, 3, 2) below gives A, D, E, B, C, F.
        row("move one backward", [](QSListModel& m) { m.move(5, 2, 1); }, {"A", "B", "F", "C", "D", "E"});
        row("move a block backward", [](QSListModel& m) { m.move(3, 0, 2); }, {"D", "E", "A", "B", "C", "F"});
        row("move a block forward", [](QSListModel& m) { m.move(1, 3, 2); }, {"A", "D", "E", "B", "C", "F"});
        row("move one to the end", [](QSListModel& m) { m.move(0, 5, 1); }, {"B", "C", "D", "E", "F", "A"});
        // move(4, 5, 2) would need rows up to index 6 in a six-row model, so it is refused like
        // the others.
        row("move nowhere", [](QSListModel& m) { m.move(2, 2, 1); m.move(4, 5, 2); m.move(-1, 2, 1); }, all);
        row("move a negative count", [](QSListModel& m) { m.move(3, 1, -1); m.move(1, 3, 0); }, all);
        // set replaces the whole row including its key, so Z enters the index and A leaves it.
        row("set a new key", [](QSListModel& m) { m.set(0, Row("Z")); }, {"Z", "B", "C", "D", "E", "F"}, {"A"});
        row("set another row's key", [](QSListModel& m) { m.set(0, Row("B")); }, all);
        // set at the count acts as an append; on the next row, an index past the count and a
        // negative index are refused, so neither G nor H appears.
        row("set at the count appends", [](QSListModel& m) { m.set(6, Row("G")); }, all + QStringList{"G"});
        row("set past the count", [](QSListModel& m) { m.set(7, Row("G")); m.set(-1, Row("H")); }, all, {"G", "H"});
        // setProperties may not change a row's key: Z is never indexed and A keeps its name.
        row("set properties with another key", [](QSListModel& m) { m.setProperties(0, Row("Z")); }, all, {"Z"});
        // setStorage replaces every row and drops the second Q, so B and C disappear while A comes
        // back with its default name.
        row("storage with repeats", [](QSListModel& m) { m.setStorage(Rows({"Q", "R", "Q", "A"})); },
            {"Q", "R", "A"}, {"B", "C"});
        row("clear", [](QSListModel& m) { m.clear(); }, {}, all);
        row("clear, then append", [](QSListModel& m) { m.clear(); m.append(Row("A")); }, {"A"}, {"B"});
        // remove(0, 3) leaves D, E, F and frees keys A and B, which can then be inserted at
        // position 1.
        row("remove then insert", [](QSListModel& m) { m.remove(0, 3); m.insert(1, Rows({"A", "B"})); },
            {"D", "A", "B", "E", "F"}, {"C"});
    }

    void KeyIndexFollowsEveryOperation()
    {
        QFETCH(Operation_t, operation);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, gone);

        // The default-constructed model must key on "modelUuid" for the expected refusals to hold.
        QSListModel model;
        model.setStorage(Rows({"A", "B", "C", "D", "E", "F"}));
        operation(model);

        QCOMPARE(Keys(model), keys);
        QCOMPARE(model.count(), keys.size());
        QVERIFY(IndexIsRight(model));
        for (const QString& sKey : gone)
        {
            QCOMPARE(model.indexOf(s_sKey, sKey), -1);
        }
        if (keys.contains(QStringLiteral("A")))
        {
            // Checks that no refused operation overwrote A's row with another name.
            QCOMPARE(model.get(model.indexOf(s_sKey, "A")).value("name"), QVariant("row A"));
        }
    }

    void RefusedRowsAnnounceNothing()
    {
        QSListModel model;
        model.setStorage(Rows({"A", "B"}));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy counted(&model, &QSListModel::countChanged);

        // Each call below repeats a key already in the model: set and setProperties give a row the
        // key held by the other row.
        model.append(Row("A"));
        model.insert(0, Row("B"));
        model.insert(0, Rows({"A", "B"}));
        model.set(0, Row("B"));
        model.setProperties(1, Row("A"));
        QCOMPARE(inserted.count() + changed.count() + counted.count(), 0);
    }

    // Integer 7 and string "7" are one key: the second append is refused, lookups with either type
    // find row 0, and setProperties accepts the text form on the row keyed by the number.
    void ANumberAndItsTextAreOneKey()
    {
        QSListModel model;
        model.append(Row(7));
        model.append(Row(QStringLiteral("7")));
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.indexOf(s_sKey, 7), 0);
        QCOMPARE(model.indexOf(s_sKey, QStringLiteral("7")), 0);
        model.setProperties(0, {{s_sKey, QStringLiteral("7")}, {"name", "renamed"}});
        QCOMPARE(model.get(0).value("name"), QVariant("renamed"));
    }

    void RowsWithoutTheKeyAreAlwaysAccepted()
    {
        // Keyed on "deviceId", so the four identical records lacking that field all enter. An
        // invalid lookup value matches nothing, while indexOf on an unkeyed field returns the
        // first match.
        QSListModel model(QStringLiteral("deviceId"));
        QCOMPARE(model.getModelUuidKey(), QStringLiteral("deviceId"));
        const QVariantMap record{{"type", 1}, {"msg", "same"}};
        model.append(record);
        model.append(record);
        model.insert(0, QVariantList{record, record});
        QCOMPARE(model.count(), 4);
        QCOMPARE(model.indexOf(QStringLiteral("deviceId"), QVariant()), -1);
        QCOMPARE(model.indexOf(QStringLiteral("msg"), "same"), 0);

        model.append({{"deviceId", "X"}, {"msg", "other"}});
        QCOMPARE(model.indexOf(QStringLiteral("msg"), "other"), 4);
        // Removing the keyed row also drops X from the index.
        model.remove(4);
        QCOMPARE(model.indexOf(QStringLiteral("deviceId"), "X"), -1);
    }

    // The first row's fields get roles from Qt::UserRole (256) in name order, a before b. A field
    // added later gets the next number (258), and unknown names or numbers give -1 or an empty
    // name. The role table survives clear.
    void RolesComeFromTheFirstRowAndGrowLater()
    {
        QSListModel model;
        model.append({{"b", 1}, {"a", 2}});
        QCOMPARE(model.getRole("a"), 256);
        QCOMPARE(model.getRole("b"), 257);
        QCOMPARE(model.getRole("c"), -1);
        QCOMPARE(model.getRoleName(300), QString());
        QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{256, "a"}, {257, "b"}}));

        model.setProperty(0, "c", 3);
        QCOMPARE(model.getRole("c"), 258);
        QCOMPARE(model.getRoleName(258), QStringLiteral("c"));
        QCOMPARE(model.data(model.index(0), 258), QVariant(3));
        QCOMPARE(model.data(model.index(0), 259), QVariant());
        QCOMPARE(model.data(model.index(1), 256), QVariant());
        model.clear();
        QCOMPARE(model.getRole("c"), 258);
    }

    void GetOutsideTheRowsGivesAnEmptyMap()
    {
        QSListModel model;
        model.append(Row("A"));
        QCOMPARE(model.get(0), Row("A"));
        QCOMPARE(model.get(1), QVariantMap());
        QCOMPARE(model.get(-1), QVariantMap());
    }

    // dataChanged's role list holds only changed roles. The unchanged key leaves just "version",
    // an empty map still emits with an empty list, and set with an equal "version" reports only
    // "name". The key stays although set's map omits it.
    void SetPropertiesReportsTheRolesItWrote()
    {
        QSListModel model;
        model.append({{s_sKey, "A"}, {"version", "1.0"}, {"name", "n"}});
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setProperties(0, {{s_sKey, "A"}, {"version", "2.0"}});
        model.setProperties(0, {});
        model.set(0, {{"version", "2.0"}, {"name", "m"}});
        QCOMPARE(changed.count(), 3);
        QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{model.getRole("version")});
        QCOMPARE(changed.at(1).at(2).value<QList<int>>(), QList<int>());
        QCOMPARE(changed.at(2).at(2).value<QList<int>>(), QList<int>{model.getRole("name")});
        QCOMPARE(model.get(0), (QVariantMap{{s_sKey, "A"}, {"version", "2.0"}, {"name", "m"}}));
    }

    // get and storage hand out copies that do not follow later edits.
    void ChangesDoNotReachCopiesHandedOut()
    {
        QSListModel model;
        model.append(Row("A"));
        const QVariantMap before = model.get(0);
        const QVariantList storage = model.storage();
        model.setProperty(0, "name", "changed");
        QCOMPARE(before.value("name"), QVariant("row A"));
        QCOMPARE(storage.first().toMap().value("name"), QVariant("row A"));
        QCOMPARE(model.get(0).value("name"), QVariant("changed"));
    }

    // clear on an empty model emits nothing. The final clear emits one rowsRemoved for rows 0 to 2
    // and one countChanged, while move emits rowsMoved without countChanged. "name" keeps role 257
    // after clear, since "modelUuid" sorts first at 256.
    void ClearAndMoveAnnounceOnce()
    {
        QSListModel model;
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        QSignalSpy counted(&model, &QSListModel::countChanged);
        model.clear();
        QCOMPARE(removed.count() + counted.count(), 0);

        model.setStorage(Rows({"A", "B", "C"}));
        QCOMPARE(counted.count(), 1);
        model.move(2, 0);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(counted.count(), 1);
        model.clear();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(removed.at(0).at(2).toInt(), 2);
        QCOMPARE(counted.count(), 2);
        QCOMPARE(model.getRole("name"), 257);
    }
};

QTEST_MAIN(QSListModelTest)
#include "tst_qslistmodel.moc"
