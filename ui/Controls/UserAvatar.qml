import QtQuick
import QtQuick.Window

// A user's picture cut to a circle, fetched through the "cached" image
// provider (so it shows offline once fetched). Nothing is drawn until the
// picture has loaded; `ready` says when, so the user can show something else
// in its place meanwhile. The component has no size of its own.
Item {
    id: root

    property string source
    readonly property bool ready: image.status === Image.Ready

    // Shaders draw nothing under the software scene graph: there the picture
    // shows uncut rather than not at all.
    readonly property bool _software: GraphicsInfo.api === GraphicsInfo.Software

    // The picture is asked for at its size in physical pixels, each side
    // rounded up. Qt's image multiplies `sourceSize` by the device pixel
    // ratio itself (rounding to the nearest pixel), so the source size is the
    // logical size that rounds to that physical size.
    function _sourceSide(logical) {
        const ratio = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        const physical = Math.ceil(logical * ratio)
        return Math.max(1, Math.ceil((physical - 0.5) / ratio))
    }

    Image {
        id: image
        objectName: "avatarImage"
        anchors.fill: parent
        source: root.source === "" || root.width <= 0 || root.height <= 0 ? "" : "image://cached/" + root.source
        sourceSize: Qt.size(root._sourceSide(root.width), root._sourceSide(root.height))
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        smooth: true
        // Hidden by its texture and drawn through the effect; on its own
        // only where effects draw nothing.
        visible: root.ready
    }

    ShaderEffectSource {
        id: imageTexture
        sourceItem: root._software ? null : image
        hideSource: true
        smooth: true
        visible: false
    }
    ShaderEffectSource {
        id: maskTexture
        sourceItem: root._software ? null : mask
        hideSource: true
        smooth: true
        visible: false
    }

    MaskEffect {
        objectName: "avatarMaskEffect"
        anchors.fill: parent
        visible: root.ready && !root._software
        source: imageTexture
        maskSource: maskTexture
        maskThresholdMin: 0.5
        maskSpreadAtMin: 1.0
        smooth: true
    }

    // Only its alpha counts, so the colour is no theme colour.
    Item {
        id: mask
        anchors.fill: parent
        // Hidden by its texture; rendered only for the effect.
        visible: !root._software
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "white"
        }
    }
}
