import QtQuick
import QtQuick.Controls
import QtTest
import "AppTestSupport.js" as Support

// What the window tells the user when a request ends where no page shows it: files an import
// refused, where a log export went or why it failed, a device that left with its update failed,
// and that the log cannot be written. The actions go to the stores directly, as the middlewares
// pass them on once the user has chosen the files.
TestCase {
    id: testCase
    name: "StoreNotices"
    when: windowShown

    property var window: null

    function init() {
        const component = Qt.createComponent("qrc:/Application/Qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        tryCompare(window, "active", true)
    }

    function cleanup() {
        LogDiskRig.freeDisk()
        verify(QmlRig.removePackages(Lm60TransmitterStore))
        window.destroy()
        window = null
        wait(0)
    }

    function root() {
        return Support.windowRoot(window)
    }

    // The text of the notice once it shows; the notice is then acknowledged.
    function noticeText() {
        let text = null
        tryVerify(() => (text = Support.firstVisible(root(), "messageText")) !== null, 20000)
        const message = text.text
        mouseClick(Support.firstVisible(root(), "acceptButton"))
        tryVerify(() => Support.firstVisible(root(), "messageText") === null)
        return message
    }

    function importIntoLm60(urls) {
        AppStore.dispatch("ImportFirwarePackets", { storeId: "lm60transmitterstore", fileUrlStrings: urls })
    }

    function test_anImportOfAnotherFamilysPackageIsRefusedWithTheFileAndTheReason() {
        const url = QmlRig.writePackage("ZARN Gateway", "1.4.0.0", "gateway-on-lm60.fpk")
        importIntoLm60([url])
        const text = noticeText()
        verify(text.startsWith("Not imported:"), text)
        verify(text.indexOf("gateway-on-lm60.fpk") >= 0, text)
        verify(text.indexOf("It is a firmware package for ZARN Gateway, not for LM60 Transmitter.") >= 0, text)
        compare(Lm60TransmitterStore.fwModel.count, 0)
    }

    // Regression: a path segment without a space ran out of the notice, over the page behind it.
    function test_aLongPathSegmentWrapsInsideTheNotice_data() {
        // Apart from the downloads that the import dialog tests list.
        const segment = "long/" + "x".repeat(120)
        return [
            { tag: "long folder name", path: segment + "/refused.fpk", maximised: false },
            { tag: "long file name", path: segment + ".fpk", maximised: false },
            { tag: "long folder name, maximised window", path: segment + "/maximised.fpk", maximised: true }
        ]
    }

    function test_aLongPathSegmentWrapsInsideTheNotice(data) {
        if (data.maximised) {
            const width = window.width
            window.showMaximized()
            tryVerify(() => window.width > width)
        }
        const slash = data.path.lastIndexOf("/")
        if (slash > 0)
            verify(QmlRig.makeFolder(data.path.substring(0, slash)) !== "")
        importIntoLm60([QmlRig.writePackage("Recorder", "2.0.0.0", data.path)])
        let text = null
        tryVerify(() => (text = Support.firstVisible(root(), "messageText")) !== null, 20000)
        verify(text.text.indexOf(data.path) >= 0, text.text)
        // The text's right edge lies within the popup's content area, inside its padding.
        const content = text.parent
        const right = text.mapToItem(null, text.contentWidth, 0).x
        const contentRight = content.mapToItem(null, content.width, 0).x
        verify(right <= contentRight, right + " > " + contentRight)
        mouseClick(Support.firstVisible(root(), "acceptButton"))
        tryVerify(() => Support.firstVisible(root(), "messageText") === null)
    }

    function test_severalFilesAtOnceAreImportedOrNamedInOneNotice() {
        const good = QmlRig.writePackage("LM60 Transmitter", "2.0.0.0", "good.fpk")
        const other = QmlRig.writePackage("Recorder", "2.0.0.0", "recorder.fpk")
        const missing = QmlRig.fileUrl("missing.fpk")
        importIntoLm60([other, good, missing])
        const text = noticeText()
        verify(text.indexOf("recorder.fpk</b><br>It is a firmware package for Recorder") >= 0, text)
        verify(text.indexOf("missing.fpk</b><br>The file does not exist.") >= 0, text)
        verify(text.indexOf("good.fpk") < 0, text)
        tryCompare(Lm60TransmitterStore.fwModel, "count", 1, 20000)
    }

    // Regression: an LM60 unplugged in the middle of its transfer left the list without a word
    // once its update had timed out; the reason was only in the log.
    function test_aDeviceUnpluggedMidUpdateIsNamedWithTheReasonAsItLeaves() {
        verify(QmlRig.plugLm60("LM60NOTE1", "4712", "Stage left", "1.0.0.0"))
        tryCompare(Lm60TransmitterStore.devicesModel, "count", 1, 20000)
        verify(QmlRig.addPackage(Lm60TransmitterStore, "LM60 Transmitter", "2.0.0.0"))
        QmlRig.unplugDuringUpdate("LM60NOTE1", 2)
        AppStore.dispatch("StartUpload", { storeId: "lm60transmitterstore",
                                           manifestUuid: Lm60TransmitterStore.fwModel.get(0).modelUuid,
                                           devicesList: ["4712"] })
        const text = noticeText()
        verify(text.indexOf("did not finish") >= 0, text)
        verify(text.indexOf("ZP-LM60 S/N 4712 \u201CStage left\u201D") >= 0, text)
        verify(text.endsWith("Firmware update ended: the device was unplugged"), text)
        compare(Lm60TransmitterStore.devicesModel.count, 0)
        compare(Lm60TransmitterStore.updating, false)
        QmlRig.unplugAll()
    }

    function test_aFinishedLogExportSaysWhereTheArchiveWent() {
        const target = QmlRig.fileUrl("notice-logs.zip")
        AppStore.dispatch("ExportLogs", { fileUrlString: target })
        const text = noticeText()
        verify(text.startsWith("The logs were exported to"), text)
        verify(text.indexOf("notice-logs.zip") >= 0, text)
        verify(QmlRig.fileExists(target))
    }

    // A folder that cannot be written for root too: the target lies below a regular file.
    function test_aFailedLogExportSaysWhy() {
        const file = QmlRig.writePackage("LM60 Transmitter", "1.0.0.0", "not-a-folder.fpk")
        const target = file + "/logs.zip"
        AppStore.dispatch("ExportLogs", { fileUrlString: target })
        const text = noticeText()
        verify(text.startsWith("The logs could not be exported to"), text)
        verify(text.indexOf("not-a-folder.fpk/logs.zip") >= 0, text)
        // The reason follows the file.
        const lines = text.split("<br>")
        compare(lines.length, 3)
        verify(lines[2].length > 0, text)
        verify(!QmlRig.fileExists(target))
    }

    // Regression: on a full disk the log file stayed as it was and nothing told the user. The
    // notice names the folder and the reason once; the lines of that time reach the file when
    // the disk has room again.
    function test_aLogThatCannotBeWrittenIsToldOnce() {
        verify(LogDiskRig.fillDisk())
        LogDiskRig.log("held while the disk is full")
        const text = noticeText()
        verify(text.startsWith("The log cannot be written into"), text)
        const lines = text.split("<br>")
        verify(lines[1].endsWith("/Logs</b>"), text)
        verify(lines[2].length > 0, text)

        LogDiskRig.log("held after the notice")
        LogDiskRig.freeDisk()
        LogDiskRig.log("space is back")
        tryVerify(() => LogDiskRig.logFileHolds("space is back"), 20000)
        verify(LogDiskRig.logFileHolds("held while the disk is full"))
        verify(LogDiskRig.logFileHolds("held after the notice"))
        // Anything the store told meanwhile has reached the window by now.
        wait(0)
        compare(Support.firstVisible(root(), "messageText"), null)
    }
}
