import QtQuick

// A soft shadow of a rounded rectangle, with the property names of Qt Quick
// Effects' RectangularShadow (which this Qt lacks), drawn by a shader of our
// own compiled with the program: the compatibility module's effects build
// their shaders while the program runs, and their plug-in brings the shader
// compiler into every process that shows a shadow. Place it beside a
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
    // Accepted for the callers' sake: the shadow is drawn in one pass and
    // keeps nothing to cache.
    property bool cached: false

    ShaderEffect {
        // The shadow fades over the blur's width on either side of the
        // grown rectangle's edge, the outer half inside this item.
        readonly property real fade: Math.max(root.blur, 0)
        // The item's sides as plain numbers: a size made by a call here
        // failed while the item went with its window (the call has nothing
        // to run in then), once for every shadow shown.
        readonly property real itemWidth: width
        readonly property real itemHeight: height
        readonly property real radius: Math.max(root.radius + root.spread, 0)
        readonly property color color: root.color

        x: root.offset.x - root.spread - fade
        y: root.offset.y - root.spread - fade
        width: root.width + 2 * (root.spread + fade)
        height: root.height + 2 * (root.spread + fade)
        fragmentShader: "qrc:/qt/qml/PaperloomStyle/shaders/rectangularshadow.frag.qsb"
    }
}
