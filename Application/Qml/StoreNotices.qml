import QtQuick
import VrnShared

// Tells the user, through the window's message popup, how a request ended where no page shows
// it: the files an import did not take and why, where a log export went or why it failed, the
// device that left its page with an update that failed as it went, and that the log cannot be
// written (once, until it can be written again).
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

    // The family as its page button names it, the serial number, the name when the device
    // reports one, and the reason the device's row showed.
    function showUpdateFailureAtLeaving(family, deviceId, name, reason) {
        const device = Utils.escapeHtml(family) + " S/N " + Utils.escapeHtml(deviceId)
                       + (name.length > 0 ? " \u201C" + Utils.escapeHtml(name) + "\u201D" : "")
        show(qsTr("The firmware update of this device did not finish, and the device has left the list:")
             + "<br><br><b>" + device + "</b><br>" + Utils.escapeHtml(reason))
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
        model: [
            { store: ZarnGatewayStore, family: "YR-F5/J7" },
            { store: Lm60TransmitterStore, family: "ZP-LM60" },
            { store: CorvidChargeDockStore, family: "WD-Corvid" },
            { store: RecorderStore, family: "KM-TRK" }
        ]

        delegate: Item {
            required property var modelData

            Connections {
                target: modelData.store

                function onImportFailed(refusals) {
                    notices.showImportRefusals(refusals)
                }

                function onDeviceLeftWithFailedUpdate(deviceId, name, reason) {
                    notices.showUpdateFailureAtLeaving(modelData.family, deviceId, name, reason)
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
