import QtQuick

// The keyboard focus mark: a light ring just outside the item it lies in, shown while `shown` is
// true (a control's visualFocus, or activeFocus for items that only the keyboard reaches). It is
// drawn in the text colour, so it differs from the blue of hovering, of the page shown now and of
// a chosen entry.
Rectangle {
    property bool shown: false
    property real gap: 3

    objectName: "focusFrame"
    anchors.fill: parent
    anchors.margins: -gap
    radius: Style.panelRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Style.colors.textColor
    visible: shown
    z: 10
}
