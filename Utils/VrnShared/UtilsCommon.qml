pragma Singleton
import QtQuick

// General helpers of the views: validity, application options, unit conversion, focus, parsers
// for integer ranges and frequency lists, and keyboard navigation between table cells.
QtObject {
    readonly property string rangeSeparator: "-"
    readonly property string rangeSegmentSeparator: ","
    // Start, count and step of a frequency list: "470.125:3,0.025".
    readonly property var frequencyRangeCountRegEx: /(.+):(.+),(.+)/
    readonly property int startFreqGroupIndex: 1
    readonly property int freqCountGroupIndex: 2
    readonly property int freqStepSizeIndex: 3

    readonly property real frequencyMin: 0.001
    readonly property real frequencyCeiling: 9999.999
    readonly property int frequencyCountMin: 1
    // One text may produce no more values than this, so a pasted "1-999999999" cannot stall
    // the window.
    readonly property int rangeValuesMax: 10000

    readonly property int focusReleasePassesMax: 20

    function isValueValid(value) {
        return value !== undefined && value !== null
    }

    // The application store may publish its command-line options as a map; without it no
    // option is set.
    function getAppOptionValue(optionId) {
        // qmllint disable unqualified
        const store = typeof AppStore === "undefined" ? undefined : AppStore
        // qmllint enable unqualified
        if (!isValueValid(store) || !isValueValid(store.AppOptions))
            return false
        return store.AppOptions[optionId]
    }

    function celsiusToFahrenheit(celsiusTemp) {
        return celsiusTemp * 9.0 / 5.0 + 32
    }

    // Each pass moves active focus one focus scope up; the bound guards against a chain of
    // scopes that never reaches the content item.
    function releaseActiveFocus(item) {
        const window = item ? item.Window.window : null
        if (!window)
            return
        for (let pass = 0; pass < focusReleasePassesMax; ++pass) {
            const focused = window.activeFocusItem
            if (!focused || focused === window.contentItem)
                return
            focused.focus = false
        }
    }

    function warnRangeTooLarge(szRange) {
        console.warn("Requested invalid range: '" + szRange + "'. A range may produce at most '"
                     + rangeValuesMax + "' values")
    }

    // "7" gives ["7"], "5-3" gives ["3", "4", "5"]; anything else gives no value.
    function parseRangeSegmentInt(szSegment) {
        if (szSegment.indexOf(rangeSeparator) < 0) {
            const value = parseInt(szSegment, 10)
            return isNaN(value) ? [] : [value.toString()]
        }
        const bounds = szSegment.split(rangeSeparator)
        if (bounds.length !== 2)
            return []
        const first = parseInt(bounds[0], 10)
        const second = parseInt(bounds[1], 10)
        if (isNaN(first) || isNaN(second))
            return []
        if (first === second)
            return [first.toString()]
        const low = Math.min(first, second)
        const high = Math.max(first, second)
        // Beyond the safe integers counting up by one would never reach the upper bound.
        if (!Number.isSafeInteger(low) || !Number.isSafeInteger(high) || high - low >= rangeValuesMax) {
            warnRangeTooLarge(szSegment)
            return []
        }
        const values = []
        for (let value = low; value <= high; ++value)
            values.push(value.toString())
        return values
    }

    // "1-3,5" gives ["1", "2", "3", "5"]; invalid segments contribute nothing.
    function parseRangeInt(szRange) {
        const values = []
        for (const segment of szRange.split(rangeSegmentSeparator)) {
            const segmentValues = parseRangeSegmentInt(segment)
            if (values.length + segmentValues.length > rangeValuesMax) {
                warnRangeTooLarge(szRange)
                return []
            }
            values.push(...segmentValues)
        }
        return values
    }

    // "start:count,step" gives count frequencies from start; a single number gives itself.
    function parseFrequencyRange(szRange) {
        const match = frequencyRangeCountRegEx.exec(szRange)
        if (match)
            return frequencyList(szRange, Number(match[startFreqGroupIndex]),
                                 Number(match[freqCountGroupIndex]), Number(match[freqStepSizeIndex]))
        const frequency = Number(szRange)
        if (frequency >= frequencyMin && frequency < frequencyCeiling)
            return [frequency]
        console.warn("Requested invalid frequency: '" + frequency + "'. Frequency must be between '"
                     + frequencyMin + "' and '" + frequencyCeiling + "'MHz")
        return undefined
    }

    function frequencyList(szRange, start, count, step) {
        // A fractional count yields one more value, so the cap applies to the count rounded up;
        // the comparisons are also false for NaN.
        const valid = start >= frequencyMin && count >= frequencyCountMin && step >= frequencyMin
                && Math.ceil(count) <= rangeValuesMax
        if (!valid) {
            console.warn("Requested invalid frequency range: " + szRange)
            return undefined
        }
        const frequencies = []
        for (let index = 0; index < count; ++index)
            frequencies.push(start + index * step)
        return frequencies
    }

    function focusCell(row, componentDepth, columnNumber) {
        row.children[componentDepth].children[columnNumber].focus = true
    }

    function navigateUp(listId, componentDepth, columnNumber) {
        if (listId.currentIndex <= 0)
            return
        listId.currentIndex -= 1
        focusCell(listId.currentItem, componentDepth, columnNumber)
    }

    function navigateDown(listId, componentDepth, columnNumber) {
        if (listId.currentIndex >= listId.count - 1)
            return
        listId.currentIndex += 1
        focusCell(listId.currentItem, componentDepth, columnNumber)
    }

    function navigateRight(idArray, componentIndex) {
        if (componentIndex >= idArray.length - 1)
            return
        idArray[componentIndex + 1].forceActiveFocus(Qt.TabFocusReason)
    }

    function navigateLeft(idArray, componentIndex) {
        if (componentIndex <= 0)
            return
        idArray[componentIndex - 1].forceActiveFocus(Qt.BacktabFocusReason)
    }
}
