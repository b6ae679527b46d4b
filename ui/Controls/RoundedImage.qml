import QtQuick
import QtQuick.Window
import Themes
import "imagesize.js" as ImageSize

// One picture with rounded corners, fitted inside a 1 px inset so that a
// border drawn over it covers its edge. The picture is requested at the size
// it shows at in physical pixels (scaled once while it loads, never drawn
// smaller from a larger one), and only once it has a size. Nothing is drawn
// while there is no picture (none set, still loading, failed), so users layer
// their placeholders beneath it.
Loader {
    id: root

    property url source
    property int radius: Theme.radius.cover

    asynchronous: true
    active: true

    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Image")

    sourceComponent: Item {
        id: content

        anchors.fill: parent

        // Shaders draw nothing under the software scene graph: there the
        // picture shows as it is, with square corners.
        readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

        // The old picture stays on show while a new one loads.
        RetainingImage {
            id: pictures

            anchors.fill: parent
            anchors.margins: Theme.size.border

            // The picture is asked for at its size in physical pixels, each
            // side rounded up, and only once it has a size.
            source: width > 0 && height > 0 ? root.source : ""
            sourceSize: Qt.size(ImageSize.logicalSide(Math.ceil(width * ratio), ratio),
                                ImageSize.logicalSide(Math.ceil(height * ratio), ratio))
            readonly property real ratio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
            fillMode: Image.PreserveAspectFit
            verticalAlignment: Image.AlignVCenter
        }

        // The pictures are drawn only through the effect. A texture source
        // of their own follows every change of the picture on show.
        ShaderEffectSource {
            id: picturesTexture
            sourceItem: content.software ? null : pictures
            hideSource: true
            smooth: true
            visible: false
        }
        ShaderEffectSource {
            id: maskTexture
            sourceItem: content.software ? null : mask
            hideSource: true
            smooth: true
            visible: false
        }

        MaskEffect {
            anchors.fill: pictures
            visible: !content.software
            source: picturesTexture
            maskSource: maskTexture
            maskThresholdMin: 0.5
            maskSpreadAtMin: 1.0
            smooth: true
        }

        // Only the alpha counts. As large as the whole item: stretched over
        // the inset picture, its corners shrink a little with it.
        Item {
            id: mask
            width: content.width
            height: content.height
            visible: !content.software
            Rectangle {
                anchors.fill: parent
                radius: root.radius
                color: "white"
            }
        }
    }
}
