import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VrnStyle

// Asks the user to accept or reject; "Do not ask again" travels with the acceptance.
VrnPopup {
    id: popup

    property alias acceptButtonText: acceptButton.text
    property alias rejectButtonText: rejectButton.text
    property alias askAgain: askAgainBox.checked
    property alias showAskAgain: askAgainBox.visible
    property int buttonWidth: 120

    signal accepted(bool remember)
    signal rejected()

    // The handlers run while the popup is still open, so they can read its state.
    function accept() {
        returnKeys()
        accepted(askAgain)
        close()
    }

    function reject() {
        returnKeys()
        rejected()
        close()
    }

    closePolicy: Popup.NoAutoClose

    // Only while shown: a closed popup kept alive must not make Escape ambiguous for others.
    Shortcut {
        sequence: "Esc"
        enabled: popup.visible
        onActivated: popup.reject()
    }

    onAboutToShow: rejectButton.forceActiveFocus(Qt.TabFocusReason)

    RowLayout {
        anchors.fill: parent
        spacing: 10

        CheckBox {
            id: askAgainBox
            objectName: "askAgainBox"
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignLeft
            checked: true
            text: qsTr("Do not ask again")

            contentItem: Text {
                text: askAgainBox.text
                textFormat: Text.PlainText
                font: askAgainBox.font
                color: Style.colors.textColor
                verticalAlignment: Text.AlignVCenter
                leftPadding: askAgainBox.indicator.width + askAgainBox.spacing
            }

            ReferenceFrame {
                borderColor: Style.refRectangleBorderColor
                border.width: Style.borderVisible
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
        }

        VrnButton {
            id: acceptButton
            objectName: "acceptButton"
            Layout.preferredWidth: popup.buttonWidth
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            text: qsTr("Accept")
            raised: true
            onClicked: popup.accept()
        }

        VrnButton {
            id: rejectButton
            objectName: "rejectButton"
            Layout.preferredWidth: popup.buttonWidth
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            text: qsTr("Reject")
            raised: true
            onClicked: popup.reject()
        }
    }
}
