pragma Singleton
import QtQml

// Sub-item names of an attribute item and accessors that read one item's sub-item map, as a
// row of a keyed list model carries it. Every accessor takes undefined or null for a missing item.
QtObject {
    readonly property string typeConfig: "config"
    readonly property string typeStatus: "status"
    readonly property string typeProperty: "property"

    readonly property string attributeTypeSubKey: "attributeType"
    readonly property string valueSubKey: "value"
    readonly property string requestedValueSubKey: "requestedValue"
    readonly property string requestedTimeSubKey: "requestedTime"
    readonly property string lengthMaxSubKey: "lengthMax"
    readonly property string valueMaxSubKey: "valueMax"
    readonly property string valueMinSubKey: "valueMin"
    readonly property string valueStepSubKey: "valueStep"
    readonly property string valueTypeSubKey: "valueType"

    // The shape of an empty attribute.
    readonly property var attributeDefault: ({ value: undefined, requestedValue: undefined })

    function subItem(attribute, subKey) {
        return Utils.isValueValid(attribute) ? attribute[subKey] : undefined
    }

    function isRequestPending(attribute) {
        if (!Utils.isValueValid(attribute))
            return false
        const requested = attribute[requestedValueSubKey]
        return Utils.isValueValid(requested) && requested !== attribute[valueSubKey]
    }

    // A configuration item shows its pending request rather than the value the device reported.
    function getValue(attribute, fUseRequested = true) {
        if (!Utils.isValueValid(attribute))
            return undefined
        if (fUseRequested === false || attribute[attributeTypeSubKey] !== typeConfig)
            return attribute[valueSubKey]
        return isRequestPending(attribute) ? attribute[requestedValueSubKey] : attribute[valueSubKey]
    }

    function getRequestedValue(attribute) {
        return subItem(attribute, requestedValueSubKey)
    }

    function getRequestedTimestamp(attribute) {
        return subItem(attribute, requestedTimeSubKey)
    }

    function getValueMax(attribute) {
        return subItem(attribute, valueMaxSubKey)
    }

    function getValueMin(attribute) {
        return subItem(attribute, valueMinSubKey)
    }

    function getValueStep(attribute) {
        return subItem(attribute, valueStepSubKey)
    }

    function getLengthMax(attribute) {
        return subItem(attribute, lengthMaxSubKey)
    }
}
