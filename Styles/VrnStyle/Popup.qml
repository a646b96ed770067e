import QtQuick
import QtQuick.Controls.Basic as Basic
import VrnShared

// A popup look kept with the style; the module does not declare it, so it replaces no control.
Basic.Popup {
    id: control

    x: (parent ? parent.width / 2 : 0) - width / 2
    y: (parent ? parent.height / 2 : 0) - height / 2
    padding: 15
    modal: true
    focus: true
    closePolicy: Basic.Popup.CloseOnPressOutside

    background: Rectangle {
        radius: 10
        color: Style.colors.secondaryBackgroundColor

        RectangleShadow {
            visible: Style.dropShadowEnabled
            horizontalOffset: 8
            verticalOffset: 8
            color: Style.colors.shadowColor
            radius: 10
        }
    }

    enter: Transition {
        NumberAnimation {
            property: "height"
            duration: 100
            from: control.parent ? control.parent.height * 0.1 : 0
            to: control.parent ? control.parent.height * 0.8 : 0
        }
    }

    exit: Transition {
        NumberAnimation {
            property: "height"
            duration: 100
            from: control.parent ? control.parent.height * 0.5 : 0
            to: control.parent ? control.parent.height * 0.1 : 0
        }
    }
}
