import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import VrnShared
import VrnStyle

// The application's file dialog, inside the window and in its look: it opens one or more existing
// files (fileMode FileDialog.OpenFiles) or names one file to save (FileDialog.SaveFile), in the
// folder currentFolder, showing the files that match the first name filter and the folders.
//
// Choosing: a click chooses one file, Ctrl+click adds or takes away one, Shift+click chooses a
// run; by keyboard Up and Down move the current file and choose it, Shift extends the run, Ctrl
// only moves, Space adds or takes away the current file. Return opens a folder and otherwise
// accepts; Backspace goes up one folder. While saving, the name is typed in the name field,
// where Return accepts; a name without a suffix gets defaultSuffix.
Popup {
    id: dialog

    property string title: ""
    property var nameFilters: []
    property int fileMode: FileDialog.OpenFile
    property string defaultSuffix: ""
    property url currentFolder
    // The accepted files, in list order; while saving, the one named.
    readonly property var selectedFiles: saving ? savedFile() : chosenFiles()
    readonly property url selectedFile: selectedFiles.length > 0 ? selectedFiles[0] : ""
    readonly property bool saving: fileMode === FileDialog.SaveFile
    readonly property bool canAccept: saving ? fileNameField.text.trim().length > 0 : chosen.length > 0
    // The rows chosen now, as rows of the folder model.
    property var chosen: []
    // The row a Shift selection runs from.
    property int anchorRow: -1

    signal accepted()
    signal rejected()

    function globsOf(filter) {
        const match = /\(([^)]*)\)/.exec(String(filter))
        return match ? match[1].trim().split(/\s+/) : ["*"]
    }

    function chosenFiles() {
        return chosen.slice().sort((a, b) => a - b).map(row => folderModel.get(row, "fileUrl"))
    }

    function savedFile() {
        let name = fileNameField.text.trim()
        if (name.length === 0)
            return []
        if (defaultSuffix.length > 0 && name.indexOf(".") < 0)
            name += "." + defaultSuffix
        const folder = String(currentFolder)
        return [folder + (folder.endsWith("/") ? "" : "/") + encodeURIComponent(name)]
    }

    function isFolder(row) {
        return row >= 0 && row < folderModel.count && folderModel.isFolder(row)
    }

    function choose(row, modifiers) {
        if (row < 0 || isFolder(row))
            return
        if (saving) {
            fileNameField.text = folderModel.get(row, "fileName")
            return
        }
        if (modifiers & Qt.ShiftModifier && anchorRow >= 0) {
            const runs = []
            for (let r = Math.min(anchorRow, row); r <= Math.max(anchorRow, row); ++r) {
                if (!isFolder(r))
                    runs.push(r)
            }
            chosen = runs
            return
        }
        anchorRow = row
        if (modifiers & Qt.ControlModifier) {
            chosen = chosen.indexOf(row) >= 0 ? chosen.filter(r => r !== row) : chosen.concat([row])
            return
        }
        chosen = [row]
    }

    function openFolder(row) {
        if (!isFolder(row))
            return false
        currentFolder = folderModel.get(row, "fileUrl")
        return true
    }

    // The folder above, as a "file:" URL text; empty at the top.
    function parentOf(folder) {
        const path = decodeURIComponent(String(folder).replace(/^file:\/\//, "")).replace(/\/+$/, "")
        if (path.length === 0)
            return ""
        const cut = path.lastIndexOf("/")
        return "file://" + encodeURI(cut > 0 ? path.substring(0, cut) : "/")
    }

    function goUp() {
        const parentFolder = parentOf(currentFolder)
        if (parentFolder.length > 0)
            currentFolder = parentFolder
    }

    function activate(row) {
        if (!openFolder(row))
            accept()
    }

    function accept() {
        if (!canAccept)
            return
        accepted()
        close()
    }

    function reject() {
        rejected()
        close()
    }

    onCurrentFolderChanged: {
        chosen = []
        anchorRow = -1
        fileList.currentIndex = -1
    }

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(640, parent.width - 2 * Style.extraLargeMargin) : 640
    height: parent ? Math.min(480, parent.height - 2 * Style.extraLargeMargin) : 480
    padding: Style.largeMargin
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    onAboutToShow: (saving ? fileNameField : fileList).forceActiveFocus(Qt.TabFocusReason)

    Shortcut {
        sequence: "Esc"
        enabled: dialog.visible
        onActivated: dialog.reject()
    }

    background: Rectangle {
        radius: Style.panelRadius
        color: Style.colors.textPrimaryBackgroundColor
        border.color: Style.colors.highlightColor
        border.width: 3
    }

    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: Style.mediumMargin

        Text {
            objectName: "fileDialogTitle"
            Layout.fillWidth: true
            text: dialog.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Style.headingFont
            font.pixelSize: Style.headingFontSize
            font.bold: true
            color: Style.colors.highlightColor
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Style.mediumMargin

            VrnButton {
                objectName: "folderUpButton"
                Layout.preferredHeight: 30
                text: Style.icons.arrowLeft
                font.family: Style.iconFont
                enabled: dialog.parentOf(dialog.currentFolder).length > 0
                onClicked: dialog.goUp()
                ToolTip.text: qsTr("Up one folder")
                ToolTip.delay: Style.tooltip.delay
                ToolTip.visible: hovered || visualFocus
            }

            Text {
                objectName: "folderPath"
                Layout.fillWidth: true
                text: decodeURIComponent(String(dialog.currentFolder).replace(/^file:\/\//, ""))
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                font.family: Style.paragraphFont
                font.pixelSize: Style.paragraphFontSize
                color: Style.colors.textColor
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: Style.panelRadius
            color: Style.colors.backgroundColor
            border.width: fileList.activeFocus ? 2 : 1
            border.color: fileList.activeFocus ? Style.colors.highlightColor : Style.colors.brandColor

            ListView {
                id: fileList
                objectName: "fileList"
                anchors.fill: parent
                anchors.margins: 3
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: false
                currentIndex: -1
                model: FolderListModel {
                    id: folderModel
                    folder: dialog.currentFolder
                    nameFilters: dialog.globsOf(dialog.nameFilters.length > 0 ? dialog.nameFilters[0] : "")
                    showDirsFirst: true
                    showDotAndDotDot: false
                    sortCaseSensitive: false
                }

                function move(step, modifiers) {
                    if (count === 0)
                        return
                    const row = Math.max(0, Math.min(count - 1, currentIndex + step))
                    currentIndex = row
                    positionViewAtIndex(row, ListView.Contain)
                    if (!(modifiers & Qt.ControlModifier))
                        dialog.choose(row, modifiers & Qt.ShiftModifier)
                }

                Keys.onUpPressed: event => move(-1, event.modifiers)
                Keys.onDownPressed: event => move(1, event.modifiers)
                Keys.onSpacePressed: dialog.choose(currentIndex, Qt.ControlModifier)
                Keys.onReturnPressed: dialog.activate(currentIndex)
                Keys.onEnterPressed: dialog.activate(currentIndex)
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Backspace) {
                        dialog.goUp()
                        event.accepted = true
                    }
                }

                // For the 6.4 qmllint every name from outside a delegate is unqualified.
                // qmllint disable unqualified
                delegate: Rectangle {
                    id: fileRow
                    required property int index
                    required property string fileName
                    required property bool fileIsDir
                    readonly property bool isChosen: dialog.chosen.indexOf(index) >= 0
                    readonly property bool isCurrent: fileList.activeFocus && fileList.currentIndex === index

                    objectName: "fileRow"
                    width: fileList.width
                    height: 32
                    radius: Style.panelRadius
                    color: isChosen ? Style.colors.brandColor
                                    : rowHover.hovered ? Style.colors.secondaryBackgroundColor : "transparent"
                    border.width: isCurrent ? 2 : 0
                    border.color: Style.colors.textColor

                    Text {
                        id: glyph
                        anchors.left: parent.left
                        anchors.leftMargin: Style.mediumMargin
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        text: fileRow.fileIsDir ? Style.icons.folder : ""
                        font.family: Style.iconFont
                        font.pixelSize: Style.paragraphFontSize
                        color: fileRow.isChosen ? Style.colors.textColor : Style.colors.highlightColor
                    }

                    Text {
                        objectName: "fileName"
                        anchors.left: glyph.right
                        anchors.right: parent.right
                        anchors.rightMargin: Style.mediumMargin
                        anchors.verticalCenter: parent.verticalCenter
                        text: fileRow.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.family: Style.paragraphFont
                        font.pixelSize: Style.paragraphFontSize
                        color: Style.colors.textColor
                    }

                    HoverHandler {
                        id: rowHover
                        cursorShape: Qt.PointingHandCursor
                    }

                    TapHandler {
                        onTapped: {
                            fileList.currentIndex = fileRow.index
                            dialog.choose(fileRow.index, point.modifiers)
                        }
                        onDoubleTapped: dialog.activate(fileRow.index)
                    }
                }
                // qmllint enable unqualified

                ScrollBar.vertical: ScrollBar {
                    policy: fileList.contentHeight > fileList.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: Style.mediumMargin
            rowSpacing: Style.smallMargin

            FieldLabel {
                visible: dialog.saving
                text: qsTr("File name")
            }

            TextField {
                id: fileNameField
                objectName: "fileNameField"
                Layout.fillWidth: true
                visible: dialog.saving
                font.family: Style.paragraphFont
                font.pixelSize: Style.paragraphFontSize
                color: Style.colors.textColor
                selectionColor: Style.colors.brandColor
                selectedTextColor: Style.colors.textColor
                placeholderText: qsTr("Name of the file")
                onAccepted: dialog.accept()

                background: Rectangle {
                    implicitHeight: 32
                    radius: Style.panelRadius
                    color: Style.colors.backgroundColor
                    border.width: 2
                    border.color: fileNameField.activeFocus ? Style.colors.highlightColor : Style.colors.brandColor
                }
            }

            FieldLabel {
                text: qsTr("Filter")
            }

            Text {
                objectName: "fileFilter"
                Layout.fillWidth: true
                text: dialog.nameFilters.join(", ")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Style.paragraphFont
                font.pixelSize: Style.paragraphFontSize
                color: Style.colors.textColor
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.maximumHeight: 40
            spacing: Style.mediumMargin

            Item {
                Layout.fillWidth: true
            }

            VrnButton {
                objectName: "fileDialogAcceptButton"
                Layout.preferredWidth: 110
                Layout.fillHeight: true
                raised: true
                text: dialog.saving ? qsTr("Save") : qsTr("Open")
                enabled: dialog.canAccept
                onClicked: dialog.accept()
            }

            VrnButton {
                objectName: "fileDialogCancelButton"
                Layout.preferredWidth: 110
                Layout.fillHeight: true
                raised: true
                text: qsTr("Cancel")
                onClicked: dialog.reject()
            }
        }
    }

    component FieldLabel: Text {
        textFormat: Text.PlainText
        font.family: Style.paragraphFont
        font.pixelSize: Style.paragraphFontSize
        color: Style.colors.textColor
    }
}
