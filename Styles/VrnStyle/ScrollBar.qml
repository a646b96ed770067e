import QtQuick
import QtQuick.Controls.Basic as Basic

Basic.ScrollBar {
    id: control

    property int scrollbarWidth: 12

    background: Rectangle {
        color: "transparent"
    }

    contentItem: Rectangle {
        implicitWidth: control.orientation === Qt.Vertical ? control.scrollbarWidth : 100
        implicitHeight: control.orientation === Qt.Horizontal ? control.scrollbarWidth : 100
        radius: control.scrollbarWidth / 2
        color: control.hovered || control.pressed ? Style.colors.highlightColor : Style.colors.brandColor
    }
}
