import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import SortFilterProxyModel 0.2
import VrnShared
import VrnStyle
import "."

// The page of one device family: a header with the column titles and the version picker, one
// row per connected device sorted by serial number, and "Update Selected". The page changes
// nothing itself: it reads the family store and raises actions.
//
// The ticks belong to the page, kept by device id in selectedDevices, not to the rows: a row's
// box only shows whether its id is in the list. So ticks survive scrolling and re-sorting,
// "Select all" reaches every row of the list, and a device that leaves, or a row that can no
// longer be ticked, drops out of the list.
Rectangle {
    id: page

    required property var store
    required property string gettingStartedDevice

    readonly property string firmwareDownloadsUrl: WebLinks.firmwareDownloadsUrl
    readonly property int popupWindowWidth: 450
    readonly property int popupWindowHeight: 280
    property alias headerWidth: headerRow.width
    property int comboBoxWidth: 250
    // The ticked devices' ids, in the order they were ticked, each once.
    property var selectedDevices: []
    readonly property alias deviceModel: deviceProxy

    // The package chosen in the version picker.
    property string selectedUuid: ""
    property string selectedVersion: ""
    readonly property alias fwModel: fwProxy

    // A family without a store yet shows an empty page and raises nothing.
    readonly property bool hasStore: Utils.isValueValid(store)
    readonly property bool storeUpdating: hasStore && store.updating === true
    // Package files are being read and copied in; they join the list as they are taken.
    readonly property bool storeImporting: hasStore && store.importing === true
    readonly property string storeId: hasStore ? store.storeId : ""
    readonly property bool showsNames: storeId !== "recorderstore"
    readonly property bool versionChosen: versionCombobox.currentIndex >= 0
                                          && versionCombobox.currentIndex < versionCombobox.count
    // How many rows may be ticked now; kept while something is ticked.
    property int tickableCount: 0
    // "Update Selected" was clicked: it stays off until a tick is added or another version is
    // chosen, so one click asks for one update.
    property bool uploadRequested: false
    readonly property bool canUpdate: versionChosen && selectedDevices.length > 0 && !uploadRequested
    readonly property int headerCheckState: selectedDevices.length === 0 ? Qt.Unchecked
                                          : selectedDevices.length >= tickableCount ? Qt.Checked
                                                                                    : Qt.PartiallyChecked

    function rowValue(row, key, fallback) {
        const value = Attributes.getValue(row[key])
        return Utils.isValueValid(value) ? value : fallback
    }

    function rowDeviceId(row) {
        return String(rowValue(row, Devices.deviceIdKey, "-"))
    }

    function isTickable(updateable, firmwareVersion) {
        return updateable && firmwareVersion !== selectedVersion && !storeUpdating
    }

    function isRowTickable(row) {
        return isTickable(rowValue(row, Devices.isUpdateableKey, false) === true,
                          rowValue(row, Devices.firmwareKey, "-"))
    }

    // The ids of the rows that may be ticked now, in list order.
    function tickableIds() {
        const ids = []
        for (let row = 0; row < deviceProxy.count; ++row) {
            const values = deviceProxy.get(row)
            if (isRowTickable(values))
                ids.push(rowDeviceId(values))
        }
        return ids
    }

    function setSelection(ids) {
        selectedDevices = ids
    }

    // Keeps only the ticks of rows that are there and may be ticked.
    function refreshSelection() {
        if (selectedDevices.length === 0)
            return
        const tickable = tickableIds()
        tickableCount = tickable.length
        const kept = selectedDevices.filter(id => tickable.indexOf(id) >= 0)
        if (kept.length !== selectedDevices.length)
            setSelection(kept)
    }

    function setTicked(deviceId, ticked) {
        const present = selectedDevices.indexOf(deviceId) >= 0
        if (ticked === present) {
            selectedDevices = selectedDevices.slice()
            return
        }
        if (!ticked) {
            setSelection(selectedDevices.filter(id => id !== deviceId))
            return
        }
        tickableCount = tickableIds().length
        uploadRequested = false
        selectedDevices = selectedDevices.concat([deviceId])
    }

    // A click on the header box: ticks every row that may be ticked when none is, else clears.
    function toggleAll() {
        if (selectedDevices.length > 0) {
            setSelection([])
            return
        }
        const tickable = tickableIds()
        tickableCount = tickable.length
        if (tickable.length === 0)
            return
        uploadRequested = false
        selectedDevices = tickable
    }

    function startUpload() {
        if (!updateButton.active || !hasStore)
            return
        // The button turns itself off: the keyboard's place stays on the page, beside it.
        const focusReason = updateButton.visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
        const hadFocus = updateButton.activeFocus
        uploadRequested = true
        if (hadFocus)
            versionCombobox.forceActiveFocus(focusReason)
        const tickable = tickableIds()
        const devices = selectedDevices.filter(id => tickable.indexOf(id) >= 0)
        const packageId = fwProxy.get(versionCombobox.currentIndex)[Stores.modelIdKey]
        AppActions.StartUpload(storeId, packageId, devices) // qmllint disable unqualified
    }

    function setSelectedVersion(index) {
        if (index < 0) {
            selectedVersion = ""
            selectedUuid = ""
            return
        }
        selectedUuid = fwProxy.get(index)[Stores.modelIdKey]
        selectedVersion = hasStore ? store.GetFirmwareVersion(selectedUuid) : ""
    }

    function persistSelectedVersion() {
        Stores.setConfigRequest(storeId, Stores.selectedFirmwareVersionKey, selectedUuid)
    }

    function importPackages() {
        versionCombobox.popup.close()
        versionCombobox.forceActiveFocus(Qt.TabFocusReason)
        AppActions.ImportFirwarePackets(storeId, []) // qmllint disable unqualified
    }

    // A package the user imported becomes the choice, found by its id wherever it sorts. The
    // store has kept it as the choice already, also for a page made later.
    function chooseImported(packageId) {
        const index = versionCombobox.indexOfValue(packageId)
        if (index < 0)
            return
        versionCombobox.currentIndex = index
        setSelectedVersion(index)
    }

    function deletePackage(modelUuid) {
        if (modelUuid === selectedUuid) {
            selectedUuid = ""
            persistSelectedVersion()
        }
        AppActions.DeleteFirmwarePacket(storeId, modelUuid, store.GetFirmwareVersion(modelUuid)) // qmllint disable unqualified
    }

    color: Style.colors.applicationBackground

    onStoreUpdatingChanged: refreshSelection()

    Connections {
        target: page.hasStore ? page.store : null
        function onPacketImported(packageId) { page.chooseImported(packageId) }
    }
    onSelectedVersionChanged: refreshSelection()

    SortFilterProxyModel {
        id: deviceProxy
        sourceModel: page.hasStore ? page.store.devicesModel : null
        sorters: [
            StringSorter {
                roleName: Devices.deviceIdKey
                subKey: Attributes.valueSubKey
                numericMode: true
                sortOrder: Qt.AscendingOrder
            }
        ]
    }

    SortFilterProxyModel {
        id: fwProxy
        sourceModel: page.hasStore ? page.store.fwModel : null
        sorters: [
            StringSorter {
                roleName: Devices.versionKey
                subKey: Attributes.valueSubKey
                numericMode: true
                sortOrder: Qt.DescendingOrder
            }
        ]
    }

    // Rows that change or leave may take ticks with them; checked once per pass of the event loop.
    function scheduleRefresh() {
        // qmllint's 6.4 type description takes Qt.callLater for a property.
        Qt.callLater(refreshSelection) // qmllint disable type
    }

    Connections {
        target: deviceProxy
        function onRowsInserted() { page.scheduleRefresh() }
        function onDataChanged() { page.scheduleRefresh() }
        function onRowsRemoved() { page.scheduleRefresh() }
        function onModelReset() { page.scheduleRefresh() }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        // Column titles and the version picker.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.maximumHeight: 40

            Item {
                id: headerRow
                objectName: "headerRow"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: parent.width - page.comboBoxWidth - Style.smallMargin

                RowLayout {
                    anchors.fill: parent
                    spacing: 0

                    CheckBox {
                        id: selectAllbox
                        objectName: "selectAllbox"
                        Layout.preferredWidth: 0.25 * headerRow.width
                        Layout.alignment: Qt.AlignVCenter
                        leftPadding: Style.largeMargin
                        text: "S/N"
                        font.family: Style.headingFont
                        font.pixelSize: Style.listViewHeadingFontSize
                        font.bold: false
                        enabled: !page.storeUpdating
                        tristate: true
                        checkState: page.headerCheckState
                        nextCheckState: function() {
                            return checkState === Qt.Unchecked ? Qt.Checked : Qt.Unchecked
                        }
                        onClicked: {
                            page.toggleAll()
                            checkState = Qt.binding(() => page.headerCheckState)
                        }
                        Component.onCompleted: label.color = Qt.binding(() => Style.colors.textColor)
                    }

                    HeaderTitle {
                        objectName: "nameTitle"
                        Layout.preferredWidth: 0.25 * headerRow.width
                        text: "Name"
                        visible: page.showsNames
                    }

                    HeaderTitle {
                        Layout.preferredWidth: 0.25 * headerRow.width
                        text: "Firmware"
                    }

                    HeaderTitle {
                        Layout.preferredWidth: 0.25 * headerRow.width
                        text: "Progress"
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }
            }

            ComboBox {
                id: versionCombobox
                objectName: "versionCombobox"

                property int rightColumnWidth: 30
                readonly property var selectedVersionAttribute:
                    page.hasStore ? page.store.storeAttributeModel[Stores.selectedFirmwareVersionKey] : undefined
                readonly property var selectedVersionUuid: Utils.isValueValid(selectedVersionAttribute)
                                                           ? Attributes.getValue(selectedVersionAttribute) : ""

                anchors.right: parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: page.comboBoxWidth
                leftPadding: Style.smallMargin
                rightPadding: Style.smallMargin
                topPadding: 0
                bottomPadding: 0
                font.family: Style.headingFont
                font.bold: false
                model: fwProxy
                valueRole: Stores.modelIdKey
                currentIndex: -1
                implicitHeight: 40
                displayText: page.storeImporting ? qsTr("Importing...")
                                                 : page.versionChosen ? page.selectedVersion : "Select Version"

                onCurrentIndexChanged: {
                    page.uploadRequested = false
                    page.setSelectedVersion(currentIndex)
                }
                onActivated: page.persistSelectedVersion()
                // The choice follows its package to its new row; packages that come or go never
                // make another one the choice. A package imported again leaves the list and comes
                // back under its id: the store's choice is found again once its row is back.
                onCountChanged: {
                    const index = indexOfValue(page.selectedUuid)
                    currentIndex = index >= 0 ? index : indexOfValue(selectedVersionUuid)
                }
                Component.onCompleted: currentIndex = indexOfValue(selectedVersionUuid)

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    cursorShape: Qt.PointingHandCursor
                }

                VrnFocusFrame {
                    shown: versionCombobox.visualFocus
                }

                background: Rectangle {
                    radius: Style.panelRadius
                    color: Style.colors.backgroundColor
                    border.width: 2
                    border.color: versionCombobox.hovered ? Style.colors.highlightColor : Style.colors.brandColor

                    RectangleShadow {
                        horizontalOffset: 2
                        verticalOffset: 4
                        color: Style.colors.shadowColor
                        radius: Style.panelRadius
                    }
                }

                contentItem: Text {
                    objectName: "versionText"
                    leftPadding: Style.mediumMargin
                    rightPadding: versionCombobox.indicator.width + Style.mediumMargin
                    text: versionCombobox.displayText
                    textFormat: Text.PlainText
                    font: versionCombobox.font
                    color: Style.colors.textColor
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }

                indicator: Text {
                    x: versionCombobox.width - width - Style.mediumMargin
                    y: (versionCombobox.height - height) / 2
                    text: Style.icons.caretDown
                    visible: !page.storeImporting
                    font.family: Style.iconFont
                    font.pixelSize: 0.9 * versionCombobox.height
                    color: versionCombobox.hovered ? Style.colors.highlightColor : Style.colors.brandColor
                }

                // Turns in the caret's place while an import is under way.
                Text {
                    objectName: "importBusy"
                    anchors.right: parent.right
                    anchors.rightMargin: Style.mediumMargin
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.storeImporting
                    text: Style.icons.circleNotch
                    font.family: Style.iconFont
                    font.pixelSize: 0.5 * versionCombobox.height
                    color: Style.colors.brandColor

                    RotationAnimator on rotation {
                        running: page.storeImporting
                        from: 0
                        to: 360
                        duration: 1000
                        loops: Animation.Infinite
                    }
                }

                // For the 6.4 qmllint every name from outside a delegate is unqualified.
                // qmllint disable unqualified
                delegate: ItemDelegate {
                    id: entry
                    required property int index
                    required property string modelUuid
                    readonly property string version: page.hasStore ? page.store.GetFirmwareVersion(modelUuid) : ""

                    function focusTrash() {
                        trash.forceActiveFocus(Qt.TabFocusReason) // qmllint disable deferred-property-id
                    }

                    objectName: "versionEntry" + index
                    width: versionList.width
                    padding: 0
                    topPadding: Style.mediumMargin
                    hoverEnabled: true
                    // The entry the keys are on.
                    highlighted: versionList.activeFocus && versionList.currentIndex === index

                    background: Rectangle {
                        radius: Style.panelRadius
                        color: entry.highlighted ? Style.colors.backgroundColor : "transparent"
                        border.width: entry.highlighted ? 2 : 0
                        border.color: Style.colors.textColor
                    }

                    contentItem: Item { // qmllint disable deferred-property-id
                        implicitHeight: versionCombobox.rightColumnWidth

                        Text {
                            objectName: "versionEntryText"
                            anchors.left: parent.left
                            anchors.right: separator.left
                            anchors.verticalCenter: parent.verticalCenter
                            leftPadding: Style.mediumMargin
                            bottomPadding: Style.smallMargin
                            text: entry.version
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: versionCombobox.font
                            color: (entry.hovered && !trashArea.containsMouse) || entry.highlighted
                                   ? Style.colors.highlightColor : Style.colors.textColor
                        }

                        Text {
                            id: separator
                            anchors.right: trash.left
                            anchors.rightMargin: Style.mediumMargin
                            anchors.verticalCenter: parent.verticalCenter
                            bottomPadding: Style.mediumMargin
                            text: "|"
                            font: versionCombobox.font
                            color: Style.colors.textColor
                        }

                        Text {
                            id: trash
                            objectName: "trashGlyph"
                            anchors.right: parent.right
                            anchors.rightMargin: Style.mediumMargin
                            anchors.top: parent.top
                            width: versionCombobox.rightColumnWidth
                            height: versionCombobox.rightColumnWidth
                            topPadding: Style.smallMargin
                            horizontalAlignment: Text.AlignHCenter
                            text: Style.icons.trashAlt
                            font.family: Style.iconFont
                            font.pixelSize: Style.listViewDelegateFontSize
                            color: trashArea.containsMouse || activeFocus ? Style.colors.highlightColor
                                                                          : Style.colors.textColor
                            // Tab goes on to the import button, Shift+Tab back to the list. The list
                            // holds its entries, so a glyph that loses the keys lets go of them, or
                            // the list would hand them back to it.
                            onActiveFocusChanged: {
                                if (!activeFocus)
                                    focus = false
                            }
                            KeyNavigation.tab: importButton
                            KeyNavigation.backtab: versionList
                            Keys.onReturnPressed: page.deletePackage(entry.modelUuid)
                            Keys.onEnterPressed: page.deletePackage(entry.modelUuid)
                            Keys.onSpacePressed: page.deletePackage(entry.modelUuid)

                            VrnFocusFrame {
                                shown: trash.activeFocus
                                gap: 0
                            }

                            MouseArea {
                                id: trashArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: page.deletePackage(entry.modelUuid)
                            }
                        }

                        MouseArea {
                            anchors.left: parent.left
                            anchors.right: separator.left
                            anchors.top: parent.top
                            anchors.bottom: parent.bottom
                            acceptedButtons: Qt.NoButton
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }

                // qmllint enable unqualified

                popup: Popup { // qmllint disable deferred-property-id
                    objectName: "versionPopup"
                    y: versionCombobox.height - 1
                    width: versionCombobox.width
                    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
                    padding: 1
                    clip: true

                    // The keys go into the list: Up and Down move through the entries, Return or
                    // Space chooses one, Delete removes it, Tab reaches the trash glyphs and the
                    // import button, Escape closes the list. They start on the chosen entry, and
                    // on none while nothing is chosen, so that no entry looks chosen; Down then
                    // reaches the first.
                    property int openedReason: Qt.OtherFocusReason
                    onOpened: {
                        versionList.currentIndex = versionCombobox.currentIndex
                        openedReason = versionCombobox.focusReason
                        if (versionCombobox.activeFocus)
                            versionList.forceActiveFocus(openedReason)
                    }
                    // The keys go back to the box, marked as they were when the list opened.
                    property bool keysInside: false
                    onAboutToHide: keysInside = versionList.activeFocus || importButton.activeFocus
                                                || (versionCombobox.Window.activeFocusItem !== null
                                                    && versionCombobox.Window.activeFocusItem.objectName === "trashGlyph")
                    onClosed: {
                        const window = versionCombobox.Window
                        const taken = window.activeFocusItem !== null && window.activeFocusItem !== window.contentItem
                                      && window.activeFocusItem !== versionCombobox
                        if (keysInside && !taken)
                            versionCombobox.forceActiveFocus(openedReason)
                    }

                    background: Rectangle {
                        radius: Style.panelRadius
                        color: Style.colors.secondaryBackgroundColor
                        border.width: 2
                        border.color: Style.colors.brandColor

                        RectangleShadow {
                            horizontalOffset: -2
                            verticalOffset: 4
                            color: Style.colors.shadowColor
                            radius: Style.panelRadius
                        }
                    }

                    contentItem: ColumnLayout { // qmllint disable deferred-property-id
                        spacing: Style.smallMargin

                        ListView {
                            id: versionList
                            objectName: "versionList"
                            Layout.fillWidth: true
                            Layout.leftMargin: versionCombobox.leftPadding
                            Layout.rightMargin: versionCombobox.rightPadding
                            Layout.preferredHeight: Math.min(contentHeight, 150)
                            clip: true
                            boundsBehavior: Flickable.StopAtBounds
                            // Entries exist only while the list is open.
                            model: versionCombobox.popup.visible ? versionCombobox.delegateModel : null
                            keyNavigationWraps: false
                            // A list whose last entry has gone shows no place for the keys: the
                            // import button below it takes them, marked. (The box would close the
                            // list by taking them.)
                            onCountChanged: {
                                if (count === 0 && activeFocus)
                                    importButton.forceActiveFocus(Qt.TabFocusReason)
                            }
                            // Tab reaches the trash glyph of the entry the keys are on.
                            Keys.onTabPressed: event => {
                                if (currentItem)
                                    currentItem.focusTrash()
                                else
                                    importButton.forceActiveFocus(Qt.TabFocusReason)
                            }
                            Keys.onBacktabPressed: importButton.forceActiveFocus(Qt.BacktabFocusReason)

                            function chooseCurrent() {
                                if (currentIndex < 0 || currentIndex >= count)
                                    return
                                versionCombobox.currentIndex = currentIndex
                                page.persistSelectedVersion()
                                versionCombobox.popup.close()
                            }

                            Keys.onReturnPressed: chooseCurrent()
                            Keys.onEnterPressed: chooseCurrent()
                            Keys.onSpacePressed: chooseCurrent()
                            Keys.onDeletePressed: {
                                if (currentIndex >= 0 && currentIndex < count)
                                    page.deletePackage(page.fwModel.get(currentIndex)[Stores.modelIdKey])
                            }

                            ScrollBar.vertical: ScrollBar {
                                scrollbarWidth: 8
                                policy: versionList.contentHeight > versionList.height ? ScrollBar.AlwaysOn
                                                                                       : ScrollBar.AlwaysOff
                            }
                        }

                        Item {
                            Layout.preferredHeight: Style.smallMargin
                            visible: versionCombobox.count === 0
                        }

                        VrnButton {
                            id: importButton
                            objectName: "importButton"
                            Keys.onTabPressed: versionList.forceActiveFocus(Qt.TabFocusReason)
                            Keys.onBacktabPressed: versionList.forceActiveFocus(Qt.BacktabFocusReason)
                            Layout.preferredHeight: 30
                            Layout.preferredWidth: versionCombobox.width - 2 * Style.mediumMargin
                            Layout.alignment: Qt.AlignHCenter
                            raised: true
                            enabled: page.hasStore
                            text: qsTr("Import New Version")
                            onClicked: page.importPackages()
                        }

                        Item {
                            Layout.preferredHeight: Style.smallMargin
                        }
                    }
                }
            }
        }

        // The devices.
        Rectangle {
            objectName: "devicePanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: Style.colors.backgroundColor

            ListView {
                id: devicesList
                objectName: "devicesList"
                anchors.fill: parent
                anchors.topMargin: Style.smallMargin
                spacing: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: deviceProxy

                onCountChanged: scrollTimer.start()

                Timer {
                    id: scrollTimer
                    interval: 200
                    onTriggered: {
                        if (devicesList.count === 0)
                            return
                        const last = devicesList.itemAtIndex(devicesList.count - 1)
                        const seen = last && last.y + last.height > devicesList.contentY
                                     && last.y < devicesList.contentY + devicesList.height
                        if (!seen)
                            devicesList.positionViewAtEnd()
                    }
                }

                // For the 6.4 qmllint every name from outside a delegate is unqualified.
                // qmllint disable unqualified
                delegate: DeviceRow {
                    width: devicesList.width
                    list: page
                }
                // qmllint enable unqualified

                GettingStartedPane {
                    objectName: "instructionalPane"
                    anchors.centerIn: parent
                    visible: devicesList.count === 0
                    deviceText: page.gettingStartedDevice
                    downloadsUrl: page.firmwareDownloadsUrl
                }
            }
        }

        // "Update Selected".
        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.maximumHeight: 40
            spacing: 0

            Item {
                Layout.fillWidth: true
            }

            VrnButton {
                id: updateButton
                objectName: "updateButton"
                Layout.rightMargin: Style.smallMargin
                Layout.preferredWidth: 160
                Layout.preferredHeight: 40
                raised: true
                hoverEnabled: true
                text: qsTr("Update Selected")
                active: !page.storeUpdating
                enabled: page.canUpdate
                onClicked: page.startUpload()

                ButtonTip {
                    objectName: "updateInProgressTip"
                    text: "Update in progress"
                    visible: updateButton.hovered && !updateButton.active
                }

                ButtonTip {
                    objectName: "noVersionTip"
                    text: "No firmware version selected"
                    visible: updateButton.hovered && updateButton.active && !page.versionChosen
                }

                ButtonTip {
                    objectName: "noDeviceTip"
                    text: "No device(s) selected"
                    visible: updateButton.hovered && updateButton.active && page.selectedDevices.length === 0
                             && page.versionChosen
                }
            }
        }
    }

    component HeaderTitle: Text {
        Layout.alignment: Qt.AlignVCenter
        font.family: Style.headingFont
        font.pixelSize: Style.listViewHeadingFontSize
        font.bold: false
        color: Style.colors.textColor
    }

    // A tool tip of the update button, declared inside it: below its middle.
    component ButtonTip: ToolTip {
        id: tip
        x: 0
        y: parent ? parent.y + parent.height / 2 + 10 : 0
        delay: Style.tooltip.delay
        contentItem: Text {
            text: tip.text
            textFormat: Text.PlainText
            font.family: Style.paragraphFont
            font.pixelSize: 15
            color: Style.colors.textColor
        }
    }
}
