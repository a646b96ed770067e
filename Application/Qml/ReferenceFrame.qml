import QtQuick
import VrnStyle

// Outlines the region it fills while Style.borderVisible is set, to inspect the layout.
Rectangle {
    property color borderColor: Style.colors.brandColor

    anchors.fill: parent
    color: "transparent"
    border.color: borderColor
    border.width: 1
    visible: Style.borderVisible !== 0
}
