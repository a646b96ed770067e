import QtQuick
import QtCore
import QtQuick.Dialogs
import Qt.labs.settings
import QuickFlux 1.1
import VrnShared
import ".."

// Asks for the package files of an import and confirms the removal of a package, unless the
// user chose not to be asked again in this run; everything else passes on.
Middleware {
    id: middleware

    property var mainWindow
    property var deleteManifestUuid: ""
    property var deleteManifestAlwaysAccept: false
    property string storeId: ""
    property string version: ""
    readonly property int popupWidth: 450

    // qmllint disable unqualified
    readonly property var actionTypes: ActionTypes
    // qmllint enable unqualified

    function dispatch(type, message) {
        if (type === actionTypes.ImportFirwarePackets) {
            storeId = message.storeId
            // Each import starts in the folder of the last accepted one, not where a refused
            // one was left.
            importDialog.currentFolder = settings.importFolder
            importDialog.open()
            return
        }
        if (type === actionTypes.DeleteFirmwarePacket) {
            deleteManifestUuid = message.manifestUuid
            storeId = message.storeId
            version = message.version
            if (deleteManifestAlwaysAccept === true) {
                next(type, message)
                return
            }
            askToRemove()
            return
        }
        next(type, message)
    }

    function askToRemove() {
        const popup = mainWindow.createConfirmationPopup()
        popup.width = popupWidth
        // The version comes from the package file: shown as written, never as markup.
        popup.message = qsTr("Remove firmware packet ") + "<b>" + Utils.escapeHtml(version) + "</b>" + "?"
        popup.showAskAgain = true
        popup.askAgain = deleteManifestAlwaysAccept === true
        popup.acceptButtonText = qsTr("Remove")
        popup.rejectButtonText = qsTr("Keep")
        popup.accepted.connect(remember => {
            deleteManifestAlwaysAccept = remember
            next(actionTypes.DeleteFirmwarePacket,
                 { storeId: storeId, manifestUuid: deleteManifestUuid, version: version })
        })
        popup.open()
    }

    filterFunctionEnabled: true

    Settings {
        id: settings
        category: "FirmwarePacketMiddleware"
        property string importFolder: StandardPaths.writableLocation(StandardPaths.HomeLocation)
    }

    // Qt's own dialog of this Qt version opens one file at a time and keeps its light look.
    VrnFileDialog {
        id: importDialog
        objectName: "importDialog"
        parent: middleware.mainWindow ? middleware.mainWindow.contentItem : null
        title: "Select Packages"
        nameFilters: ["Firmware Package files (*.fpk)"]
        fileMode: FileDialog.OpenFiles
        currentFolder: settings.importFolder

        onAccepted: {
            settings.importFolder = currentFolder.toString()
            const files = selectedFiles.map(file => Utils.fileUrlText(file))
            middleware.next(middleware.actionTypes.ImportFirwarePackets,
                            { storeId: middleware.storeId, fileUrlStrings: files })
        }
    }
}
