import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import VrnShared
import VrnStyle
import "."

// The one window: a header with the logo, a side bar with a button per device family and the
// help button, and a page area that shows one page at a time. It refuses to close while any
// family store is updating and asks through the actions instead.
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"

    // The page shown now: 1 to 4 for the family pages in side-bar order, 5 for help.
    property int currentStackId: 1
    property int defaultWidth: 1000
    property int defaultHeight: 700
    // The window never asks for more than its screen offers: on a small or highly scaled screen
    // its bottom, with "Update Selected" and the help button, stays on the screen.
    readonly property int fittingWidth: fitting(defaultWidth, Screen.desktopAvailableWidth)
    readonly property int fittingHeight: fitting(defaultHeight, Screen.desktopAvailableHeight)
    readonly property int helpStackId: 5
    property Component confirmationPopup: Component { ConfirmationPopup {} }
    property Component messagePopup: Component { MessagePopup {} }
    // True while the window may close: no family store is updating. The close confirmation
    // replaces the binding with true once the user has agreed.
    property bool closing: !isUpdating(Lm60TransmitterStore) && !isUpdating(ZarnGatewayStore) // qmllint disable unqualified
                           && !isUpdating(CorvidChargeDockStore) && !isUpdating(RecorderStore) // qmllint disable unqualified

    // The size, no larger than the screen's available size where that is known.
    function fitting(size, available) {
        return available > 0 ? Math.min(size, available) : size
    }

    // A family whose store does not exist updates nothing.
    function isUpdating(store) {
        return Utils.isValueValid(store) && store.updating === true
    }

    function createConfirmationPopup() {
        return confirmationPopup.createObject(mainWindow.contentItem, { selfDestroy: true })
    }

    function createMessagePopup() {
        return messagePopup.createObject(mainWindow.contentItem, { selfDestroy: true })
    }

    function showPage(stackId, page) {
        if (stackId === currentStackId)
            return
        stackView.moveDownwards = stackId > currentStackId
        currentStackId = stackId
        stackView.replace(page)
    }

    width: fittingWidth
    height: fittingHeight
    minimumWidth: fittingWidth
    minimumHeight: fittingHeight
    title: "VRN Update Utility"
    visible: true
    color: Style.colors.applicationBackground
    Material.accent: Style.colors.brandColor
    Material.background: Style.colors.applicationBackground

    onClosing: close => {
        close.accepted = mainWindow.closing
        if (!close.accepted)
            AppActions.CloseApplication() // qmllint disable unqualified
    }

    header: ToolBar {
        objectName: "headerBar"
        height: 75
        z: 2

        background: Rectangle {
            color: Style.colors.applicationBackground

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: Style.smallMargin
                color: Style.colors.brandColor
            }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 15
            anchors.rightMargin: 15
            spacing: 2

            Image {
                id: logo
                objectName: "logo"
                Layout.preferredWidth: 100
                Layout.preferredHeight: 50
                Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
                source: "qrc:/Images/Logo.png"
                // The logo in the resources is many times larger than its place: decoded at the
                // size it is shown, it is neither kept nor drawn at full size.
                sourceSize.width: Layout.preferredWidth
                sourceSize.height: Layout.preferredHeight
                fillMode: Image.PreserveAspectFit
                // A link to the home page, for the keyboard too.
                activeFocusOnTab: true
                Keys.onReturnPressed: Qt.openUrlExternally(WebLinks.homePageUrl)
                Keys.onEnterPressed: Qt.openUrlExternally(WebLinks.homePageUrl)
                Keys.onSpacePressed: Qt.openUrlExternally(WebLinks.homePageUrl)

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Qt.openUrlExternally(WebLinks.homePageUrl)
                }

                VrnFocusFrame {
                    shown: logo.activeFocus
                }
            }

            Text {
                objectName: "headerTitle"
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: "Update Utility"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: Style.titleFont
                font.pixelSize: Style.titleFontSize
                color: Style.colors.textColor
            }
        }
    }

    // Behind the side bar and the gap to the page area.
    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: sideBar.width + 5
        color: Style.colors.applicationBackground
    }

    Rectangle {
        id: sideBar
        objectName: "sideBar"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 200
        radius: 5
        color: Style.colors.applicationBackground

        ColumnLayout {
            anchors.fill: parent
            anchors.topMargin: 8
            spacing: 0

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: Style.largeMargin
                Layout.rightMargin: Style.largeMargin
                Layout.topMargin: Style.largeMargin
                Layout.bottomMargin: 9
                text: "Device Family"
                font.pixelSize: Style.listViewHeadingFontSize
                font.family: Style.headingFont
                font.bold: false
                color: Style.colors.iconColor
                horizontalAlignment: Text.AlignLeft
            }

            Rectangle {
                Layout.preferredWidth: sideBar.width - 2 * Style.largeMargin
                Layout.preferredHeight: 1
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: Style.smallMargin
                Layout.bottomMargin: 9
                color: Style.colors.foregroundColor
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: Style.largeMargin
                Layout.rightMargin: Style.largeMargin
                spacing: Style.mediumMargin

                Repeater {
                    model: ListModel {
                        ListElement { label: "YR-F5/J7"; page: "GatewayList.qml" }
                        ListElement { label: "ZP-LM60"; page: "TransmitterList.qml" }
                        ListElement { label: "WD-Corvid"; page: "CorvidChargeDockList.qml" }
                        ListElement { label: "KM-TRK"; page: "RecorderList.qml" }
                    }

                    // For the 6.4 qmllint every name from outside a delegate is unqualified.
                    // qmllint disable unqualified
                    delegate: VrnButton {
                        id: familyButton
                        required property int index
                        required property string label
                        required property string page
                        readonly property int stackId: index + 1

                        objectName: "familyButton" + stackId
                        Layout.fillWidth: true
                        Layout.preferredHeight: implicitHeight + Style.mediumMargin
                        hoverEnabled: true
                        raised: true
                        text: label
                        font.family: Style.headingFont
                        font.pixelSize: Style.headingFontSize
                        font.bold: false
                        contentItem: Text {
                            text: familyButton.text
                            textFormat: Text.PlainText
                            font: familyButton.font
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: mainWindow.currentStackId === familyButton.stackId || familyButton.hovered
                                   ? Style.colors.highlightColor : Style.colors.iconColor
                        }
                        onClicked: mainWindow.showPage(stackId, page)
                    }
                    // qmllint enable unqualified
                }
            }

            Item {
                Layout.fillHeight: true
            }

            VrnButton {
                id: helpButton
                objectName: "helpButton"
                readonly property int stackId: mainWindow.helpStackId

                Layout.alignment: Qt.AlignLeft
                Layout.bottomMargin: Style.largeMargin
                hoverEnabled: true
                raised: false
                text: Style.icons.questionCircle
                font.family: Style.iconFont
                font.pixelSize: 32

                background: Rectangle {
                    color: Style.colors.applicationBackground
                }

                contentItem: Item { // qmllint disable deferred-property-id
                    implicitWidth: glyph.implicitWidth + 2 * Style.largeMargin
                    implicitHeight: glyph.implicitHeight

                    Rectangle {
                        id: disc
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: 5
                        width: 32
                        height: 32
                        radius: 32
                        color: Style.colors.applicationBackground

                        RectangleShadow {
                            horizontalOffset: 2
                            verticalOffset: 4
                            color: Style.colors.shadowColor
                            radius: disc.radius
                        }
                    }

                    Text {
                        id: glyph
                        anchors.fill: parent
                        anchors.leftMargin: Style.largeMargin
                        anchors.rightMargin: Style.largeMargin
                        text: helpButton.text
                        font: helpButton.font
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        color: mainWindow.currentStackId === helpButton.stackId || helpButton.hovered
                               ? Style.colors.highlightColor : Style.colors.iconColor
                    }
                }

                onClicked: mainWindow.showPage(stackId, "HelpWindow.qml")
            }
        }
    }

    StackView {
        id: stackView
        objectName: "stackView"

        // The direction of the next page change: true brings the new page up from below.
        property bool moveDownwards: true
        // How far beyond the page area's height a sliding page travels.
        property int buffer: 100
        readonly property real travel: height + buffer

        anchors.left: sideBar.right
        anchors.leftMargin: 5
        anchors.top: parent.top
        anchors.topMargin: Style.largeMargin
        anchors.right: parent.right
        anchors.rightMargin: Style.largeMargin
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Style.largeMargin
        initialItem: "GatewayList.qml"

        replaceEnter: Transition {
            NumberAnimation {
                property: "y"
                from: stackView.moveDownwards ? stackView.travel : -stackView.travel
                to: 0
                duration: 300
                easing.type: Easing.InOutQuad
            }
        }

        replaceExit: Transition {
            NumberAnimation {
                property: "y"
                from: 0
                to: stackView.moveDownwards ? -stackView.travel : stackView.travel
                duration: 300
                easing.type: Easing.InOutQuad
            }
        }
    }
}
