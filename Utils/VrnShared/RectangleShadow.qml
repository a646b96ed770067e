import QtQuick

// The soft shadow that a rounded rectangle casts, as a Gaussian blur of four pixels of the
// rectangle's outline gives it, offset and in one colour. It is drawn as nested outlines from
// three pixels inside to three pixels outside the outline, each adding its share of the colour,
// so that together they fall off as the blur does: the same look without an offscreen layer or
// a shader of its own. Place it inside the rectangle that casts it: it lies behind it.
Item {
    id: shadow

    property real horizontalOffset: 0
    property real verticalOffset: 0
    property color color: "black"
    // The caster's corner radius.
    property real radius: 0

    // How far each outline lies outside the caster's, and the share of the colour it adds; the
    // shares compose to the blurred edge's coverage at each pixel from the outline.
    readonly property var outlines: [
        { grow: -3, share: 1.0 },
        { grow: -2, share: 0.822 },
        { grow: -1, share: 0.6156 },
        { grow: 0, share: 0.4346 },
        { grow: 1, share: 0.2582 },
        { grow: 2, share: 0.117 },
        { grow: 3, share: 0.0446 }
    ]

    z: -1
    x: horizontalOffset
    y: verticalOffset
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0

    Repeater {
        model: shadow.outlines

        // For the 6.4 qmllint every name from outside a delegate is unqualified.
        // qmllint disable unqualified
        Rectangle {
            id: outline

            required property var modelData

            x: -outline.modelData.grow
            y: -outline.modelData.grow
            width: shadow.width + 2 * outline.modelData.grow
            height: shadow.height + 2 * outline.modelData.grow
            radius: Math.max(0, shadow.radius + outline.modelData.grow)
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, shadow.color.a * outline.modelData.share)
        }
        // qmllint enable unqualified
    }
}
