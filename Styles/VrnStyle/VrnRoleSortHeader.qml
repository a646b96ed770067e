import QtQuick
import SortFilterProxyModel 0.2
import VrnShared

// A sort header with one role sorter on the "value" entry of a map-valued role.
VrnSortHeader {
    id: sortHeader

    property alias roleName: roleSorter.roleName

    sorters: [roleSorter]

    RoleSorter {
        id: roleSorter
        subKey: Attributes.valueSubKey
        enabled: true
        sortOrder: sortHeader.sortOrder
    }
}
