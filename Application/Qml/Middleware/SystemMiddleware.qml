import QtQuick
import QtCore
import QtQuick.Dialogs
import Qt.labs.settings
import QuickFlux 1.1
import VrnShared
import ".."

// Shows the window at start, guards closing and application updates with confirmations and asks
// for the target file of a log export; everything else passes on.
Middleware {
    id: middleware

    property var mainWindow: null
    readonly property string s_szType: "type"
    readonly property string s_szMessageKey: "message"
    readonly property string s_szExportLogsFileNameKey: "fileUrlString"
    // Actions held until the user has answered, each {type, message}.
    property var dispatchStack: [{}]
    // The save dialog of the log export while one is open.
    property var exportLogFileDialog: null
    readonly property int popupWidth: 450

    // qmllint disable unqualified
    readonly property var actions: AppActions
    readonly property var actionTypes: ActionTypes
    readonly property var appStore: AppStore
    // qmllint enable unqualified

    function clearDispatchStack() {
        dispatchStack = []
    }

    function addDispatch(dispatchObject) {
        dispatchStack.unshift(dispatchObject)
    }

    function processDispatchStack() {
        for (const entry of dispatchStack)
            next(entry[s_szType], entry[s_szMessageKey])
    }

    function getDispatchFromStack(type) {
        return dispatchStack.find(entry => entry[s_szType] === type)
    }

    function dispatch(type, message) {
        if (type === actionTypes.StartApplication) {
            mainWindow.visible = true
            return
        }
        if (type === actionTypes.CloseApplication) {
            askToClose()
            return
        }
        if (type === actionTypes.StartAppUpdate) {
            askToUpdate(qsTr("Updating the application will close the application. Are you sure you want to continue?"))
            return
        }
        if (type === actionTypes.NotifyAppUpdateAvailable) {
            askToUpdate(qsTr("A VRN Update Utility update is available.Would you like to download and install the update now?"))
            return
        }
        if (type === actionTypes.ExportLogs) {
            clearDispatchStack()
            addDispatch({ [s_szType]: type, [s_szMessageKey]: message })
            logExportFileDialog()
            return
        }
        next(type, message)
    }

    function confirm(text, onAccepted) {
        const popup = mainWindow.createConfirmationPopup()
        popup.width = popupWidth
        popup.message = text
        popup.showAskAgain = false
        popup.acceptButtonText = qsTr("Yes")
        popup.rejectButtonText = qsTr("No")
        popup.accepted.connect(onAccepted)
        popup.open()
    }

    function askToClose() {
        confirm(qsTr("If you close the app while the firmware is updating, it will corrupt the current firmware in the device. It is important to let the update finish before closing the application.\n\nAre you sure you want to continue?"),
                () => {
                    mainWindow.closing = true
                    mainWindow.close()
                })
    }

    function askToUpdate(text) {
        confirm(text, () => {
            if (appStore.StartAppUpdate())
                mainWindow.close()
        })
    }

    function logExportFileDialog() {
        if (!Utils.isValueValid(exportLogFileDialog))
            exportLogFileDialog = saveDialog.createObject(mainWindow.contentItem, { mainWindow: mainWindow })
        const dialog = exportLogFileDialog
        dialog.title = "Export: Select Export File Name"
        dialog.nameFilters = ["ZIP Files (*.zip)"]
        dialog.defaultSuffix = "zip"
        dialog.fileMode = FileDialog.SaveFile
        dialog.currentFolder = settings.logExportFolder
        dialog.accepted.connect(() => exportAccepted(dialog))
        dialog.accepted.connect(dialog.destroy)
        dialog.rejected.connect(dialog.destroy)
        dialog.open()
    }

    function exportAccepted(dialog) {
        settings.logExportFolder = dialog.currentFolder.toString()
        const held = getDispatchFromStack(actionTypes.ExportLogs)
        if (!Utils.isValueValid(held))
            return
        held[s_szMessageKey][s_szExportLogsFileNameKey] = Utils.fileUrlText(dialog.selectedFile)
        processDispatchStack()
    }

    // Qt's own dialog of this Qt version saves only once the name's editing has ended, confirms
    // with "Open" and keeps its light look.
    property Component saveDialog: Component {
        VrnFileDialog {}
    }

    Settings {
        id: settings
        category: "AppSettings"
        property string logExportFolder: StandardPaths.writableLocation(StandardPaths.HomeLocation)
    }

    Connections {
        target: middleware.appStore

        function onIsAppUpdateAvailableChanged() {
            console.debug("update available change = " + middleware.appStore.isAppUpdateAvailble)
            if (middleware.appStore.isAppUpdateAvailble)
                middleware.actions.NotifyAppUpdateAvailable()
        }
    }
}
