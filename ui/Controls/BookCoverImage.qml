import QtQuick
import QtQuick.Shapes
import QtQuick.Controls.impl
import PaperloomStyle
import Themes

// One book's cover: the cover image over its blur-hash placeholder inside a
// 1 px border with rounded corners, the faint logo where the book has no
// cover, and, for an article, the top right corner folded over. Its height
// follows its width. Users put their own handlers and badges inside it; they
// lie above everything and are cut at the cover's edge.
Item {
    id: root

    property string coverUrl
    property string blurhash
    property bool dimmed: false
    property bool article: false
    property bool shaded: false

    readonly property real _fold: Math.round(width * 0.25)

    implicitHeight: Math.round(width * Theme.size.coverAspect)
    clip: true

    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Book Cover Image")

    // Layers draw nothing but their effect under the software scene graph,
    // and there the effect draws nothing: an article is then shown uncut.
    readonly property bool _software: GraphicsInfo.api === GraphicsInfo.Software

    Item {
        id: coverGroup
        x: 0
        y: 0
        width: root.width
        height: root.height

        // The cut corner of an article; an ordinary cover draws straight
        // into the scene, without an offscreen layer.
        layer.enabled: root.article && !root._software
        layer.effect: MaskEffect {
            maskSource: foldMaskTexture
            maskThresholdMin: 0.5
            maskSpreadAtMin: 1.0
        }

        Rectangle {
            objectName: "coverSurface"
            anchors.fill: parent
            anchors.margins: Theme.size.border
            radius: Theme.radius.cover - Theme.size.border
            color: root.article ? root.ThemeScope.color.articleCover : root.ThemeScope.color.surface
        }

        ColorImage {
            objectName: "noCoverIcon"
            anchors.centerIn: parent
            width: Math.round(coverGroup.width * 0.3)
            height: Math.round(coverGroup.height * 0.3)
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/logo-single-color.svg"
            sourceSize.width: width
            fillMode: Image.PreserveAspectFit
            color: root.article ? root.ThemeScope.color.articleCoverIcon : root.ThemeScope.color.coverIcon
            visible: root.coverUrl === ""
        }

        RoundedImage {
            objectName: "coverBlurhash"
            anchors.fill: parent
            visible: root.blurhash !== ""
            // Concatenated, never filled into a "%1" template: the encoded
            // hash holds "%" and digits of its own.
            source: root.blurhash === ""
                    ? ""
                    : "image://blurhash/" + encodeURIComponent(root.blurhash) + "/" + root.width + "/" + root.height
        }

        RoundedImage {
            objectName: "coverImage"
            anchors.fill: parent
            source: root.coverUrl === "" ? "" : "image://cached/" + root.coverUrl
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: Theme.size.border
            radius: Theme.radius.cover - Theme.size.border
            color: root.ThemeScope.color.coverHover
            visible: root.dimmed
        }

        Rectangle {
            objectName: "coverBadgeShade"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: Theme.size.border
            height: Math.min(Theme.size.coverBadgeShade, coverGroup.height) - Theme.size.border
            radius: Theme.radius.cover - Theme.size.border
            visible: root.shaded
            gradient: Gradient {
                GradientStop { position: 0; color: root.ThemeScope.color.coverBadgeShade }
                GradientStop { position: 1; color: root.ThemeScope.color.coverBadgeShadeEnd }
            }
        }

        Rectangle {
            objectName: "coverBorder"
            anchors.fill: parent
            radius: Theme.radius.cover
            color: "transparent"
            border.width: Theme.size.border
            border.color: root.article ? root.ThemeScope.color.accent : root.ThemeScope.color.coverBorder
        }
    }

    // The cover less the triangle above the fold's diagonal; only its alpha
    // counts. Rendered into a texture only for an article, through a texture
    // source that follows its every change (a resize included).
    ShaderEffectSource {
        id: foldMaskTexture
        sourceItem: root.article && !root._software ? foldMask : null
        hideSource: true
        smooth: true
        visible: false
    }
    Shape {
        id: foldMask
        x: 0
        y: 0
        width: root.width
        height: root.height
        visible: root.article && !root._software
        antialiasing: true
        ShapePath {
            fillColor: "white"
            strokeWidth: -1
            startX: 0
            startY: 0
            PathLine { x: root.width - root._fold; y: 0 }
            PathLine { x: root.width; y: root._fold }
            PathLine { x: root.width; y: root.height }
            PathLine { x: 0; y: root.height }
            PathLine { x: 0; y: 0 }
        }
    }

    Shape {
        objectName: "articleCornerShade"
        x: root.width - root._fold
        y: 0
        width: root._fold
        height: root._fold
        visible: root.article && root.shaded
        antialiasing: true
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: Theme.size.border
                x2: 0
                y2: Math.min(Theme.size.coverBadgeShade, root.height)
                GradientStop { position: 0; color: root.ThemeScope.color.coverBadgeShade }
                GradientStop { position: 1; color: root.ThemeScope.color.coverBadgeShadeEnd }
            }
            startX: 0
            startY: 0
            PathLine { x: root._fold - Theme.radius.cover; y: 0 }
            PathArc {
                x: root._fold
                y: Theme.radius.cover
                radiusX: Theme.radius.cover
                radiusY: Theme.radius.cover
            }
            PathLine { x: root._fold; y: root._fold }
            PathLine { x: 0; y: 0 }
        }
    }

    Shape {
        objectName: "articleFold"
        x: root.width - root._fold
        y: 0
        width: root._fold
        height: root._fold
        visible: root.article
        antialiasing: true
        ShapePath {
            fillColor: root.ThemeScope.color.accent
            strokeWidth: -1
            startX: 0
            startY: 0
            PathLine { x: 0; y: root._fold - Theme.radius.cover }
            PathArc {
                x: Theme.radius.cover
                y: root._fold
                radiusX: Theme.radius.cover
                radiusY: Theme.radius.cover
                direction: PathArc.Counterclockwise
            }
            PathLine { x: root._fold; y: root._fold }
            PathLine { x: 0; y: 0 }
        }
    }
}
