import QtQuick

// A recolouring of the page under a rectangle: the page with everything
// drawn on it, multiplied by the colour on a light theme and screened on
// a dark one. A shader alone draws nothing under the software scene
// graph, so there it is a plain rectangle of the colour.
Item {
    id: overlay

    property color overlayColor: "transparent"
    property real screen: 0
    property Item sourceImage: null
    readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

    signal delegateDestroyed()

    Component.onDestruction: delegateDestroyed()

    ShaderEffectSource {
        id: sampled
        visible: false
        sourceItem: overlay.software ? null : overlay.sourceImage
        sourceRect: Qt.rect(overlay.x, overlay.y, overlay.width, overlay.height)
        live: true
        hideSource: false
    }

    ShaderEffect {
        anchors.fill: parent
        visible: !overlay.software
        property var source: sampled
        property color overlayColor: overlay.overlayColor
        property real screen: overlay.screen
        fragmentShader: "../resources/shaders/blend.frag.qsb"
    }

    Rectangle {
        anchors.fill: parent
        visible: overlay.software
        color: overlay.overlayColor
    }
}
