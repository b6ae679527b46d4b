import QtQuick
import QtQuick.Controls
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import Core
import SortFilterProxyModel
import PagesTest
import PaperloomPdfTest
import PaperloomTest
import Themes

// The reader page around a stand-in book view: the reading position asked of
// the fake service and of the real DataStore on a test database, and stored;
// the start highlight; highlights, tags and bookmarks reaching the store;
// Back, full screen and Esc; the footer's labels; the voices and the
// debounced playing state; the page's paper in the book's scheme.
TestCase {
    id: testCase
    name: "BookReader"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    readonly property int user: 7
    readonly property int bookId: 31
    property var expiredDates: []

    FakeServer { id: fake }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        ReadingPosition { id: positions; userId: testCase.user }
        Highlights { id: serviceHighlights }
        LibraryHighlights { id: serviceLibraryHighlights }
        RemoteTtsCredentials { id: credentials }
    }

    RestService {
        id: speech
        url: fake.url + "/speech"
        timeout: 3000
        RemoteVoices { id: voices }
    }

    HighlightsSync { id: syncQueue; highlights: serviceHighlights }

    ListModel { id: colors }

    ListModel { id: books }
    // What the shelf's list becomes once it is fetched again.
    ListModel { id: refetchedBooks }

    SortFilterProxyModel {
        id: oneBook
        sourceModel: books
        filters: ExpressionFilter { expression: model.localId === testCase.bookId }
    }

    ReadingPositionModel { id: readingPositions }

    // What the main window does with the local store's answers.
    Connections {
        target: DataStore
        function onReadingPositionForBookUpdated(localBookId, position) {
            readingPositions.updateReadingPositionFromDb(localBookId, position)
        }
    }

    Component {
        id: readerComponent
        BookReader {
            width: testCase.width
            height: testCase.height
            bookModelByLocalId: oneBook
            highlightsRestApi: serviceHighlights
            highlightsSync: syncQueue
            readerPositionRestApi: positions
            remoteVoicesApi: voices
            remoteTtsCredentialsApi: credentials
            highlightColorsModel: colors
            libraryHighlights: serviceLibraryHighlights
            readingPositionModel: readingPositions
            epubViewUrl: Qt.resolvedUrl("StubReader.qml")
            onBookExpired: returnDate => testCase.expiredDates = testCase.expiredDates.concat([returnDate])
        }
    }

    Component { id: spyComponent; SignalSpy {} }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function initTestCase() {
        verify(PdfStoreStarter.start(PdfStore))
        verify(TestStore.open())
        TestStore.setUserId(user)
        // Voices are answered from the test's own list.
        fake.setCollection("speech/voices", [
            { identifier: "en1", name: "English", lang: "en_US" },
            { identifier: "fr1", name: "French", lang: "fr_FR" },
            { identifier: "multi", name: "Many", lang: "de_DE", langs: ["de_DE", "en_GB"] },
            { identifier: "plain", name: "Any" }
        ])
    }

    function init() {
        fake.reset()
        fake.setCollection("speech/voices", [
            { identifier: "en1", name: "English", lang: "en_US" },
            { identifier: "fr1", name: "French", lang: "fr_FR" },
            { identifier: "multi", name: "Many", lang: "de_DE", langs: ["de_DE", "en_GB"] },
            { identifier: "plain", name: "Any" }
        ])
        TestStore.setGuest(false)
        TestStore.setUserId(user)
        // Credentials are asked for again by each opening.
        credentials.expiresAt = 0
        for (const table of ["highlights", "reading_positions", "books"])
            TestStore.sql("DELETE FROM " + table + ";")
        readingPositions.clearReadingPositions()
        oneBook.sourceModel = books
        books.clear()
    }

    // A file that is there: a book whose file is gone opens no view.
    readonly property string taleFile: decodeURIComponent(
        Qt.resolvedUrl("../../../data/epub/moby-dick.epub").toString().replace(/^file:\/\//, ""))

    function addBook(fields) {
        const row = Object.assign({
            localId: bookId, remoteId: -1, title: "A <b>Tale</b>", path: taleFile,
            contentType: "application/epub+zip", expires_at: "", language: "English", languageCode: "en"
        }, fields || {})
        TestStore.sql("INSERT OR IGNORE INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, :u, :p, :m);",
                      { ":l": row.localId, ":r": row.remoteId, ":u": user, ":p": row.path,
                        ":m": TestStore.json({ id: row.remoteId, title: row.title }) })
        row.bookEntry = { local_id: row.localId, remote_id: row.remoteId, title: row.title }
        books.append(row)
    }

    function open(fields, props) {
        addBook(fields)
        const reader = createTemporaryObject(readerComponent, testCase, props || {})
        verify(reader)
        const page = findChild(reader, "bookReaderPage_0")
        verify(page)
        tryVerify(() => page.bookView.item !== null)
        return { reader: reader, page: page, view: page.bookView.item }
    }

    function child(reader, name) {
        const found = findChild(reader, name)
        verify(found, name)
        return found
    }

    // ---- the list the book was opened from

    // The shelf goes on changing its list while the book is read (the book
    // just left moves to the front of the Continue row, the row is fetched
    // again): the book keeps its page and its view, its data followed in
    // place. Only the book's row going for good ends the view, closed first.
    function test_bookKeptWhileItsListChanges_data() {
        return [
            { tag: "moved to the front", change: "move" },
            { tag: "fetched again into the same list", change: "refetch" },
            { tag: "another list put in place", change: "reset" },
            { tag: "its title updated", change: "update", title: "A Tale Retold" },
            { tag: "a book put before it", change: "insert" },
            { tag: "deleted", change: "remove", gone: true },
        ]
    }
    function test_bookKeptWhileItsListChanges(data) {
        addBook({ localId: 40, title: "Before" })
        addBook({ localId: 41, title: "Between" })
        const opened = open()
        const created = spy(opened.page.bookView, "itemChanged")
        // Read as it happens: a view that ends is not there to ask after.
        let closes = 0
        opened.view.callsChanged.connect(() => { closes = opened.view.callsOf("closeView").length })
        const rows = []
        for (let i = 0; i < books.count; ++i)
            rows.push(Object.assign({}, books.get(i)))
        switch (data.change) {
        case "move":
            books.move(books.count - 1, 0, 1)
            break
        case "refetch":
            books.clear()
            for (const row of rows.reverse())
                books.append(row)
            break
        case "reset":
            refetchedBooks.clear()
            for (const row of rows)
                refetchedBooks.append(row)
            oneBook.sourceModel = refetchedBooks
            break
        case "update":
            books.setProperty(books.count - 1, "title", data.title)
            break
        case "insert":
            books.insert(0, Object.assign({}, rows[0], { localId: 42, title: "Newer" }))
            break
        case "remove":
            books.remove(books.count - 1)
            break
        }
        wait(50)
        if (data.gone) {
            tryVerify(() => findChild(opened.reader, "bookReaderPage_0") === null, 1000)
            compare(closes, 1)
            return
        }
        compare(findChild(opened.reader, "bookReaderPage_0"), opened.page)
        compare(opened.page.bookView.item, opened.view)
        compare(created.count, 0)
        compare(closes, 0)
        compare(opened.reader.readingLocalId, bookId)
        compare(opened.view.title, data.title || "A <b>Tale</b>")
    }

    // ---- reading position

    // Nothing to wait for from the service: the book opens at its place
    // without the pause kept for the service's answer, and is asked once.
    function test_noServiceIdAsksTheLocalStoreAtOnce() {
        const asked = spy(DataStore, "readingPositionForBookDoesNotExist")
        const updated = spy(DataStore, "readingPositionForBookUpdated")
        const opened = open()
        tryVerify(() => asked.count + updated.count === 1, 1000)
        wait(2300)
        compare(asked.count + updated.count, 1)
        compare(fake.requestCount("GET", "books/*/reading-position"), 0)
    }

    function test_serviceFailureAsksTheLocalStoreAtOnce() {
        fake.refuse("GET", "books/*/reading-position", 500)
        const asked = spy(DataStore, "readingPositionForBookDoesNotExist")
        ignoreWarning(/Failed to retrieve from the server reading position for book: A <b>Tale<\/b>/)
        open({ remoteId: 900 })
        tryCompare(asked, "count", 1, 1500)
        // The timer's end asks nothing more.
        wait(2300)
        compare(asked.count, 1)
    }

    function test_servicePositionApplied_data() {
        return [
            { tag: "this book and user", user: 7, local: 31, applied: true },
            { tag: "another user", user: 8, local: 31, applied: false },
            { tag: "another book", user: 7, local: 32, applied: false },
        ]
    }
    function test_servicePositionApplied(data) {
        const opened = open({ remoteId: 900 })
        const position = { chapter_index: 3, percentage: 0.25, page_position_in_book: 0.25,
                           updated_at: "2030-01-01T10:00:00Z" }
        positions.readingPositionReceived({ local_id: data.local, remote_id: 900 }, data.user, position)
        if (data.applied) {
            tryVerify(() => opened.view.callsOf("applyReadingPosition").length > 0, 1000)
            compare(opened.view.callsOf("applyReadingPosition")[0]["chapter_index"], 3)
        } else {
            wait(100)
            compare(opened.view.callsOf("applyReadingPosition").filter(p => p["chapter_index"] === 3).length, 0)
        }
    }

    function test_positionStoredAsPending() {
        const opened = open()
        const position = { chapter_index: 2, page_position_in_book: 0.4, percentage: 0.4,
                           updated_at: "2031-02-03T04:05:06Z", cfi: "epubcfi(/6/6!/4/2)" }
        opened.view.updateReadingPosition(position)
        const found = spy(DataStore, "readingPositionForBookUpdated")
        DataStore.requestReadingPositionForBook(bookId, user)
        tryVerify(() => found.signalArguments.some(a => a[0] === bookId && a[1].metadata["chapter_index"] === 2), 3000)
        const stored = found.signalArguments.find(a => a[1].metadata["chapter_index"] === 2)[1]
        compare(stored.metadata["cfi"], "epubcfi(/6/6!/4/2)")
        compare(stored["sync_status"], 1)
        const rows = TestStore.sql("SELECT sync_status FROM reading_positions WHERE local_id = :b;", { ":b": bookId })
        compare(rows.length, 1)
        compare(Number(rows[0][0]), 1)
    }

    // ---- the last page turned, kept

    readonly property string comicFile: decodeURIComponent(
        Qt.resolvedUrl("../../../data/comic/Captain_Science__001.cbz").toString().replace(/^file:\/\//, ""))
    readonly property string pdfFile: decodeURIComponent(
        Qt.resolvedUrl("../../../data/pdf/basicapi.pdf").toString().replace(/^file:\/\//, ""))

    // The book opened again in the same run, by a reader page of its own.
    function reopen() {
        const reader = createTemporaryObject(readerComponent, testCase)
        verify(reader)
        const page = findChild(reader, "bookReaderPage_0")
        verify(page)
        tryVerify(() => page.bookView.item !== null)
        return { reader: reader, page: page, view: page.bookView.item }
    }

    // Where the view is: the page index its bookmark would name.
    function pageShown(view) {
        const place = view.bookmarkHere()
        return place ? place["chapter_index"] : -1
    }

    // A page turned, another a little over a second later and Back at once:
    // the book opens again on the page turned last. The first turn is kept
    // a second after it, in the same second of the clock as the last one,
    // which Back keeps at once.
    function test_lastTurnKeptForReopening_data() {
        const books = [
            { kind: "comic", path: comicFile, type: "application/vnd.comicbook+zip" },
            { kind: "pdf", path: pdfFile, type: "application/pdf" },
        ]
        const timings = [{ gap: 1100, close: 0 }, { gap: 1100, close: 400 }, { gap: 1400, close: 200 }]
        const rows = []
        for (const book of books) {
            for (const timing of timings)
                rows.push(Object.assign({ tag: book.kind + ", turns " + timing.gap + " ms apart, Back "
                                              + timing.close + " ms after" }, book, timing))
        }
        return rows
    }
    function test_lastTurnKeptForReopening(data) {
        const first = open({ path: data.path, contentType: data.type })
        tryVerify(() => first.view.ready, 30000, "the book open")
        tryVerify(() => pageShown(first.view) === 0, 5000)
        // A turn as the reader makes it: the comic's key, the PDF's slider
        // (the PDF's keys scroll its pages).
        const turn = function () {
            const before = pageShown(first.view)
            if (data.kind === "comic")
                keyClick(Qt.Key_Right)
            else
                first.page.bookView.jumpToPosition(before + 2)
            verify(pageShown(first.view) > before, "turned")
        }
        // Early in a second of the clock, so that both saves fall in the next.
        tryVerify(() => Date.now() % 1000 < 100, 2000)
        turn()
        wait(data.gap)
        turn()
        const last = pageShown(first.view)
        if (data.close > 0)
            wait(data.close)
        mouseClick(child(first.reader, "backButton"))
        first.reader.destroy()
        wait(0)

        const again = reopen()
        tryVerify(() => again.view.ready, 30000, "the book open again")
        tryVerify(() => pageShown(again.view) === last, 5000, "on the page turned last")
        compare(readingPositions.readingPositionForBook(bookId)["chapter_index"], last)
        const rows = TestStore.sql("SELECT json_extract(metadata, '$.chapter_index') FROM reading_positions "
                                   + "WHERE local_id = :b;", { ":b": bookId })
        compare(rows.length, 1)
        compare(Number(rows[0][0]), last)
    }

    // ---- start highlight

    function test_startHighlightRetriedWhileSettling() {
        const highlight = { chapter_index: 4, start_offset: 10, cfi: "epubcfi(/6/8!/4/2)" }
        const opened = open({}, { startHighlight: highlight })
        opened.view.settles = true
        opened.view.ready = true
        tryVerify(() => opened.view.callsOf("settling").length >= 2, 1000)
        compare(opened.view.callsOf("goToHighlight").length, 0)
        opened.view.settles = false
        tryCompare(opened.page, "atHighlight", true, 1000)
        compare(opened.view.callsOf("goToHighlight"), [highlight])
        // A position coming afterwards does not move the book.
        readingPositions.updateReadingPositionFromNetwork(bookId, { chapter_index: 1, percentage: 0.1,
                                                                    updated_at: "2035-01-01T00:00:00Z" })
        wait(50)
        compare(opened.view.callsOf("applyReadingPosition").length, 0)
    }

    // ---- highlights, tags, bookmarks

    function test_highlightsReachTheStore() {
        const opened = open()
        const added = spy(DataStore, "highlightAddedSuccessfully")
        opened.view.highlightCreated({ chapter_index: 1, start_offset: 3, end_offset: 9, quote_text: "quoted",
                                       color: "#ffcc00", cfi: "epubcfi(/6/4!/4/2,/1:3,/1:9)" })
        tryCompare(added, "count", 1, 3000)
        const rows = TestStore.sql("SELECT local_id, sync_status FROM highlights WHERE local_book_id = :b;", { ":b": bookId })
        compare(rows.length, 1)
        compare(Number(rows[0][1]), 1)
        const localHighlightId = Number(rows[0][0])
        tryVerify(() => opened.page.bookView.highlightModel.highlightEntryForLocalId(localHighlightId).color === "#ffcc00")

        opened.view.highlightDeleteRequested(localHighlightId)
        tryVerify(() => Number(TestStore.sql("SELECT sync_status FROM highlights WHERE local_id = :h;",
                                             { ":h": localHighlightId })[0][0]) === 2, 3000)
    }

    function test_tagsConfirmed_data() {
        return [
            { tag: "changed", confirmed: ["b", "c"], stored: true },
            { tag: "same in another order", confirmed: ["b", "a"], stored: false },
        ]
    }
    function test_tagsConfirmed(data) {
        addBook()
        TestStore.sql("INSERT INTO highlights (local_id, remote_id, sync_status, timestamp, added_at, local_book_id, metadata) "
                      + "VALUES (55, -1, 0, 0, 1717236000000, :b, :m);",
                      { ":b": bookId, ":m": TestStore.json({ quote_text: "q", color: "#00ff00", tags: ["a", "b"],
                                                             added_at: "2024-06-01T10:00:00.000Z" }) })
        const reader = createTemporaryObject(readerComponent, testCase, {})
        const page = findChild(reader, "bookReaderPage_0")
        const model = page.bookView.highlightModel
        tryVerify(() => model.highlightEntryForLocalId(55).color === "#00ff00", 3000)
        const dialog = child(reader, "highlightTagsDialog")
        const updated = spy(DataStore, "highlightUpdated")
        page.bookView.highlightTagsEditRequested(55)
        compare(dialog.target, { localBookId: bookId, localHighlightId: 55 })
        compare(dialog.tags, ["a", "b"])
        dialog.confirmed(data.confirmed)
        dialog.close()
        if (data.stored) {
            tryCompare(updated, "count", 1, 3000)
            tryCompare(model.highlightEntryForLocalId(55), "tags", data.confirmed)
            const rows = TestStore.sql("SELECT sync_status FROM highlights WHERE local_id = 55;")
            compare(Number(rows[0][0]), 1)
        } else {
            wait(300)
            compare(updated.count, 0)
        }
    }

    // Without a target nothing is stored.
    function test_tagsWithoutTarget() {
        const opened = open()
        const dialog = child(opened.reader, "highlightTagsDialog")
        const updated = spy(DataStore, "highlightUpdated")
        dialog.target = null
        dialog.tags = ["a"]
        dialog.confirmed(["z"])
        wait(300)
        compare(updated.count, 0)
    }

    function test_bookmarkAddedAndRemoved() {
        const opened = open()
        opened.view.ready = true
        const button = child(opened.reader, "bookmarkButton")
        tryVerify(() => button.visible)
        compare(button.text, "Add bookmark")
        opened.view.place = null
        mouseClick(button)
        compare(DataStore.bookmarks.bookmarks(bookId).length, 0)
        opened.view.place = { chapter_index: 2, page_position_in_book: 0.2, page_position_in_chapter: 0, cfi: "c1",
                              title: "Chapter 2" }
        mouseClick(button)
        tryCompare(DataStore.bookmarks.bookmarks(bookId), "length", 1)
        opened.view.place = { chapter_index: 2, page_position_in_book: 0.21, page_position_in_chapter: 0.01, cfi: "c2",
                              title: "Chapter 2" }
        mouseClick(button)
        tryVerify(() => DataStore.bookmarks.bookmarks(bookId).length === 2)
        opened.view.bookmarksInView = ["c1", "c2"]
        // The ribbon reads the store again when it changes.
        DataStore.bookmarks.open(bookId, -1)
        tryCompare(button, "text", "Remove bookmark")
        mouseClick(button)
        tryVerify(() => DataStore.bookmarks.bookmarks(bookId).length === 0)
    }

    // The keys of a desktop reader: the text size (or zoom) as the settings'
    // buttons change it, and the bookmark ribbon.
    function test_zoomKeys_data() {
        return [
            { tag: "ctrl plus", key: Qt.Key_Plus, modifiers: Qt.ControlModifier, call: "zoomIn" },
            { tag: "ctrl equals", key: Qt.Key_Equal, modifiers: Qt.ControlModifier, call: "zoomIn" },
            { tag: "ctrl minus", key: Qt.Key_Minus, modifiers: Qt.ControlModifier, call: "zoomOut" },
            { tag: "ctrl 0", key: Qt.Key_0, modifiers: Qt.ControlModifier, call: "resetScale" },
        ]
    }

    function test_zoomKeys(data) {
        const opened = open()
        opened.view.ready = true
        opened.reader.forceActiveFocus()
        keyClick(data.key, data.modifiers)
        compare(opened.view.callsOf(data.call).length, 1, data.call)
        for (const other of ["zoomIn", "zoomOut", "resetScale"]) {
            if (other !== data.call)
                compare(opened.view.callsOf(other).length, 0, other)
        }
        // Before the book is ready there is nothing to size.
        opened.view.ready = false
        keyClick(data.key, data.modifiers)
        compare(opened.view.callsOf(data.call).length, 1)
    }

    function test_bookmarkKey() {
        const opened = open()
        opened.view.ready = true
        const button = child(opened.reader, "bookmarkButton")
        tryVerify(() => button.visible)
        opened.reader.forceActiveFocus()
        opened.view.place = { chapter_index: 1, page_position_in_book: 0.1, page_position_in_chapter: 0, cfi: "k1",
                              title: "Chapter 1" }
        keyClick(Qt.Key_D, Qt.ControlModifier)
        tryCompare(DataStore.bookmarks.bookmarks(bookId), "length", 1)
        opened.view.bookmarksInView = ["k1"]
        DataStore.bookmarks.open(bookId, -1)
        tryCompare(button, "text", "Remove bookmark")
        keyClick(Qt.Key_D, Qt.ControlModifier)
        tryVerify(() => DataStore.bookmarks.bookmarks(bookId).length === 0)
    }

    // With no voice to offer the picker says what can be done: a guest is
    // sent to sign in, a failed list is asked for again.
    function test_voicePickerActions() {
        fake.answer("GET", "speech/voices", { voices: [] })
        credentials.expiresAt = Date.now() + 3600000
        const opened = open()
        const signIn = spy(opened.reader, "signInRequested")
        opened.view.voiceNeeded()
        const popupLoader = child(opened.reader, "voicesPopupLoader")
        tryVerify(() => popupLoader.item !== null && popupLoader.item.opened, 3000)
        const picker = popupLoader.item
        tryVerify(() => picker.remoteVoicesReceived, 3000, "the service's answer reaches the picker")
        fake.clearRequests()
        picker.voicesRetryRequested()
        tryVerify(() => fake.requestCount("GET", "speech/voices") === 1, 3000)
        picker.signInRequested()
        compare(signIn.count, 1)
    }

    // ---- header, full screen, footer

    function test_backWithPanelsAndWithout() {
        const opened = open()
        const back = spy(opened.reader, "backPressed")
        const panels = opened.page.panels
        panels.open("contents")
        verify(panels.bookCovered)
        mouseClick(child(opened.reader, "backButton"))
        compare(back.count, 0)
        verify(!panels.bookCovered)
        compare(opened.view.callsOf("closePopup").length, 1)
        mouseClick(child(opened.reader, "backButton"))
        compare(back.count, 1)
        compare(opened.view.callsOf("closeView").length, 1)
    }

    // The message of a book that cannot be opened, closed: back to the
    // shelf, as Back does.
    function test_unreadableBookLeavesOnItsMessageClosed() {
        const opened = open()
        const back = spy(opened.reader, "backPressed")
        opened.view.failureDismissed()
        compare(back.count, 1)
        compare(opened.view.callsOf("closeView").length, 1)
    }

    function test_titleIsPlainText() {
        const opened = open()
        const title = child(opened.reader, "bookTitle")
        compare(title.text, "A <b>Tale</b>")
        compare(title.textFormat, Text.PlainText)
        opened.view.pageLabel = "<i>iv</i>"
        compare(child(opened.reader, "pageLabel").textFormat, Text.PlainText)
    }

    function test_fullScreenAndEsc() {
        const opened = open()
        const window = opened.reader.Window.window
        verify(window)
        const before = window.visibility
        opened.reader.setFullScreen(true)
        tryCompare(opened.reader, "fullScreen", true, 2000)
        // The book keeps the bars' room: a bar opening over it covers no
        // text, and nothing is laid out again.
        compare(opened.page.bookTop, 64)
        compare(opened.page.bookView.bottomInset, 78)
        // Esc goes to a panel over the book first.
        opened.view.keysToBook = false
        opened.view.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        wait(100)
        verify(opened.reader.fullScreen)
        opened.view.keysToBook = true
        keyClick(Qt.Key_Escape)
        tryCompare(opened.reader, "fullScreen", false, 2000)
        compare(opened.page.bookTop, 64)
        compare(window.visibility, before)
    }

    // In full screen the header and the footer fold to strips, yet Tab
    // reaches their controls ("Exit fullscreen" among them), each drawn
    // with its ring as it has the keys, and no Tab stop is one not drawn.
    function test_fullScreenTabRound() {
        const opened = open()
        opened.view.ready = true
        opened.reader.setFullScreen(true)
        tryCompare(opened.reader, "fullScreen", true, 2000)
        mouseMove(testCase, testCase.width / 2, testCase.height / 2)
        const header = child(opened.reader, "readerHeader")
        tryVerify(() => !header.open, 2000)
        const exit = child(opened.reader, "fullScreenButton")
        const drawn = item => {
            if (!item.visible || item.width <= 0 || item.height <= 0)
                return false
            for (let at = item; at; at = at.parent) {
                if (at.opacity <= 0)
                    return false
            }
            const corner = item.mapToItem(testCase, 0, 0)
            return corner.x >= 0 && corner.y >= 0 && corner.x + item.width <= testCase.width
                && corner.y + item.height <= testCase.height
        }
        opened.page.bookView.forceActiveFocus(Qt.TabFocusReason)
        let reachedExit = false
        const hidden = []
        for (let i = 0; i < 30; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.activeFocusItem
            verify(focused)
            if (!drawn(focused))
                hidden.push(i + ": " + focused + " " + (focused.Accessible ? focused.Accessible.name : ""))
            if (focused === exit) {
                reachedExit = true
                verify(header.open)
                verify(exit.visualFocus, "\"Exit fullscreen\" wears its ring")
            }
        }
        verify(reachedExit, "Tab reaches \"Exit fullscreen\"")
        verify(hidden.length === 0, hidden.join("; "))
        // Space on it leaves full screen.
        exit.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(opened.reader, "fullScreen", false, 2000)
    }

    // In full screen Tab and Shift+Tab walk every control the windowed page
    // walks (the full-screen button leaving full screen instead of entering
    // it), Tab in the windowed page's order and Shift+Tab in its reverse;
    // each control has the keys with its ring and its bar open.
    function test_fullScreenTabWalksEveryControl() {
        const opened = open()
        opened.view.ready = true
        opened.view.backEnabled = true
        mouseMove(testCase, testCase.width / 2, testCase.height / 2)
        const nameOf = item => {
            const name = item.Accessible ? item.Accessible.name : ""
            return name === "Exit fullscreen" ? "Enter fullscreen" : (name || String(item))
        }
        // The names one round of `key` goes through from the book's view,
        // back to it.
        const round = key => {
            opened.page.bookView.forceActiveFocus(Qt.TabFocusReason)
            const names = []
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab, key === "backtab" ? Qt.ShiftModifier : Qt.NoModifier)
                const focused = testCase.Window.activeFocusItem
                verify(focused)
                if (opened.page.bookView.item && (focused === opened.page.bookView.item
                                                  || focused === opened.page.bookView))
                    return names
                if (names.length > 0 && names[0] === nameOf(focused))
                    return names
                if (opened.reader.fullScreen) {
                    for (const bar of [child(opened.reader, "readerHeader"), child(opened.reader, "readerFooter")]) {
                        if (bar.holds(focused) && focused !== bar) {
                            verify(bar.open, nameOf(focused) + ": its bar is open")
                            verify(focused.visualFocus, nameOf(focused) + " wears its ring")
                        }
                    }
                }
                if (opened.reader.fullScreen && (focused === child(opened.reader, "readerHeader")
                                                 || focused === child(opened.reader, "readerFooter")))
                    fail("the keys stay on a folded bar: " + names.join(" | "))
                names.push(nameOf(focused))
            }
            fail(key + " went round without coming back: " + names.join(" | "))
        }
        const windowed = round("tab")
        const windowedBack = round("backtab")
        verify(windowed.length >= 8, windowed.join(" | "))
        compare(windowedBack.join(" | "), windowed.slice().reverse().join(" | "))
        opened.reader.setFullScreen(true)
        try {
            tryCompare(opened.reader, "fullScreen", true, 2000)
            tryVerify(() => !child(opened.reader, "readerHeader").open, 2000)
            compare(round("tab").join(" | "), windowed.join(" | "))
            compare(round("backtab").join(" | "), windowedBack.join(" | "))
            // Again, the bars having had the keys: each starts over at its
            // first control, or its last.
            compare(round("tab").join(" | "), windowed.join(" | "))
            compare(round("backtab").join(" | "), windowedBack.join(" | "))
        } finally {
            opened.reader.setFullScreen(false)
            tryCompare(opened.reader, "fullScreen", false, 2000)
        }
    }

    // F11 enters and leaves full screen, once a press. Where the desktop's
    // standard full-screen keys hold F11 as well (Windows, KDE, and this
    // test's platform), the standard key beside "F11" bound it twice: Qt
    // reported every press as ambiguous and nothing happened.
    function test_fullScreenKey() {
        const opened = open()
        // A Shortcut is no item: it is looked for among the items' data.
        let shortcut = null
        for (const pending = [opened.reader]; pending.length > 0 && !shortcut;) {
            const object = pending.pop()
            if (object.objectName === "fullScreenShortcut")
                shortcut = object
            else if (object.data)
                pending.push(...Array.from(object.data).filter(o => o))
        }
        verify(shortcut)
        const ambiguous = spy(shortcut, "activatedAmbiguously")
        opened.reader.forceActiveFocus()
        keyClick(Qt.Key_F11)
        tryCompare(opened.reader, "fullScreen", true, 2000)
        keyClick(Qt.Key_F11)
        tryCompare(opened.reader, "fullScreen", false, 2000)
        compare(ambiguous.count, 0)
        const sequences = Array.from(shortcut.sequences).map(s => String(s))
        compare(sequences.filter(s => s === "F11").length, 1, sequences.join(", "))
    }

    function test_footerLabels_data() {
        return [
            { tag: "relative", fixed: false, progress: 413, pageCount: 1000, expected: "41.3%", minimum: 0,
              said: "41 %", saidAtEnd: "100 %" },
            { tag: "pages", fixed: true, progress: 12, pageCount: 300, expected: "12 of 300", minimum: 1,
              said: "page 12 of 300", saidAtEnd: "page 300 of 300" },
        ]
    }
    function test_footerLabels(data) {
        const opened = open()
        opened.view.isFixedLayout = data.fixed
        opened.view.pageCount = data.pageCount
        opened.view.ready = true
        const progress = child(opened.reader, "progressLabel")
        compare(progress.text, "")
        opened.view.currentPage = data.progress
        compare(progress.text, data.expected)
        compare(child(opened.reader, "progressSlider").value, data.progress)
        // A screen reader names the slider by what it shows.
        compare(child(opened.reader, "progressSlider").Accessible.name, "Reading progress")
        // And is told its range and where in it the book is, as the bridge
        // hands out the slider's value.
        const told = AccessibleProbe.of(child(opened.reader, "progressSlider"))
        compare(told.minimum, data.minimum)
        compare(told.maximum, data.pageCount)
        compare(told.current, data.progress)
        // The value in words, as the slider's description.
        compare(told.description, data.said)
        // Kept as the place changes.
        opened.view.currentPage = data.pageCount
        compare(AccessibleProbe.of(child(opened.reader, "progressSlider")).description, data.saidAtEnd)
    }

    function test_pagesLeft_data() {
        return [
            { tag: "second of three", screens: 3, current: 1, text: "1 page left", shown: true },
            { tag: "third of three", screens: 3, current: 2, text: "Last page", shown: true },
            { tag: "first of five", screens: 5, current: 0, text: "4 pages left", shown: true },
            { tag: "no screens", screens: 0, current: 0, text: "", shown: false },
        ]
    }
    function test_pagesLeft(data) {
        const opened = open()
        opened.view.ready = true
        opened.view.screensInChapter = data.screens
        opened.view.currentScreenInChapter = data.current
        const label = child(opened.reader, "pagesLeft")
        compare(label.visible, data.shown)
        if (data.shown)
            compare(label.text, data.text)
    }

    function test_expiredLoan_data() {
        return [
            { tag: "ended", expires: "2001-05-06T10:00:00Z", expired: true },
            { tag: "running", expires: "2099-05-06T10:00:00Z", expired: false },
            { tag: "not lent", expires: "", expired: false },
        ]
    }
    function test_expiredLoan(data) {
        expiredDates = []
        open({ expires_at: data.expires })
        compare(expiredDates, data.expired ? [Utils.localizedDate(data.expires)] : [])
    }

    // ---- voices

    function test_voicesAtOpening_data() {
        return [
            { tag: "signed in", guest: false, asked: 1 },
            { tag: "guest", guest: true, asked: 0 },
        ]
    }
    function test_voicesAtOpening(data) {
        TestStore.setGuest(data.guest)
        // What the last test's page asked for has reached the fake.
        wait(300)
        fake.clearRequests()
        credentials.expiresAt = 0
        const opened = open()
        wait(300)
        compare(fake.requestCount("GET", "speech/voices") > 0, data.asked > 0)
        compare(fake.requestCount("GET", "tts/credentials"), data.asked)
        TestStore.setGuest(false)
    }

    // Select Voice with spent credentials: fresh ones are fetched first and
    // the voices are asked for only once they have come, and only once even
    // when more credentials arrive later; with good credentials the voices
    // are asked for at once; a guest asks for nothing. The picker opens in
    // every case.
    function test_selectVoiceRefreshesCredentialsFirst_data() {
        return [
            { tag: "spent credentials", guest: false, fresh: false },
            { tag: "good credentials", guest: false, fresh: true },
            { tag: "guest", guest: true, fresh: false },
        ]
    }
    function test_selectVoiceRefreshesCredentialsFirst(data) {
        TestStore.setGuest(data.guest)
        fake.answer("GET", "speech/voices", { voices: [
            { identifier: "en1", name: "English", lang: "en_US" },
            { identifier: "fr1", name: "French", lang: "fr_FR" },
            { identifier: "multi", name: "Many", lang: "de_DE", langs: ["de_DE", "en_GB"] },
            { identifier: "plain", name: "Any" }
        ] })
        const opened = open()
        // What the opening asked for has been answered.
        if (!data.guest)
            tryVerify(() => opened.reader.remoteTtsVoicesModel.count === 4 && !credentials.isTokenExpired(), 3000)
        wait(200)
        fake.clearRequests()
        credentials.expiresAt = data.fresh ? Date.now() + 3600000 : 0
        fake.delay("GET", "tts/credentials", 600)
        const received = spy(credentials, "ttsCapabilitiesReceived")

        // The view has no voice that can read: the page offers the voices.
        opened.view.voiceNeeded()
        const popupLoader = child(opened.reader, "voicesPopupLoader")
        verify(popupLoader.active)
        tryVerify(() => popupLoader.item !== null && popupLoader.item.opened, 3000)
        // Both lists of the picker are the page's, filtered for the book.
        verify(popupLoader.item.filteredRemoteVoicesModel !== null)
        verify(popupLoader.item.filteredLocalVoicesMetadataModel !== null)

        wait(300)
        if (data.guest) {
            compare(fake.requestCount("GET", "tts/credentials"), 0)
            compare(fake.requestCount("GET", "speech/voices"), 0)
            wait(600)
            compare(fake.requestCount("GET", "tts/credentials"), 0)
            compare(fake.requestCount("GET", "speech/voices"), 0)
        } else if (data.fresh) {
            compare(fake.requestCount("GET", "tts/credentials"), 0)
            compare(fake.requestCount("GET", "speech/voices"), 1)
        } else {
            // Still waiting for the credentials: no voices asked for yet.
            compare(fake.requestCount("GET", "tts/credentials"), 1)
            compare(received.count, 0)
            compare(fake.requestCount("GET", "speech/voices"), 0)
            tryCompare(received, "count", 1, 3000)
            verify(!credentials.isTokenExpired())
            tryVerify(() => fake.requestCount("GET", "speech/voices") === 1, 3000, "voices after the credentials")
            // The handler waiting for the credentials has gone with them.
            credentials.requestTtsTokens()
            tryCompare(received, "count", 2, 3000)
            wait(300)
            compare(fake.requestCount("GET", "speech/voices"), 1)
        }
        TestStore.setGuest(false)
    }

    function test_voicesFilteredByLanguage() {
        fake.answer("GET", "speech/voices", { voices: [
            { identifier: "en1", name: "English", lang: "en_US" },
            { identifier: "fr1", name: "French", lang: "fr_FR" },
            { identifier: "multi", name: "Many", lang: "de_DE", langs: ["de_DE", "en_GB"] },
            { identifier: "plain", name: "Any" }
        ] })
        const opened = open({ languageCode: "en" })
        const filtered = opened.page.bookView.filteredVoicesModel
        tryVerify(() => opened.reader.remoteTtsVoicesModel.count === 4, 3000)
        const names = []
        for (let i = 0; i < filtered.count; ++i)
            names.push(filtered.get(i, "identifier"))
        compare(names.sort(), ["en1", "multi", "plain"])
    }

    // A narration that cannot play: Play stays on for the voice and says
    // why, to the pointer and to a screen reader; with nothing to say, it
    // says nothing more than its name.
    function test_playSaysWhyTheNarrationDoesNotPlay() {
        const opened = open()
        opened.view.ready = true
        const play = child(opened.reader, "playButton")
        compare(AccessibleProbe.of(play).description, "")
        opened.view.speaks = false
        verify(!play.enabled)
        const note = "This book’s narration can’t be played: its sound is missing from the book. A voice reads it instead."
        opened.view.narrationNote = note
        opened.view.speaks = true
        verify(play.enabled)
        const told = AccessibleProbe.of(play)
        compare(told.name, "Play")
        compare(told.description, note)
        waitForRendering(opened.reader)
        mouseMove(play, play.width / 2, play.height / 2)
        tryVerify(() => play.ToolTip.visible && play.ToolTip.toolTip.opened, 3000, "the reason shows")
        compare(play.ToolTip.text, note)
        mouseClick(play)
        compare(opened.view.callsOf("startPlayingMedia").length, 1)
        tryVerify(() => !play.ToolTip.visible, 2000)
        // Nothing to tell once the narration can play.
        mouseMove(opened.reader, 5, 5)
        tryVerify(() => !play.hovered)
        opened.view.narrationNote = ""
        mouseMove(play, play.width / 2, play.height / 2)
        tryVerify(() => play.hovered)
        wait(Theme.duration.slow + 100)
        verify(!play.ToolTip.visible)
        compare(AccessibleProbe.of(play).description, "")
    }

    function test_debouncedPlayingState() {
        const opened = open()
        opened.view.ready = true
        opened.view.listening = "media_overlay"
        opened.view.isMediaPlaying = true
        compare(opened.reader.listening, "")
        wait(300)
        opened.view.isMediaPlaying = false
        wait(300)
        opened.view.isMediaPlaying = true
        wait(300)
        verify(!opened.page.debouncedIsMediaPlaying)
        tryCompare(opened.page, "debouncedIsMediaPlaying", true, 1000)
        compare(opened.reader.listening, "media_overlay")
        verify(String(child(opened.reader, "playIcon").source).endsWith("icon-pause.svg"))
        // A screen reader hears the button as on, named by what a press
        // does now.
        const playButton = child(opened.reader, "playButton")
        compare([AccessibleProbe.of(playButton).name, playButton.checkable, playButton.checked], ["Pause", true, true])
        verify(child(opened.reader, "previousMediaButton").visible)
        verify(child(opened.reader, "nextMediaButton").visible)
        waitForRendering(opened.reader)
        mouseClick(child(opened.reader, "playButton"))
        compare(opened.view.callsOf("pausePlayingMedia").length, 1)
        // A press asks; the check follows the playing, not the press.
        compare(playButton.checked, true)
        opened.view.isMediaPlaying = false
        tryCompare(opened.reader, "listening", "", 1000)
        verify(String(child(opened.reader, "playIcon").source).endsWith("icon-play.svg"))
        compare([AccessibleProbe.of(playButton).name, playButton.checkable, playButton.checked], ["Play", true, false])

        verify(!child(opened.reader, "previousMediaButton").visible)
    }

    // ---- colours

    function colorAt(image, item, x, y) {
        const at = item.mapToItem(testCase, x, y)
        return image.pixel(Math.round(at.x), Math.round(at.y))
    }

    // The contrast of two colours as accessibility guidelines reckon it:
    // the ratio of their relative luminances, 1 to 21. A colour that is not
    // opaque is first laid over what lies under it.
    function channel(v) { return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
    function luminance(c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b) }
    function over(top, opacity, under) {
        const a = top.a * opacity
        return Qt.rgba(top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1)
    }
    function contrast(a, b) {
        const la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // The icons of the header and the footer that a reader has to find
    // stand out from what they are drawn on by at least 3:1 (the least for
    // what is not text), at rest, in every reading scheme: the tool
    // buttons, Back, the bookmark ribbon not set, the playback buttons.
    function test_iconsStandOutInEveryScheme_data() {
        return Theme.readingThemes.map(t => ({ tag: t.name, scheme: t.name }))
    }
    function test_iconsStandOutInEveryScheme(data) {
        const opened = open()
        const theme = Theme.readingTheme(data.scheme, {})
        opened.view.readingTheme = theme
        opened.view.ready = true
        opened.view.isMediaPlaying = true
        tryCompare(opened.page, "debouncedIsMediaPlaying", true, 1000)
        const header = child(opened.reader, "readerHeader")
        const footer = child(opened.reader, "readerFooter")
        const paper = Qt.darker(theme.paper, 1.0)
        const headerPaper = over(header.background.color, 1, paper)
        const footerPaper = over(footer.background.color, 1, paper)
        const low = []
        const check = (what, icon, opacity, background) => {
            const ratio = contrast(over(icon, opacity, background), background)
            if (ratio < 3)
                low.push(what + " " + icon + " on " + background + ": " + ratio.toFixed(2))
        }
        for (const name of ["backButton", "searchButton", "tocButton", "highlightsButton", "settingsButton",
                            "fullScreenButton"]) {
            const icon = findChild(child(opened.reader, name), "toolButtonIcon")
            check(name, icon.color, icon.opacity, headerPaper)
        }
        const bookmark = child(opened.reader, "bookmarkIcon")
        verify(!child(opened.reader, "bookmarkButton").active)
        check("bookmark", bookmark.color, bookmark.opacity, footerPaper)
        for (const name of ["playbackOptionsButton", "previousMediaButton", "nextMediaButton"]) {
            const button = child(opened.reader, name)
            verify(button.visible, name)
            const face = over(button.background.color, 1, footerPaper)
            const icon = findChild(button, "mediaButtonIcon")
            check(name, icon.color, icon.opacity, face)
        }
        const play = child(opened.reader, "playButton")
        const playIcon = child(opened.reader, "playIcon")
        check("play", playIcon.color, 1, over(play.background.children[1].color, 1, footerPaper))
        verify(low.length === 0, low.join("; "))
        opened.view.isMediaPlaying = false
    }

    // The ribbon of a bookmark that is set stands out by 3:1 from the
    // footer's paper too, in every reading scheme.
    function test_setBookmarkStandsOutInEveryScheme_data() {
        return Theme.readingThemes.map(t => ({ tag: t.name, scheme: t.name }))
    }
    function test_setBookmarkStandsOutInEveryScheme(data) {
        const opened = open()
        const theme = Theme.readingTheme(data.scheme, {})
        opened.view.readingTheme = theme
        opened.view.ready = true
        const button = child(opened.reader, "bookmarkButton")
        tryVerify(() => button.visible)
        opened.view.place = { chapter_index: 1, page_position_in_book: 0.1, page_position_in_chapter: 0,
                              cfi: "set-" + data.scheme, title: "Chapter 1" }
        mouseClick(button)
        tryCompare(DataStore.bookmarks.bookmarks(bookId), "length", 1)
        opened.view.bookmarksInView = ["set-" + data.scheme]
        DataStore.bookmarks.open(bookId, -1)
        tryVerify(() => button.active)
        const footer = child(opened.reader, "readerFooter")
        const footerPaper = over(footer.background.color, 1, Qt.darker(theme.paper, 1.0))
        const icon = child(opened.reader, "bookmarkIcon")
        const given = String(icon.color)
        const ratio = contrast(over(icon.color, icon.opacity, footerPaper), footerPaper)
        // As drawn: a thin outline covers only part of each pixel and blends
        // the red with the paper; half of the ribbon's ink reads by 3:1.
        waitForRendering(icon)
        const drawn = DrawnContrast.measure(icon)
        mouseClick(button)
        tryVerify(() => DataStore.bookmarks.bookmarks(bookId).length === 0)
        verify(ratio >= 3, given + " on " + footerPaper + ": " + ratio.toFixed(2))
        verify(drawn.ink > 20, "the ribbon is drawn: " + JSON.stringify(drawn))
        verify(contrast(drawn.ground, footerPaper) < 1.05, "the ribbon lies on the footer: " + drawn.ground)
        verify(drawn.median >= 3, "the set ribbon as drawn on " + footerPaper + ": median " + drawn.median.toFixed(2)
               + ", darkest " + drawn.darkest.toFixed(2) + " over " + drawn.ink + " ink pixels")
    }

    // The ribbon of no bookmark, an outline, is found as drawn too: half of
    // its ink stands out by 3:1 from the footer in every reading scheme,
    // though its thin strokes blend its colour with the paper.
    function test_unsetBookmarkAsDrawnInEveryScheme_data() {
        return Theme.readingThemes.map(t => ({ tag: t.name, scheme: t.name }))
    }
    function test_unsetBookmarkAsDrawnInEveryScheme(data) {
        const opened = open()
        const theme = Theme.readingTheme(data.scheme, {})
        opened.view.readingTheme = theme
        opened.view.ready = true
        const button = child(opened.reader, "bookmarkButton")
        tryVerify(() => button.visible)
        verify(!button.active)
        const footer = child(opened.reader, "readerFooter")
        const footerPaper = over(footer.background.color, 1, Qt.darker(theme.paper, 1.0))
        const icon = child(opened.reader, "bookmarkIcon")
        tryCompare(icon, "status", Image.Ready)
        waitForRendering(icon)
        const drawn = DrawnContrast.measure(icon)
        verify(drawn.ink > 20, "the ribbon is drawn: " + JSON.stringify(drawn))
        verify(contrast(drawn.ground, footerPaper) < 1.05, "the ribbon lies on the footer: " + drawn.ground)
        verify(drawn.median >= 3, "the unset ribbon in " + icon.color + " as drawn on " + footerPaper + ": median "
               + drawn.median.toFixed(2) + ", darkest " + drawn.darkest.toFixed(2) + " over " + drawn.ink + " ink pixels")
    }

    // The stand-in view draws nothing, like the margin the EPUB view keeps
    // round its page: what shows there, and in the footer's band while the
    // settings sheet has put the footer away, is the page's own paper.
    function test_pageTakesTheSchemesPaper_data() {
        return [
            { tag: "night", scheme: "night" },
            { tag: "dark grey", scheme: "darkGrey" },
            { tag: "sepia", scheme: "sepia" },
        ]
    }
    function test_pageTakesTheSchemesPaper(data) {
        const opened = open()
        const theme = Theme.readingTheme(data.scheme, {})
        opened.view.readingTheme = theme
        opened.view.ready = true
        compare(opened.reader.readingTheme.paper, theme.paper)
        const footer = child(opened.reader, "readerFooter")
        verify(footer.visible)
        waitForRendering(opened.reader)
        let image = grabImage(opened.reader)
        const top = opened.page.bookTop
        const points = [
            [1, top + 1], [1, top + 200], [opened.reader.width - 2, top + 200],
            [opened.reader.width / 2, top + 1], [opened.reader.width / 2, footer.y - 2]
        ]
        for (const p of points) {
            const seen = colorAt(image, opened.reader, p[0], p[1])
            verify(Qt.colorEqual(seen, theme.paper), "at " + p + ": " + seen + ", not " + theme.paper)
        }

        mouseClick(child(opened.reader, "settingsButton"))
        verify(opened.page.panels.settingsOpen)
        tryCompare(footer, "visible", false)
        waitForRendering(opened.reader)
        image = grabImage(opened.reader)
        for (const x of [20, opened.reader.width / 3, opened.reader.width / 2]) {
            const y = opened.reader.height - footer.height / 2
            const seen = colorAt(image, opened.reader, x, y)
            verify(Qt.colorEqual(seen, theme.paper), "footer band at " + x + ": " + seen + ", not " + theme.paper)
        }
    }
}
