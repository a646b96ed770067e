import QtQuick
import SortFilterProxyModel 0.2
import VrnShared

// A sort header with one string sorter on the "value" entry of a map-valued role; runs of
// digits compare by their number.
VrnSortHeader {
    id: sortHeader

    property alias roleName: stringSorter.roleName

    sorters: [stringSorter]

    StringSorter {
        id: stringSorter
        subKey: Attributes.valueSubKey
        numericMode: true
        enabled: true
        sortOrder: sortHeader.sortOrder
    }
}
