import QtQuick
import QtTest
import "AppTestSupport.js" as Support

// The help page shown from the side bar.
TestCase {
    name: "HelpWindow"
    when: windowShown

    property var window: null

    function init() {
        const component = Qt.createComponent("qrc:/Application/Qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        tryCompare(window, "active", true)
        const stackView = findChild(window.contentItem, "stackView")
        mouseClick(Support.firstVisible(Support.windowRoot(window), "helpButton"))
        tryCompare(stackView, "busy", false)
    }

    function cleanup() {
        window.destroy()
        window = null
        wait(0)
    }

    function panelBody(name) {
        return findChild(Support.firstVisible(Support.windowRoot(window), name), "panelBody")
    }

    function test_aboutTellsVersionBuildDateAndCopyright() {
        const blocks = panelBody("aboutPanel").text.split("<br>")
        compare(blocks.length, 4)
        compare(blocks[0], "Version: 1.0.0.1")
        verify(/^Build Date: (January|February|March|April|May|June|July|August|September|October|November|December) [1-9][0-9]? [0-9]{4}$/
               .test(blocks[1]), blocks[1])
        compare(blocks[1], "Build Date: " + Qt.formatDate(AppVersion.BuildDate, "MMMM d yyyy"))
        compare(blocks[2], "")
        compare(blocks[3], AppVersion.CopyrightString)
        compare(findChild(Support.firstVisible(Support.windowRoot(window), "aboutPanel"), "panelTitle").text, "About")
    }

    function test_supportPointsToTheSupportPage() {
        const body = panelBody("supportPanel").text
        compare(body, "Please visit <a href='https://www.vrn.example/support/'>VRN support</a> for the latest firmware updates and user manuals, or to contact technical support.")
        compare(Support.firstVisible(Support.windowRoot(window), "exportLogsButton").text, "Export Logs")
    }
}
