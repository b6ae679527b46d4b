import QtQuick
import QtTest
import PaperloomTest
import Controls
import PaperloomDesktop
import Themes

// The bookmarks page of the contents panel over the program's bookmark store,
// kept in the test database: the list follows the store and removes by key.
TestCase {
    id: testCase
    name: "BookmarksList"
    width: 500
    height: 600
    visible: true
    when: windowShown

    readonly property var store: DataStore.bookmarks
    property int nextBook: 100

    Component {
        id: panelComponent
        TableOfContentsPanel {
            anchors.fill: parent
            tocModel: TableOfContentsModel {}
        }
    }

    SignalSpy {
        id: chosenSpy
        signalName: "bookmarkChosen"
    }

    function initTestCase() {
        tryVerify(() => DataStore.ready, 10000)
        DataStore.settings.userId = 7
    }

    // A book of its own for each test, opened in the store and loaded.
    function openBook() {
        const book = ++nextBook
        const revision = store.revision
        store.open(book)
        tryVerify(() => store.revision > revision, 5000)
        return book
    }

    function make(book, properties) {
        const props = Object.assign({ localBookId: book }, properties || {})
        const panel = createTemporaryObject(panelComponent, testCase, props)
        verify(panel)
        chosenSpy.clear()
        chosenSpy.target = panel
        mouseClick(findChild(panel, "bookmarksTab"))
        const list = findChild(panel, "bookmarkList")
        verify(list.visible)
        return panel
    }

    // The row at index once the list is laid out, named by its index.
    function rowAt(list, index) {
        list.forceLayout()
        const row = list.itemAtIndex(index)
        verify(row, "row " + index)
        compare(row.objectName, "bookmark" + index)
        return row
    }

    function titles(panel) {
        const list = findChild(panel, "bookmarkList")
        const out = []
        for (let i = 0; i < list.count; ++i) {
            out.push(findChild(rowAt(list, i), "bookmarkTitle").text)
        }
        return out
    }

    function test_emptyText_data() {
        return [
            { tag: "no book", open: false, docked: false },
            { tag: "a book without bookmarks, docked", open: true, docked: true }
        ]
    }
    function test_emptyText(data) {
        const book = data.open ? openBook() : -1
        const panel = make(book, { docked: data.docked })
        const list = findChild(panel, "bookmarkList")
        compare(list.count, 0)
        const empty = findChild(panel, "bookmarksEmpty")
        verify(empty.visible)
        compare(empty.text, "No bookmarks found.")
        compare(empty.x, panel.gutter)
        compare(empty.y, 0)
        compare(list.leftMargin, panel.gutter)
    }

    function test_storeOrder() {
        const book = openBook()
        store.add(book, { title: "Half", page_position_in_book: 0.5, chapter_index: 3 })
        store.add(book, { title: "Fifth A", page_position_in_book: 0.2, chapter_index: 1 })
        store.add(book, { title: "Unplaced", chapter_index: 9 })
        store.add(book, { title: "Fifth B", page_position_in_book: 0.2, chapter_index: 1 })
        const panel = make(book)
        compare(panel.bookmarks.length, 4)
        tryCompare(findChild(panel, "bookmarkList"), "count", 4)
        compare(titles(panel), ["Fifth A", "Fifth B", "Half", "Unplaced"])
        verify(!findChild(panel, "bookmarksEmpty").visible)
    }

    function test_followsStore() {
        const book = openBook()
        const panel = make(book, { docked: true })
        const list = findChild(panel, "bookmarkList")
        compare(list.count, 0)
        const laterKey = store.add(book, { title: "Later", page_position_in_book: 0.8 })
        compare(list.count, 1)
        store.add(book, { title: "Earlier", page_position_in_book: 0.1 })
        compare(list.count, 2)
        compare(titles(panel), ["Earlier", "Later"])
        store.remove(book, laterKey)
        compare(list.count, 1)
        compare(titles(panel), ["Earlier"])
        // A key the store does not know changes nothing.
        const revision = store.revision
        store.remove(book, "no-such-key")
        compare(store.revision, revision)
        compare(list.count, 1)
        // Another book's bookmarks are not this list's.
        const other = openBook()
        store.add(other, { title: "Elsewhere", page_position_in_book: 0.3 })
        compare(titles(panel), ["Earlier"])
        panel.localBookId = other
        compare(titles(panel), ["Elsewhere"])
    }

    function test_crossDeletesAtOnce() {
        const book = openBook()
        store.add(book, { title: "First", page_position_in_book: 0.1 })
        store.add(book, { title: "Second", page_position_in_book: 0.2 })
        const panel = make(book)
        const list = findChild(panel, "bookmarkList")
        tryCompare(list, "count", 2)
        const row = rowAt(list, 0)
        const cross = findChild(row, "bookmarkDelete")
        compare(cross.opacity, 0)
        compare(cross.Accessible.name, "Delete Bookmark")
        compare(cross.implicitWidth, Theme.size.bookmarkDeleteIcon + 2 * Theme.spacing.xxs)
        const title = findChild(row, "bookmarkTitle")
        const titleWidth = title.width
        mouseMove(title, 5, title.height / 2)
        tryCompare(cross, "opacity", 1)
        compare(title.width, titleWidth)
        mouseClick(cross)
        compare(list.count, 1)
        compare(titles(panel), ["Second"])
        compare(store.bookmarks(book).length, 1)
        compare(store.bookmarks(book)[0].title, "Second")
        verify(!cross.activeFocus)
        const last = rowAt(list, 0)
        mouseMove(last, 5, last.height / 2)
        mouseClick(findChild(last, "bookmarkDelete"))
        compare(list.count, 0)
        verify(findChild(panel, "bookmarksEmpty").visible)
        compare(chosenSpy.count, 0)
    }

    function test_chooseAndLiteralTitles() {
        const book = openBook()
        const markup = "<b>x</b><img src=\"image://recording/bookmark\">"
        const key = store.add(book, { title: markup, page_position_in_book: 0.4, cfi: "/6/2" })
        store.add(book, { page: 3, page_position_in_book: 0.6 })
        const panel = make(book)
        const list = findChild(panel, "bookmarkList")
        tryCompare(list, "count", 2)
        const title = findChild(rowAt(list, 0), "bookmarkTitle")
        compare(title.text, markup)
        compare(title.contentItem.text, markup)
        compare(title.contentItem.textFormat, Text.PlainText)
        compare(title.Accessible.name, markup)
        mouseClick(title)
        compare(chosenSpy.count, 1)
        const chosen = chosenSpy.signalArguments[0][0]
        compare(chosen.title, markup)
        compare(chosen.cfi, "/6/2")
        compare(store.key(chosen), key)
        // A bookmark without a title (a comic's) shows an empty row that can
        // still be chosen.
        const untitled = findChild(rowAt(list, 1), "bookmarkTitle")
        compare(untitled.text, "")
        mouseClick(untitled, untitled.width / 2, untitled.height / 2)
        compare(chosenSpy.count, 2)
        compare(chosenSpy.signalArguments[1][0].page, 3)
        compare(store.bookmarks(book).length, 2)
    }

    // A screen reader tells bookmarks apart by their pages where the book
    // has pages (a PDF's all carry the book's title, a comic's none), and by
    // the first words of their page in an EPUB, whose bookmarks of one
    // chapter all carry its title.
    function test_namedApart_data() {
        return [
            { tag: "PDF", bookmark: { title: "Basic API Test", page: 9 }, name: "Basic API Test, page 9" },
            { tag: "PDF title holding a placeholder", bookmark: { title: "Report %2", page: 9 },
              name: "Report %2, page 9" },
            { tag: "comic", bookmark: { page: 3 }, name: "Page 3" },
            { tag: "comic, its page as its title", bookmark: { title: "Page 4", page: 4 }, name: "Page 4" },
            { tag: "EPUB with words", bookmark: { title: "Loomings", cfi: "/6/2", first_words: "Call me Ishmael." },
              name: "Loomings, “Call me Ishmael.…”" },
            { tag: "EPUB words, kept bounded",
              bookmark: { title: "Loomings", cfi: "/6/2",
                          first_words: "Some years ago never mind how long precisely having little or no money" },
              name: "Loomings, “Some years ago never mind how long precisely…”" },
            { tag: "EPUB words without a title", bookmark: { cfi: "/6/2", first_words: "Call me Ishmael" },
              name: "“Call me Ishmael…”" },
            { tag: "EPUB title holding a placeholder", bookmark: { title: "%2 and %1", cfi: "/6/2", first_words: "Call" },
              name: "%2 and %1, “Call…”" },
            { tag: "EPUB without words", bookmark: { title: "Chapter 1", cfi: "/6/2" }, name: "Chapter 1" }
        ]
    }
    function test_namedApart(data) {
        const book = openBook()
        store.add(book, Object.assign({ page_position_in_book: 0.4 }, data.bookmark))
        const panel = make(book)
        const list = findChild(panel, "bookmarkList")
        tryCompare(list, "count", 1)
        const title = findChild(rowAt(list, 0), "bookmarkTitle")
        compare(title.Accessible.name, data.name)
        compare(AccessibleProbe.of(title).name, data.name)
        // An EPUB's bookmark shows what it is named; one with a page its title.
        compare(title.contentItem.text, data.bookmark.page === undefined ? data.name : (data.bookmark.title ?? ""))
    }

    // Two bookmarks on two pages of one chapter are never named alike, in
    // the list nor to a screen reader: by their words, and where those are
    // missing or the same, by which of the chapter's bookmarks each is.
    function test_twoPagesOfOneChapter_data() {
        return [
            { tag: "their words", first: "Call me Ishmael", second: "It is a way I have",
              names: ["Loomings, “Call me Ishmael…”", "Loomings, “It is a way I have…”"] },
            { tag: "kept without words", first: undefined, second: undefined,
              names: ["Loomings, 1 of 2", "Loomings, 2 of 2"] },
            { tag: "words alike", first: "Call me", second: "Call me",
              names: ["Loomings, “Call me…”, 1 of 2", "Loomings, “Call me…”, 2 of 2"] },
            { tag: "one without words", first: "Call me", second: undefined,
              names: ["Loomings, “Call me…”", "Loomings"] }
        ]
    }
    function test_twoPagesOfOneChapter(data) {
        const book = openBook()
        const first = { title: "Loomings", cfi: "/6/2", page_position_in_book: 0.2 }
        const second = { title: "Loomings", cfi: "/6/8", page_position_in_book: 0.3 }
        if (data.first !== undefined)
            first.first_words = data.first
        if (data.second !== undefined)
            second.first_words = data.second
        store.add(book, first)
        store.add(book, second)
        const panel = make(book)
        const list = findChild(panel, "bookmarkList")
        tryCompare(list, "count", 2)
        const names = [0, 1].map(i => findChild(rowAt(list, i), "bookmarkTitle"))
        compare(names.map(t => AccessibleProbe.of(t).name), data.names)
        compare(names.map(t => t.contentItem.text), data.names)
    }

    function test_rowWidth_data() {
        return [
            { tag: "narrow", width: 400 },
            { tag: "wide", width: Theme.size.bookmarkListWidth + 2 * Theme.size.panelGutter + 300 }
        ]
    }
    function test_rowWidth(data) {
        const book = openBook()
        store.add(book, { title: "A title long enough to be cut short when the panel is narrow, ".repeat(3),
                          page_position_in_book: 0.1 })
        const panel = make(book)
        panel.anchors.fill = undefined
        panel.width = data.width
        panel.height = 400
        const list = findChild(panel, "bookmarkList")
        tryCompare(list, "count", 1)
        const row = rowAt(list, 0)
        compare(row.width, Math.min(list.width - 2 * panel.gutter, Theme.size.bookmarkListWidth))
        compare(row.mapToItem(list, 0, 0).x, panel.gutter)
        const label = findChild(row, "bookmarkTitle").contentItem
        compare(label.elide, Text.ElideRight)
        compare(label.maximumLineCount, 1)
        verify(label.truncated)
    }

    function test_keyboard() {
        const book = openBook()
        store.add(book, { title: "Keyed", page_position_in_book: 0.1 })
        const panel = make(book)
        const list = findChild(panel, "bookmarkList")
        tryCompare(list, "count", 1)
        const row = rowAt(list, 0)
        const title = findChild(row, "bookmarkTitle")
        const cross = findChild(row, "bookmarkDelete")
        // A click gives neither button focus.
        mouseClick(title)
        verify(!title.activeFocus)
        mouseMove(testCase, testCase.width - 1, testCase.height - 1)
        tryCompare(cross, "opacity", 0)
        title.forceActiveFocus(Qt.TabFocusReason)
        verify(title.visualFocus)
        compare(cross.opacity, 1)
        keyClick(Qt.Key_Tab)
        verify(cross.activeFocus)
        verify(cross.visualFocus)
        compare(cross.opacity, 1)
        keyClick(Qt.Key_Space)
        compare(list.count, 0)
        compare(store.bookmarks(book).length, 0)
    }

    // Up and Down go from row to row, the keys on the title of the row
    // reached, as Tab gives them (with its ring), so that a screen reader
    // hears each bookmark; from the cross too; the ends stay put. A row
    // scrolled out of sight is brought into it.
    function test_upAndDownGoFromRowToRow() {
        const book = openBook()
        for (let i = 0; i < 30; ++i)
            store.add(book, { title: "Mark " + i, page_position_in_book: i / 100 })
        const panel = make(book)
        const list = findChild(panel, "bookmarkList")
        tryCompare(list, "count", 30)
        const titleAt = index => findChild(rowAt(list, index), "bookmarkTitle")
        const keyed = () => {
            const item = testCase.Window.activeFocusItem
            return item && item.objectName === "bookmarkTitle" ? item.text : ""
        }
        titleAt(0).forceActiveFocus(Qt.TabFocusReason)
        AccessibleProbe.recordFocusEvents(true)
        try {
            keyClick(Qt.Key_Up)
            compare(keyed(), "Mark 0")
            keyClick(Qt.Key_Down)
            compare(keyed(), "Mark 1")
            verify(titleAt(1).visualFocus)
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Up)
            compare(keyed(), "Mark 1")
            // What a screen reader hears of it: each title reached.
            compare(AccessibleProbe.focusEvents().map(e => e.name),
                    ["Mark 1", "Mark 2", "Mark 1"])
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
        keyClick(Qt.Key_Tab)
        verify(findChild(rowAt(list, 1), "bookmarkDelete").activeFocus)
        keyClick(Qt.Key_Down)
        compare(keyed(), "Mark 2")
        for (let i = 0; i < 40; ++i)
            keyClick(Qt.Key_Down)
        compare(keyed(), "Mark 29")
        const last = titleAt(29)
        const box = last.mapToItem(list, 0, 0, last.width, last.height)
        verify(box.y >= 0 && box.y + box.height <= list.height, "in sight: " + box.y)
    }
}
