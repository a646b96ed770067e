import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VrnStyle

// The modal message popup every application popup builds on: a message above a footer area.
// Objects declared inside a derived popup fill the footer.
Popup {
    id: popup

    default property alias footer: footerArea.data
    property alias message: messageText.text
    // Destroys the popup once it has closed.
    property bool selfDestroy: true
    // The control that had the keys when the popup opened, and why it had them.
    property var opener: null
    property int openerFocusReason: Qt.OtherFocusReason

    signal messageLinkActivated(var link)

    x: parent ? parent.width / 2 - width / 2 : 0
    y: parent ? parent.height / 2 - height / 2 : 0
    padding: Style.largeMargin
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        radius: Style.panelRadius
        color: Style.colors.textPrimaryBackgroundColor
        border.color: Style.colors.highlightColor
        border.width: 3
    }

    // The message and the footer area are reached through aliases, so they carry ids.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 30

        LinkText {
            id: messageText
            objectName: "messageText"
            Layout.fillWidth: true
            text: qsTr("Message")
            font.family: Style.paragraphFont
            font.pixelSize: Style.paragraphFontSize
            font.bold: false
            color: Style.colors.textColor
            wrapMode: Text.WordWrap
            // The messages are the application's own; links in them are live.
            textFormat: Text.AutoText
            onLinkActivated: link => popup.messageLinkActivated(link)

            ReferenceFrame {}
        }

        Item {
            id: footerArea
            objectName: "footerArea"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.maximumHeight: 40

            ReferenceFrame {}
        }
    }

    onAboutToShow: {
        const item = parent ? parent.Window.activeFocusItem : null
        opener = item && item.focusReason !== undefined ? item : null
        openerFocusReason = opener ? opener.focusReason : Qt.OtherFocusReason
    }

    // Closing hands the keys back to the window without saying why; the control that had them
    // gets back its own reason, and with it its focus mark.
    onClosed: {
        if (opener && opener.activeFocus)
            opener.focusReason = openerFocusReason
        if (selfDestroy)
            destroy()
    }
}
