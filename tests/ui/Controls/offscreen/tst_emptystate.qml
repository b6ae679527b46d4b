import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "EmptyState"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component {
        id: twoActions
        EmptyState {
            width: 500
            lines: ["Nothing here yet", "Add a book to start"]
            Button { text: "One" }
            Button { text: "Two" }
        }
    }
    Component {
        id: noActions
        EmptyState {
            width: 500
            lines: ["Nothing here yet", "Add a book to start"]
        }
    }
    Component {
        id: noLines
        EmptyState {
            width: 500
            Button { text: "One" }
        }
    }
    Component {
        id: fiveActions
        EmptyState {
            width: 500
            lines: ["Nothing"]
            Button { text: "A"; visible: false }
            Button { text: "B" }
            Button { text: "C"; visible: false }
            Button { text: "D" }
            Button { text: "E"; visible: false }
        }
    }
    Component {
        id: hiddenActions
        EmptyState {
            width: 500
            lines: ["Nothing"]
            Button { text: "A"; visible: false }
        }
    }
    Component {
        id: boundWidth
        EmptyState {
            id: state
            property real wanted: 300
            width: 500
            Button { objectName: "bound"; text: "Wide"; width: state.wanted }
        }
    }
    Component {
        id: lateAction
        Button { text: "Late"; width: 40 }
    }

    function icon(state) { return findChild(state, "emptyStateIcon") }
    function row(state) { return findChild(state, "emptyStateActions") }
    // The lines, in order: children of the layout that holds the icon.
    function labels(state) {
        const column = icon(state).parent
        const out = []
        for (let i = 0; i < column.children.length; ++i) {
            if (column.children[i].objectName === "emptyStateLine")
                out.push(column.children[i])
        }
        return out
    }
    function bottomOf(item) { return item.y + item.height }

    function test_spacing() {
        const state = createTemporaryObject(twoActions, testCase)
        const i = icon(state)
        const ls = labels(state)
        compare(ls.length, 2)
        compare(i.y, 24)
        compare(ls[0].y, bottomOf(i) + 24)
        compare(ls[1].y, bottomOf(ls[0]) + 16)
        const r = row(state)
        verify(r.visible)
        compare(r.y, bottomOf(ls[1]) + 16)
        compare(state.implicitHeight, bottomOf(r) + 24)
        compare(ls[0].text, "Nothing here yet")
        compare(ls[1].text, "Add a book to start")
        for (const l of ls) {
            compare(l.width, 500)
            compare(l.horizontalAlignment, Text.AlignHCenter)
            compare(l.wrapMode, Text.Wrap)
            compare(l.color, state.ThemeScope.color.textFaint)
            compare(l.font.pixelSize, 16)
            compare(l.textStyle, Theme.typography.bodyLarge)
        }
    }

    // Moving the state moves its layout along without re-arranging it: the
    // inside stays where it was relative to the state.
    function test_movedStateKeepsItsInside() {
        const state = createTemporaryObject(twoActions, testCase)
        const column = icon(state).parent
        const lineY = labels(state)[1].y
        const rowY = row(state).y
        state.y = 137
        state.x = 11
        compare(column.x, 0)
        compare(column.y, 0)
        compare(labels(state)[1].y, lineY)
        compare(row(state).y, rowY)
    }

    function test_noLines() {
        const state = createTemporaryObject(noLines, testCase)
        compare(labels(state).length, 0)
        compare(row(state).y, bottomOf(icon(state)) + 24)
    }

    function test_noActions() {
        const state = createTemporaryObject(noActions, testCase)
        const r = row(state)
        verify(!r.visible)
        const ls = labels(state)
        compare(state.implicitHeight, bottomOf(ls[1]))
    }

    function test_actionsKeepTheirWidth() {
        const state = createTemporaryObject(twoActions, testCase)
        const r = row(state)
        compare(r.children.length, 2)
        for (let n = 0; n < r.children.length; ++n)
            compare(r.children[n].width, 160)
        compare(r.children[1].x - r.children[0].x, 176)
        compare(r.width, 336)
        compare(r.x, (500 - 336) / 2)
    }

    function test_hiddenActionsTakeNoRoom() {
        const state = createTemporaryObject(fiveActions, testCase)
        const r = row(state)
        compare(r.children.length, 5)
        for (let n = 0; n < r.children.length; ++n)
            compare(r.children[n].width, 160)
        compare(r.width, 336)
        compare(r.children[3].x - r.children[1].x, 176)
        compare(r.mapToItem(state, 0, 0).x, 82)
    }

    function test_allActionsHiddenKeepTheRow() {
        const state = createTemporaryObject(hiddenActions, testCase)
        const r = row(state)
        verify(r.visible)
        const ls = labels(state)
        compare(r.y, bottomOf(ls[0]) + 16)
        compare(state.implicitHeight, bottomOf(r) + 24)
    }

    function test_boundWidthReplaced() {
        const state = createTemporaryObject(boundWidth, testCase)
        const b = findChild(state, "bound")
        compare(b.width, 160)
        state.wanted = 400
        compare(b.width, 160)
    }

    function test_addedActionIsWidened() {
        const state = createTemporaryObject(noActions, testCase)
        verify(!row(state).visible)
        const b = createTemporaryObject(lateAction, row(state))
        compare(b.width, 160)
        verify(row(state).visible)
    }

    function test_linesRebuilt() {
        const state = createTemporaryObject(noActions, testCase)
        state.lines = ["Only one"]
        compare(labels(state).length, 1)
        compare(labels(state)[0].text, "Only one")
        state.lines = []
        compare(labels(state).length, 0)
    }

    function test_longLineWraps() {
        const state = createTemporaryObject(noActions, testCase, { width: 200 })
        state.lines = ["A line far longer than the width of the control, so that it wraps"]
        // The layout inside is what lays the lines out.
        waitForItemPolished(icon(state).parent)
        const l = labels(state)[0]
        verify(l.lineCount > 1)
        compare(l.width, 200)
        verify(l.contentWidth <= 200)
    }

    function test_iconFromTheIconFont() {
        verify(Qt.fontFamilies().indexOf("plm-icons") >= 0)
        const state = createTemporaryObject(noActions, testCase)
        const i = icon(state)
        compare(i.text, "\uF13D")
        compare(state.iconGlyph, "\uF13D")
        compare(i.font.family, "plm-icons")
        compare(i.font.pixelSize, 52)
        compare(i.color, state.ThemeScope.color.textFaint)
        verify(i.Accessible.ignored)
        // The glyph's advance is the em: a square icon as wide as it is high.
        compare(Math.round(i.contentWidth), 52)
        compare(i.x, Math.round((500 - i.width) / 2))
    }

    function test_iconDrawsTwoBooks() {
        const state = createTemporaryObject(noActions, testCase)
        const i = icon(state)
        waitForRendering(i)
        const image = grabImage(i)
        const k = 52 / 24
        const faint = state.ThemeScope.color.textFaint
        // The window's own colour shows where the glyph draws nothing.
        const ground = image.pixel(0, 0)
        function near(p, c) {
            return Math.abs(p.r - c.r) < 0.06 && Math.abs(p.g - c.g) < 0.06 && Math.abs(p.b - c.b) < 0.06
        }
        verify(!near(ground, faint))
        function inked(x, y) {
            return near(image.pixel(Math.round(x * k), Math.round(y * k)), faint)
        }
        function clear(x, y) {
            return near(image.pixel(Math.round(x * k), Math.round(y * k)), ground)
        }
        // The first book's spine, top and bottom; its inside is empty.
        verify(inked(3, 12))
        verify(inked(10, 12))
        verify(inked(6.5, 4))
        verify(inked(6.5, 20))
        verify(clear(6.5, 12))
        // The leaning book: its inside empty, its sides drawn.
        verify(clear(17.5, 12))
        verify(inked(15.75, 4.75 + 0.3))
        // Nothing between the books, above them or at the far left.
        verify(clear(11.7, 12))
        verify(clear(12, 1.5))
        verify(clear(0.8, 12))
    }
}
