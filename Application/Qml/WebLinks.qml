pragma Singleton
import QtQuick
import Qt.labs.settings

// The maker's web pages that the window, the pages and the help page open in the browser. They
// are settings (group "WebLinks" of the application's settings), so an installation can point
// them at the maker's real site; the defaults name no real one.
QtObject {
    readonly property alias homePageUrl: settings.homePageUrl
    readonly property alias firmwareDownloadsUrl: settings.firmwareDownloadsUrl
    readonly property alias supportUrl: settings.supportUrl

    property Settings settings: Settings {
        id: settings
        category: "WebLinks"
        property string homePageUrl: "https://www.vrn.example/"
        property string firmwareDownloadsUrl: "https://www.vrn.example/firmware/"
        property string supportUrl: "https://www.vrn.example/support/"
    }
}
