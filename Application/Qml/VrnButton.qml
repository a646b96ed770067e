import QtQuick
import QtQuick.Controls
import VrnShared
import VrnStyle

// The application's push button: a dark frame that lights up when hovered or focused.
Button {
    id: control

    readonly property int buttonBorderWidth: 2
    readonly property int buttonRadius: 10
    // Draws a drop shadow under the frame.
    property bool raised: false
    // Visual only: false dims the label; hovering, focus and clicked keep working.
    property bool active: true

    text: qsTr("Button")
    font.family: Style.buttonFont
    font.pixelSize: Style.paragraphFontSize
    font.bold: false

    implicitWidth: contentItem.implicitWidth + 20
    implicitHeight: contentItem.implicitHeight + 10

    Keys.onReturnPressed: control.clicked()
    Keys.onEnterPressed: control.clicked()

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        opacity: control.enabled && control.active ? 1.0 : 0.3
        color: Style.colors.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        color: control.pressed ? Style.colors.secondaryBackgroundColor : Style.colors.backgroundColor
        border.color: !control.enabled ? Style.colors.componentDisabledColor
                    : control.hovered || control.visualFocus ? Style.colors.highlightColor
                                                             : Style.colors.brandColor
        border.width: control.buttonBorderWidth
        radius: control.buttonRadius

        RectangleShadow {
            visible: control.raised
            horizontalOffset: 2
            verticalOffset: 4
            color: Style.colors.shadowColor
            radius: control.buttonRadius
        }
    }

    VrnCursorArea {}

    VrnFocusFrame {
        shown: control.visualFocus
        radius: control.buttonRadius + gap
    }
}
