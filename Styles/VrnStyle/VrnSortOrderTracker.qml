import QtQuick

// The switched-on sort headers of one list, in the order they were switched on: each header
// shows its place here as its number.
QtObject {
    // One entry per switched-on header: that header's own sorter array.
    property var sorters: []

    function addSorters(headerSorters) {
        if (headerSorters && sorters.indexOf(headerSorters) < 0)
            sorters.push(headerSorters)
        sortersChanged()
    }

    function removeSorters(headerSorters) {
        const index = sorters.indexOf(headerSorters)
        if (index >= 0)
            sorters.splice(index, 1)
        sortersChanged()
    }

    function indexOfSorters(headerSorters) {
        return sorters.indexOf(headerSorters)
    }

    // Empties the list without telling: bindings keep their values until the next change.
    function clearSorters() {
        sorters.splice(0, sorters.length)
    }
}
