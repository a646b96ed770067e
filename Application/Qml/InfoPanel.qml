import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VrnStyle

// A titled box with a text body that may hold links; controls declared inside it stand in a row
// at its bottom.
Pane {
    id: panel

    property alias title: heading.text
    property alias body: bodyText.text
    default property alias footer: footerSlot.data

    signal messageLinkActivated(var link)

    padding: Style.largeMargin

    background: Rectangle {
        color: Style.colors.backgroundColor
        radius: Style.panelRadius
    }

    // The heading, body and footer are reached through aliases, so they carry ids.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 10

        Text {
            id: heading
            objectName: "panelTitle"
            Layout.fillWidth: true
            text: "Title"
            textFormat: Text.PlainText
            font.family: Style.headingFont
            font.pixelSize: Style.headingFontSize
            font.bold: true
            color: Style.colors.brandColor
        }

        LinkText {
            id: bodyText
            objectName: "panelBody"
            Layout.fillWidth: true
            text: "Body"
            font.family: Style.paragraphFont
            font.pixelSize: Style.paragraphFontSize
            font.bold: false
            color: Style.colors.textColor
            wrapMode: Text.WordWrap
            // The application's own texts: markup and links in them are live.
            textFormat: Text.AutoText
            onLinkActivated: link => panel.messageLinkActivated(link)
        }

        Item {
            id: footerSlot
            objectName: "footerSlot"
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            Layout.maximumHeight: 40
        }
    }
}
