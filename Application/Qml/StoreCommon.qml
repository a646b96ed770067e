pragma Singleton
import QtQuick

// Key names of the family stores that the pages read, and the request that changes a store
// attribute.
QtObject {
    // The key field of a family store's package rows: the package id.
    readonly property string modelIdKey: "modelUuid"
    // The store attribute that keeps the package chosen on a family page across visits.
    readonly property string selectedFirmwareVersionKey: "selectedFirmwareVersion"

    function setConfigRequest(storeId, szItem, value) {
        AppActions.SetStoreConfigRequest(storeId, szItem, value) // qmllint disable unqualified
    }
}
