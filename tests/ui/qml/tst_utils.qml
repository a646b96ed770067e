import QtQuick
import QtTest
import VrnShared

TestCase {
    id: testCase
    name: "Utils"
    width: 400
    height: 300
    when: windowShown
    // Test cases are hidden by default; shown, their items take mouse events.
    visible: true

    function init() {
        failOnWarning(/./)
    }

    function test_validValues() {
        for (const value of [0, "", false, NaN, [], ({})])
            verify(Utils.isValueValid(value))
        verify(!Utils.isValueValid(undefined))
        verify(!Utils.isValueValid(null))
    }

    function test_noApplicationOptionsWithoutApplicationStore() {
        compare(Utils.getAppOptionValue("--no-shadow"), false)
    }

    function test_celsiusToFahrenheit() {
        compare(Utils.celsiusToFahrenheit(0), 32)
        compare(Utils.celsiusToFahrenheit(100), 212)
        compare(Utils.celsiusToFahrenheit(-40), -40)
    }

    function test_rangeSegment_data() {
        return [
            { tag: "single value", text: "7", expected: ["7"] },
            { tag: "leading blanks and trailing text", text: "  12ab", expected: ["12"] },
            { tag: "equal bounds", text: "4-4", expected: ["4"] },
            { tag: "ascending", text: "1-3", expected: ["1", "2", "3"] },
            { tag: "descending", text: "5-3", expected: ["3", "4", "5"] },
            { tag: "two separators", text: "1-2-3", expected: [] },
            { tag: "not a number", text: "a-3", expected: [] },
            { tag: "negative looking", text: "-5", expected: [] },
            { tag: "empty", text: "", expected: [] },
            { tag: "largest allowed span", text: "1-10000", count: 10000 },
        ]
    }

    function test_rangeSegment(data) {
        const values = Utils.parseRangeSegmentInt(data.text)
        if (data.count !== undefined) {
            compare(values.length, data.count)
            return
        }
        compare(values, data.expected)
    }

    function test_rangeList_data() {
        return [
            { tag: "ranges and values", text: "1-3,5", expected: ["1", "2", "3", "5"] },
            { tag: "reversed range", text: "5-3", expected: ["3", "4", "5"] },
            { tag: "duplicates stay", text: "2,1-2", expected: ["2", "1", "2"] },
            { tag: "invalid segments add nothing", text: "1,x,1-2-3,3", expected: ["1", "3"] },
        ]
    }

    function test_rangeList(data) {
        compare(Utils.parseRangeInt(data.text), data.expected)
    }

    // A pasted range that would produce millions of values is refused at once.
    function test_rangeCap_data() {
        return [
            { tag: "one huge segment", text: "1-999999999", segment: "1-999999999", expected: [] },
            { tag: "just over the cap", text: "1-10001", segment: "1-10001", expected: [] },
            { tag: "beyond exact integers", text: "9007199254740993-9007199254741000", segment: "9007199254740993-9007199254741000", expected: [] },
            { tag: "huge segment among others", text: "1,1-999999999,3", segment: "1-999999999", expected: ["1", "3"] },
        ]
    }

    function test_rangeCap(data) {
        ignoreWarning("Requested invalid range: '" + data.segment + "'. A range may produce at most '10000' values")
        compare(Utils.parseRangeInt(data.text), data.expected)
    }

    function test_rangeCapOverSegments() {
        const text = "1-6000,1-6000"
        ignoreWarning("Requested invalid range: '" + text + "'. A range may produce at most '10000' values")
        compare(Utils.parseRangeInt(text), [])
        compare(Utils.parseRangeInt("1-5000,1-5000").length, 10000)
    }

    function test_frequencyRange_data() {
        return [
            { tag: "start, count and step", text: "470.125:3,0.025", expected: [470.125, 470.15, 470.175] },
            { tag: "fractional count rounds up", text: "100:2.5,1", expected: [100, 101, 102] },
            { tag: "no ceiling in the list form", text: "9999.999:2,1", expected: [9999.999, 10000.999] },
            { tag: "single frequency", text: "9999.998", expected: [9999.998] },
            { tag: "lowest frequency", text: "0.001", expected: [0.001] },
            { tag: "count at the cap", text: "1:10000,0.001", length: 10000 },
        ]
    }

    function test_frequencyRange(data) {
        const frequencies = Utils.parseFrequencyRange(data.text)
        if (data.length !== undefined) {
            compare(frequencies.length, data.length)
            return
        }
        compare(frequencies.length, data.expected.length)
        for (let index = 0; index < frequencies.length; ++index)
            fuzzyCompare(frequencies[index], data.expected[index], 1e-9)
    }

    function test_invalidFrequencyRange_data() {
        return [
            { tag: "zero count", text: "470.125:0,0.025" },
            { tag: "start too low", text: "0:3,0.025" },
            { tag: "step too low", text: "470:3,0.0001" },
            { tag: "not a number", text: "abc:3,0.025" },
            { tag: "count over the cap", text: "470:10001,0.025" },
            { tag: "fractional count over the cap", text: "470:10000.5,0.025" },
            { tag: "endless count", text: "470:Infinity,0.025" },
        ]
    }

    function test_invalidFrequencyRange(data) {
        ignoreWarning("Requested invalid frequency range: " + data.text)
        compare(Utils.parseFrequencyRange(data.text), undefined)
    }

    function test_invalidFrequency_data() {
        return [
            { tag: "the ceiling itself", text: "9999.999", shown: "9999.999" },
            { tag: "zero", text: "0", shown: "0" },
            { tag: "blank", text: "", shown: "0" },
            { tag: "not a number", text: "470 MHz", shown: "NaN" },
        ]
    }

    function test_invalidFrequency(data) {
        ignoreWarning("Requested invalid frequency: '" + data.shown
                      + "'. Frequency must be between '0.001' and '9999.999'MHz")
        compare(Utils.parseFrequencyRange(data.text), undefined)
    }

    Column {
        id: fields
        property var cells: [first, second, third]
        TextInput { id: first; width: 50; height: 20 }
        FocusScope {
            id: scope
            width: 50; height: 20
            TextInput { id: second; anchors.fill: parent; focus: true }
        }
        TextInput { id: third; width: 50; height: 20 }
    }

    function test_navigateBetweenCells() {
        first.forceActiveFocus()
        Utils.navigateRight(fields.cells, 0)
        verify(second.activeFocus)
        Utils.navigateRight(fields.cells, 1)
        verify(third.activeFocus)
        Utils.navigateRight(fields.cells, 2)
        verify(third.activeFocus)
        Utils.navigateLeft(fields.cells, 2)
        verify(second.activeFocus)
        Utils.navigateLeft(fields.cells, 0)
        verify(second.activeFocus)
    }

    function test_releaseActiveFocus() {
        second.forceActiveFocus()
        verify(second.activeFocus)
        Utils.releaseActiveFocus(second)
        verify(!second.activeFocus)
        verify(!scope.activeFocus)
        Utils.releaseActiveFocus(null)
    }

    ListView {
        id: table
        y: 100
        width: 200
        height: 150
        model: 4
        focus: true
        delegate: Item {
            width: 200
            height: 20
            required property int index
            Row {
                TextInput { width: 50; height: 20; text: "a" + index }
                TextInput { width: 50; height: 20; text: "b" + index }
            }
        }
    }

    function test_navigateBetweenRows() {
        table.forceActiveFocus()
        table.currentIndex = 0
        Utils.navigateUp(table, 0, 1)
        compare(table.currentIndex, 0)
        Utils.navigateDown(table, 0, 1)
        compare(table.currentIndex, 1)
        verify(table.currentItem.children[0].children[1].activeFocus)
        table.currentIndex = 3
        Utils.navigateDown(table, 0, 0)
        compare(table.currentIndex, 3)
        Utils.navigateUp(table, 0, 0)
        compare(table.currentIndex, 2)
        verify(table.currentItem.children[0].children[0].activeFocus)
    }
}
