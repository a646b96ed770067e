pragma Singleton
import QtQuick

// Keys of the device attributes that the pages read from a row of a family store's device list.
QtObject {
    readonly property string familyKey: "family"
    readonly property string idKey: "id"
    readonly property string deviceIdKey: "id"
    readonly property string nameKey: "name"
    readonly property string firmwareKey: "firmwareVersion"
    readonly property string versionKey: "version"
    readonly property string updateProgressKey: "updateProgress"
    readonly property string isUpdatingKey: "isUpdating"
    readonly property string updateMessagesKey: "updateMessages"
    readonly property string isUpdateableKey: "isUpdateable"

    component GatewayKeys: QtObject {
        readonly property string rfChannelKey: "rfChannel"
        readonly property string connectorProtocolKey: "connectorProtocol"
        readonly property string ethernetIpAddressKey: "ethernetIpAddress"
    }
    readonly property GatewayKeys gateway: GatewayKeys {}
}
