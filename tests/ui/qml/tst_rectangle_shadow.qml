import QtQuick
import QtTest
import VrnShared

// A shadow behind an opaque caster drawn as bands along the outlines shows the same pixels as
// drawn as filled outlines, for the offsets and radii the views use. The renderer smooths the
// corners of a band and of a filled outline a little apart: up to 3 % of the contrast between
// shadow and background, at least one step of colour, counts as the same; an outline left out
// differs by far more.
TestCase {
    id: testCase
    name: "RectangleShadow"
    width: 400
    height: 300
    when: windowShown
    visible: true

    Component {
        id: sceneComponent

        // A caster on a background that the shadow shows on.
        Rectangle {
            id: scene

            property alias casterOpaque: shadow.casterOpaque
            property alias horizontalOffset: shadow.horizontalOffset
            property alias verticalOffset: shadow.verticalOffset
            property alias radius: caster.radius
            property alias borderWidth: caster.border.width
            property alias shadowColor: shadow.color

            width: 170
            height: 80
            color: testCase.background

            Rectangle {
                id: caster
                x: 25
                y: 20
                width: 110
                height: 36
                color: "#262626"
                border.color: "#ffffff"

                RectangleShadow {
                    id: shadow
                    radius: caster.radius
                }
            }
        }
    }

    function init() {
        failOnWarning(/./)
    }

    readonly property color background: "#2b2b2b"

    // Whether two pixels differ by more than the corners' smoothing can make them.
    function differ(first, second, shadowColor) {
        const channels = ["r", "g", "b"]
        return channels.some(channel => {
            const tolerance = Math.max(1, 0.03 * 255 * Math.abs(Qt.color(shadowColor)[channel] - background[channel]))
            return Math.abs(first[channel] - second[channel]) * 255 > tolerance + 0.01
        })
    }

    function grab(properties) {
        const scene = createTemporaryObject(sceneComponent, testCase, properties)
        waitForRendering(scene)
        return grabImage(scene)
    }

    function test_opaqueCasterShowsTheSamePixels_data() {
        return [
            { tag: "row", horizontalOffset: 1, verticalOffset: 2, radius: 8, borderWidth: 0, shadowColor: "#000000" },
            { tag: "ticked row", horizontalOffset: 1, verticalOffset: 2, radius: 8, borderWidth: 1, shadowColor: "#000000" },
            { tag: "button", horizontalOffset: 2, verticalOffset: 4, radius: 5, borderWidth: 2, shadowColor: "#000000" },
            { tag: "leftwards", horizontalOffset: -2, verticalOffset: 4, radius: 5, borderWidth: 0, shadowColor: "#000000" },
            { tag: "pane", horizontalOffset: 4, verticalOffset: 8, radius: 5, borderWidth: 1, shadowColor: "#202020" },
            { tag: "popup", horizontalOffset: 8, verticalOffset: 8, radius: 10, borderWidth: 0, shadowColor: "#000000" },
            { tag: "square corners", horizontalOffset: 1, verticalOffset: 2, radius: 0, borderWidth: 0, shadowColor: "#000000" },
            { tag: "coloured", horizontalOffset: 1, verticalOffset: 2, radius: 8, borderWidth: 0, shadowColor: "#ff0000" }
        ]
    }

    function test_opaqueCasterShowsTheSamePixels(data) {
        const properties = {
            horizontalOffset: data.horizontalOffset, verticalOffset: data.verticalOffset, radius: data.radius,
            borderWidth: data.borderWidth, shadowColor: data.shadowColor
        }
        const filled = grab(Object.assign({ casterOpaque: false }, properties))
        const banded = grab(Object.assign({ casterOpaque: true }, properties))
        // The shadow shows: below the caster's middle the background is darker or tinted.
        const below = filled.pixel(80, 20 + 36 + Math.max(1, data.verticalOffset - 1))
        verify(!Qt.colorEqual(below, background), "the shadow shows below the caster")
        let differing = 0
        for (let y = 0; y < filled.height; ++y) {
            for (let x = 0; x < filled.width; ++x) {
                if (differ(filled.pixel(x, y), banded.pixel(x, y), data.shadowColor))
                    ++differing
            }
        }
        compare(differing, 0)
    }
}
