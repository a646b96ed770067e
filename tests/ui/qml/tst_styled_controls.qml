import QtQuick
import QtQuick.Controls
import QtTest
import VrnStyle

TestCase {
    id: testCase
    name: "StyledControls"
    width: 600
    height: 400
    when: windowShown
    // Test cases are hidden by default; shown, their items take mouse events.
    visible: true

    function init() {
        failOnWarning(/./)
    }

    function sameColour(actual, expected) {
        verify(Qt.colorEqual(actual, expected), actual + " is not " + expected)
    }

    Component {
        id: checkBoxComponent
        CheckBox { x: 100; y: 100; text: "Select" }
    }

    function tick(box) {
        return box.indicator.children[0]
    }

    function test_checkBoxDefaults() {
        const box = createTemporaryObject(checkBoxComponent, testCase, { text: "" })
        compare(box.text, "")
        verify(!box.checked)
        verify(box.hoverEnabled)
        verify(!box.externalHovered)
        compare(box.indicator.implicitWidth, 26)
        compare(box.indicator.implicitHeight, 26)
        compare(box.label, box.contentItem)
        compare(box.label.leftPadding, box.indicator.width + box.spacing)
        verify(!tick(box).visible)
    }

    function test_checkBoxIndicatorBorder_data() {
        return [
            { tag: "at rest", properties: {}, border: Style.colors.brandColor },
            { tag: "row hovered", properties: { externalHovered: true }, border: Style.colors.highlightColor },
            { tag: "disabled", properties: { enabled: false }, border: Style.colors.componentDisabledColor },
            { tag: "disabled in a hovered row", properties: { enabled: false, externalHovered: true }, border: Style.colors.componentDisabledColor },
        ]
    }

    function test_checkBoxIndicatorBorder(data) {
        const box = createTemporaryObject(checkBoxComponent, testCase, data.properties)
        sameColour(box.indicator.border.color, data.border)
        sameColour(box.indicator.color, Style.colors.backgroundColor)
    }

    function test_checkBoxHoverAndFocus() {
        const box = createTemporaryObject(checkBoxComponent, testCase)
        mouseMove(box, box.width / 2, box.height / 2)
        tryVerify(() => box.hovered)
        sameColour(box.indicator.border.color, Style.colors.highlightColor)
        mouseMove(testCase, 1, 1)
        tryVerify(() => !box.hovered)
        box.forceActiveFocus(Qt.TabFocusReason)
        sameColour(box.indicator.border.color, Style.colors.highlightColor)
    }

    function test_checkedDisabledBoxKeepsAWhiteTick() {
        const box = createTemporaryObject(checkBoxComponent, testCase, { checked: true, enabled: false })
        verify(tick(box).visible)
        sameColour(tick(box).color, Style.colors.foregroundColor)
        sameColour(box.label.color, Style.colors.componentDisabledColor)
    }

    function test_partiallyCheckedBoxShowsNoTick() {
        const box = createTemporaryObject(checkBoxComponent, testCase, { tristate: true })
        box.checkState = Qt.PartiallyChecked
        verify(!tick(box).visible)
    }

    function test_pressedBoxLightsTickAndLabel() {
        const box = createTemporaryObject(checkBoxComponent, testCase, { checked: true })
        sameColour(box.label.color, Style.colors.brandColor)
        mousePress(box)
        sameColour(tick(box).color, Style.colors.highlightColor)
        sameColour(box.label.color, Style.colors.highlightColor)
        mouseRelease(box)
        verify(!box.checked)
    }

    function test_checkBoxLabelIsPlainText() {
        const box = createTemporaryObject(checkBoxComponent, testCase, { text: "<i>LM60</i>" })
        compare(box.label.textFormat, Text.PlainText)
    }

    Component {
        id: toolTipHost
        Item {
            property alias tip: tip
            property bool vrnFollowScale: false
            x: 200; y: 200
            width: 300; height: 300
            Item {
                width: 200; height: 40
                ToolTip { id: tip; text: "Update in progress" }
            }
        }
    }

    // A popup's position is known once it is shown.
    function openTip(properties) {
        const tip = createTemporaryObject(toolTipHost, testCase, properties).tip
        tip.open()
        tryCompare(tip, "opened", true)
        return tip
    }

    function test_toolTipSitsCentredAboveItsItem() {
        const tip = openTip({})
        compare(tip.getScale(), 1.0)
        compare(tip.x, (200 - tip.implicitWidth) / 2)
        compare(tip.y, -tip.implicitHeight - 3)
    }

    function test_toolTipFollowsTheScaleOfItsAncestor_data() {
        return [
            { tag: "scaled ancestor", follow: true, factor: 2.0, scale: 2.0 },
            { tag: "no ancestor follows", follow: false, factor: 2.0, scale: 1.0 },
            { tag: "zero factor", follow: true, factor: 0.0, scale: 1.0 },
        ]
    }

    function test_toolTipFollowsTheScaleOfItsAncestor(data) {
        Style.scaleFactor = data.factor
        const tip = openTip({ vrnFollowScale: data.follow })
        compare(tip.getScale(), data.scale)
        compare(tip.x, (200 - tip.implicitWidth / data.scale) / 2)
        compare(tip.y, (-tip.implicitHeight - 3) / data.scale)
        Style.scaleFactor = 1.0
    }

    function test_toolTipLook() {
        const tip = openTip({})
        sameColour(tip.background.color, Style.colors.backgroundColor)
        sameColour(tip.background.border.color, Style.colors.brandColor)
        compare(tip.background.radius, 5)
        compare(tip.contentItem.font.family, Style.paragraphFont)
        compare(tip.contentItem.font.pixelSize, 15)
        compare(tip.contentItem.leftPadding, Style.smallMargin)
        compare(tip.contentItem.textFormat, Text.PlainText)
    }

    Item {
        id: attachedHost
        width: 100; height: 30
        ToolTip.text: "No device(s) selected"
    }

    function test_attachedToolTipIsTheStylesOwn() {
        attachedHost.ToolTip.visible = true
        const tip = attachedHost.ToolTip.toolTip
        compare(tip.defaultScale, 1.0)
        tryCompare(tip, "opened", true)
        compare(tip.contentItem.text, "No device(s) selected")
        attachedHost.ToolTip.visible = false
    }

    Component {
        id: scrolledList
        ListView {
            property alias bar: bar
            x: 300; y: 0
            width: 200; height: 200
            model: 100
            delegate: Text { text: "row " + index; height: 20; required property int index }
            // Hovering follows the platform by default; turned on here as on a desktop.
            ScrollBar.vertical: ScrollBar { id: bar; active: true; hoverEnabled: true }
        }
    }

    function test_scrollBarHandle() {
        const bar = createTemporaryObject(scrolledList, testCase).bar
        compare(bar.scrollbarWidth, 12)
        compare(bar.contentItem.implicitWidth, 12)
        compare(bar.contentItem.radius, 6)
        verify(Qt.colorEqual(bar.background.color, "transparent"))
        sameColour(bar.contentItem.color, Style.colors.brandColor)
        bar.scrollbarWidth = 8
        compare(bar.contentItem.implicitWidth, 8)
        compare(bar.contentItem.radius, 4)
        mouseMove(bar, bar.width / 2, bar.contentItem.y + 5)
        tryVerify(() => bar.hovered)
        sameColour(bar.contentItem.color, Style.colors.highlightColor)
        mouseMove(testCase, 1, 1)
        tryVerify(() => !bar.hovered)
        mousePress(bar, bar.width / 2, bar.contentItem.y + 5)
        verify(bar.pressed)
        sameColour(bar.contentItem.color, Style.colors.highlightColor)
        mouseRelease(bar, bar.width / 2, bar.contentItem.y + 5)
    }

    function test_horizontalScrollBarHandle() {
        const bar = createTemporaryObject(scrolledList, testCase).bar
        bar.orientation = Qt.Horizontal
        compare(bar.contentItem.implicitHeight, 12)
        compare(bar.contentItem.implicitWidth, 100)
    }

    Component {
        id: textFieldComponent
        TextField { placeholderText: "Search" }
    }

    function test_textFieldPlaceholder() {
        const field = createTemporaryObject(textFieldComponent, testCase)
        sameColour(field.placeholderTextColor, Style.colors.placeHolderTextColor)
    }

    Component {
        id: cursorAreaHost
        Item {
            width: 50; height: 50
            property alias area: area
            VrnCursorArea { id: area }
        }
    }

    function test_cursorAreaTakesNoPresses() {
        const area = createTemporaryObject(cursorAreaHost, testCase).area
        compare(area.acceptedButtons, Qt.NoButton)
        compare(area.cursorShape, Qt.PointingHandCursor)
        compare(area.width, 50)
    }
}
