pragma Singleton
import QtQuick
import VrnShared

// The one place the views take colours, fonts, sizes, delays and icon code points from.
QtObject {
    id: style

    readonly property string vrnLightBlue: "#00A2FF"
    readonly property string vrnDarkBlue: "#0069B1"
    property color warningColor: "#FFC107"
    property string chargeStateChargingColor: "#E4D020"
    readonly property int unitsFontSizeDelta: 3
    readonly property int unitsSeparation: 5

    readonly property string titleFont: "BankGothic"
    readonly property string paragraphFont: "Open Sans"
    readonly property string headingFont: "Play"
    readonly property string buttonFont: "Play"
    readonly property string iconFont: "Font Awesome 5 Free"
    readonly property string brandFont: "Font Awesome 5 Brands"
    readonly property string vrnIconFont: "VrnIconFont"

    readonly property string cancelImage: "cancel.png"
    readonly property string cancelHoverImage: "cancel1.png"

    component ToolTipTiming: QtObject {
        readonly property int delay: 250
        readonly property int timeout: 5000
    }
    readonly property ToolTipTiming tooltip: ToolTipTiming {}

    readonly property int paragraphFontSize: 15
    readonly property int headingFontSize: 18
    readonly property int listViewHeadingFontSize: 20
    readonly property int listViewDelegateFontSize: 18
    readonly property int titleFontSize: 36

    readonly property int smallMargin: 5
    readonly property int mediumMargin: 10
    readonly property int largeMargin: 15
    readonly property int extraLargeMargin: 25

    property bool refRectangleVisible: false
    readonly property string refRectangleBorderColor: "blue"
    readonly property int refRectangleBorderWidth: 1
    readonly property string refRectangleColor: "transparent"

    readonly property int listViewHeaderHeight: 50
    readonly property int listViewFooterHeight: 40
    readonly property int listViewDelegateHeight: 40
    readonly property int dropDownListItems: 4
    readonly property int dropDownListItemsHighDensity: 8
    readonly property int delegateHeightHighDensity: 28
    property int gridElementRadius: 5

    component ButtonTypes: QtObject {
        readonly property int basicIcon: 0
        readonly property int circularBg: 1
        readonly property int squareBg: 2
    }
    readonly property ButtonTypes buttonTypes: ButtonTypes {}

    readonly property string groupListColorKey: "color"

    component Colors: QtObject {
        // Bound to the two brand blues where the table is created.
        property string highlightColor
        property string brandColor
        property string foregroundColor: "#ffffff"
        property string backgroundColor: "#000000"
        property string offLEDColor: "#808080"
        property string greenLEDColor: "#36D936"
        property string yellowLEDColor: "#FFE500"
        property string orangeLEDColor: "#E98F09"
        property string redLEDColor: "#FF0000"
        property string blueLEDColor: "#00A2FF"
        property string componentBaseColor: "#515151"
        // Background shades, darkening in this order.
        property string textPrimaryBackgroundColor: "#404040"
        property string applicationBackground: "#2B2B2B"
        property string secondaryBackgroundColor: "#262626"
        property string tertiaryBackgroundColor: "#202020"
        property string quaternaryBackgroundColor: "#111111"
        // Four rows of four for a colour picker; the blank entry clears a colour.
        property ListModel groupColors: ListModel {
            ListElement { color: "#00A2FF" }
            ListElement { color: "#0069B1" }
            ListElement { color: "#ffbf00" }
            ListElement { color: "#EE9D16" }
            ListElement { color: "#0000FE" }
            ListElement { color: "#010080" }
            ListElement { color: "#C29200" }
            ListElement { color: "#936812" }
            ListElement { color: "#934379" }
            ListElement { color: "#451E5D" }
            ListElement { color: "#88CC7E" }
            ListElement { color: "#087829" }
            ListElement { color: "#BB0000" }
            ListElement { color: "#6B0000" }
            ListElement { color: "teal" }
            ListElement { color: "" }
        }
        property string textColor: foregroundColor
        property string iconColor: foregroundColor
        property string hoverColor: highlightColor
        property string shadowColor: "#000000"
        property string errorColor: "#DD3131"
        property string componentDisabledColor: "#5D5D5D"
        property string componentBorderColor: "#262626"
        property string white: "#FFFFFF"
        property string groupColorDefault: "#8A898A"
        property string tabColorDefault: groupColorDefault
        property string chartAxisColor: "#707070"
        property string tabButtonColor: "#606060"
        property string placeHolderTextColor: "#888888"
        property string signalColor: "#8A4FE1"
    }
    property Colors colors: Colors {
        highlightColor: style.vrnLightBlue
        brandColor: style.vrnDarkBlue
    }

    // Black or white text, whichever reads better on the given background: white while its
    // WCAG contrast with the background is at least 2.75, and for what is no colour at all
    // (as on the application's dark background).
    function getTextColor(background) {
        const colour = Qt.lighter(background, 1.0)
        if (!colour)
            return colors.white
        const linear = channel => channel <= 0.04045 ? channel / 12.92
                                                     : Math.pow((channel + 0.055) / 1.055, 2.4)
        const luminance = 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g)
                + 0.0722 * linear(colour.b)
        const contrastWithWhite = 1.05 / (luminance + 0.05)
        return contrastWithWhite < 2.75 ? colors.backgroundColor : colors.white
    }

    readonly property string noShadowOptionId: "--no-shadow"
    readonly property bool dropShadowEnabled: Utils.getAppOptionValue(noShadowOptionId) !== true
    property real scaleFactor: 1.0
    readonly property int panelRadius: 5
    // Non-zero outlines the layout of pages and popups for inspection.
    property int borderVisible: 0

    component Icons: QtObject {
        // The application's icon font (vrnIconFont).
        readonly property string triangleDown: "\ue000"
        readonly property string notification: "\ue001"
        readonly property string quickAddPanel: "\ue002"
        readonly property string groupControl: "\ue003"
        readonly property string showConfig: "\ue004"
        readonly property string hideRx: "\ue005"
        readonly property string showRx: "\ue006"
        readonly property string triangleUp: "\ue007"
        readonly property string triangleLeft: "\ue008"
        readonly property string triangleRight: "\ue009"
        readonly property string panelSort: "\ue010"

        // Font Awesome 5 Free Solid (iconFont); usb is a glyph of the Brands font (brandFont).
        readonly property string angleDown: "\uf107"
        readonly property string areaChart: "\uf1fe"
        readonly property string arrowDown: "\uf063"
        readonly property string arrowLeft: "\uf060"
        readonly property string bell: "\uf0f3"
        readonly property string bolt: "\uf0e7"
        readonly property string caretDown: "\uf0d7"
        readonly property string caretLeft: "\uf0d9"
        readonly property string caretRight: "\uf0da"
        readonly property string check: "\uf00c"
        readonly property string checkCircle: "\uf058"
        readonly property string circle: "\uf111"
        readonly property string circleNotch: "\uf1ce"
        readonly property string close: "\uf00d"
        readonly property string cog: "\uf013"
        readonly property string copy: "\uf0c5"
        readonly property string ellipsisV: "\uf142"
        readonly property string envelope: "\uf0e0"
        readonly property string exclamationCircle: "\uf06a"
        readonly property string eye: "\uf06e"
        readonly property string eyeSlash: "\uf070"
        readonly property string feed: "\uf09e"
        readonly property string filter: "\uf0b0"
        readonly property string folder: "\uf07b"
        readonly property string gear: "\uf013"
        readonly property string home: "\uf015"
        readonly property string infoCircle: "\uf05a"
        readonly property string lightbulbO: "\uf0eb"
        readonly property string link: "\uf0c1"
        readonly property string lock: "\uf023"
        readonly property string navicon: "\uf0c9"
        readonly property string plusSquare: "\uf0fe"
        readonly property string question: "\uf128"
        readonly property string questionCircle: "\uf059"
        readonly property string remove: "\uf00d"
        readonly property string road: "\uf018"
        readonly property string save: "\uf0c7"
        readonly property string search: "\uf002"
        readonly property string signal: "\uf012"
        readonly property string thumbTack: "\uf08d"
        readonly property string timesCircle: "\uf057"
        readonly property string toggleOff: "\uf204"
        readonly property string toggleOn: "\uf205"
        readonly property string trash: "\uf1f8"
        readonly property string trashAlt: "\uf2ed"
        readonly property string unlock: "\uf09c"
        readonly property string unlockAlt: "\uf13e"
        readonly property string usb: "\uf287"
        readonly property string editPencil: "\uf304"
        readonly property string lockOpen: "\uf3c1"
        readonly property string tools: "\uf7d9"
        readonly property string expand: "\uf424"
        readonly property string gripLines: "\uf7a4"
        readonly property string searchLocate: "\uf689"
        readonly property string compress: "\uf422"
        readonly property string ethernet: "\uf6ff"
    }
    readonly property Icons icons: Icons {}
}
