import QtQuick
import QtTest
import VrnStyle
import "qrc:/Application/Qml"

TestCase {
    id: testCase
    name: "VrnButton"
    width: 400
    height: 300
    when: windowShown
    // Test cases are hidden by default; shown, their items take mouse events.
    visible: true

    Component {
        id: buttonComponent
        VrnButton { x: 50; y: 50 }
    }

    SignalSpy { id: clickedSpy; signalName: "clicked" }

    function init() {
        failOnWarning(/./)
    }

    function createButton(properties) {
        const button = createTemporaryObject(buttonComponent, testCase, properties)
        clickedSpy.clear()
        clickedSpy.target = button
        return button
    }

    // The shadow that the frame casts: the child of the frame that lies behind it.
    function shadowOf(frame) {
        for (let i = 0; i < frame.children.length; ++i) {
            if (frame.children[i].z < 0)
                return frame.children[i]
        }
        return null
    }

    function sameColour(actual, expected) {
        verify(Qt.colorEqual(actual, expected), actual + " is not " + expected)
    }

    function test_defaults() {
        const button = createButton({})
        compare(button.text, "Button")
        compare(button.font.family, Style.buttonFont)
        compare(button.font.pixelSize, Style.paragraphFontSize)
        verify(!button.font.bold)
        compare(button.buttonBorderWidth, 2)
        compare(button.buttonRadius, 10)
        verify(!button.raised)
        verify(button.active)
        compare(button.implicitWidth, button.contentItem.implicitWidth + 20)
        compare(button.implicitHeight, button.contentItem.implicitHeight + 10)
        compare(button.background.border.width, 2)
        compare(button.background.radius, 10)
        verify(!shadowOf(button.background).visible)
    }

    function test_frameAndLabelFollowTheState_data() {
        return [
            { tag: "at rest", properties: {}, border: Style.colors.brandColor, opacity: 1.0 },
            { tag: "inactive keeps its border", properties: { active: false }, border: Style.colors.brandColor, opacity: 0.3 },
            { tag: "disabled", properties: { enabled: false }, border: Style.colors.componentDisabledColor, opacity: 0.3 },
            { tag: "inactive and disabled", properties: { enabled: false, active: false }, border: Style.colors.componentDisabledColor, opacity: 0.3 },
        ]
    }

    function test_frameAndLabelFollowTheState(data) {
        const button = createButton(data.properties)
        sameColour(button.background.border.color, data.border)
        sameColour(button.background.color, Style.colors.backgroundColor)
        compare(button.contentItem.opacity, data.opacity)
        sameColour(button.contentItem.color, Style.colors.textColor)
    }

    function test_hoverAndFocusLightTheBorder() {
        // Hovering follows the platform by default; the views that want it turn it on.
        const button = createButton({ hoverEnabled: true })
        mouseMove(button, button.width / 2, button.height / 2)
        tryVerify(() => button.hovered)
        sameColour(button.background.border.color, Style.colors.highlightColor)
        mouseMove(testCase, 1, 1)
        tryVerify(() => !button.hovered)
        sameColour(button.background.border.color, Style.colors.brandColor)
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.visualFocus)
        sameColour(button.background.border.color, Style.colors.highlightColor)
    }

    function test_pressedDarkensTheFrame() {
        const button = createButton({})
        mousePress(button)
        verify(button.pressed)
        sameColour(button.background.color, Style.colors.secondaryBackgroundColor)
        mouseRelease(button)
        sameColour(button.background.color, Style.colors.backgroundColor)
        compare(clickedSpy.count, 1)
    }

    function test_inactiveButtonStillClicks() {
        const button = createButton({ active: false })
        mouseClick(button)
        compare(clickedSpy.count, 1)
    }

    function test_returnAndEnterClickOnce_data() {
        return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }]
    }

    function test_returnAndEnterClickOnce(data) {
        const button = createButton({})
        button.forceActiveFocus()
        keyClick(data.key)
        compare(clickedSpy.count, 1)
    }

    function test_raisedButtonCastsAShadow() {
        const button = createButton({ raised: true })
        const shadow = shadowOf(button.background)
        verify(shadow.visible)
        compare(shadow.horizontalOffset, 2)
        compare(shadow.verticalOffset, 4)
        compare(shadow.radius, button.background.radius)
        sameColour(shadow.color, Style.colors.shadowColor)
    }

    function test_labelShowsMarkupAsText() {
        const button = createButton({ text: "<b>1.2.3</b>" })
        compare(button.contentItem.textFormat, Text.PlainText)
        compare(button.contentItem.text, "<b>1.2.3</b>")
    }
}
