import QtQuick
import QtTest
import "../../../../ui/Pages/bookshelfviews.js" as Views

// The rules of the bookshelf's views without a window: grid cells as the page
// widens, the add tile and the footer as a row fills, when the tile is due,
// the empty shelf's lines and buttons, the title, the folding tabs, the view
// chosen, the dropped addresses and the update channel's note.
TestCase {
    name: "BookshelfViews"

    function init() {
        failOnWarning(/.?/)
    }

    function test_gridCells_data() {
        return [
            { tag: "narrower than two books", width: 351, columns: 1, cell: 327, column: 303, cover: 436, height: 537 },
            { tag: "two books exactly", width: 352, columns: 2, cell: 164, column: 140, cover: 201, height: 302 },
            { tag: "one short of three", width: 515, columns: 2, cell: 245, column: 221, cover: 318, height: 419 },
            { tag: "three books exactly", width: 516, columns: 3, cell: 164, column: 140, cover: 201, height: 302 },
            { tag: "four books exactly", width: 680, columns: 4, cell: 164, column: 140, cover: 201, height: 302 },
            { tag: "a thousand", width: 1000, columns: 5, cell: 195, column: 171, cover: 246, height: 347 },
            { tag: "a column of 152, half rounding up", width: 24 + 176 * 5, columns: 5, cell: 176, column: 152, cover: 219, height: 320 }
        ]
    }

    function test_gridCells(data) {
        const cells = Views.gridCells(data.width)
        compare(cells.columnCount, data.columns)
        compare(cells.cellWidth, data.cell)
        compare(cells.columnWidth, data.column)
        compare(cells.coverHeight, data.cover)
        compare(cells.cellHeight, data.height)
    }

    // Walking the width up one pixel at a time, a column is added exactly at
    // 24 + 164 n and never taken away.
    function test_columnsGrowWithWidth() {
        let last = 1
        for (let w = 100; w <= 2000; ++w) {
            const columns = Views.gridCells(w).columnCount
            if (columns !== last) {
                compare(columns, last + 1, "width " + w)
                compare((w - 24) % 164, 0, "width " + w)
                last = columns
            }
            verify(Views.gridCells(w).cellWidth * columns <= w - 24)
            if (w >= 352)
                verify(Views.gridCells(w).columnWidth >= 140, "width " + w)
        }
        compare(last, 12)
    }

    function test_tileAndFooter_data() {
        return [
            { tag: "ten in five", count: 10, columns: 5, column: 0, row: 2, grows: true },
            { tag: "twelve in five", count: 12, columns: 5, column: 2, row: 2, grows: false },
            { tag: "twelve in four", count: 12, columns: 4, column: 0, row: 3, grows: true },
            { tag: "thirteen in four", count: 13, columns: 4, column: 1, row: 3, grows: false },
            { tag: "one in one", count: 1, columns: 1, column: 0, row: 1, grows: true },
            { tag: "four in five", count: 4, columns: 5, column: 4, row: 0, grows: false }
        ]
    }

    function test_tileAndFooter(data) {
        const place = Views.tilePlace(data.count, data.columns, 195, 347, 24)
        compare(place.column, data.column)
        compare(place.row, data.row)
        compare(place.x, data.column * 195 + 24)
        compare(place.y, data.row * 347)
        compare(Views.footerGrowth(true, data.count, data.columns, 347, 40), data.grows ? 307 : 0)
        compare(Views.footerGrowth(false, data.count, data.columns, 347, 40), 0)
    }

    function shelfState(changes) {
        return Object.assign({ browsing: false, list: "", bookshelf: null, searchText: "", filtered: false,
                               browsedSmartQuery: "", contentType: "", guest: false, online: true }, changes)
    }

    function test_addsBooks_data() {
        return [
            { tag: "start page, all loaded", shown: 10, total: 10, state: {}, want: true },
            { tag: "start page, more than the total", shown: 11, total: 10, state: {}, want: true },
            { tag: "start page, one page of two", shown: 30, total: 31, state: {}, want: false },
            { tag: "start page, nothing", shown: 0, total: 0, state: {}, want: false },
            { tag: "start page of books", shown: 3, total: 3, state: { contentType: "book" }, want: true },
            { tag: "start page of articles", shown: 3, total: 3, state: { contentType: "article" }, want: false },
            { tag: "the All list", shown: 3, total: 3, state: { browsing: true }, want: true },
            { tag: "another list", shown: 3, total: 3, state: { browsing: true, list: "favorites" }, want: false },
            { tag: "a shelf", shown: 3, total: 3, state: { browsing: true, bookshelf: { id: 2, name: "A" } }, want: false },
            { tag: "a search", shown: 3, total: 3, state: { browsing: true, searchText: "x" }, want: false },
            { tag: "filters", shown: 3, total: 3, state: { browsing: true, filtered: true }, want: false },
            { tag: "a smart query", shown: 3, total: 3, state: { browsing: true, browsedSmartQuery: "tag:a" }, want: false },
            { tag: "the list of articles", shown: 3, total: 3, state: { browsing: true, contentType: "article" }, want: false }
        ]
    }

    function test_addsBooks(data) {
        compare(Views.addsBooks(data.shown, data.total, shelfState(data.state)), data.want)
    }

    // `answered`: the model has its answer to the search. Before it, even
    // offline, nothing says the shelf is empty: its books may be on their way.
    function test_emptyVisible_data() {
        return [
            { tag: "loading online", count: 0, answered: false, failed: false, online: true, want: false },
            { tag: "answered online", count: 0, answered: true, failed: false, online: true, want: true },
            { tag: "failed online", count: 0, answered: false, failed: true, online: true, want: false },
            { tag: "loading offline", count: 0, answered: false, failed: false, online: false, want: false },
            { tag: "answered offline", count: 0, answered: true, failed: false, online: false, want: true },
            { tag: "answered offline after a failure", count: 0, answered: true, failed: true, online: false, want: true },
            { tag: "books", count: 1, answered: true, failed: false, online: true, want: false },
            { tag: "books offline", count: 1, answered: true, failed: false, online: false, want: false }
        ]
    }

    function test_emptyVisible(data) {
        compare(Views.emptyVisible(data.count, data.answered, data.failed, data.online), data.want)
    }

    function test_answered_data() {
        return [
            { tag: "no model", model: null, want: true },
            { tag: "asked, no answer yet", model: { serverTotal: -1, failed: false }, want: false },
            { tag: "an empty answer", model: { serverTotal: 0, failed: false }, want: true },
            { tag: "books", model: { serverTotal: 12, failed: false }, want: true },
            { tag: "failed", model: { serverTotal: -1, failed: true }, want: true }
        ]
    }

    function test_answered(data) {
        compare(Views.answered(data.model), data.want)
    }

    function test_emptyState_data() {
        const errors = ["This smart query can't be read.", "Unknown field \"x\"."]
        const smart = { id: 4, name: "S", smart: true }
        const none = { editSmartQuery: false, addBooks: false, signIn: false, visitStore: false, browseLibraries: false }
        return [
            { tag: "smart shelf that doesn't read", state: { browsing: true, bookshelf: smart }, errors: errors,
              lines: errors, buttons: Object.assign({}, none, { editSmartQuery: true }), editText: "Update Smart Shelf" },
            { tag: "smart query that doesn't read", state: { browsing: true, browsedSmartQuery: "x:" }, errors: errors,
              lines: errors, buttons: Object.assign({}, none, { editSmartQuery: true }), editText: "Edit Smart Query" },
            { tag: "browsing articles", state: { browsing: true, contentType: "article" }, errors: null,
              lines: ["No articles found."], buttons: none, editText: "Edit Smart Query" },
            { tag: "browsing", state: { browsing: true, guest: true, online: false }, errors: [],
              lines: ["No content found."], buttons: none, editText: "Edit Smart Query" },
            { tag: "a shelf with no books", state: { browsing: true, bookshelf: { id: -3, name: "New" } }, errors: null,
              lines: ["This shelf has no books yet.",
                      "To put a book on it, open the book's details, choose Edit and tick this shelf under Shelves."],
              buttons: none, editText: "Edit Smart Query" },
            { tag: "a shelf of the library with no books", state: { browsing: true, bookshelf: { id: 8, name: "Old" } },
              errors: null,
              lines: ["This shelf has no books yet.",
                      "To put a book on it, open the book's details, choose Edit and tick this shelf under Shelves."],
              buttons: none, editText: "Edit Smart Query" },
            { tag: "a shelf searched", state: { browsing: true, bookshelf: { id: 8, name: "Old" }, searchText: "x" },
              errors: null, lines: ["No content found."], buttons: none, editText: "Edit Smart Query" },
            { tag: "a shelf filtered", state: { browsing: true, bookshelf: { id: 8, name: "Old" }, filtered: true },
              errors: null, lines: ["No content found."], buttons: none, editText: "Edit Smart Query" },
            { tag: "a list of a shelf", state: { browsing: true, bookshelf: { id: 8, name: "Old" }, list: "favorites" },
              errors: null, lines: ["No content found."], buttons: none, editText: "Edit Smart Query" },
            { tag: "a smart shelf with no books", state: { browsing: true, bookshelf: { id: 4, name: "S", smart: true },
                                                          browsedSmartQuery: "title:x" },
              errors: null, lines: ["No content found."], buttons: none, editText: "Update Smart Shelf" },
            { tag: "start page of articles", state: { contentType: "article" }, errors: null,
              lines: ["You have no articles at the moment."], buttons: none, editText: "Edit Smart Query" },
            { tag: "guest", state: { guest: true, online: false }, errors: null,
              lines: ["This is your shelf. Add your own eBooks to start reading."],
              buttons: Object.assign({}, none, { addBooks: true, signIn: true }), editText: "Edit Smart Query" },
            { tag: "guest of books", state: { guest: true, online: false, contentType: "book" }, errors: null,
              lines: ["This is your shelf. Add your own eBooks to start reading."],
              buttons: Object.assign({}, none, { addBooks: true, signIn: true }), editText: "Edit Smart Query" },
            { tag: "offline", state: { online: false }, errors: null,
              lines: ["No books available offline."],
              buttons: Object.assign({}, none, { addBooks: true }), editText: "Edit Smart Query" },
            { tag: "online", state: {}, errors: null,
              lines: ["This is your shelf. You have no eBooks at the moment.",
                      "You can start reading today by adding eBooks from the store or libraries."],
              buttons: Object.assign({}, none, { addBooks: true, visitStore: true, browseLibraries: true }),
              editText: "Edit Smart Query" }
        ]
    }

    function test_emptyState(data) {
        const state = shelfState(data.state)
        compare(Views.emptyLines(state, data.errors), data.lines)
        const buttons = Views.emptyButtons(state, !!data.errors && data.errors.length > 0)
        for (const key in data.buttons)
            compare(buttons[key], data.buttons[key], key)
        compare(buttons.editSmartQueryText, data.editText)
    }

    function test_webPage() {
        compare(Views.webPage("https://example.org", "/books"), "https://example.org/books")
        compare(Views.webPage("https://example.org//", "/libraries"), "https://example.org/libraries")
    }

    function test_title_data() {
        const shelf = { id: 3, name: "<b>x</b>" }
        return [
            { tag: "start page", browsing: false, group: "", shelf: null, want: "My Shelf" },
            { tag: "start page keeps no shelf", browsing: false, group: "G", shelf: shelf, want: "My Shelf" },
            { tag: "a list", browsing: true, group: "", shelf: null, want: "My Shelf" },
            { tag: "a shelf, literally", browsing: true, group: "", shelf: shelf, want: "<b>x</b>" },
            { tag: "a group of a shelf", browsing: true, group: "Ann Lee", shelf: shelf, want: "Ann Lee" },
            { tag: "a shelf without a name", browsing: true, group: "", shelf: { id: 2 }, want: "" }
        ]
    }

    function test_title(data) {
        compare(Views.title(data.browsing, data.group, data.shelf), data.want)
    }

    function test_fixedRowWidth() {
        const parts = { back: 40, create: 0, smart: 40, title: 300, refresh: 40, sort: 120, search: 226 }
        compare(Views.fixedRowWidth(parts, 16), 40 + 16 + 40 + 16 + 300 + 16 + 40 + 16 + 120 + 16 + 226 + 16)
        compare(Views.fixedRowWidth({ create: 40, title: 90, refresh: 40, sort: 100, search: 226 }, 16),
                40 + 16 + 90 + 16 + 40 + 16 + 100 + 16 + 226 + 16)
    }

    // The tabs' own width is the same folded or not, so the decision taken
    // at one width is the same when asked again with its own outcome.
    function test_compactTabsSteady() {
        const fixed = 600, tabs = 420
        for (let row = 900; row <= 1100; ++row) {
            const first = Views.compactTabs(row, fixed, tabs)
            compare(first, row < 1020, "row " + row)
            compare(Views.compactTabs(row, fixed, tabs), first)
        }
    }

    function test_sort() {
        compare(Views.sortMarker("title-asc"), "\u00a0\u2191")
        compare(Views.sortMarker("added_at-desc"), "\u00a0\u2193")
        compare(Views.sortMarker(""), "\u00a0\u2193")
        compare(Views.sortField("last_read_at-desc"), "last_read_at")
        compare(Views.sortField("relevance-desc"), "relevance")
        const fields = [{ value: "relevance" }, { value: "added_at" }, { value: "title" }]
        compare(Views.sortOptions(fields, "").map(f => f.value), ["added_at", "title"])
        compare(Views.sortOptions(fields, "x").map(f => f.value), ["relevance", "added_at", "title"])
    }

    function test_viewChoice_data() {
        return [
            { tag: "start page with shelves and books", browsing: false, shelves: 2, books: true, groups: false, want: "shelves" },
            { tag: "start page without shelves", browsing: false, shelves: 0, books: true, groups: false, want: "grid" },
            { tag: "start page before books are known", browsing: false, shelves: 2, books: false, groups: false, want: "grid" },
            { tag: "grouped smart query", browsing: true, shelves: 2, books: true, groups: true, want: "groups" },
            { tag: "a list", browsing: true, shelves: 2, books: true, groups: false, want: "grid" }
        ]
    }

    function test_viewChoice(data) {
        compare(Views.viewChoice(data.browsing, data.shelves, data.books, data.groups), data.want)
    }

    function test_shelfRows() {
        const shelves = [{ id: 5, name: "A" }, { id: -1, name: "B", local_id: 3 }]
        compare(Views.shelfRows("book", shelves), [{ id: 0, name: "All Books" }].concat(shelves))
        compare(Views.shelfRows("article", []), [{ id: 0, name: "All Articles" }])
        compare(Views.shelfRows("", null), [{ id: 0, name: "All Content" }])
    }

    function test_groupOpen_data() {
        return [
            { tag: "first without entry", map: {}, key: "a", index: 0, want: true },
            { tag: "other without entry", map: {}, key: "b", index: 1, want: false },
            { tag: "first closed", map: { a: false }, key: "a", index: 0, want: false },
            { tag: "third opened", map: { c: true }, key: "c", index: 2, want: true },
            { tag: "entry of another key", map: { x: true }, key: "b", index: 1, want: false },
            { tag: "inherited name", map: {}, key: "toString", index: 3, want: false }
        ]
    }

    function test_groupOpen(data) {
        compare(Views.groupOpen(data.map, data.key, data.index), data.want)
    }

    function test_groupQuery() {
        const query = { list: "", smart_query: "tag:a", group_by: "author", sort: "title-asc" }
        const made = Views.groupQuery(query, "Ann")
        compare(Object.keys(made), ["list", "smart_query", "group_by", "sort", "group", "per_page"])
        compare(made.group, "Ann")
        compare(made.per_page, 30)
        verify(!("group" in query))
    }

    function test_bookUrl_data() {
        return [
            { tag: "epub", url: "file:///home/u/a.epub", want: true },
            { tag: "upper-case PDF", url: "file:///home/u/A.PDF", want: true },
            { tag: "mixed-case cbz", url: "file:///tmp/x.CbZ", want: true },
            { tag: "cbr", url: "file:///tmp/x.cbr", want: true },
            { tag: "text file", url: "file:///tmp/notes.txt", want: false },
            { tag: "folder", url: "file:///home/u/Books/", want: false },
            { tag: "web page", url: "https://example.org/index.html", want: false },
            { tag: "pdf in the middle", url: "file:///tmp/a.pdf.txt", want: false },
            { tag: "nothing", url: "", want: false }
        ]
    }

    function test_bookUrl(data) {
        compare(Views.isBookUrl(data.url), data.want)
    }

    function test_hasBookFile() {
        verify(Views.hasBookFile(["file:///tmp/a.txt", "file:///tmp/b.Epub"]))
        verify(!Views.hasBookFile(["file:///tmp/a.txt", "https://example.org/"]))
        verify(!Views.hasBookFile([]))
        verify(!Views.hasBookFile(null))
        compare(Views.dropText(true), "Drop EPUB, PDF, CBZ and CBR files to add them")
        compare(Views.dropText(false), "Only EPUB, PDF, CBZ and CBR books can be added")
    }

    function test_navigationKeys() {
        for (const key of [Qt.Key_Left, Qt.Key_Up, Qt.Key_Right, Qt.Key_Down, Qt.Key_PageUp, Qt.Key_PageDown,
                           Qt.Key_Home, Qt.Key_End])
            verify(Views.isNavigationKey(key), key)
        for (const key of [Qt.Key_Return, Qt.Key_Enter, Qt.Key_Space, Qt.Key_Escape, Qt.Key_A, Qt.Key_Tab])
            verify(!Views.isNavigationKey(key), key)
    }

    function test_narrow() {
        verify(!Views.narrow(1024))
        verify(Views.narrow(1023))
    }

    function test_channels_data() {
        return [
            { tag: "release", channel: "release", unavailable: false, note: "" },
            { tag: "release, feed missing", channel: "release", unavailable: true, note: "" },
            { tag: "beta", channel: "beta", unavailable: false, note: "Beta versions come first and may have more bugs." },
            { tag: "canary", channel: "canary", unavailable: false, note: "Canary builds are for testing inside Paperloom." },
            { tag: "canary, feed missing", channel: "canary", unavailable: true, note: "This canary link no longer works. Open the current one." },
            { tag: "unknown", channel: "nightly", unavailable: false, note: "" }
        ]
    }

    function test_channels(data) {
        compare(Views.channelNote(data.channel, data.unavailable), data.note)
    }

    function test_channelOptions() {
        compare(Views.channelOptions("").map(o => o.value), ["release", "beta"])
        compare(Views.channelOptions("k1").map(o => o.value), ["release", "beta", "canary"])
        compare(Views.channelOptions("k1").map(o => o.text), ["Stable", "Beta", "Canary"])
    }

    function test_settingsColumnWidth() {
        compare(Views.settingsColumnWidth(1000, 24), 464)
    }
}
