import QtQuick
import QtQuick.Controls.Basic as Basic

Basic.CheckBox {
    id: control

    property alias label: labelText
    // Lights the indicator as if hovered, for a box inside a hovered row.
    property bool externalHovered: false

    text: qsTr("")
    checked: false
    hoverEnabled: true

    indicator: Rectangle {
        implicitWidth: 26
        implicitHeight: 26
        x: control.leftPadding
        y: (parent ? parent.height / 2 : 0) - height / 2
        radius: 3
        color: Style.colors.backgroundColor
        border.width: 2
        border.color: !control.enabled ? Style.colors.componentDisabledColor
                    : control.hovered || control.externalHovered || control.visualFocus
                      ? Style.colors.highlightColor : Style.colors.brandColor

        Rectangle {
            width: parent.width * 0.4
            height: parent.height * 0.4
            anchors.centerIn: parent
            radius: 2
            color: control.pressed ? Style.colors.highlightColor : Style.colors.foregroundColor
            visible: control.checkState === Qt.Checked
        }
    }

    // Views reach the label as `label`, so it carries an id and is built at once.
    contentItem: Text { // qmllint disable deferred-property-id
        id: labelText
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: !control.enabled ? Style.colors.componentDisabledColor
             : control.pressed ? Style.colors.highlightColor : Style.colors.brandColor
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }

    VrnCursorArea {}

    VrnFocusFrame {
        shown: control.visualFocus
    }
}
