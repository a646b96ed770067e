import QtQuick
import QtQuick.Controls.Basic as Basic

// Centred 3 pixels above the item it belongs to.
Basic.ToolTip {
    id: control

    readonly property real defaultScale: 1.0

    // Items that declare vrnFollowScale true are drawn at Style.scaleFactor; a tool tip inside
    // one keeps its distance at that scale.
    function getScale() {
        if (Style.scaleFactor === 0.0)
            return defaultScale
        for (let item = parent; item; item = item.parent) {
            if (item.vrnFollowScale === true)
                return Style.scaleFactor
        }
        return defaultScale
    }

    x: ((parent ? parent.width : 0) - implicitWidth / getScale()) / 2
    y: (-implicitHeight - 3) / getScale()

    background: Rectangle {
        color: Style.colors.backgroundColor
        border.color: Style.colors.brandColor
        border.width: 1
        radius: 5
    }

    contentItem: Text {
        text: control.text
        // Tool tips often carry device texts: shown as they are, never as markup.
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        leftPadding: Style.smallMargin
        rightPadding: Style.smallMargin
        font.family: Style.paragraphFont
        font.pixelSize: 15
        color: Style.colors.textColor
    }
}
