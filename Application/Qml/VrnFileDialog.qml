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
// accepts; Backspace goes up one folder. The choice is a set of files: files that appear in or
// leave the folder while the dialog is open change nothing of it, and each opening starts with
// nothing chosen.
//
// Where to go can be typed in the folder field, and while saving the name field takes a name, a
// path relative to the folder shown, an absolute path or one starting at "~"; a typed folder is
// opened, a file typed in the folder field is taken as if chosen in its folder and accepted, and
// a name without a suffix gets defaultSuffix. Saving over a file that exists asks first, "No"
// being the answer Return gives. Once the dialog closes, the keys go back to the
// control that had them when it opened.
Popup {
    id: dialog

    property string title: ""
    property var nameFilters: []
    property int fileMode: FileDialog.OpenFile
    property string defaultSuffix: ""
    property url currentFolder
    // The accepted files, in list order; while saving, the one named.
    readonly property var selectedFiles: saving ? savedFile() : chosen.slice()
    readonly property url selectedFile: selectedFiles.length > 0 ? selectedFiles[0] : ""
    readonly property bool saving: fileMode === FileDialog.SaveFile
    readonly property bool canAccept: saving ? fileNameField.text.trim().length > 0 : chosen.length > 0
    // The files chosen now as URL texts, in the order the folder listed them when chosen.
    property var chosen: []
    // The file a Shift selection runs from.
    property string anchorFile: ""
    // The file the keys are on, by its address: a new listing of the folder puts every row
    // anew, and the keys stay on their file.
    property string currentFile: ""
    // Why the last typed place could not be used; empty when there is nothing to say.
    property string note: ""
    // The item that had the keys when the dialog opened.
    property Item opener: null
    // The window whose confirmation popup asks about replacing a file; needed while saving. The
    // question is the window's, not the dialog's: a dialog answered "Yes" goes at once, and a
    // popup made by it would lose its handlers with it, never go, and keep holding Escape.
    property var mainWindow: null
    // The question about replacing a file, until it is gone.
    property Popup replaceQuestion: null
    readonly property int questionWidth: 450

    // qmllint disable unqualified
    readonly property var locations: FileLocations
    // qmllint enable unqualified

    signal accepted()
    signal rejected()

    function globsOf(filter) {
        const match = /\(([^)]*)\)/.exec(String(filter))
        return match ? match[1].trim().split(/\s+/) : ["*"]
    }

    function typedTarget() {
        return locations.Resolve(currentFolder, fileNameField.text)
    }

    function savedFile() {
        const target = typedTarget()
        return target.toString().length > 0 ? [locations.WithDefaultSuffix(target, defaultSuffix)] : []
    }

    function isFolder(row) {
        return row >= 0 && row < folderModel.count && folderModel.isFolder(row)
    }

    function fileAt(row) {
        return String(folderModel.get(row, "fileUrl"))
    }

    // Files that the folder no longer lists stay chosen, after the listed ones.
    function setChosen(files) {
        const rank = file => {
            const row = folderModel.indexOf(file)
            return row < 0 ? folderModel.count : row
        }
        chosen = files.slice().sort((a, b) => rank(a) - rank(b))
    }

    function choose(row, modifiers) {
        if (row < 0 || row >= folderModel.count || isFolder(row))
            return
        if (saving) {
            fileNameField.text = folderModel.get(row, "fileName")
            return
        }
        const anchorRow = anchorFile.length > 0 ? folderModel.indexOf(anchorFile) : -1
        if (modifiers & Qt.ShiftModifier && anchorRow >= 0) {
            const run = []
            for (let r = Math.min(anchorRow, row); r <= Math.max(anchorRow, row); ++r) {
                if (!isFolder(r))
                    run.push(fileAt(r))
            }
            setChosen(run)
            return
        }
        const file = fileAt(row)
        anchorFile = file
        if (modifiers & Qt.ControlModifier) {
            setChosen(chosen.indexOf(file) >= 0 ? chosen.filter(f => f !== file) : chosen.concat([file]))
            return
        }
        chosen = [file]
    }

    function openFolder(row) {
        if (!isFolder(row))
            return false
        currentFolder = folderModel.get(row, "fileUrl")
        return true
    }

    function goTo(folder) {
        if (!locations.IsFolder(folder))
            return false
        currentFolder = folder
        return true
    }

    function goUp() {
        const parentFolder = locations.ParentFolder(currentFolder)
        if (parentFolder.toString().length > 0)
            currentFolder = parentFolder
    }

    // A typed folder is opened; a typed file is taken as if it had been chosen in its folder.
    function goToTyped() {
        const target = locations.Resolve(currentFolder, folderField.text)
        if (goTo(target))
            return
        if (!locations.Exists(target)) {
            note = qsTr("There is no file or folder %1.").arg(locations.LocalPath(target))
            return
        }
        currentFolder = locations.ParentFolder(target)
        if (saving)
            fileNameField.text = locations.FileName(target)
        else
            chosen = [String(target)]
        accept()
    }

    function activate(row) {
        if (!openFolder(row))
            accept()
    }

    function accept() {
        if (!canAccept)
            return
        if (saving)
            save()
        else
            finish()
    }

    function save() {
        if (goTo(typedTarget()) || goTo(selectedFile)) {
            fileNameField.text = ""
            return
        }
        const file = selectedFile
        const folder = locations.ParentFolder(file)
        if (!locations.IsFolder(folder)) {
            tellNoFolder(folder)
            return
        }
        // The dialog moves to the file's folder, so that the folder it reports is the one the
        // file goes to, wherever the typed path led.
        currentFolder = folder
        fileNameField.text = locations.FileName(file)
        if (locations.Exists(selectedFile)) {
            askToReplace()
            return
        }
        finish()
    }

    function askToReplace() {
        const question = mainWindow.createConfirmationPopup()
        question.width = questionWidth
        question.message = qsTr("%1 already exists.<br>Do you want to replace it?")
                               .arg("<b>" + Utils.escapeHtml(locations.LocalPath(selectedFile)) + "</b>")
        question.showAskAgain = false
        question.acceptButtonText = qsTr("Yes")
        question.rejectButtonText = qsTr("No")
        question.accepted.connect(() => dialog.finish())
        replaceQuestion = question
        question.open()
    }

    // The keys go back first, so that whatever the answer opens can take them, and closing
    // hands them nowhere else.
    function finish() {
        returnFocus()
        accepted()
        close()
    }

    function reject() {
        returnFocus()
        rejected()
        close()
    }

    function returnFocus() {
        if (opener && opener.visible && opener.enabled)
            opener.forceActiveFocus(Qt.TabFocusReason)
    }

    // Nothing chosen, nothing to say, and the folder field showing the folder.
    function startAfresh() {
        chosen = []
        anchorFile = ""
        note = ""
        fileList.setCurrent(-1)
        folderField.text = locations.LocalPath(currentFolder)
    }

    function tellNoFolder(folder) {
        note = qsTr("There is no folder %1.").arg(locations.LocalPath(folder))
    }

    onCurrentFolderChanged: startAfresh()

    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: parent ? Math.min(640, parent.width - 2 * Style.extraLargeMargin) : 640
    height: parent ? Math.min(480, parent.height - 2 * Style.extraLargeMargin) : 480
    padding: Style.largeMargin
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    onAboutToShow: {
        opener = parent ? parent.Window.activeFocusItem : null
        startAfresh()
        const first = saving ? fileNameField : fileList
        first.forceActiveFocus(Qt.TabFocusReason)
    }

    // While the question about replacing is open, Escape is its own.
    Shortcut {
        sequence: "Esc"
        enabled: dialog.visible && !(dialog.replaceQuestion && dialog.replaceQuestion.visible)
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
                enabled: dialog.locations.ParentFolder(dialog.currentFolder).toString().length > 0
                onClicked: dialog.goUp()
                ToolTip.text: qsTr("Up one folder")
                ToolTip.delay: Style.tooltip.delay
                ToolTip.visible: hovered || visualFocus
            }

            DialogField {
                id: folderField
                objectName: "folderField"
                Layout.fillWidth: true
                placeholderText: qsTr("Folder to go to")
                onTextEdited: dialog.note = ""
                onAccepted: dialog.goToTyped()
            }
        }

        Text {
            objectName: "fileDialogNote"
            Layout.fillWidth: true
            visible: dialog.note.length > 0
            text: dialog.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Style.paragraphFont
            font.pixelSize: Style.paragraphFontSize
            color: Style.warningColor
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
                    folder: dialog.locations.FolderListUrl(dialog.currentFolder)
                    nameFilters: dialog.globsOf(dialog.nameFilters.length > 0 ? dialog.nameFilters[0] : "")
                    showDirsFirst: true
                    showDotAndDotDot: false
                    sortCaseSensitive: false

                    // A listing of as many files as before changes the rows in place.
                    onDataChanged: fileList.findCurrent()
                }

                function setCurrent(row) {
                    currentIndex = row
                    dialog.currentFile = row >= 0 ? dialog.fileAt(row) : ""
                }

                // The row of the file the keys are on, or none once the file has gone.
                function findCurrent() {
                    currentIndex = dialog.currentFile.length > 0 ? folderModel.indexOf(dialog.currentFile) : -1
                }

                // A listing with another number of files puts every row anew.
                onCountChanged: findCurrent()

                function move(step, modifiers) {
                    if (count === 0)
                        return
                    const row = Math.max(0, Math.min(count - 1, currentIndex + step))
                    setCurrent(row)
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
                    required property url fileUrl
                    readonly property bool isChosen: dialog.chosen.indexOf(String(fileUrl)) >= 0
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
                            fileList.setCurrent(fileRow.index)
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

            DialogField {
                id: fileNameField
                objectName: "fileNameField"
                Layout.fillWidth: true
                visible: dialog.saving
                placeholderText: qsTr("Name of the file")
                onTextEdited: dialog.note = ""
                onAccepted: dialog.accept()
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

    component DialogField: TextField {
        id: field
        font.family: Style.paragraphFont
        font.pixelSize: Style.paragraphFontSize
        color: Style.colors.textColor
        selectionColor: Style.colors.brandColor
        selectedTextColor: Style.colors.textColor

        background: Rectangle {
            implicitHeight: 32
            radius: Style.panelRadius
            color: Style.colors.backgroundColor
            border.width: 2
            border.color: field.activeFocus ? Style.colors.highlightColor : Style.colors.brandColor
        }
    }

    component FieldLabel: Text {
        textFormat: Text.PlainText
        font.family: Style.paragraphFont
        font.pixelSize: Style.paragraphFontSize
        color: Style.colors.textColor
    }
}
