import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Tells the user something; one button acknowledges it.
VrnPopup {
    id: popup

    property alias acceptButtonText: acceptButton.text
    property int buttonWidth: 100

    signal accepted()
    signal rejected()

    function accept() {
        returnKeys()
        accepted()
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

    onAboutToShow: acceptButton.forceActiveFocus(Qt.TabFocusReason)

    RowLayout {
        anchors.fill: parent
        spacing: 10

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
    }
}
