import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VrnStyle
import "qrc:/Application/Qml"

// Every styled control, both popups, the fonts, the icons and the colours on one page, for a
// person to look at the application's look.
Rectangle {
    id: gallery

    readonly property var fontAwesomeIcons: ["angleDown", "areaChart", "arrowDown", "arrowLeft",
        "bell", "bolt", "caretDown", "caretLeft", "caretRight", "check", "checkCircle", "circle",
        "close", "cog", "copy", "ellipsisV", "envelope", "exclamationCircle", "eye", "eyeSlash",
        "feed", "filter", "folder", "gear", "home", "infoCircle", "lightbulbO", "link", "lock",
        "navicon", "plusSquare", "question", "questionCircle", "remove", "road", "save", "search",
        "signal", "thumbTack", "timesCircle", "toggleOff", "toggleOn", "trash", "trashAlt",
        "unlock", "unlockAlt", "editPencil", "lockOpen", "tools", "expand", "gripLines",
        "searchLocate", "compress", "ethernet"]
    readonly property var vrnIcons: ["triangleDown", "triangleUp", "triangleLeft", "triangleRight",
        "panelSort", "notification", "quickAddPanel", "groupControl", "showConfig", "hideRx", "showRx"]
    readonly property Item focusedButton: focusedButtonItem
    property QtObject confirmation: null
    property QtObject message: null
    readonly property bool popupsOpen: confirmation !== null && confirmation.opened
                                       && message !== null && message.opened

    width: 1400
    height: 800
    color: Style.colors.applicationBackground

    // The window's factories build popups the same way.
    Component { id: confirmationComponent; ConfirmationPopup {} }
    Component { id: messageComponent; MessagePopup {} }

    function openPopups() {
        confirmation = confirmationComponent.createObject(confirmationArea, { selfDestroy: true })
        confirmation.width = 450
        confirmation.message = qsTr("Remove firmware version <b>2.1.0.4</b> from the Recorder family?")
        confirmation.acceptButtonText = qsTr("Remove")
        confirmation.rejectButtonText = qsTr("Keep")
        confirmation.askAgain = false
        confirmation.open()
        message = messageComponent.createObject(messageArea, { selfDestroy: true })
        message.width = 450
        message.message = qsTr("This device cannot be updated here. See <a href=\"https://example.com/support\">support</a>.")
        message.acceptButtonText = qsTr("OK")
        // Left modeless here, so the one dimming layer lies under both popups.
        message.modal = false
        message.open()
    }

    FontLoader { id: brandFont; source: "qrc:/Fonts/Font Awesome 5 Brands-Regular-400.otf" }

    component Heading: Text {
        font.family: Style.headingFont
        font.pixelSize: Style.listViewHeadingFontSize
        color: Style.colors.highlightColor
    }

    component Sample: Text {
        font.pixelSize: Style.paragraphFontSize
        color: Style.colors.textColor
    }

    Rectangle {
        id: header
        width: parent.width
        height: 75
        color: Style.colors.applicationBackground

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            spacing: 2
            Image {
                Layout.preferredWidth: 100
                Layout.preferredHeight: 50
                source: "qrc:/Images/Logo.png"
                fillMode: Image.PreserveAspectFit
                mipmap: true
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Update Utility")
                horizontalAlignment: Text.AlignHCenter
                font.family: Style.titleFont
                font.pixelSize: Style.titleFontSize
                color: Style.colors.textColor
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Style.smallMargin
            color: Style.colors.brandColor
        }
    }

    RowLayout {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Style.largeMargin
        spacing: Style.extraLargeMargin

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 340
            Layout.maximumWidth: 340
            spacing: Style.mediumMargin

            // At the height of a popup's footer, where the buttons usually stand.
            Heading { text: "VrnButton" }
            GridLayout {
                columns: 3
                columnSpacing: Style.mediumMargin
                rowSpacing: Style.mediumMargin
                VrnButton { text: qsTr("Normal"); Layout.preferredHeight: 40 }
                VrnButton { text: qsTr("Raised"); raised: true; Layout.preferredHeight: 40 }
                VrnButton { text: qsTr("Inactive"); active: false; Layout.preferredHeight: 40 }
                VrnButton { text: qsTr("Disabled"); enabled: false; Layout.preferredHeight: 40 }
                VrnButton { id: focusedButtonItem; text: qsTr("Focused"); Layout.preferredHeight: 40 }
                VrnButton { text: qsTr("Natural size") }
            }

            Heading { text: "CheckBox" }
            CheckBox { text: qsTr("Unchecked") }
            CheckBox { text: qsTr("Checked"); checked: true }
            CheckBox { text: qsTr("Row hovered"); externalHovered: true }
            CheckBox { text: qsTr("Disabled, checked"); checked: true; enabled: false }
            CheckBox { text: qsTr("Partially checked"); tristate: true; checkState: Qt.PartiallyChecked }

            Heading { text: "TextField" }
            TextField { Layout.fillWidth: true; placeholderText: qsTr("Placeholder text") }

            Heading { text: "ScrollBar and ToolTip" }
            RowLayout {
                spacing: Style.largeMargin
                ListView {
                    Layout.preferredWidth: 140
                    Layout.preferredHeight: 110
                    clip: true
                    model: 30
                    delegate: Sample { required property int index; text: "Device " + (index + 1) }
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                }
                Rectangle {
                    Layout.preferredWidth: 120
                    Layout.preferredHeight: 40
                    Layout.alignment: Qt.AlignBottom
                    color: Style.colors.tertiaryBackgroundColor
                    Sample { anchors.centerIn: parent; text: qsTr("Hovered item") }
                    // A tool tip opens once its item is in a window.
                    ToolTip.visible: Window.window !== null
                    ToolTip.text: qsTr("No device(s) selected")
                }
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 460
            Layout.maximumWidth: 460
            spacing: Style.smallMargin

            Heading { text: qsTr("Fonts") }
            Sample { text: "BankGothic (title): UPDATE UTILITY 0123"; font.family: Style.titleFont; font.pixelSize: 24 }
            Sample { text: "Open Sans: The quick brown fox 0123"; font.family: Style.paragraphFont }
            Sample { text: "Open Sans bold: The quick brown fox"; font.family: Style.paragraphFont; font.bold: true }
            Sample { text: "Play: Device Family 0123"; font.family: Style.headingFont; font.pixelSize: Style.headingFontSize }
            Sample { text: "Play bold: Device Family"; font.family: Style.headingFont; font.pixelSize: Style.headingFontSize; font.bold: true }

            Heading { text: qsTr("Icons"); Layout.topMargin: Style.mediumMargin }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: gallery.fontAwesomeIcons
                    Text {
                        required property string modelData
                        width: 28
                        horizontalAlignment: Text.AlignHCenter
                        text: Style.icons[modelData]
                        font.family: Style.iconFont
                        font.pixelSize: 20
                        color: Style.colors.iconColor
                    }
                }
                Text {
                    width: 28
                    horizontalAlignment: Text.AlignHCenter
                    text: Style.icons.usb
                    font.family: brandFont.name
                    font.pixelSize: 20
                    color: Style.colors.iconColor
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: gallery.vrnIcons
                    Text {
                        required property string modelData
                        width: 28
                        horizontalAlignment: Text.AlignHCenter
                        text: Style.icons[modelData]
                        font.family: Style.vrnIconFont
                        font.pixelSize: 22
                        color: Style.colors.highlightColor
                    }
                }
            }

            Heading { text: qsTr("Group colours"); Layout.topMargin: Style.mediumMargin }
            GridLayout {
                columns: 4
                columnSpacing: 4
                rowSpacing: 4
                Repeater {
                    model: Style.colors.groupColors
                    Rectangle {
                        id: swatch
                        required property var model
                        readonly property string swatchColor: model[Style.groupListColorKey]
                        Layout.preferredWidth: 96
                        Layout.preferredHeight: 26
                        color: swatchColor === "" ? "transparent" : swatchColor
                        border.width: swatchColor === "" ? 1 : 0
                        border.color: Style.colors.componentDisabledColor
                        radius: Style.gridElementRadius
                        Sample {
                            anchors.centerIn: parent
                            text: swatch.swatchColor === "" ? qsTr("none") : swatch.swatchColor
                            color: swatch.swatchColor === "" ? Style.colors.textColor
                                                             : Style.getTextColor(swatch.swatchColor)
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Item { id: confirmationArea; Layout.fillWidth: true; Layout.fillHeight: true }
            Item { id: messageArea; Layout.fillWidth: true; Layout.fillHeight: true }
        }
    }

    // Keyboard focus shows its frame only in the active window.
    Window.onActiveChanged: {
        if (Window.active)
            focusedButtonItem.forceActiveFocus(Qt.TabFocusReason)
    }
}
