pragma ComponentBehavior: Bound
import QtQuick
import Themes

// The highlight of the text being read aloud on one PDF page: translucent
// rectangles over the page image, given in page units and drawn at the
// page's scale. It only draws: each instance declares its own setupRects()
// that fills `rects` (the sentence, or the word), and the component runs it
// when its page changes and once on completion. When reading moves to
// another page the rectangles go at once.
Repeater {
    id: root

    anchors.fill: parent
    required property int pageIndex
    required property real effectiveScale
    required property PdfTtsController ttsController
    required property var textSelectionModel
    property var rects: []

    model: root.rects

    readonly property Connections ttsCurrentChapterConnections: Connections {
        target: root.ttsController
        function onChapterIndexChanged() {
            if (root.pageIndex !== root.ttsController.chapterIndex)
                root.clearRects()
        }
    }

    delegate: Rectangle {
        required property var modelData

        function scaled(value) {
            const v = value * root.effectiveScale
            return isNaN(v) ? 0 : v
        }

        x: scaled(modelData.x)
        y: scaled(modelData.y)
        width: scaled(modelData.width)
        height: scaled(modelData.height)
        color: Theme.ttsHighlightColorOpaque
        opacity: 0.3
    }

    function clearRects() {
        if (rects.length === 0)
            return
        rects = []
    }

    // The hook that computes the rectangles; every instance declares its own.
    function setupRects() {
    }

    // The page an instance is created with is set before completion, which
    // computes the rectangles once; later changes (a row reused for other
    // pages) compute them again.
    property bool _completed: false

    onPageIndexChanged: {
        if (_completed)
            setupRects()
    }
    Component.onCompleted: {
        _completed = true
        setupRects()
    }
}
