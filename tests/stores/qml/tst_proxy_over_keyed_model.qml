import QtQuick 2.15
import QtQml.Models 2.15
import QtTest 1.2
import QuickFlux 1.1
import SortFilterProxyModel 0.2
import QSyncable 1.0

TestCase {
    id: testCase
    name: "ProxyOverKeyedModel"

    property var devices: KeyedModels.create("deviceId")

    function device(id, family) {
        return {deviceId: id, id: {attributeType: "property", value: id}, family: {value: family}}
    }

    function ids() {
        var result = []
        for (var i = 0; i < proxy.count; ++i)
            result.push(proxy.get(i).id.value)
        return result
    }

    SortFilterProxyModel {
        id: proxy
        sourceModel: testCase.devices
        sorters: [
            StringSorter { id: ascending; roleName: "id"; subKey: "value"; numericMode: true }
        ]
    }

    StringSorter {
        id: descending
        roleName: "id"; subKey: "value"; numericMode: true; sortOrder: Qt.DescendingOrder
    }
    RoleSorter { id: byFamily; roleName: "family"; subKey: "value"; priority: 1 }
    ValueFilter { id: onlyLm60; roleName: "family"; subKey: "value"; value: "lm60" }

    // Qt's own ListModel, with ListElement children, must still resolve beside QSyncable.
    ListModel {
        id: plainList
        ListElement { name: "first" }
    }

    ActionCreator {
        id: actions
        signal deviceFound(string deviceId, string family)
    }

    Store {
        bindSource: actions
        onDispatched: (type, message) => {
            if (type === "deviceFound")
                testCase.devices.append(testCase.device(message.deviceId, message.family))
        }
    }

    function init() {
        devices.clear()
        proxy.sorters = [ascending]
        proxy.filters = []
    }

    function test_rowsAreSortedThroughTheSubKey() {
        devices.append(device("100", "lm60"))
        devices.append(device("9", "recorder"))
        devices.append(device("10", "lm60"))
        compare(proxy.count, 3)
        compare(ids(), ["9", "10", "100"])
        compare(proxy.mapFromSource(0), 2)
        compare(proxy.get(0).family.value, "recorder")
        compare(Object.keys(proxy.get(5)).length, 0)
    }

    function test_sortersAndFiltersTakeScriptArrays() {
        devices.append(device("1", "lm60"))
        devices.append(device("3", "recorder"))
        devices.append(device("2", "lm60"))
        proxy.sorters = [descending]
        compare(ids(), ["3", "2", "1"])
        proxy.sorters = [descending, byFamily]
        compare(ids(), ["2", "1", "3"])
        proxy.filters = [onlyLm60]
        compare(ids(), ["2", "1"])
        proxy.filters = []
        compare(proxy.count, 3)
    }

    function test_actionsFromQmlBecomeRows() {
        actions.deviceFound("7", "lm60")
        actions.deviceFound("7", "lm60")
        actions.deviceFound("5", "lm60")
        compare(devices.count, 2)
        compare(devices.indexOf("deviceId", "7"), 0)
        compare(ids(), ["5", "7"])
    }

    function test_rowChangesFromQmlResort() {
        devices.append(device("1", "lm60"))
        devices.append(device("2", "lm60"))
        devices.setProperty(0, "id", {value: "30"})
        compare(ids(), ["2", "30"])
        devices.setProperties(1, {deviceId: "other", id: {value: "99"}})
        compare(devices.get(1).id.value, "2")
    }

    function test_insertTakesOneRowOrAList() {
        devices.insert(0, device("4", "lm60"))
        devices.insert(0, [device("2", "lm60"), device("4", "lm60"), device("3", "lm60")])
        compare(devices.count, 3)
        compare(devices.get(0).deviceId, "2")
        compare(devices.indexOf("deviceId", "4"), 2)
        compare(ids(), ["2", "3", "4"])
    }

    function test_qtListModelIsNotShadowed() {
        compare(plainList.count, 1)
        plainList.append({name: "second"})
        compare(plainList.get(1).name, "second")
    }
}
