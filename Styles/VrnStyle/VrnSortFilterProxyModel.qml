import QtQuick
import SortFilterProxyModel 0.2

// The kit's proxy with a managed sorter list: the sorters that headers switch on, in the order
// they were switched on, ahead of the default sorters. canSort is false from the start of a
// change until a later pass of the event loop, after the deferred re-sort had its turn.
SortFilterProxyModel {
    id: proxy

    readonly property bool canSort: !internal.sortingInProgress
    readonly property SortingState internal: SortingState {}

    component SortingState: QtObject {
        id: state

        // Edited in place; every edit that the kit must see is followed by sortersChanged().
        property var sorters: []
        property var defaultSorters: []
        property bool sortingInProgress: false

        function sortingStarted() {
            sortingInProgress = true
        }

        // Cleared on a later pass of the event loop, after the deferred re-sort.
        function sortingFinished() {
            // qmllint's 6.4 type description takes Qt.callLater for a property.
            Qt.callLater(() => { state.sortingInProgress = false }) // qmllint disable type
        }

        function removeSorters(toRemove, fSendSignal = true) {
            let removed = false
            for (const sorter of toRemove) {
                const index = sorters.indexOf(sorter)
                if (index < 0)
                    continue
                sorters.splice(index, 1)
                removed = true
            }
            if (removed && fSendSignal)
                sortersChanged()
            return removed
        }
    }

    function setDefaultSorters(defaults) {
        internal.sortingStarted()
        let modified = false
        if (internal.defaultSorters.length > 0) {
            internal.removeSorters(internal.defaultSorters, false)
            modified = true
        }
        for (const sorter of defaults) {
            if (internal.sorters.indexOf(sorter) >= 0)
                continue
            internal.sorters.push(sorter)
            modified = true
        }
        internal.defaultSorters = defaults
        if (modified)
            internal.sortersChanged()
        internal.sortingFinished()
    }

    function addSorters(toAdd) {
        internal.sortingStarted()
        const defaultCount = internal.defaultSorters.length
        if (internal.sorters.length < defaultCount) {
            console.warn("Proxymodel sorter length < Proxymodel default sorter length!")
            internal.sortingFinished()
            return
        }
        let modified = false
        for (const sorter of toAdd) {
            if (internal.sorters.indexOf(sorter) >= 0)
                continue
            internal.sorters.splice(internal.sorters.length - defaultCount, 0, sorter)
            modified = true
        }
        if (modified)
            internal.sortersChanged()
        internal.sortingFinished()
    }

    function removeSorters(toRemove) {
        internal.sortingStarted()
        internal.removeSorters(toRemove)
        internal.sortingFinished()
    }

    function includesSorters(wanted) {
        return wanted.every(sorter => internal.sorters.indexOf(sorter) >= 0)
    }

    function clearSorters() {
        internal.sortingStarted()
        internal.sorters.splice(0, internal.sorters.length - internal.defaultSorters.length)
        internal.sortersChanged()
        internal.sortingFinished()
    }

    function externalSortStart() {
        internal.sortingStarted()
    }

    function externalSortEnd() {
        internal.sortingFinished()
    }

    sorters: internal.sorters
    delayed: true
}
