import QtQuick
import QtTest
import Controls
import PaperloomDesktop

// The read-aloud highlight of a PDF page: rectangles in page units drawn at
// the page's scale, the instance's own setupRects() run on completion and on
// a page change, and the rectangles dropped when reading moves to another
// page.
TestCase {
    id: testCase
    name: "PdfTtsHighlight"
    width: 400
    height: 400
    when: windowShown

    // Stands in for the read-aloud controller: only its chapterIndex is read.
    Component {
        id: controllerComponent
        PdfTtsController {
            tableView: null
            localBookId: 3
        }
    }

    Component {
        id: paperComponent
        Item {
            id: paper
            width: 200
            height: 300
            property alias highlight: highlight
            property int setups: 0
            required property var controller
            PdfTtsHighlight {
                id: highlight
                pageIndex: 2
                effectiveScale: 2
                ttsController: paper.controller
                textSelectionModel: null
                function setupRects() {
                    paper.setups++
                    rects = [{ "x": 1, "y": 2, "width": 10, "height": 5 }]
                }
            }
        }
    }

    Component {
        id: plainPaperComponent
        Item {
            id: plain
            width: 200
            height: 300
            property alias highlight: highlight
            required property var controller
            PdfTtsHighlight {
                id: highlight
                pageIndex: 1
                effectiveScale: 1.5
                ttsController: plain.controller
                textSelectionModel: null
            }
        }
    }

    function rectangles(paper) {
        const out = []
        for (let i = 0; i < paper.children.length; ++i) {
            const c = paper.children[i]
            if (c !== paper.highlight && c.color !== undefined)
                out.push(c)
        }
        return out
    }

    function test_instanceHookDrawsScaled() {
        const controller = createTemporaryObject(controllerComponent, testCase)
        const paper = createTemporaryObject(paperComponent, testCase, { controller: controller })
        compare(paper.setups, 1)
        const drawn = rectangles(paper)
        compare(drawn.length, 1)
        compare([drawn[0].x, drawn[0].y, drawn[0].width, drawn[0].height], [2, 4, 20, 10])
        compare(drawn[0].opacity, 0.3)
        verify(Qt.colorEqual(drawn[0].color, "#2c7aff"))
        // The scale moves and resizes the rectangles without a new list.
        paper.highlight.effectiveScale = 3
        compare([drawn[0].x, drawn[0].width], [3, 30])
        compare(paper.setups, 1)
        // A new page runs the hook again.
        paper.highlight.pageIndex = 4
        compare(paper.setups, 2)
    }

    function test_badEntriesDrawAtZero_data() {
        return [
            { tag: "missing x", entry: { "y": 2, "width": 10, "height": 5 }, expected: [0, 3, 15, 7.5] },
            { tag: "text width", entry: { "x": 2, "y": 2, "width": "wide", "height": 5 }, expected: [3, 3, 0, 7.5] },
            { tag: "empty object", entry: {}, expected: [0, 0, 0, 0] },
        ]
    }

    function test_badEntriesDrawAtZero(data) {
        const controller = createTemporaryObject(controllerComponent, testCase)
        const paper = createTemporaryObject(plainPaperComponent, testCase, { controller: controller })
        compare(rectangles(paper).length, 0)
        paper.highlight.rects = [data.entry]
        const drawn = rectangles(paper)
        compare(drawn.length, 1)
        compare([drawn[0].x, drawn[0].y, drawn[0].width, drawn[0].height], data.expected)
    }

    function test_chapterChanges_data() {
        return [
            { tag: "reading moves away", from: 1, to: 2, cleared: true },
            { tag: "reading comes to this page", from: 0, to: 1, cleared: false },
        ]
    }

    function test_chapterChanges(data) {
        const controller = createTemporaryObject(controllerComponent, testCase)
        controller.chapterIndex = data.from
        const paper = createTemporaryObject(plainPaperComponent, testCase, { controller: controller })
        const list = [{ "x": 1, "y": 1, "width": 4, "height": 4 }, { "x": 9, "y": 1, "width": 4, "height": 4 }]
        paper.highlight.rects = list
        compare(rectangles(paper).length, 2)
        controller.chapterIndex = data.to
        compare(rectangles(paper).length, data.cleared ? 0 : 2)
        // Unchanged on this page: the very same list.
        if (!data.cleared)
            verify(paper.highlight.rects === list)
    }

    // An empty highlight assigns nothing when reading moves away.
    function test_emptyAssignsNothing() {
        const controller = createTemporaryObject(controllerComponent, testCase)
        const paper = createTemporaryObject(plainPaperComponent, testCase, { controller: controller })
        const spy = createTemporaryObject(signalSpyComponent, testCase, { target: paper.highlight, signalName: "rectsChanged" })
        controller.chapterIndex = 5
        compare(spy.count, 0)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }
}
