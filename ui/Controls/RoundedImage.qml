import QtQuick
import QtQuick.Window
import Themes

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

        // Two images stand in for keeping the old picture while a new one
        // loads: each new request goes to the image not on show, which takes
        // over once its picture is ready.
        Item {
            id: pictures

            anchors.fill: parent
            anchors.margins: Theme.size.border

            readonly property url wantedSource: width > 0 && height > 0 ? root.source : ""
            // The picture is asked for at its size in physical pixels, each
            // side rounded up. Qt's image multiplies `sourceSize` by the
            // window's device pixel ratio itself (rounding to the nearest
            // pixel), so the source size is that physical size taken back to
            // the logical size that rounds to it.
            readonly property size wantedSize: Qt.size(sourceSide(width), sourceSide(height))
            function sourceSide(logical) {
                const ratio = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                const physical = Math.ceil(logical * ratio)
                return Math.max(1, Math.ceil((physical - 0.5) / ratio))
            }
            property Image shown: null
            property Image latest: first

            // An emptied source clears at once; a new picture or size waits
            // for the end of the turn, so width and height changing together
            // ask once.
            onWantedSourceChanged: wantedSource.toString() === "" ? request() : Qt.callLater(request)
            onWantedSizeChanged: Qt.callLater(request)
            Component.onCompleted: request()

            function request() {
                if (wantedSource.toString() === "") {
                    // Cleared at once, nothing requested.
                    shown = null
                    first.source = ""
                    second.source = ""
                    latest = first
                    return
                }
                if (latest.source.toString() === wantedSource.toString()
                        && latest.sourceSize.width === wantedSize.width
                        && latest.sourceSize.height === wantedSize.height)
                    return
                const next = shown === first ? second : first
                next.source = ""
                next.sourceSize = wantedSize
                latest = next
                next.source = wantedSource
                settle(next)
            }

            function settle(image) {
                if (image !== latest)
                    return
                if (image.status === Image.Ready) {
                    shown = image
                    const other = image === first ? second : first
                    other.source = ""
                } else if (image.status === Image.Error) {
                    // A failed load leaves the item empty.
                    shown = null
                    const other = image === first ? second : first
                    other.source = ""
                }
            }

            Image {
                id: first
                objectName: pictures.latest === first ? "image" : ""
                anchors.fill: parent
                visible: pictures.shown === first
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                verticalAlignment: Image.AlignVCenter
                smooth: true
                onStatusChanged: pictures.settle(first)
            }
            Image {
                id: second
                objectName: pictures.latest === second ? "image" : ""
                anchors.fill: parent
                visible: pictures.shown === second
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                verticalAlignment: Image.AlignVCenter
                smooth: true
                onStatusChanged: pictures.settle(second)
            }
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
