import QtQuick

// Shows the pointing hand over a control without taking the presses meant for it.
MouseArea {
    anchors.fill: parent
    acceptedButtons: Qt.NoButton
    cursorShape: Qt.PointingHandCursor
}
