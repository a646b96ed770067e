import QtQuick
import VrnStyle

// A text of the application's own that may hold a link: the pointer turns into a hand over the
// link, and a text with a link is a stop of the keyboard's Tab, where Return or Space activates
// its (first) link as a click does.
Text {
    id: linkText

    readonly property string firstLink: {
        const match = /href=(['"])(.*?)\1/.exec(text)
        return match ? match[2].replace(/&quot;/g, "\"").replace(/&#39;/g, "'").replace(/&lt;/g, "<")
                               .replace(/&gt;/g, ">").replace(/&amp;/g, "&") : ""
    }

    function activateLink() {
        if (firstLink.length > 0)
            linkActivated(firstLink)
    }

    linkColor: Style.colors.highlightColor
    activeFocusOnTab: firstLink.length > 0
    Keys.onReturnPressed: activateLink()
    Keys.onEnterPressed: activateLink()
    Keys.onSpacePressed: activateLink()

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        cursorShape: linkText.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    VrnFocusFrame {
        shown: linkText.activeFocus
    }
}
