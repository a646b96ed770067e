import QtQuick
import QtTest
import VrnStyle

TestCase {
    name: "Style"

    function init() {
        failOnWarning(/./)
    }

    function test_textColorOnBackground_data() {
        return [
            { tag: "light blue, contrast 2.759", background: "#00A2FF", expected: "#FFFFFF" },
            { tag: "orange, contrast 2.501", background: "#E98F09", expected: "#000000" },
            { tag: "yellow", background: "#ffbf00", expected: "#000000" },
            { tag: "light green", background: "#88CC7E", expected: "#000000" },
            { tag: "white", background: "#FFFFFF", expected: "#000000" },
            { tag: "mustard, contrast 2.836", background: "#C29200", expected: "#FFFFFF" },
            { tag: "brand blue", background: "#0069B1", expected: "#FFFFFF" },
            { tag: "black", background: "#000000", expected: "#FFFFFF" },
            { tag: "colour name", background: "teal", expected: "#FFFFFF" },
            { tag: "colour value", background: Qt.rgba(1, 1, 1, 1), expected: "#000000" },
            { tag: "no colour", background: "nonsense", expected: "#FFFFFF" },
            { tag: "nothing", background: undefined, expected: "#FFFFFF" },
        ]
    }

    function test_textColorOnBackground(data) {
        compare(Style.getTextColor(data.background), data.expected)
    }

    function test_derivedColoursFollowTheirSources() {
        const colors = Style.colors
        compare(colors.highlightColor, Style.vrnLightBlue)
        compare(colors.brandColor, Style.vrnDarkBlue)
        compare(colors.hoverColor, colors.highlightColor)
        compare(colors.tabColorDefault, colors.groupColorDefault)
        colors.foregroundColor = "#123456"
        colors.highlightColor = "#654321"
        colors.groupColorDefault = "#010203"
        compare(colors.textColor, "#123456")
        compare(colors.iconColor, "#123456")
        compare(colors.hoverColor, "#654321")
        compare(colors.tabColorDefault, "#010203")
        colors.foregroundColor = "#ffffff"
        colors.highlightColor = Qt.binding(() => Style.vrnLightBlue)
        colors.groupColorDefault = "#8A898A"
        compare(colors.textColor, "#ffffff")
        compare(colors.hoverColor, "#00A2FF")
    }

    function test_groupColorsFillFourRowsOfFour() {
        const groupColors = Style.colors.groupColors
        compare(groupColors.count, 16)
        const key = Style.groupListColorKey
        compare(groupColors.get(0)[key], "#00A2FF")
        compare(groupColors.get(6)[key], "#C29200")
        compare(groupColors.get(14)[key], "teal")
        compare(groupColors.get(15)[key], "")
    }

    function test_dropShadowWithoutApplicationOptions() {
        verify(Style.dropShadowEnabled)
    }
}
