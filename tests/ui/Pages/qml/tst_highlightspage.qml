import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import PagesTest

// The highlights page over the real list model: online against the fake
// service through the real service objects, offline against the real
// DataStore on a test database.
TestCase {
    id: testCase
    name: "HighlightsPage"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    readonly property int user: 7

    FakeServer {
        id: fake
    }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        LibraryHighlights {
            id: serviceHighlights
        }
        BooksSearch {
            id: serviceSearch
        }
    }

    Component {
        id: bookCard
        // The bookshelf's card keeps whether a book may be exported apart
        // from the search's rows.
        BookItem {
            isForExport: false
        }
    }

    Component {
        id: pageComponent
        HighlightsPage {
            width: testCase.width
            height: testCase.height
            libraryHighlights: serviceHighlights
            booksSearch: serviceSearch
            bookDelegate: bookCard
        }
    }

    Component { id: spyComponent; SignalSpy {} }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function serviceHighlight(id, extra) {
        return Object.assign({
            id: id,
            quote_text: "Quote " + id,
            color: "#ff0000",
            note: "",
            tags: [],
            added_at: "2024-05-0" + (id % 9 + 1) + "T10:00:00.000Z",
            book: { id: 500 + id, title: "Book " + id, authors: [{ name: "Author " + id }], cover: { url: "" } }
        }, extra || {})
    }

    function initTestCase() {
        verify(TestStore.open())
        TestStore.setUserId(user)
    }

    function clearLibrary() {
        for (const table of ["highlights", "reviews", "reading_positions", "books"])
            TestStore.sql("DELETE FROM " + table + ";")
    }

    function init() {
        fake.reset()
        TestStore.setUserId(user)
        clearLibrary()
    }

    // A book of the user on this computer with one highlight kept here.
    function keepHighlight(bookLocalId, bookRemoteId, highlightLocalId, highlightRemoteId, fields) {
        TestStore.sql("INSERT OR IGNORE INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, :u, :p, :m);",
                      { ":l": bookLocalId, ":r": bookRemoteId, ":u": user, ":p": TestStore.booksFolder + "/" + bookLocalId + ".epub",
                        ":m": TestStore.json({ id: bookRemoteId, title: "Kept " + bookLocalId, authors: [{ name: "Kept Author" }] }) })
        const meta = Object.assign({ id: highlightRemoteId, quote_text: "Kept quote " + highlightLocalId, color: "#00ff00",
                                     note: "", tags: [], added_at: "2024-06-01T10:00:00.000Z" }, fields || {})
        TestStore.sql("INSERT INTO highlights (local_id, remote_id, sync_status, timestamp, added_at, local_book_id, metadata) "
                      + "VALUES (:l, :r, 0, 0, 1717236000000, :b, :m);",
                      { ":l": highlightLocalId, ":r": highlightRemoteId, ":b": bookLocalId, ":m": TestStore.json(meta) })
    }

    function makePage(props) {
        const page = createTemporaryObject(pageComponent, testCase, props || {})
        verify(page)
        return page
    }

    function view(page) {
        return findChild(page, "highlightsView")
    }

    function loaded(page) {
        const model = view(page).model
        tryVerify(() => model.loaded && !model.isFetching, 5000)
        return model
    }

    function card(page, index) {
        let found = null
        tryVerify(() => (found = findChild(view(page), "highlight:" + index)) !== null, 5000)
        return found
    }

    function searches() {
        return fake.bodies("POST", "highlights/search")
    }

    function lastQuery() {
        const all = searches()
        return all.length > 0 ? all[all.length - 1].query : null
    }

    // ---- loading

    function test_nothingLoadsWhileHidden() {
        fake.setCollection("highlights", [serviceHighlight(1)])
        const page = makePage()
        page.contentType = "article"
        page.online = false
        page.online = true
        wait(50)
        compare(fake.requestCount("POST", "highlights/search"), 0)
        page.active = true
        tryVerify(() => searches().length === 1, 3000)
        compare(lastQuery().types, ["article"])
        loaded(page)
        compare(view(page).count, 1)
    }

    function test_query_data() {
        return [
            { tag: "nothing", act: p => {}, query: { query: "" } },
            { tag: "trimmed search", act: p => findChild(p, "highlightsSearch").searchRequested("  word  "),
              query: { query: "word" } },
            { tag: "colour", act: p => findChild(p, "highlightColorFilter").chosen("#fed000"),
              query: { query: "", color: "#fed000" } },
            { tag: "content type wins over the filters' type",
              act: p => { p.filters = { types: ["book"], categories: [], authors: [], tags: [] }; p.contentType = "article" },
              query: { query: "", types: ["article"] } },
            { tag: "filters", act: p => {
                p.filters = { types: ["book"], categories: [{ id: 4, name: "A" }, { id: 9, name: "B" }],
                              authors: ["Ann"], tags: ["x"] } },
              query: { query: "", types: ["book"], category_ids: [4, 9], authors: ["Ann"], tags: ["x"] } },
        ]
    }

    function test_query(data) {
        const page = makePage({ active: true })
        tryVerify(() => searches().length === 1, 3000)
        data.act(page)
        compare(page._query, data.query)
        if (data.tag !== "nothing")
            tryVerify(() => searches().length === 2, 3000)
        wait(50)
        compare(lastQuery(), data.query)
    }

    function test_removeFilters() {
        const page = makePage()
        page.filters = { types: [], categories: [{ id: 4, name: "A" }, { id: 9, name: "A" }],
                         authors: ["Ann", "Bob"], tags: ["t"] }
        verify(page.filtered)
        findChild(page, "highlightsSelectedFilters").removed("categories", { id: 4, name: "other name" })
        compare(page.filters.categories, [{ id: 9, name: "A" }])
        compare(page.filters.authors, ["Ann", "Bob"])
        page.removeFilter("authors", "Ann")
        compare(page.filters.authors, ["Bob"])
        findChild(page, "highlightsSelectedFilters").removedAll("authors")
        compare(page.filters.authors, [])
        compare(page.filters.tags, ["t"])
        page.removeFilters("tags")
        page.removeFilters("categories")
        verify(!page.filtered)
    }

    function test_showTagSearchesOnce() {
        fake.setCollection("highlights", [serviceHighlight(1, { tags: ["red"] })])
        const page = makePage({ active: true })
        loaded(page)
        findChild(page, "highlightsSearch").text = "typed"
        findChild(page, "highlightsSearch").searchRequested("typed")
        page.colorFilter = "#ff0000"
        page.contentType = "book"
        page.filters = { types: [], categories: [], authors: ["Ann"], tags: [] }
        tryVerify(() => lastQuery() && lastQuery().authors !== undefined, 3000)
        wait(100)
        const before = searches().length
        card(page, 0).tagClicked("red")
        wait(200)
        compare(searches().length, before + 1)
        compare(lastQuery(), { query: "", types: ["book"], tags: ["red"] })
        compare(findChild(page, "highlightsSearch").text, "")
        compare(page.colorFilter, "")
        compare(page.contentType, "book")
    }

    function test_refreshOncePerTurn() {
        const page = makePage({ active: true })
        tryVerify(() => searches().length === 1, 3000)
        wait(50)
        page.refresh()
        page.refresh()
        page.searchText = "a"
        page.refresh()
        wait(200)
        compare(searches().length, 2)
        compare(fake.requestCount("GET", "highlight-colors"), 2)
    }

    // ---- what the page shows

    function test_cardsDrawn() {
        fake.setCollection("highlights", [serviceHighlight(1, { color: "#ff0000", note: "A <b>note</b>" }),
                                          serviceHighlight(2, { color: "#0000ff" })])
        const page = makePage({ active: true })
        loaded(page)
        const first = card(page, 0)
        const second = card(page, 1)
        compare(first.quoteText, "Quote 1")
        compare(second.bookTitle, "Book 2")
        compare(first.width, view(page).width - 24)
        verify(!findChild(page, "noHighlights").visible)
        waitForRendering(first)
        // The quote's bar is drawn in the highlight's colour: find it in a grab.
        const image = grabImage(testCase)
        const colourIn = (item, colour) => {
            const origin = item.mapToItem(testCase, 0, 0)
            for (let y = Math.max(0, origin.y); y < Math.min(testCase.height, origin.y + item.height); y += 2)
                for (let x = Math.max(0, origin.x); x < Math.min(testCase.width, origin.x + item.width); x += 2)
                    if (Qt.colorEqual(image.pixel(x, y), colour))
                        return true
            return false
        }
        verify(colourIn(first, "#ff0000"), "the first card's colour")
        verify(colourIn(second, "#0000ff"), "the second card's colour")
        verify(!colourIn(first, "#0000ff"))
    }

    function test_emptyState_data() {
        return [
            { tag: "online", online: true, guest: false, search: "", line: "No highlights at the moment." },
            { tag: "offline", online: false, guest: false, search: "", line: "No highlights available offline." },
            { tag: "guest", online: false, guest: true, search: "", line: "No highlights at the moment." },
            { tag: "search offline", online: false, guest: false, search: "x", line: "No highlights found." },
            { tag: "colour", online: true, guest: false, color: "#ff0000", search: "", line: "No highlights found." },
        ]
    }

    function test_emptyState(data) {
        const page = makePage({ online: data.online, guest: data.guest, searchText: data.search,
                                colorFilter: data.color || "", active: true })
        const empty = findChild(page, "noHighlights")
        verify(!empty.visible)
        loaded(page)
        tryVerify(() => empty.visible, 3000)
        compare(empty.lines, [data.line])
        compare(findChild(page, "highlightColorFilter").visible, !!data.color)
    }

    // ---- offline, from the database

    function test_offlineFromTheDatabase() {
        keepHighlight(1, 101, 11, 900)
        keepHighlight(1, 101, 12, -1, { color: "#00ffff", added_at: "2024-07-01T10:00:00.000Z" })
        const page = makePage({ online: false, active: true })
        loaded(page)
        compare(view(page).count, 2)
        compare(fake.requestCount("POST", "highlights/search"), 0)
        tryVerify(() => page.colors.length === 2, 3000)
        compare(fake.requestCount("GET", "highlight-colors"), 0)
    }

    function test_noteOfAKeptHighlightStaysHere() {
        keepHighlight(1, 101, 11, 900)
        const page = makePage({ active: true })
        // Online the service's copy passes through the database, which gives
        // it the local id of the one kept here.
        fake.setCollection("highlights", [serviceHighlight(900, { book: { id: 101, title: "Kept 1" } })])
        page.refresh()
        loaded(page)
        const c = card(page, 0)
        tryCompare(c, "localId", 11)
        c.noteEditRequested()
        const notes = Array.from(page.children).filter(ch => ch.noteUpdateRequested !== undefined)
        compare(notes.length, 1)
        verify(notes[0].active)
        compare(notes[0].target, { localId: 11, remoteId: 900, localBookId: 1 })
        compare(notes[0].quoteText, "Quote 900")
        notes[0].noteUpdateRequested("", "mine")
        compare(c.note, "mine")
        tryVerify(() => TestStore.sql("SELECT sync_status, json_extract(metadata, '$.note') FROM highlights WHERE local_id = 11;")[0][0] === 1, 3000)
        compare(TestStore.sql("SELECT json_extract(metadata, '$.note') FROM highlights WHERE local_id = 11;")[0][0], "mine")
        wait(100)
        compare(fake.requestCount("PATCH", "highlights/*"), 0)
        notes[0].active = false
    }

    function tagsDialogOf(page) {
        return Array.from(page.data).find(ch => ch && ch.tagsRequested !== undefined && ch.addTags !== undefined)
    }

    function test_tagsOfAServiceHighlight() {
        fake.setCollection("highlights", [serviceHighlight(5, { tags: ["b", "a"] })])
        const page = makePage({ active: true })
        loaded(page)
        const c = card(page, 0)
        verify(c.localId <= 0)
        c.tagsEditRequested()
        const dialog = tagsDialogOf(page)
        verify(dialog)
        compare(dialog.tags, ["b", "a"])
        compare(dialog.target.remoteId, 5)
        // The same tags in another order save nothing.
        dialog.confirmed(["a", "b"])
        wait(100)
        compare(fake.requestCount("PATCH", "highlights/*"), 0)
        // A change of letter case saves.
        dialog.confirmed(["A", "b"])
        compare(c.tags, ["A", "b"])
        tryVerify(() => fake.requestCount("PATCH", "highlights/5") === 1, 3000)
        compare(fake.bodies("PATCH", "highlights/5")[0], { tags: ["A", "b"] })
        dialog.close()
    }

    function test_refusedEdit_data() {
        return [
            { tag: "tags", changes: { tags: ["x"] }, text: "The tags weren't saved. Try again when you're online." },
            { tag: "note", changes: { note: "x" }, text: "The note wasn't saved. Try again when you're online." },
        ]
    }

    function test_refusedEdit(data) {
        fake.setCollection("highlights", [serviceHighlight(5)])
        fake.refuse("PATCH", "highlights/*", 422, "invalid", "No.")
        const page = makePage({ active: true })
        loaded(page)
        const notices = spy(page, "notify")
        const before = searches().length
        page._save({ localId: 0, remoteId: 5, localBookId: -1 }, data.changes)
        notices.wait(3000)
        compare(notices.signalArguments[0][0], data.text)
        tryVerify(() => searches().length === before + 1, 3000)
        // The reload shows the highlight as the service has it.
        loaded(page)
        compare(card(page, 0).note, "")
    }

    function test_deleteKeptHighlightsAsksColoursOnce() {
        keepHighlight(1, 101, 11, 900)
        keepHighlight(1, 101, 12, 901)
        const page = makePage({ active: true })
        fake.setCollection("highlights", [serviceHighlight(900, { book: { id: 101 } }), serviceHighlight(901, { book: { id: 101 } })])
        page.refresh()
        loaded(page)
        tryVerify(() => view(page).count === 2 && card(page, 0).localId > 0 && card(page, 1).localId > 0, 3000)
        wait(100)
        const colours = fake.requestCount("GET", "highlight-colors")
        page._delete({ localId: 11, remoteId: 900, localBookId: 1 })
        page._delete({ localId: 12, remoteId: 901, localBookId: 1 })
        compare(view(page).count, 0)
        wait(200)
        compare(fake.requestCount("GET", "highlight-colors"), colours + 1)
        compare(fake.requestCount("DELETE", "highlights/*"), 0)
        compare(TestStore.sql("SELECT COUNT(*) FROM highlights WHERE sync_status = 2;")[0][0], 2)
    }

    function test_deleteThroughTheDialog() {
        fake.setCollection("highlights", [serviceHighlight(5)])
        const page = makePage({ active: true })
        loaded(page)
        card(page, 0).deleteRequested()
        const dialog = findChild(page, "deleteHighlightDialog")
        tryVerify(() => dialog.opened, 3000)
        compare(dialog.title, "Delete Highlight")
        compare(dialog.target.remoteId, 5)
        verify(dialog.target.localId <= 0, "not kept here: " + dialog.target.localId)
        const colours = fake.requestCount("GET", "highlight-colors")
        dialog.accept()
        compare(view(page).count, 0)
        tryVerify(() => fake.requestCount("DELETE", "highlights/5") === 1, 3000)
        // The service's `removed` asks for the colours again.
        tryVerify(() => fake.requestCount("GET", "highlight-colors") === colours + 1, 3000)
    }

    function test_refusedDeletionReloadsAndTells() {
        fake.setCollection("highlights", [serviceHighlight(5)])
        fake.refuse("DELETE", "highlights/*", 403, "forbidden", "No.")
        const page = makePage({ active: true })
        loaded(page)
        const notices = spy(page, "notify")
        page._delete({ localId: 0, remoteId: 5, localBookId: -1 })
        compare(view(page).count, 0)
        notices.wait(3000)
        compare(notices.signalArguments[0][0], "The highlight wasn't deleted. Try again when you're online.")
        tryVerify(() => view(page).count === 1, 3000)
    }

    function test_answersForAnotherUserIgnored() {
        const page = makePage({ active: true })
        loaded(page)
        const notices = spy(page, "notify")
        page.colors = ["#111111"]
        serviceHighlights.colorsFound(user + 1, ["#222222"])
        serviceHighlights.notRemoved(user + 1, 5)
        serviceHighlights.notUpdated(user + 1, 5, { note: "" })
        compare(page.colors, ["#111111"])
        // Colours the service gives after the page went offline are not taken.
        page.online = false
        serviceHighlights.colorsFound(user, ["#333333"])
        compare(page.colors.indexOf("#333333"), -1)
        wait(100)
        compare(notices.count, 0)
    }

    // ---- opening a highlight's book

    function test_openBookOnThisComputer() {
        keepHighlight(3, 103, 31, 930)
        const page = makePage({ online: false, active: true })
        loaded(page)
        const starts = spy(page, "startReadingAt")
        const c = card(page, 0)
        compare(c.bookOnComputer, true)
        c.openRequested()
        starts.wait(3000)
        compare(starts.signalArguments[0][0], 3)
        compare(starts.signalArguments[0][1], page.bookModel)
        compare(starts.signalArguments[0][2].local_id, 31)
        compare(page._opening, null)
        // The same again searches anew.
        c.openRequested()
        starts.wait(3000)
        compare(starts.count, 2)
    }

    function test_openBookNotHere() {
        fake.setCollection("books", [{ id: 777, title: "Far away", metadata_version: 2 }])
        const page = makePage({ online: false })
        const starts = spy(page, "startReadingAt")
        // Offline, a book not on this computer does not open.
        page.open({ id: 1 }, -1, 777, false)
        compare(page._opening, null)
        page.online = true
        page.open({ id: 1 }, -1, 0, false)
        compare(page._opening, null)
        // Online, its details open from the service's book.
        page.open({ id: 1 }, -1, 777, false)
        tryVerify(() => page._opening === null, 5000)
        compare(starts.count, 0)
        const repeater = page.bookModel
        compare(repeater.rowCount(), 1)
        const loader = findChild(page, "detailsLoader")
        verify(loader)
        tryVerify(() => loader.active, 3000)
        loader.active = false
    }

    function test_openBookGoneFromThisComputer() {
        fake.setCollection("books", [{ id: 778, title: "Gone", metadata_version: 2 }])
        const page = makePage({ online: true })
        // Book 42 is no longer here: looked for here, then at the service.
        page.open({ id: 1 }, 42, 778, true)
        verify(page._opening.local)
        tryVerify(() => page._opening === null, 5000)
        const loader = findChild(page, "detailsLoader")
        verify(loader)
        tryVerify(() => loader.active, 3000)
        loader.active = false
        // Offline, nothing opens.
        page.online = false
        page.open({ id: 1 }, 42, 778, true)
        tryVerify(() => page._opening === null, 5000)
    }

    // ---- layout and dialogs

    function test_layout() {
        const page = makePage({ pageTop: 40 })
        const title = findChild(page, "highlightsTitle")
        compare(title.text, "My Highlights & Comments")
        const row = title.parent
        compare(row.x, 24)
        compare(row.y, 40 - 8)
        compare(row.width, page.width - 48)
        compare(row.height, 48)
        const list = view(page)
        compare(list.x, 24)
        compare(list.y, row.y + row.height + 8)
        compare(list.width, page.width - 24)
        compare(list.height, page.height - list.y)
        compare(list.Accessible.name, "Highlights")
        compare(findChild(page, "highlightsSearch").placeholderText, "Find a highlight...")
        compare(findChild(page, "highlightsSearch").smartQueryShown, false)
        // The colour filter sits at the right end, before the search.
        const filter = findChild(page, "highlightColorFilter")
        page.colors = ["#ff0000"]
        verify(filter.visible)
        const search = findChild(page, "highlightsSearch")
        tryVerify(() => Math.abs(search.x + search.width - row.width) < 1)
        verify(filter.x + filter.width <= search.x)
        // A colour chosen stays clearable when the colours go.
        page.colorFilter = "#ff0000"
        page.colors = []
        verify(filter.visible)
    }

    function test_loadingDotsWhileFetching() {
        fake.delay("POST", "highlights/search", 600)
        const page = makePage({ active: true })
        const model = view(page).model
        tryVerify(() => model.isFetching, 3000)
        const footer = view(page).footerItem
        compare(footer.height, 48)
        verify(!findChild(page, "noHighlights").visible)
        loaded(page)
        compare(footer.height, 0)
        verify(findChild(page, "noHighlights").visible)
    }

    function test_filterDialog() {
        fake.setCollection("highlights/categories", [{ id: 4, name: "Art" }, { id: 9, name: "Bio" }])
        fake.setCollection("highlights/authors", ["Ann"])
        fake.setCollection("highlights/tags", ["red"])
        const page = makePage({ active: true })
        loaded(page)
        const dialog = findChild(page, "highlightsFilterDialog")
        verify(dialog.typeShown)
        findChild(page, "highlightsSearch").filtersRequested()
        tryVerify(() => dialog.opened, 3000)
        // Online: the service's categories, its authors and tags a page at a time.
        tryCompare(page, "categories", [{ id: 4, name: "Art" }, { id: 9, name: "Bio" }], 3000)
        compare(dialog.categories, page.categories)
        tryVerify(() => fake.requestCount("GET", "highlights/authors") === 1
                  && fake.requestCount("GET", "highlights/tags") === 1, 3000)
        dialog.applied({ types: [], categories: [{ id: 9, name: "Bio" }], authors: [], tags: ["red"] })
        verify(page.filtered)
        compare(findChild(page, "highlightsSearch").filtered, true)
        tryVerify(() => lastQuery().category_ids !== undefined, 3000)
        compare(lastQuery(), { query: "", category_ids: [9], tags: ["red"] })
        const selected = findChild(page, "highlightsSelectedFilters")
        verify(selected.visible)
        compare(selected.filters, page.filters)
        dialog.close()
        tryVerify(() => !dialog.visible, 3000)
        page.contentType = "article"
        verify(!dialog.typeShown)
    }

    function test_filterDialogOffline() {
        keepHighlight(1, 101, 11, 900)
        TestStore.sql("UPDATE books SET metadata = :m WHERE local_id = 1;",
                      { ":m": TestStore.json({ id: 101, title: "Kept 1", authors: [{ name: "Kept Author" }],
                                               categories: [{ id: 3, name: "Local category" }] }) })
        const page = makePage({ online: false, active: true })
        loaded(page)
        const dialog = findChild(page, "highlightsFilterDialog")
        compare(dialog.categories, [])
        dialog.open()
        tryVerify(() => dialog.opened, 3000)
        // Its first pages of authors and tags bring the local facets.
        tryCompare(dialog, "categories", [{ id: 3, name: "Local category" }], 3000)
        compare(fake.requestCount("GET", "highlights/categories"), 0)
        dialog.close()
        tryVerify(() => !dialog.visible, 3000)
    }

    function test_tagsDialogAsksForItsNames() {
        fake.setCollection("highlights", [serviceHighlight(5, { tags: ["red"] })])
        fake.setCollection("highlights/tags", ["red", "green"])
        const page = makePage({ active: true })
        loaded(page)
        card(page, 0).tagsEditRequested()
        const dialog = tagsDialogOf(page)
        tryVerify(() => dialog.opened, 3000)
        tryVerify(() => fake.requestCount("GET", "highlights/tags") >= 1, 3000)
        // The answer reaches the dialog: its list shows both names.
        const panel = findChild(dialog.contentItem, "highlightTagsPanel")
        verify(panel)
        tryVerify(() => panel.loaded.length === 2, 3000)
        compare(panel.loaded.map(r => r.key), ["red", "green"])
        compare(panel.total, 2)
        compare(panel.selected, ["red"])
        dialog.close()
        tryVerify(() => !dialog.visible, 3000)
    }

    function test_noteOfAnAreaHighlight() {
        fake.setCollection("highlights", [serviceHighlight(6, { quote_image_url: "image://recording/area",
                                                                quote_image_width: 120, quote_image_height: 80,
                                                                note: "old" })])
        const page = makePage({ active: true })
        loaded(page)
        const c = card(page, 0)
        verify(c.isAreaHighlight)
        c.noteEditRequested()
        const notes = Array.from(page.children).filter(ch => ch.noteUpdateRequested !== undefined)[0]
        verify(notes.active)
        compare(notes.quoteText, "")
        compare(String(notes.quoteImageUrl), "image://recording/area")
        compare(notes.quoteImageWidth, 120)
        compare(notes.note, "old")
        notes.noteUpdateRequested("ignored", "new")
        tryVerify(() => fake.requestCount("PATCH", "highlights/6") === 1, 3000)
        compare(fake.bodies("PATCH", "highlights/6")[0], { note: "new" })
        notes.active = false
    }

    function test_offlineSearchAndFilters_data() {
        return [
            { tag: "text", props: { searchText: "alpha" }, count: 1 },
            { tag: "colour", props: { colorFilter: "#00ffff" }, count: 1 },
            { tag: "tag", props: { filters: { types: [], categories: [], authors: [], tags: ["t1"] } }, count: 1 },
            { tag: "nothing matches", props: { searchText: "zzz" }, count: 0 },
            { tag: "none", props: {}, count: 2 },
        ]
    }

    function test_offlineSearchAndFilters(data) {
        keepHighlight(1, 101, 11, 900, { quote_text: "alpha beta" })
        keepHighlight(1, 101, 12, -1, { quote_text: "gamma", color: "#00ffff", tags: ["t1"] })
        const page = makePage(Object.assign({ online: false, active: true }, data.props))
        loaded(page)
        compare(view(page).count, data.count)
        compare(findChild(page, "noHighlights").visible, data.count === 0)
    }

    // ---- by pointer

    function test_pointer() {
        keepHighlight(3, 103, 31, 930, { tags: ["red"] })
        const page = makePage({ online: false, active: true })
        loaded(page)
        const c = card(page, 0)
        waitForRendering(c)
        const starts = spy(page, "startReadingAt")
        mouseClick(findChild(c, "highlightCover"))
        starts.wait(3000)
        compare(starts.signalArguments[0][0], 3)
        // A tag shows that tag's highlights alone.
        page.searchText = "kept"
        compare(Array.from(c.tags), ["red"])
        let tag = null
        tryVerify(() => (tag = findChild(c, "highlightTag:red")) !== null, 3000)
        mouseClick(tag)
        compare(page.searchText, "")
        compare(page.filters.tags, ["red"])
        // The note button edits the note.
        tryVerify(() => view(page).model.query.tags !== undefined, 3000)
        loaded(page)
        const again = card(page, 0)
        waitForRendering(again)
        let button = null
        tryVerify(() => (button = findChild(again, "highlightNoteButton")) !== null, 3000)
        mouseClick(button)
        const notes = Array.from(page.children).filter(ch => ch.noteUpdateRequested !== undefined)[0]
        tryVerify(() => notes.active, 3000)
        compare(notes.target.localId, 31)
        notes.active = false
    }
}
