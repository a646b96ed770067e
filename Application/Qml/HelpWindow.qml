import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VrnShared
import VrnStyle
import "."

// The help page: which version runs and when it was built, the maker's support page, and the
// export of the application's log files.
ScrollView {
    id: helpWindow

    property int buttonWidth: 150

    function openContactLink(link) {
        Qt.openUrlExternally(link)
    }

    clip: true
    contentWidth: availableWidth

    background: Item {}

    ColumnLayout {
        width: helpWindow.availableWidth
        spacing: 2 * Style.largeMargin

        InfoPanel {
            id: aboutPanel
            objectName: "aboutPanel"
            Layout.fillWidth: true
            title: "About"

            // Assigned once, so the panel takes its height from the whole text.
            Component.onCompleted: {
                const version = AppVersion // qmllint disable unqualified
                body = "Version: " + version.VersionFull
                        + "<br>" + "Build Date: " + Qt.formatDate(version.BuildDate, "MMMM d yyyy")
                        + "<br><br>" + version.CopyrightString
            }
        }

        InfoPanel {
            id: supportPanel
            objectName: "supportPanel"
            Layout.fillWidth: true
            title: "Support"
            body: "Please visit" + " <a href='" + Utils.escapeHtml(WebLinks.supportUrl) + "'>VRN support</a>"
                  + " for the latest firmware updates and user manuals, or" + " to contact technical support."
            onMessageLinkActivated: link => helpWindow.openContactLink(link)

            VrnButton {
                objectName: "exportLogsButton"
                anchors.right: parent.right
                width: helpWindow.buttonWidth
                height: parent.height
                raised: true
                text: "Export Logs"
                onClicked: AppActions.ExportLogs() // qmllint disable unqualified
            }
        }
    }
}
