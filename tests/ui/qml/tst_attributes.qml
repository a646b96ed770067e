import QtQuick
import QtTest
import VrnShared

TestCase {
    name: "Attributes"

    function init() {
        failOnWarning(/./)
    }

    function item(type, requested, value) {
        return { attributeType: type, requestedValue: requested, value: value }
    }

    function test_getValue_data() {
        return [
            { tag: "config with pending request", attribute: item("config", 7, 5), useRequested: true, expected: 7 },
            { tag: "config asked for its value", attribute: item("config", 7, 5), useRequested: false, expected: 5 },
            { tag: "status ignores the request", attribute: item("status", 7, 5), useRequested: true, expected: 5 },
            { tag: "property ignores the request", attribute: item("property", 7, 5), useRequested: true, expected: 5 },
            { tag: "request equal to value", attribute: item("config", 5, 5), useRequested: true, expected: 5 },
            { tag: "request null", attribute: item("config", null, 5), useRequested: true, expected: 5 },
            { tag: "request missing", attribute: { attributeType: "config", value: 5 }, useRequested: true, expected: 5 },
            { tag: "request of another type", attribute: item("config", 5, "5"), useRequested: true, expected: 5 },
            { tag: "request false", attribute: item("config", false, true), useRequested: true, expected: false },
            { tag: "undefined", attribute: undefined, useRequested: true, expected: undefined },
            { tag: "null", attribute: null, useRequested: true, expected: undefined },
        ]
    }

    function test_getValue(data) {
        compare(Attributes.getValue(data.attribute, data.useRequested), data.expected)
    }

    function test_getValueUsesTheRequestByDefault() {
        compare(Attributes.getValue(item("config", 7, 5)), 7)
    }

    function test_requestPendingComparesStrictly() {
        verify(Attributes.isRequestPending(item("config", 5, "5")))
        verify(Attributes.isRequestPending(item("status", 0, 1)))
        verify(!Attributes.isRequestPending(item("config", 5, 5)))
        verify(!Attributes.isRequestPending(item("config", undefined, 5)))
        verify(!Attributes.isRequestPending(item("config", null, 5)))
        verify(!Attributes.isRequestPending(undefined))
        verify(!Attributes.isRequestPending(null))
    }

    function test_subItemAccessors() {
        const attribute = { requestedValue: 3, valueMax: 10, valueMin: -10, valueStep: 2, lengthMax: 16 }
        compare(Attributes.getRequestedValue(attribute), 3)
        compare(Attributes.getValueMax(attribute), 10)
        compare(Attributes.getValueMin(attribute), -10)
        compare(Attributes.getValueStep(attribute), 2)
        compare(Attributes.getLengthMax(attribute), 16)
        compare(Attributes.getRequestedTimestamp(attribute), undefined)
        for (const missing of [undefined, null]) {
            compare(Attributes.getRequestedValue(missing), undefined)
            compare(Attributes.getValueMax(missing), undefined)
            compare(Attributes.getValueMin(missing), undefined)
            compare(Attributes.getValueStep(missing), undefined)
            compare(Attributes.getLengthMax(missing), undefined)
            compare(Attributes.getRequestedTimestamp(missing), undefined)
        }
    }

    function test_emptyAttributeHasTheBackEndsSubItems() {
        const empty = Attributes.attributeDefault
        verify(empty.hasOwnProperty(Attributes.valueSubKey))
        verify(empty.hasOwnProperty(Attributes.requestedValueSubKey))
        compare(Attributes.getValue(empty), undefined)
    }
}
