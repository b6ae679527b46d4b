import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow of a rounded rectangle, with the property names of Qt Quick
// Effects' RectangularShadow (which this Qt lacks), drawn by Qt5Compat's
// RectangularGlow, so that a later Qt only swaps this body. Place it beside a
// control's face and give it the face's geometry; the face never depends on
// it, since effects draw nothing under the software renderer.
Item {
    id: root

    // Moves the shadow against the rectangle it belongs to.
    property vector2d offset: Qt.vector2d(0, 0)
    // How far the shadow fades out beyond its edge, in pixels.
    property real blur: 10
    // The corner radius of the rectangle.
    property real radius: 0
    // Grows the shadow's rectangle on every side before it fades, in pixels.
    property real spread: 0
    property color color: "black"
    property bool cached: false

    RectangularGlow {
        x: root.offset.x - root.spread
        y: root.offset.y - root.spread
        width: root.width + 2 * root.spread
        height: root.height + 2 * root.spread
        glowRadius: root.blur / 2
        spread: 0
        color: root.color
        cornerRadius: root.radius + root.spread + glowRadius
        cached: root.cached
    }
}
