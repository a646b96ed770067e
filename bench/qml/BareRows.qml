import QtQuick
import QtQuick.Controls
import VrnShared
import VrnStyle

// The floor of the program's frame time over its device rows: a window of the program's size
// whose list shows rows drawn as the program draws them (body, shadow, tick box lit while the
// pointer is over the row, serial number, name, firmware, progress bar, status glyph), where the
// program's page would show them, but with nothing behind them: no store, no bindings to
// device attributes, no tooltips, popups or tick logic.
Window {
    id: window

    required property int rowCount

    width: 1000
    height: 700
    visible: true
    color: Style.colors.applicationBackground

    Rectangle {
        id: panel
        x: 205
        y: 75 + Style.largeMargin + 40 + 10
        width: window.width - x - Style.largeMargin
        height: window.height - y - Style.largeMargin - 40 - 10
        radius: 10
        color: Style.colors.backgroundColor

        ListView {
            objectName: "devicesList"
            anchors.fill: parent
            anchors.topMargin: Style.smallMargin
            spacing: 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: window.rowCount

            delegate: Item {
                id: row

                required property int index
                readonly property real cellWidth: 0.25 * (width - 255)

                objectName: "deviceRow"
                width: ListView.view.width
                height: 40

                Rectangle {
                    id: body
                    anchors.fill: parent
                    anchors.leftMargin: Style.smallMargin
                    anchors.rightMargin: Style.smallMargin
                    color: Style.colors.secondaryBackgroundColor
                    radius: 8

                    RectangleShadow {
                        horizontalOffset: 1
                        verticalOffset: 2
                        color: Style.colors.shadowColor
                        radius: body.radius
                        casterOpaque: true
                    }

                    HoverHandler {
                        id: rowHover
                    }

                    CheckBox {
                        id: box
                        anchors.fill: parent
                        leftPadding: Style.mediumMargin
                        text: String(1 + row.index)
                        font.family: Style.headingFont
                        font.pixelSize: Style.listViewDelegateFontSize
                        externalHovered: rowHover.hovered

                        contentItem: Text {
                            text: box.text
                            font: box.font
                            color: Style.colors.textColor
                            verticalAlignment: Text.AlignVCenter
                            leftPadding: box.indicator.width + box.spacing
                        }
                    }

                    Row {
                        x: row.cellWidth - Style.smallMargin
                        anchors.verticalCenter: parent.verticalCenter

                        Repeater {
                            model: ["Charge dock " + (1 + row.index), "1.2.3.4"]

                            Text {
                                required property string modelData
                                width: row.cellWidth
                                text: modelData
                                elide: Text.ElideRight
                                font.family: Style.headingFont
                                font.pixelSize: Style.listViewDelegateFontSize
                                color: Style.colors.textColor
                            }
                        }

                        ProgressBar {
                            width: row.cellWidth
                            anchors.verticalCenter: parent.verticalCenter
                            from: 0
                            to: 100
                            value: -1

                            background: Rectangle {
                                implicitHeight: 6
                                color: Style.colors.backgroundColor
                                radius: 10
                            }
                        }
                    }

                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: Style.mediumMargin
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        horizontalAlignment: Text.AlignHCenter
                        text: Style.icons.checkCircle
                        font.family: Style.iconFont
                        font.pixelSize: Style.listViewHeadingFontSize
                        color: Style.colors.brandColor
                    }
                }
            }
        }
    }
}
