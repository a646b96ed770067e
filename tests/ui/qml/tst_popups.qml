import QtQuick
import QtTest
import VrnStyle
import "qrc:/Application/Qml"

TestCase {
    id: testCase
    name: "Popups"
    width: 800
    height: 600
    when: windowShown
    // Test cases are hidden by default; shown, their items take mouse events.
    visible: true

    // The window's factories: each popup component is loaded once; every call creates a fresh,
    // self-destroying popup on the content item.
    Component { id: confirmationPopup; ConfirmationPopup {} }
    Component { id: messagePopup; MessagePopup {} }

    function createConfirmationPopup() {
        return confirmationPopup.createObject(testCase, { selfDestroy: true })
    }

    function createMessagePopup() {
        return messagePopup.createObject(testCase, { selfDestroy: true })
    }

    // Held as an object property, so it turns null once the popup is destroyed.
    property QtObject popup: null
    property var outcomes: []

    SignalSpy { id: acceptedSpy; signalName: "accepted" }
    SignalSpy { id: rejectedSpy; signalName: "rejected" }

    function init() {
        failOnWarning(/./)
        outcomes = []
    }

    function cleanup() {
        if (popup) {
            popup.selfDestroy = true
            popup.close()
            tryCompare(testCase, "popup", null)
        }
        acceptedSpy.clear()
        rejectedSpy.clear()
    }

    function openConfirmation(properties) {
        popup = createConfirmationPopup()
        popup.width = 450
        popup.message = "Remove version 1.2.3?"
        for (const key in properties)
            popup[key] = properties[key]
        popup.accepted.connect(remember => outcomes.push(popup.askAgain === remember ? "accepted " + remember : "late"))
        popup.rejected.connect(() => outcomes.push("rejected"))
        acceptedSpy.target = popup
        rejectedSpy.target = popup
        popup.open()
        tryCompare(popup, "opened", true)
        return popup
    }

    function openMessage() {
        popup = createMessagePopup()
        popup.width = 450
        popup.message = "This device cannot be updated."
        acceptedSpy.target = popup
        rejectedSpy.target = popup
        popup.open()
        tryCompare(popup, "opened", true)
        return popup
    }

    function child(name) {
        const found = findChild(popup.contentItem, name)
        verify(found, name)
        return found
    }

    function test_confirmationShowsItsTextsAndButtons() {
        openConfirmation({ acceptButtonText: "Remove", rejectButtonText: "Keep" })
        compare(child("acceptButton").text, "Remove")
        compare(child("rejectButton").text, "Keep")
        compare(child("askAgainBox").text, "Do not ask again")
        verify(child("askAgainBox").visible)
        compare(popup.askAgain, true)
        compare(popup.buttonWidth, 120)
        compare(child("acceptButton").width, 120)
        compare(popup.x, (testCase.width - popup.width) / 2)
        compare(popup.y, (testCase.height - popup.height) / 2)
    }

    function test_confirmationDefaults() {
        const popup = createConfirmationPopup()
        compare(popup.acceptButtonText, "Accept")
        compare(popup.rejectButtonText, "Reject")
        compare(popup.message, "Message")
        verify(popup.selfDestroy)
        verify(popup.modal)
        compare(popup.closePolicy, 0)
        popup.destroy()
    }

    function test_acceptCarriesTheCheckBox_data() {
        return [
            { tag: "ticked", tick: true, expected: "accepted true" },
            { tag: "unticked", tick: false, expected: "accepted false" },
        ]
    }

    function test_acceptCarriesTheCheckBox(data) {
        openConfirmation({ askAgain: data.tick })
        mouseClick(child("acceptButton"))
        compare(outcomes, [data.expected])
        compare(rejectedSpy.count, 0)
        tryCompare(testCase, "popup", null)
    }

    function test_hiddenCheckBoxStillTravels() {
        openConfirmation({ showAskAgain: false, askAgain: false })
        verify(!child("askAgainBox").visible)
        popup.accept()
        compare(outcomes, ["accepted false"])
    }

    function test_tickingTheBoxChangesWhatTravels() {
        openConfirmation({ askAgain: false })
        mouseClick(child("askAgainBox"))
        verify(popup.askAgain)
        mouseClick(child("acceptButton"))
        compare(outcomes, ["accepted true"])
    }

    function test_rejectButton() {
        openConfirmation({})
        mouseClick(child("rejectButton"))
        compare(outcomes, ["rejected"])
        compare(acceptedSpy.count, 0)
        tryCompare(testCase, "popup", null)
    }

    function test_escapeRejectsWhateverTheCheckBox() {
        openConfirmation({ askAgain: true })
        keyClick(Qt.Key_Escape)
        compare(outcomes, ["rejected"])
        tryCompare(testCase, "popup", null)
    }

    function test_returnRightAfterOpeningRejects_data() {
        return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }]
    }

    function test_returnRightAfterOpeningRejects(data) {
        openConfirmation({})
        verify(child("rejectButton").activeFocus)
        keyClick(data.key)
        compare(outcomes, ["rejected"])
    }

    function test_pressOutsideLeavesItOpen_data() {
        return [{ tag: "confirmation", open: openConfirmation }, { tag: "message", open: openMessage }]
    }

    function test_pressOutsideLeavesItOpen(data) {
        data.open({})
        mouseClick(testCase, 5, 5)
        wait(0)
        verify(popup.opened)
        compare(acceptedSpy.count + rejectedSpy.count, 0)
    }

    function test_messagePopup() {
        openMessage()
        compare(popup.acceptButtonText, "Accept")
        compare(popup.buttonWidth, 100)
        compare(child("acceptButton").width, 100)
        verify(child("acceptButton").activeFocus)
        popup.acceptButtonText = "OK"
        compare(child("acceptButton").text, "OK")
        mouseClick(child("acceptButton"))
        compare(acceptedSpy.count, 1)
        compare(rejectedSpy.count, 0)
        tryCompare(testCase, "popup", null)
    }

    function test_messagePopupEscapeRejects() {
        openMessage()
        keyClick(Qt.Key_Escape)
        compare(rejectedSpy.count, 1)
        compare(acceptedSpy.count, 0)
        tryCompare(testCase, "popup", null)
    }

    function test_longMessageWrapsAboveAFixedFooter() {
        const words = []
        for (let index = 0; index < 60; ++index)
            words.push("word" + index)
        openMessage()
        const shortHeight = popup.height
        popup.message = words.join(" ")
        const text = findChild(popup.contentItem, "messageText")
        tryVerify(() => popup.height > shortHeight)
        verify(text.lineCount > 2)
        compare(text.width, popup.availableWidth)
        compare(child("footerArea").height, 40)
    }

    function test_linksInTheMessageAreLive() {
        openMessage()
        popup.message = "See <a href=\"https://example.com/help\">help</a>."
        const links = []
        popup.messageLinkActivated.connect(link => links.push(link))
        const text = findChild(popup.contentItem, "messageText")
        const y = text.height / 2
        let x = 0
        while (x < text.width && text.linkAt(x, y) === "")
            ++x
        verify(x < text.width)
        mouseClick(text, x + 2, y)
        compare(links, ["https://example.com/help"])
    }

    function test_keptPopupLeavesEscapeToTheOpenOne() {
        const kept = createTemporaryObject(confirmationPopup, testCase, { selfDestroy: false })
        kept.open()
        tryCompare(kept, "opened", true)
        kept.reject()
        tryCompare(kept, "visible", false)
        openConfirmation({})
        keyClick(Qt.Key_Escape)
        compare(outcomes, ["rejected"])
    }

    function test_plainPopupStaysAfterClosingWhenAsked() {
        popup = Qt.createComponent("qrc:/Application/Qml/VrnPopup.qml").createObject(testCase, { selfDestroy: false })
        popup.open()
        tryCompare(popup, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        verify(popup !== null)
        popup.open()
        tryCompare(popup, "opened", true)
    }
}
