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
    // The item that had the keys when the popup opened, then the focus scopes it lay in, nearest
    // first: an open list, another popup, the page.
    property var keyHolders: []

    signal messageLinkActivated(var link)

    // Whether the item is still in the window, shown and usable.
    function canTakeKeys(item) {
        return item !== null && item.visible === true && item.enabled === true && item.Window.window !== null
    }

    // Gives the keys back to what had them when the popup opened or, when that has gone, to the
    // nearest scope it lay in that is still shown, marked as the keyboard marks them. Called
    // before the popup closes: a popup that closes with the keys hands them to the page, past a
    // list or a popup still open below it.
    function returnKeys() {
        const holder = keyHolders.find(item => canTakeKeys(item))
        if (holder)
            holder.forceActiveFocus(Qt.TabFocusReason)
    }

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
            // Between words where it can, anywhere in a long path or name that has no break.
            wrapMode: Text.Wrap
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

    // Notes what has the keys now, up to the window's root item, which is no place for them.
    onAboutToShow: {
        const holders = []
        for (let item = parent ? parent.Window.activeFocusItem : null; item && item.parent; item = item.parent) {
            if (item.activeFocus)
                holders.push(item)
        }
        keyHolders = holders
    }

    onClosed: {
        if (selfDestroy)
            destroy()
    }
}
