import QtQuick
import QtTest
import SortFilterProxyModel 0.2
import VrnStyle

// The sort headers of the style module over a keyed list model whose roles hold attribute maps.
TestCase {
    id: testCase
    name: "SortHeaders"
    width: 600
    height: 200
    visible: true
    when: windowShown

    property var devices: QmlSetup.createKeyedModel("deviceId")

    function device(id, family) {
        return { deviceId: id, id: { attributeType: "property", value: id }, family: { value: family } }
    }

    function ids() {
        const result = []
        for (let row = 0; row < proxy.count; ++row)
            result.push(proxy.get(row).id.value)
        return result
    }

    // A change of the sorting is applied on a later pass of the event loop.
    function settle() {
        tryCompare(proxy, "canSort", true)
    }

    VrnSortFilterProxyModel {
        id: proxy
        sourceModel: testCase.devices
    }

    VrnSortOrderTracker {
        id: tracker
    }

    Row {
        VrnStringSortHeader {
            id: idHeader
            width: 150
            height: 40
            proxyModel: proxy
            sortOrderTracker: tracker
            roleName: "id"
            header.text: "S/N"
        }

        VrnRoleSortHeader {
            id: familyHeader
            width: 150
            height: 40
            proxyModel: proxy
            sortOrderTracker: tracker
            roleName: "family"
            header.text: "Family"
        }

        VrnSortHeader {
            id: emptyHeader
            width: 150
            height: 40
            proxyModel: proxy
            sortOrderTracker: tracker
        }
    }

    StringSorter { id: sorterA; roleName: "id"; subKey: "value" }
    StringSorter { id: sorterB; roleName: "family"; subKey: "value" }
    StringSorter { id: sorterD; roleName: "id"; subKey: "value"; numericMode: true; sortOrder: Qt.DescendingOrder }
    StringSorter { id: sorterE; roleName: "family"; subKey: "value" }

    function init() {
        devices.clear()
        for (const row of [["100", "lm60"], ["9", "recorder"], ["10", "lm60"], ["9a", "lm60"]])
            devices.append(device(row[0], row[1]))
        proxy.setDefaultSorters([])
        proxy.removeSorters([sorterA, sorterB, sorterD, sorterE].concat(idHeader.sorters, familyHeader.sorters))
        tracker.clearSorters()
        tracker.sortersChanged()
        settle()
    }

    function indicator(header) {
        return { number: findChild(header, "sortNumber").text,
                 up: String(findChild(header, "upTriangle").color),
                 down: String(findChild(header, "downTriangle").color) }
    }

    function test_aHeaderCyclesAscendingDescendingOff() {
        const lit = String(Style.colors.highlightColor).toLowerCase()
        const dim = String(Style.colors.brandColor).toLowerCase()
        compare(indicator(idHeader), { number: "", up: dim, down: dim })

        mouseClick(idHeader)
        settle()
        compare(ids(), ["9", "9a", "10", "100"])
        compare(indicator(idHeader), { number: "1", up: lit, down: dim })

        mouseClick(idHeader)
        settle()
        compare(ids(), ["100", "10", "9a", "9"])
        compare(indicator(idHeader), { number: "1", up: dim, down: lit })

        mouseClick(idHeader)
        settle()
        verify(!idHeader.isActive)
        compare(indicator(idHeader), { number: "", up: dim, down: dim })
    }

    function test_headersSwitchedOnEarlierDecideFirst() {
        mouseClick(familyHeader)
        settle()
        mouseClick(idHeader)
        settle()
        compare(familyHeader.indexOfSorters, 1)
        compare(idHeader.indexOfSorters, 2)
        compare(ids(), ["9a", "10", "100", "9"])

        mouseClick(familyHeader)
        settle()
        mouseClick(familyHeader)
        settle()
        compare(idHeader.indexOfSorters, 1)
        compare(findChild(idHeader, "sortNumber").text, "1")
        compare(ids(), ["9", "9a", "10", "100"])
    }

    function test_aClickWhileSortingIsPendingDoesNothing() {
        proxy.externalSortStart()
        verify(!proxy.canSort)
        verify(!idHeader.enabled)
        idHeader.clicked(null)
        verify(!idHeader.isActive)
        proxy.externalSortEnd()
        verify(!proxy.canSort)
        settle()
        verify(idHeader.enabled)
    }

    function test_anEmptyHeaderCountsAsSwitchedOn() {
        verify(emptyHeader.isActive)
        compare(emptyHeader.indexOfSorters, 0)
        compare(findChild(emptyHeader, "sortNumber").text, "0")
    }

    function test_theManagedListKeepsDefaultsLast() {
        proxy.setDefaultSorters([sorterD])
        settle()
        compare(ids(), ["100", "10", "9a", "9"])
        proxy.addSorters([sorterA])
        proxy.addSorters([sorterB, sorterA])
        compare(proxy.internal.sorters, [sorterA, sorterB, sorterD])
        verify(proxy.includesSorters([sorterB, sorterA]))
        verify(proxy.includesSorters([]))
        verify(!proxy.includesSorters([sorterE]))
        proxy.clearSorters()
        compare(proxy.internal.sorters, [sorterD])

        proxy.addSorters([sorterA])
        proxy.setDefaultSorters([sorterE])
        compare(proxy.internal.sorters, [sorterA, sorterE])
        settle()
    }

    function test_addingAheadOfMissingDefaultsIsRefused() {
        proxy.setDefaultSorters([sorterD, sorterE])
        proxy.removeSorters([sorterD, sorterE])
        ignoreWarning("Proxymodel sorter length < Proxymodel default sorter length!")
        proxy.addSorters([sorterA])
        compare(proxy.internal.sorters, [])
        settle()
    }
}
