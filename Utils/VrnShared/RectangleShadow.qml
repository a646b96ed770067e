import QtQuick

// The soft shadow that a rounded rectangle casts, as a Gaussian blur of four pixels of the
// rectangle's outline gives it, offset and in one colour. It is drawn as nested outlines from
// three pixels inside to three pixels outside the outline, each adding its share of the colour,
// so that together they fall off as the blur does: the same look without an offscreen layer or
// a shader of its own. Place it inside the rectangle that casts it: it lies behind it.
//
// Under an opaque caster most of each outline is hidden. With casterOpaque set, each outline is
// drawn only as the band along its edge that the caster, moved by the offsets, cannot cover
// (with a pixel to spare for the caster's smoothed edge): the same pixels show, for a fraction
// of the filling, which matters where many casters are drawn in software, as the rows of a list.
Item {
    id: shadow

    property real horizontalOffset: 0
    property real verticalOffset: 0
    property color color: "black"
    // The caster's corner radius.
    property real radius: 0
    // Set only for a caster that is opaque and never shown partly transparent.
    property bool casterOpaque: false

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
            readonly property color shade: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b,
                                                   shadow.color.a * outline.modelData.share)
            // How deep into the outline the caster leaves pixels uncovered.
            readonly property int band: Math.ceil(1 + outline.modelData.grow
                                                  + Math.hypot(shadow.horizontalOffset, shadow.verticalOffset)) + 1

            x: -outline.modelData.grow
            y: -outline.modelData.grow
            width: shadow.width + 2 * outline.modelData.grow
            height: shadow.height + 2 * outline.modelData.grow
            radius: Math.max(0, shadow.radius + outline.modelData.grow)
            color: shadow.casterOpaque ? "transparent" : outline.shade
            border.width: shadow.casterOpaque ? outline.band : 0
            border.color: outline.shade
        }
        // qmllint enable unqualified
    }
}
