import QtQuick
import VrnShared

// Tells the user, through the window's message popup, how a request ended where no page shows
// it: the files an import did not take and why, where a log export went or why it failed, and
// that the log cannot be written (once, until it can be written again).
Item {
    id: notices

    // The window whose message popup shows the notices.
    property var mainWindow: null
    readonly property int popupWidth: 450

    function show(text) {
        const popup = mainWindow.createMessagePopup()
        popup.objectName = "noticePopup"
        popup.width = popupWidth
        popup.message = text
        popup.acceptButtonText = qsTr("OK")
        popup.open()
    }

    // Each refusal names the file and the reason.
    function showImportRefusals(refusals) {
        const entries = refusals.map(refusal => "<b>" + Utils.escapeHtml(refusal.fileName) + "</b><br>"
                                                + Utils.escapeHtml(refusal.reason))
        show(qsTr("Not imported:") + "<br><br>" + entries.join("<br><br>"))
    }

    visible: false

    // qmllint disable unqualified
    Repeater {
        model: [ZarnGatewayStore, Lm60TransmitterStore, CorvidChargeDockStore, RecorderStore]

        delegate: Item {
            required property var modelData

            Connections {
                target: modelData

                function onImportFailed(refusals) {
                    notices.showImportRefusals(refusals)
                }
            }
        }
    }

    Connections {
        target: loggerStore

        function onLogsExported(fileName) {
            notices.show(qsTr("The logs were exported to<br><b>%1</b>").arg(Utils.escapeHtml(fileName)))
        }

        function onLogsExportFailed(fileName, reason) {
            notices.show(qsTr("The logs could not be exported to<br><b>%1</b><br>%2")
                             .arg(Utils.escapeHtml(fileName)).arg(Utils.escapeHtml(reason)))
        }

        function onLogWriteFailed(folder, reason) {
            notices.show(qsTr("The log cannot be written into<br><b>%1</b><br>%2<br><br>"
                              + "The program goes on working. The log lines of this time are kept and written "
                              + "there once the folder takes them again.")
                             .arg(Utils.escapeHtml(folder)).arg(Utils.escapeHtml(reason)))
        }
    }
    // qmllint enable unqualified
}
