import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VrnShared
import VrnStyle
import "."

// One device of a family page: its tick, serial number, name, firmware, progress and a status
// glyph. Whether the row is ticked is the page's: the box shows and changes the page's list.
Item {
    id: row

    required property var model
    required property int index
    // The page the row belongs to.
    property var list: null

    readonly property string deviceId: String(value(Devices.deviceIdKey, "-"))
    readonly property string name: String(value(Devices.nameKey, "-"))
    readonly property string currentFirmwareVersion: String(value(Devices.firmwareKey, "-"))
    readonly property bool updateable: value(Devices.isUpdateableKey, false) === true
    readonly property real updateProgress: Number(value(Devices.updateProgressKey, -1))
    readonly property bool isUpdating: value(Devices.isUpdatingKey, false) === true
    readonly property var updateMessages: value(Devices.updateMessagesKey, "")
    readonly property var messageLines: linesOf(updateMessages)
    // The reason of a failed update stays readable after the update has ended.
    readonly property bool hasMessages: messageLines.some(line => String(line).length > 0)
    readonly property bool versionMatch: list !== null && currentFirmwareVersion === list.selectedVersion
    readonly property bool tickable: list !== null && list.isTickable(updateable, currentFirmwareVersion)
    readonly property bool ticked: list !== null && list.selectedDevices.indexOf(deviceId) >= 0
    readonly property real cellWidth: list !== null ? 0.25 * list.headerWidth : 0

    function value(key, fallback) {
        const found = Attributes.getValue(model[key])
        return Utils.isValueValid(found) ? found : fallback
    }

    // The device's lines arrive as a list type of the stores, which is no JavaScript array: read
    // it entry by entry, so each line stays a line of its own.
    function linesOf(messages) {
        if (typeof messages === "string")
            return messages.length > 0 ? [messages] : []
        if (!Utils.isValueValid(messages) || typeof messages.length !== "number")
            return []
        return Array.from(messages, line => String(line))
    }

    function pulse() {
        checkGlyph.pulse()
        notUpdateableGlyph.pulse()
    }

    function showNotUpdateableMessage() {
        const popup = mainWindow.createMessagePopup() // qmllint disable unqualified
        popup.width = list.popupWindowWidth
        popup.message = qsTr("This device can not be updated with the update utility. Please visit <a href='%1'>VRN support</a> for more information or to contact support.")
                            .arg(Utils.escapeHtml(WebLinks.supportUrl))
        popup.acceptButtonText = qsTr("OK")
        popup.messageLinkActivated.connect(notUpdateableGlyph.openLink)
        popup.open()
    }

    objectName: "deviceRow"
    height: 40

    Rectangle {
        id: body
        objectName: "rowBody"
        anchors.fill: parent
        anchors.leftMargin: Style.smallMargin
        anchors.rightMargin: Style.smallMargin
        color: Style.colors.secondaryBackgroundColor
        radius: 8
        border.color: Style.colors.textColor
        border.width: row.ticked ? 1 : 0

        RectangleShadow {
            horizontalOffset: 1
            verticalOffset: 2
            color: Style.colors.shadowColor
            radius: body.radius
            casterOpaque: true
        }

        HoverHandler {
            id: rowHover
        }

        CheckBox {
            id: deviceSelectCheckBox
            objectName: "deviceSelectCheckBox"
            anchors.fill: parent
            leftPadding: Style.mediumMargin
            text: row.deviceId
            font.family: Style.headingFont
            font.pixelSize: Style.listViewDelegateFontSize
            enabled: row.tickable
            checked: row.ticked
            externalHovered: rowHover.hovered
            onToggled: row.list.setTicked(row.deviceId, checked)

            contentItem: Text {
                text: deviceSelectCheckBox.text
                textFormat: Text.PlainText
                font: deviceSelectCheckBox.font
                color: Style.colors.textColor
                verticalAlignment: Text.AlignVCenter
                leftPadding: deviceSelectCheckBox.indicator.width + deviceSelectCheckBox.spacing
            }
        }

        // Takes the clicks that the box no longer takes while the row cannot be ticked.
        MouseArea {
            objectName: "untickableArea"
            anchors.fill: parent
            visible: !row.tickable
            onClicked: row.pulse()
        }

        RowLayout {
            x: row.cellWidth - Style.smallMargin
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            spacing: 0

            Text {
                id: nameText
                objectName: "nameCell"
                Layout.preferredWidth: row.cellWidth
                Layout.alignment: Qt.AlignVCenter
                visible: row.list !== null && row.list.showsNames
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                // An elided name keeps a gap to the firmware beside it.
                rightPadding: Style.mediumMargin
                font.family: Style.headingFont
                font.pixelSize: Style.listViewDelegateFontSize
                color: Style.colors.textColor
                ToolTip.text: row.name
                ToolTip.delay: Style.tooltip.delay
                ToolTip.visible: nameArea.containsMouse && nameText.truncated

                MouseArea {
                    id: nameArea
                    anchors.fill: parent
                    acceptedButtons: Qt.NoButton
                    hoverEnabled: true
                    cursorShape: row.tickable ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
            }

            Text {
                objectName: "firmwareCell"
                Layout.preferredWidth: row.cellWidth
                Layout.alignment: Qt.AlignVCenter
                text: row.currentFirmwareVersion
                textFormat: Text.PlainText
                font.family: Style.headingFont
                font.pixelSize: Style.listViewDelegateFontSize
                color: Style.colors.textColor
            }

            ProgressBar {
                id: progressBar
                objectName: "progressBar"
                Layout.preferredWidth: row.cellWidth
                Layout.alignment: Qt.AlignVCenter
                from: 0
                to: 100
                value: row.updateProgress

                background: Rectangle {
                    implicitHeight: 6
                    color: Style.colors.backgroundColor
                    radius: 10
                }

                ToolTip {
                    objectName: "progressTip"
                    x: progressBar.width / 2
                    y: 10
                    delay: Style.tooltip.delay / 2
                    visible: rowHover.hovered && row.updateProgress > 0
                    text: row.updateProgress + "%"
                }
            }
        }

        // The status glyphs, below the version picker.
        RowLayout {
            x: row.list !== null ? row.list.headerWidth : 0
            width: body.width - x
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            layoutDirection: Qt.RightToLeft
            spacing: Style.mediumMargin

            Item {
                objectName: "statusSlot"
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                Layout.rightMargin: Style.mediumMargin
                Layout.alignment: Qt.AlignVCenter

                StatusGlyph {
                    id: checkGlyph
                    objectName: "checkGlyph"
                    text: Style.icons.checkCircle
                    color: Style.colors.brandColor
                    visible: row.versionMatch && row.updateable
                    tip: "The firmware matches the selected version"
                    tipShown: rowHover.hovered
                }

                StatusGlyph {
                    id: notUpdateableGlyph
                    objectName: "notUpdateableGlyph"
                    text: Style.icons.exclamationCircle
                    color: "red"
                    visible: !row.updateable
                    tip: "Click Here for Details"
                    clickable: true
                    onClicked: row.showNotUpdateableMessage()
                }

                StatusGlyph {
                    id: feedbackGlyph
                    objectName: "feedbackGlyph"
                    text: Style.icons.envelope
                    color: Style.colors.highlightColor
                    visible: row.hasMessages
                    tip: "New feedback from the device"
                    clickable: true
                    onClicked: feedbackPopup.open()
                }
            }
        }
    }

    Popup {
        id: feedbackPopup
        objectName: "deviceFeedbackPopup"
        parent: Overlay.overlay
        x: parent ? Math.round((parent.width - width) / 2) : 0
        y: parent ? Math.round((parent.height - height) / 2) : 0
        width: row.list !== null ? row.list.popupWindowWidth : 450
        height: row.list !== null ? row.list.popupWindowHeight : 280
        modal: true
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        padding: 10

        // Opened from the keyboard, the keys go back to the glyph.
        property bool openedByKeys: false
        // As every popup: it opens with its button focused, so Return closes it.
        onAboutToShow: {
            openedByKeys = feedbackGlyph.activeFocus
            feedbackOkButton.forceActiveFocus(Qt.TabFocusReason)
        }
        onClosed: {
            if (openedByKeys && feedbackGlyph.visible)
                feedbackGlyph.forceActiveFocus(Qt.TabFocusReason)
        }

        background: Rectangle {
            radius: Style.panelRadius
            color: Style.colors.backgroundColor
        }

        // The title above the lines and the button below them stand in the content: a popup's
        // background takes no clicks.
        contentItem: ColumnLayout { // qmllint disable deferred-property-id
            spacing: 0

            Text {
                objectName: "feedbackTitle"
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                leftPadding: 10
                verticalAlignment: Text.AlignVCenter
                text: "Device: " + row.deviceId + " feedback"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: Style.headingFont
                font.pixelSize: Style.headingFontSize
                font.bold: true
                color: Style.colors.highlightColor
            }

            ListView {
                id: feedbackList
                objectName: "feedbackList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: row.messageLines

                // New lines come into view unless the last line shows already.
                onModelChanged: {
                    forceLayout()
                    if (count === 0)
                        return
                    const last = itemAtIndex(count - 1)
                    if (!last || last.y + last.height <= contentY || last.y >= contentY + height)
                        positionViewAtEnd()
                }

                delegate: Text {
                    required property var modelData
                    objectName: "feedbackLine"
                    width: ListView.view ? ListView.view.width : 0
                    text: String(modelData)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Style.paragraphFont
                    font.pixelSize: Style.paragraphFontSize
                    font.bold: false
                    color: Style.colors.textColor
                }

                ScrollBar.vertical: ScrollBar {
                    policy: feedbackList.contentHeight > feedbackList.height ? ScrollBar.AlwaysOn
                                                                             : ScrollBar.AlwaysOff
                }
            }

            VrnButton {
                id: feedbackOkButton
                objectName: "feedbackOkButton"
                Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                Layout.topMargin: 5
                Layout.preferredWidth: 90
                Layout.preferredHeight: 35
                raised: true
                text: qsTr("OK")
                onClicked: feedbackPopup.close()
            }
        }
    }

    // A glyph of the status slot. A clickable glyph takes the clicks on it and shows its tip
    // while the pointer is over it.
    component StatusGlyph: Text {
        id: glyph

        property string tip: ""
        property bool clickable: false
        property bool tipShown: glyphArea.containsMouse || activeFocus
        readonly property int normalSize: Style.listViewHeadingFontSize

        signal clicked()

        function pulse() {
            grow.start()
            shrink.start()
        }

        function openLink(link) {
            Qt.openUrlExternally(link)
        }

        anchors.fill: parent
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: Style.iconFont
        font.pixelSize: normalSize
        // A glyph that opens something is a stop of the keyboard's Tab too.
        activeFocusOnTab: clickable && visible
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Keys.onSpacePressed: clicked()

        VrnFocusFrame {
            shown: glyph.activeFocus
        }

        NumberAnimation {
            id: grow
            target: glyph
            property: "font.pixelSize"
            from: glyph.normalSize
            to: 30
            duration: 300
        }

        NumberAnimation {
            id: shrink
            target: glyph
            property: "font.pixelSize"
            from: 30
            to: glyph.normalSize
            duration: 400
        }

        MouseArea {
            id: glyphArea
            anchors.fill: parent
            enabled: glyph.clickable
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: glyph.clicked()
        }

        ToolTip {
            x: 0
            y: 20
            delay: Style.tooltip.delay
            visible: glyph.visible && glyph.tipShown
            text: glyph.tip
        }
    }
}
