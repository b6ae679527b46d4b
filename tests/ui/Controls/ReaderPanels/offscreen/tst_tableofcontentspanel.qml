import QtQuick
import QtQml.Models
import QtTest
import Controls
import PaperloomDesktop
import Themes
import ReaderPanelsTest
import PaperloomTest

// The contents and bookmarks panel over real tables of contents built from
// small trees, and over the program's bookmark store on its test database.
TestCase {
    id: testCase
    name: "TableOfContentsPanel"
    width: 500
    height: 700
    visible: true
    when: windowShown

    readonly property string markup: "<b>x</b><img src=\"image://recording/toc\">"

    // Entries at depths 0 to 6, every one with a page but the EPUB-like first.
    readonly property var deepToc: [
        { title: "One", children: [
            { title: "One.1", pageIndex: 0, children: [
                { title: "Depth 2", pageIndex: 1, children: [
                    { title: "Depth 3", pageIndex: 2, children: [
                        { title: "Depth 4", pageIndex: 3, children: [
                            { title: "Depth 5", pageIndex: 4, children: [
                                { title: "Depth 6", pageIndex: 5 }
                            ] }
                        ] }
                    ] }
                ] }
            ] },
            { title: "One.2", pageIndex: 6 }
        ] },
        { title: "Two", pageIndex: 7, children: [ { title: "Two.1", pageIndex: 8 } ] },
        { title: "Three", pageIndex: 9 }
    ]

    // Places in a paged book, for findTocEntry.
    readonly property var pagedToc: [
        { title: "Cover", pageIndex: 2, location: Qt.point(0, 0), href: "cover" },
        { title: "Five", pageIndex: 5, location: Qt.point(0, 0), children: [
            { title: "Five one", pageIndex: 5, location: Qt.point(0, 0) },
            { title: "Five two", pageIndex: 7, location: Qt.point(0, 0) }
        ] },
        { title: "Later", pageIndex: 9, location: Qt.point(0, 500), children: [
            { title: "Later one", pageIndex: 12, location: Qt.point(0, 0) }
        ] },
        { title: "Upper", pageIndex: 20, location: Qt.point(40, 100) },
        { title: "Lower", pageIndex: 20, location: Qt.point(10, 300) }
    ]

    Component {
        id: panelComponent
        Item {
            property alias panel: panel
            property alias toc: toc
            anchors.fill: parent
            TableOfContentsModel {
                id: toc
            }
            TableOfContentsPanel {
                id: panel
                anchors.fill: parent
                tocModel: toc
            }
        }
    }

    SignalSpy {
        id: goSpy
        signalName: "goToLocation"
    }

    function make(entries, properties) {
        const host = createTemporaryObject(panelComponent, testCase)
        verify(host)
        if (entries)
            TocTrees.fill(host.toc, entries)
        for (const name in properties || {})
            host.panel[name] = properties[name]
        goSpy.clear()
        goSpy.target = host.panel
        const tree = findChild(host.panel, "tocTree")
        tree.forceLayout()
        return host
    }

    function treeOf(host) {
        return findChild(host.panel, "tocTree")
    }

    function entryAt(host, row) {
        return treeOf(host).itemAtCell(Qt.point(0, row))
    }

    function rowOf(host, title) {
        const tree = treeOf(host)
        for (let row = 0; row < tree.rows; ++row) {
            const index = tree.modelIndex(Qt.point(0, row))
            if (host.toc.data(index, TableOfContentsModel.Title) === title)
                return row
        }
        return -1
    }

    function markedTitle(host) {
        const index = treeOf(host).selectionModel.currentIndex
        return index.valid ? host.toc.data(index, TableOfContentsModel.Title) : ""
    }

    // A model index of the model itself, found by title.
    function indexOf(model, title, parent) {
        const count = parent ? model.rowCount(parent) : model.rowCount()
        for (let row = 0; row < count; ++row) {
            const index = parent ? model.index(row, 0, parent) : model.index(row, 0)
            if (model.data(index, TableOfContentsModel.Title) === title)
                return index
            const inner = indexOf(model, title, index)
            if (inner && inner.valid)
                return inner
        }
        return null
    }

    function test_withoutEntries() {
        const host = make(null)
        const empty = findChild(host.panel, "tocEmpty")
        verify(empty.visible)
        compare(empty.text, "Table of contents not found.")
        compare(empty.x, host.panel.gutter)
        host.panel.findTocEntry(3, Qt.point(0, 0))
        wait(0)
        compare(markedTitle(host), "")
        TocTrees.fill(host.toc, [ { title: "Only", pageIndex: 0 } ])
        tryVerify(() => !empty.visible)
    }

    function test_gutterFollowsDocked_data() {
        return [
            { tag: "covering", docked: false, gutter: Theme.size.panelGutter, gap: Theme.size.panelTabGap,
              style: Theme.typography.panelTab },
            { tag: "docked", docked: true, gutter: Theme.spacing.l, gap: Theme.spacing.l,
              style: Theme.typography.panelTabDocked }
        ]
    }
    function test_gutterFollowsDocked(data) {
        const host = make(deepToc, { docked: data.docked, chipRoom: 30 })
        const panel = host.panel
        compare(panel.gutter, data.gutter)
        const tabs = findChild(panel, "tocTabs")
        compare(tabs.x, data.gutter)
        compare(tabs.y, Theme.spacing.m)
        compare(tabs.spacing, data.gap)
        const contentsTab = findChild(panel, "contentsTab")
        compare(contentsTab.textStyle, data.style)
        compare(contentsTab.leftPadding, Theme.size.panelTabPadding)
        compare(contentsTab.bottomPadding, Theme.size.panelTabBottom)
        const line = findChild(panel, "tabsLine")
        compare(line.x, data.gutter)
        compare(line.y, tabs.y + tabs.height)
        compare(line.width, panel.width - 2 * data.gutter - 30)
        const tree = treeOf(host)
        compare(tree.leftMargin, data.gutter - tree.entryToggleWidth)
        compare(tree.rightMargin, data.gutter)
        const first = entryAt(host, 0)
        compare(first.mapToItem(panel, 0, 0).y, tabs.y + tabs.height + Theme.size.border + Theme.spacing.m)
        compare(first.width, tree.width - 2 * data.gutter + tree.entryToggleWidth)
        // Top-level titles start exactly at the gutter.
        compare(findChild(first, "tocTitle").mapToItem(tree, 0, 0).x, data.gutter)
    }

    function test_entriesIndentAndGaps() {
        const host = make(deepToc)
        const tree = treeOf(host)
        const one = indexOf(host.toc, "Depth 6")
        host.panel.showEntry(one)
        const expected = [
            { title: "One", depth: 0, indent: 0, gap: 0 },
            { title: "One.1", depth: 1, indent: 0, gap: 0 },
            { title: "Depth 2", depth: 2, indent: 1, gap: 0 },
            { title: "Depth 3", depth: 3, indent: 2, gap: 0 },
            { title: "Depth 4", depth: 4, indent: 3, gap: 0 },
            { title: "Depth 5", depth: 5, indent: 4, gap: 0 },
            { title: "Depth 6", depth: 6, indent: 4, gap: 0 },
            { title: "One.2", depth: 1, indent: 0, gap: 0 },
            { title: "Two", depth: 0, indent: 0, gap: Theme.spacing.m },
            { title: "Three", depth: 0, indent: 0, gap: Theme.spacing.m }
        ]
        compare(tree.rows, expected.length)
        tree.positionViewAtRow(0, TableView.AlignTop)
        tree.forceLayout()
        for (let row = 0; row < expected.length; ++row) {
            tree.positionViewAtRow(row, TableView.Contain)
            tree.forceLayout()
            const entry = entryAt(host, row)
            verify(entry, "row " + row)
            const title = findChild(entry, "tocTitle")
            compare(title.text, expected[row].title)
            compare(entry.depth, expected[row].depth)
            compare(entry.indent, expected[row].indent * Theme.size.tocIndent, expected[row].title)
            compare(entry.textX, entry.indent + tree.entryToggleWidth)
            compare(entry.gapAbove, expected[row].gap, expected[row].title)
            compare(title.x, entry.textX)
            compare(title.y, entry.gapAbove)
            compare(entry.height, entry.gapAbove + title.implicitHeight)
            const toggle = findChild(entry, "tocToggle")
            compare(toggle.visible, entry.hasChildren)
            compare(toggle.x, entry.indent)
            // A triangle pointing right, as tall as the toggle.
            compare(toggle.height, Theme.size.shelfToggle)
            verify(toggle.width < toggle.height)
            tryCompare(toggle, "rotation", entry.expanded ? 90 : 0)
            compare(toggle.y, entry.gapAbove + (Theme.typography.tocItem.lineHeight - toggle.height) / 2)
        }
    }

    function test_pageNumbers() {
        const host = make(deepToc)
        // "One" has no page: no number, the title takes the whole width.
        const one = entryAt(host, 0)
        const oneNumber = findChild(one, "tocPageNumber")
        verify(!oneNumber.visible)
        const oneTitle = findChild(one, "tocTitle")
        compare(oneTitle.width, one.width - oneTitle.x)
        compare(oneTitle.textStyle, Theme.typography.tocChapter)
        host.panel.showEntry(indexOf(host.toc, "One.1"))
        const first = entryAt(host, rowOf(host, "One.1"))
        const number = findChild(first, "tocPageNumber")
        verify(number.visible)
        compare(number.text, "1")
        compare(number.x + number.width, first.width)
        const title = findChild(first, "tocTitle")
        compare(title.width, first.width - title.x - number.width - Theme.spacing.s)
        compare(title.textStyle, Theme.typography.tocItem)
        const two = entryAt(host, rowOf(host, "Two"))
        compare(findChild(two, "tocPageNumber").text, "8")
    }

    function test_titlesArePlainText() {
        const host = make([ { title: markup, pageIndex: 0 } ])
        const title = findChild(entryAt(host, 0), "tocTitle")
        compare(title.text, markup)
        compare(title.textFormat, Text.PlainText)
        // Read as it shows: the title, and its page.
        compare(entryAt(host, 0).Accessible.name, markup + ", page 1")
    }

    function test_showEntryMarksOpensAndCentres() {
        const tall = []
        for (let i = 0; i < 40; ++i)
            tall.push({ title: "Chapter " + i, pageIndex: i, children: [ { title: "Section " + i, pageIndex: i } ] })
        const host = make(tall)
        const tree = treeOf(host)
        compare(tree.rows, 40)
        const wanted = indexOf(host.toc, "Section 30")
        host.panel.showEntry(wanted)
        // At once: marked, the chapter above it opened, the row in view.
        compare(markedTitle(host), "Section 30")
        compare(tree.rows, 41)
        const row = rowOf(host, "Section 30")
        compare(row, 31)
        compare(tree.currentRow, row)
        verify(tree.selectionModel.isSelected(wanted))
        tree.forceLayout()
        const entry = entryAt(host, row)
        verify(entry)
        verify(entry.current)
        verify(entry.highlighted)
        compare(findChild(entry, "tocTitle").color, entry.ThemeScope.color.accent)
        const middle = entry.mapToItem(tree, 0, entry.height / 2).y
        verify(Math.abs(middle - tree.height / 2) <= 1, "centred: " + middle + " in " + tree.height)

        // The reader scrolls away; the same entry again changes nothing.
        tree.contentY = tree.originY
        tree.forceLayout()
        const spy = createTemporaryObject(signalSpyComponent, testCase,
                                          { target: tree.selectionModel, signalName: "currentChanged" })
        host.panel.showEntry(host.toc.index(0, 0, host.toc.index(30, 0)))
        compare(tree.contentY, tree.originY)
        compare(spy.count, 0)

        // An invalid index clears the mark, and once clear changes nothing.
        host.panel.showEntry(tree.modelIndex(Qt.point(0, 999)))
        compare(markedTitle(host), "")
        verify(!tree.selectionModel.hasSelection)
        compare(spy.count, 1)
        host.panel.showEntry(tree.modelIndex(Qt.point(0, 999)))
        compare(spy.count, 1)
        // Nothing closes by itself.
        compare(tree.rows, 41)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    function test_findTocEntry_data() {
        return [
            { tag: "before every entry", page: 0, at: Qt.point(0, 0), marked: "Cover" },
            { tag: "unknown place counts as the top", page: 2, at: Qt.point(-1, -1), marked: "Cover" },
            { tag: "exactly at a chapter whose section starts there too", page: 5, at: Qt.point(0, 0), marked: "Five" },
            { tag: "first section", page: 6, at: Qt.point(0, 0), marked: "Five one" },
            { tag: "second section", page: 9, at: Qt.point(0, 20), marked: "Five two" },
            { tag: "chapter whose sections all lie after", page: 10, at: Qt.point(0, 0), marked: "Later" },
            { tag: "between two entries of a page", page: 20, at: Qt.point(0, 200), marked: "Upper" },
            { tag: "at the second entry of a page", page: 20, at: Qt.point(500, 300), marked: "Lower" },
            { tag: "above both entries of a page", page: 20, at: Qt.point(0, 50), marked: "Later one" },
            { tag: "after every entry", page: 99, at: Qt.point(0, 0), marked: "Lower" }
        ]
    }
    function test_findTocEntry(data) {
        const host = make(pagedToc)
        host.panel.findTocEntry(data.page, data.at)
        tryVerify(() => markedTitle(host) === data.marked, 1000, "marked " + markedTitle(host))
        const tree = treeOf(host)
        const row = rowOf(host, data.marked)
        verify(row >= 0)
        compare(tree.currentRow, row)
    }

    function test_findTocEntryCoalesces() {
        const host = make(pagedToc)
        const tree = treeOf(host)
        const spy = createTemporaryObject(signalSpyComponent, testCase,
                                          { target: tree.selectionModel, signalName: "currentChanged" })
        // A burst within one turn of the event loop: one search, newest place.
        host.panel.findTocEntry(2, Qt.point(0, 0))
        host.panel.findTocEntry(6, Qt.point(0, 0))
        host.panel.findTocEntry(20, Qt.point(0, 300))
        compare(markedTitle(host), "")
        tryVerify(() => markedTitle(host) === "Lower")
        wait(50)
        compare(spy.count, 1)

        // showEntry acts at once, and a search still waiting does not undo it.
        host.panel.findTocEntry(6, Qt.point(0, 0))
        host.panel.showEntry(indexOf(host.toc, "Cover"))
        compare(markedTitle(host), "Cover")
        compare(spy.count, 2)
        wait(50)
        compare(markedTitle(host), "Cover")
        compare(spy.count, 2)

        // Repeated places under the same entry change nothing.
        host.panel.findTocEntry(2, Qt.point(0, 10))
        wait(50)
        host.panel.findTocEntry(3, Qt.point(0, 0))
        wait(50)
        compare(markedTitle(host), "Cover")
        compare(spy.count, 2)
    }

    function test_tapToggleOrGo_data() {
        return [
            { tag: "triangle of an entry with children", title: "Five", x: 2, toggles: true },
            { tag: "title of an entry with children", title: "Five", x: 40, toggles: false },
            { tag: "left of the title without children", title: "Cover", x: 2, toggles: false }
        ]
    }
    function test_tapToggleOrGo(data) {
        const host = make(pagedToc)
        const tree = treeOf(host)
        const row = rowOf(host, data.title)
        const entry = entryAt(host, row)
        const rows = tree.rows
        mouseClick(entry, data.x, entry.height / 2)
        if (data.toggles) {
            compare(goSpy.count, 0)
            compare(markedTitle(host), "")
            verify(tree.isExpanded(row))
            tryCompare(tree, "rows", rows + 2)
            // Apart from the first click, so that it is no double click.
            wait(Qt.styleHints.mouseDoubleClickInterval + 50)
            const again = entryAt(host, row)
            mouseClick(again, data.x, again.height / 2)
            verify(!tree.isExpanded(row))
            tryCompare(tree, "rows", rows)
            compare(goSpy.count, 0)
            return
        }
        compare(goSpy.count, 1)
        compare(markedTitle(host), data.title)
        compare(tree.rows, rows)
        const index = tree.modelIndex(Qt.point(0, row))
        compare(goSpy.signalArguments[0][0], host.toc.data(index, TableOfContentsModel.PageIndex))
        compare(goSpy.signalArguments[0][1], host.toc.data(index, TableOfContentsModel.Location))
        compare(goSpy.signalArguments[0][2], host.toc.data(index, TableOfContentsModel.HRef))
    }

    function test_returnGoesToCurrent() {
        const host = make(pagedToc)
        const tree = treeOf(host)
        tree.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(goSpy.count, 0)
        host.panel.showEntry(indexOf(host.toc, "Cover"))
        keyClick(Qt.Key_Enter)
        compare(goSpy.count, 0)
        keyClick(Qt.Key_Return)
        compare(goSpy.count, 1)
        compare(goSpy.signalArguments[0][0], 2)
        compare(goSpy.signalArguments[0][1], Qt.point(0, 0))
        compare(goSpy.signalArguments[0][2], "cover")
        host.panel.showEntry(indexOf(host.toc, "Upper"))
        keyClick(Qt.Key_Return)
        compare(goSpy.count, 2)
        compare(goSpy.signalArguments[1][0], 20)
        compare(goSpy.signalArguments[1][1], Qt.point(40, 100))
        compare(goSpy.signalArguments[1][2], "")
        compare(markedTitle(host), "Upper")
    }

    // What stands before the panel in the Tab chain.
    Component {
        id: chainComponent
        Item {
            property alias panel: panel
            property alias toc: toc
            property alias before: before
            anchors.fill: parent
            TableOfContentsModel {
                id: toc
            }
            Rectangle {
                id: before
                width: 10
                height: 10
                activeFocusOnTab: true
            }
            TableOfContentsPanel {
                id: panel
                y: 20
                width: parent.width
                height: parent.height - 20
                tocModel: toc
            }
        }
    }

    // By keyboard alone: Tab reaches the two tabs, each with its ring, then
    // the tree, whose current entry shows a ring; the arrow keys move it and
    // Return goes there.
    function test_keyboardReachesTheEntries() {
        const host = createTemporaryObject(chainComponent, testCase)
        TocTrees.fill(host.toc, pagedToc)
        goSpy.clear()
        goSpy.target = host.panel
        const tree = treeOf(host)
        tree.forceLayout()
        host.before.forceActiveFocus()
        const contents = findChild(host.panel, "contentsTab")
        const bookmarks = findChild(host.panel, "bookmarksTab")
        keyClick(Qt.Key_Tab)
        verify(contents.activeFocus)
        verify(findChild(contents, "tabFocusRing").visible)
        keyClick(Qt.Key_Tab)
        verify(bookmarks.activeFocus)
        verify(findChild(bookmarks, "tabFocusRing").visible)
        verify(!findChild(contents, "tabFocusRing").visible)
        keyClick(Qt.Key_Tab)
        verify(tree.activeFocus, "the tree takes the focus after the tabs")
        // Nothing was marked: the first key down starts at the first entry.
        compare(markedTitle(host), "")
        keyClick(Qt.Key_Down)
        compare(markedTitle(host), "Cover")
        const ring = row => findChild(entryAt(host, row), "tocFocusRing")
        verify(ring(0).visible)
        verify(!ring(1).visible)
        keyClick(Qt.Key_Down)
        compare(markedTitle(host), "Five")
        verify(ring(1).visible)
        verify(!ring(0).visible)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Up)
        compare(markedTitle(host), "Five")
        compare(goSpy.count, 0, "moving goes nowhere")
        keyClick(Qt.Key_Return)
        compare(goSpy.count, 1)
        compare(goSpy.signalArguments[0][0], 5)
        // Without the keyboard's focus the ring goes.
        host.before.forceActiveFocus()
        verify(!ring(1).visible)
    }

    // The ring round the entry the keys are on is whole inside the tree,
    // which clips: the first entry's too, and the last one's at the end.
    function test_ringInsideTheTree_data() {
        return [{ tag: "first", first: true }, { tag: "last", first: false }]
    }
    function test_ringInsideTheTree(data) {
        const host = make(deepToc)
        const tree = treeOf(host)
        tree.forceActiveFocus(Qt.TabFocusReason)
        const presses = data.first ? 1 : tree.rows
        for (let i = 0; i < presses; ++i)
            keyClick(Qt.Key_Down)
        const row = data.first ? 0 : tree.rows - 1
        compare(tree.currentRow, row)
        tree.forceLayout()
        const ring = findChild(entryAt(host, row), "tocFocusRing")
        verify(ring.visible)
        const box = ring.mapToItem(tree, 0, 0, ring.width, ring.height)
        verify(box.y >= 0, "top " + box.y)
        verify(box.y + box.height <= tree.height, "bottom " + (box.y + box.height) + " of " + tree.height)
        verify(box.x >= 0, "left " + box.x)
        verify(box.x + box.width <= tree.width, "right " + (box.x + box.width) + " of " + tree.width)
    }

    // What a screen reader is told of the entries, through Qt's own
    // accessibility interface: the entry the keys are on is focused (and
    // is the tree's current index), the entry of the place read is
    // selected, and stays so while the keys look through the others.
    function test_keyboardEntryFocusedReadEntrySelected() {
        const host = make(pagedToc)
        const tree = treeOf(host)
        const state = title => AccessibleProbe.of(entryAt(host, rowOf(host, title)))
        const focusedTitles = () => {
            const found = []
            for (let row = 0; row < tree.rows; ++row) {
                if (AccessibleProbe.of(entryAt(host, row)).focused)
                    found.push(host.toc.data(tree.modelIndex(Qt.point(0, row)), TableOfContentsModel.Title))
            }
            return found
        }
        host.panel.showEntry(indexOf(host.toc, "Five"))
        verify(state("Five").selected, "the place read is selected")
        compare(focusedTitles(), [], "no entry is focused while the tree has no keyboard")
        tree.forceActiveFocus(Qt.TabFocusReason)
        compare(focusedTitles(), ["Five"])
        keyClick(Qt.Key_Down)
        compare(tree.currentRow, rowOf(host, "Five one"))
        compare(focusedTitles(), ["Five one"])
        verify(!state("Five one").selected)
        verify(state("Five").selected, "still the place read: " + JSON.stringify(state("Five")))
        compare(tree.selectionModel.selectedIndexes.length, 1)
        for (const key of [Qt.Key_End, Qt.Key_Up, Qt.Key_Home, Qt.Key_PageDown, Qt.Key_PageUp])
            keyClick(key)
        compare(focusedTitles(), ["Cover"])
        verify(state("Five").selected)
        // Right opens the entry under the keys, Left closes it; the place
        // read stays selected.
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(focusedTitles(), ["Later"])
        keyClick(Qt.Key_Right)
        tryVerify(() => rowOf(host, "Later one") !== -1)
        keyClick(Qt.Key_Left)
        tryVerify(() => rowOf(host, "Later one") === -1)
        verify(state("Five").selected)
        // Going there makes it the place read once the reader says so.
        keyClick(Qt.Key_Return)
        compare(goSpy.count, 1)
        host.panel.showEntry(indexOf(host.toc, "Later"))
        verify(state("Later").selected)
        verify(!state("Five").selected)
        compare(focusedTitles(), ["Later"])
        // Without the keyboard, no entry is focused.
        host.panel.forceActiveFocus()
        compare(focusedTitles(), [])
    }

    // What a screen reader hears while the keys move through the tree: the
    // entry they reach is told as the focused object each time, named by its
    // title and, where it shows one, its page; so is the entry they are on
    // as the tree takes them, after the tree itself.
    function test_entriesReachedAreAnnounced() {
        const host = make(pagedToc)
        const tree = treeOf(host)
        const heard = () => AccessibleProbe.focusEvents().filter(e => e.role === Accessible.TreeItem).map(e => e.name)
        AccessibleProbe.recordFocusEvents(true)
        try {
            host.panel.showEntry(indexOf(host.toc, "Five"))
            wait(0)
            compare(heard(), [], "nothing while the tree has no keys")
            tree.forceActiveFocus(Qt.TabFocusReason)
            tryVerify(() => heard().length > 0, 2000, "the entry the keys are on, as the tree takes them")
            compare(heard(), ["Five, page 6"])
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            compare(heard(), ["Five, page 6", "Five one, page 6", "Five two, page 8", "Five one, page 6"])
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_Home)
            compare(heard().slice(4), ["Lower, page 21", "Cover, page 3"])
            // Opening and closing an entry keeps the keys where they are.
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Left)
            keyClick(Qt.Key_Right)
            compare(heard().slice(6), ["Five, page 6"])
            host.panel.forceActiveFocus()
            keyClick(Qt.Key_Down)
            compare(heard().length, 7, "nothing once the keys are elsewhere")
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    // An entry with entries under it says so, and whether they show; Right
    // and Left opening and closing it tell the screen reader of it, each
    // once. An entry without any is no such thing.
    function test_entriesSayTheyOpen() {
        const host = make(pagedToc)
        const tree = treeOf(host)
        const five = () => entryAt(host, rowOf(host, "Five"))
        let told = AccessibleProbe.of(five())
        compare([told.expandable, told.expanded], [true, false])
        told = AccessibleProbe.of(entryAt(host, rowOf(host, "Cover")))
        compare([told.expandable, told.expanded], [false, false])
        const changes = () => AccessibleProbe.stateChanges().filter(e => e.expandedChanged && e.role === Accessible.TreeItem)
        AccessibleProbe.recordFocusEvents(true)
        try {
            host.panel.showEntry(indexOf(host.toc, "Five"))
            tree.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            tryVerify(() => tree.isExpanded(rowOf(host, "Five")))
            told = AccessibleProbe.of(five())
            compare([told.expandable, told.expanded], [true, true])
            tryVerify(() => changes().length > 0, 2000)
            compare(changes().map(e => [e.name, e.expanded]), [["Five, page 6", true]])
            keyClick(Qt.Key_Left)
            tryVerify(() => !tree.isExpanded(rowOf(host, "Five")))
            tryVerify(() => AccessibleProbe.of(five()).expanded === false)
            compare(changes().map(e => [e.name, e.expanded]), [["Five, page 6", true], ["Five, page 6", false]])
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    // An entry without a page (every EPUB entry) is heard by its title
    // alone; one the keys reach out of sight is heard once it is made, once.
    function test_entriesOutOfSightAnnounced() {
        const entries = [{ title: "Opening" }]
        for (let i = 1; i <= 120; ++i)
            entries.push({ title: "Chapter " + i, pageIndex: i })
        const host = make(entries)
        const tree = treeOf(host)
        const heard = () => AccessibleProbe.focusEvents().filter(e => e.role === Accessible.TreeItem).map(e => e.name)
        AccessibleProbe.recordFocusEvents(true)
        try {
            tree.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Down)
            compare(heard(), ["Opening"])
            keyClick(Qt.Key_End)
            tryVerify(() => heard().length === 2, 2000, JSON.stringify(heard()))
            compare(heard()[1], "Chapter 120, page 121")
            keyClick(Qt.Key_PageUp)
            tryVerify(() => heard().length === 3, 2000, JSON.stringify(heard()))
            verify(heard()[2].startsWith("Chapter "), heard()[2])
            verify(heard()[2] !== heard()[1])
            wait(100)
            compare(heard().length, 3, "each entry once: " + JSON.stringify(heard()))
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    // The reader moved on while the keys were elsewhere in the tree: the
    // new place is marked, though it is the entry the keys were on.
    function test_placeReachedWhereTheKeysAre() {
        const host = make(pagedToc)
        const tree = treeOf(host)
        host.panel.showEntry(indexOf(host.toc, "Cover"))
        tree.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Down)
        compare(tree.currentRow, rowOf(host, "Five"))
        host.panel.showEntry(indexOf(host.toc, "Five"))
        verify(AccessibleProbe.of(entryAt(host, rowOf(host, "Five"))).selected)
        verify(!AccessibleProbe.of(entryAt(host, rowOf(host, "Cover"))).selected)
        // It was opened, as a marked entry is.
        verify(rowOf(host, "Five one") !== -1)
    }

    // An entry marked by the reading position is where the keyboard starts.
    function test_keyboardStartsAtTheMark() {
        const host = make(pagedToc)
        host.panel.showEntry(indexOf(host.toc, "Later"))
        treeOf(host).forceActiveFocus(Qt.TabFocusReason)
        verify(findChild(entryAt(host, rowOf(host, "Later")), "tocFocusRing").visible)
        compare(markedTitle(host), "Later")
        // Marking opened it: its child comes next.
        keyClick(Qt.Key_Down)
        compare(markedTitle(host), "Later one")
    }

    function test_modelResetClearsMark() {
        const host = make(pagedToc)
        host.panel.showEntry(indexOf(host.toc, "Five one"))
        compare(markedTitle(host), "Five one")
        TocTrees.fill(host.toc, deepToc)
        compare(markedTitle(host), "")
        tryCompare(treeOf(host), "rows", 3)
    }

    function test_bookmarksTabKeepsTree() {
        const host = make(pagedToc)
        const tree = treeOf(host)
        const tabs = findChild(host.panel, "tocTabs")
        compare(tabs.currentIndex, 0)
        mouseClick(findChild(host.panel, "bookmarksTab"))
        compare(tabs.currentIndex, 1)
        verify(!tree.visible)
        verify(findChild(host.panel, "bookmarkList").visible)
        host.panel.showEntry(indexOf(host.toc, "Five two"))
        compare(markedTitle(host), "Five two")
        mouseClick(findChild(host.panel, "contentsTab"))
        verify(tree.visible)
        compare(markedTitle(host), "Five two")
        compare(tree.rows, 7)
    }

    // Titles wrap at word boundaries to the tree's width, which follows the
    // panel's docking at once; the row grows by its lines.
    function test_longTitlesWrap() {
        const longTitle = "A title of many words that cannot fit on one line of a narrow panel at all"
        const host = make([ { title: longTitle, pageIndex: 0, children: [ { title: "Child", pageIndex: 1 } ] } ])
        host.anchors.fill = undefined
        host.width = 300
        host.height = 500
        const tree = treeOf(host)
        tree.forceLayout()
        let entry = entryAt(host, 0)
        let title = findChild(entry, "tocTitle")
        compare(title.wrapMode, Text.WordWrap)
        verify(title.lineCount > 1, "lines: " + title.lineCount)
        compare(entry.height, title.implicitHeight)
        compare(title.implicitHeight, title.lineCount * Theme.typography.tocChapter.lineHeight)
        const toggle = findChild(entry, "tocToggle")
        compare(toggle.y, (Theme.typography.tocItem.lineHeight - toggle.height) / 2)
        const coveringWidth = entry.width
        host.panel.docked = !host.panel.docked
        tree.forceLayout()
        entry = entryAt(host, 0)
        compare(entry.width, tree.width - tree.leftMargin - tree.rightMargin)
        verify(entry.width !== coveringWidth || Theme.spacing.l === Theme.size.panelGutter)
        compare(entry.height, findChild(entry, "tocTitle").implicitHeight)
    }
}
