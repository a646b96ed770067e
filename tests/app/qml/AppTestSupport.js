.pragma library

// Every visual item below root, root included, depth first.
function allItems(root) {
    const items = []
    const visit = item => {
        items.push(item)
        for (let i = 0; i < item.children.length; ++i)
            visit(item.children[i])
    }
    if (root)
        visit(root)
    return items
}

// The visible items of that name below root, in depth-first order.
function visibleNamed(root, name) {
    return allItems(root).filter(item => item.objectName === name && item.visible)
}

function firstVisible(root, name) {
    const items = visibleNamed(root, name)
    return items.length > 0 ? items[0] : null
}

// The whole window, popups included: the window's root item holds its content and overlay.
function windowRoot(window) {
    return window.contentItem.parent
}

// The device rows of a page that show now, by list position.
function deviceRows(page) {
    return visibleNamed(page, "deviceRow").sort((a, b) => a.index - b.index)
}

function rowIds(page) {
    return deviceRows(page).map(row => row.deviceId)
}

function rowOf(page, deviceId) {
    return deviceRows(page).find(row => row.deviceId === deviceId) || null
}

// The items in the order they stand on screen, top to bottom.
function byPosition(items) {
    return items.sort((a, b) => a.mapToItem(null, 0, 0).y - b.mapToItem(null, 0, 0).y)
}

// The visible push button with that text, such as the "Open" of a file dialog.
function buttonWithText(root, text) {
    return allItems(root).find(item => item.visible && item.text === text && item.checkable !== undefined) || null
}

// The versions the open version list marks as the one the keys are on.
function markedVersions(root) {
    return allItems(root).filter(item => item.visible && item.highlighted === true
                                         && String(item.objectName).startsWith("versionEntry"))
                         .map(entry => entry.version)
}
