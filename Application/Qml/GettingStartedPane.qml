import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VrnShared
import VrnStyle

// Shown on a family page while no device is connected: how to get started.
Pane {
    id: pane

    // Names the family's device in the first step, such as "a VRN Recorder".
    property string deviceText: ""
    property string downloadsUrl: ""

    width: 520
    padding: 2 * Style.largeMargin

    background: Rectangle {
        color: Style.colors.backgroundColor
        radius: Style.panelRadius
        border.width: 1
        border.color: "#d0d0d0"

        RectangleShadow {
            horizontalOffset: 4
            verticalOffset: 8
            color: Style.colors.tertiaryBackgroundColor
            radius: Style.panelRadius
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Style.mediumMargin

        Text {
            text: qsTr("To get started:")
            font.family: Style.paragraphFont
            font.pixelSize: Style.listViewDelegateFontSize
            font.bold: true
            color: Style.colors.textColor
        }

        Repeater {
            model: [
                qsTr("Connect %1 to a USB port on your computer. Connected devices will appear here.")
                    .arg(pane.deviceText),
                qsTr("Download firmware files from <a href='%1'>VRN Software and Firmware</a>.")
                    .arg(Utils.escapeHtml(pane.downloadsUrl))
            ]

            delegate: RowLayout {
                id: step
                required property int index
                required property string modelData

                Layout.fillWidth: true
                spacing: Style.smallMargin

                Text {
                    Layout.alignment: Qt.AlignTop
                    text: (step.index + 1) + "."
                    font.family: Style.paragraphFont
                    font.pixelSize: 18
                    color: Style.colors.textColor
                }

                LinkText {
                    id: stepText
                    objectName: "gettingStartedStep" + (step.index + 1)
                    Layout.fillWidth: true
                    text: step.modelData
                    textFormat: Text.StyledText
                    wrapMode: Text.WordWrap
                    font.family: Style.paragraphFont
                    font.pixelSize: 18
                    color: Style.colors.textColor
                    onLinkActivated: link => Qt.openUrlExternally(link)
                }
            }
        }
    }
}
