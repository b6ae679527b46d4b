import QtQuick
import QtQuick.Controls
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import PaperloomTest
import PagesTest

// The bookshelf page offscreen: the real service objects talking to the fake
// service on loopback, the real queues, and the real DataStore on a test
// database through its thread.
TestCase {
    id: testCase
    name: "BookShelfPage"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    readonly property int user: 21
    readonly property url sampleBook: Qt.resolvedUrl("../../../data/zip/childrens-literature.epub")

    FakeServer {
        id: fake
    }

    LoopbackServer {
        id: loopback
    }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        BooksSearch { id: serviceSearch }
        LibraryBooks { id: serviceDownloads }
        LibraryFacets { id: serviceFacets }
        LendingBooks { id: serviceLending }
        LendingLibraries { id: serviceLibraries }
        BookUploads { id: serviceUploads }
        BookEdits { id: serviceEdits }
        LibraryShelves { id: serviceShelves }
        LibrarySeries { id: serviceSeries }
    }

    // The queues as the main window makes them; the window adds notify().
    Component {
        id: uploadQueueComponent
        UploadQueue {
            property var notices: []
            uploads: serviceUploads
            online: false
            function notify(text) {
                notices = notices.concat([text])
            }
        }
    }
    Component {
        id: editQueueComponent
        EditQueue {
            edits: serviceEdits
            online: false
        }
    }
    Component {
        id: shelvesSyncComponent
        ShelvesSync {
            library: serviceShelves
            online: false
        }
    }
    Component {
        id: seriesSyncComponent
        SeriesSync {
            library: serviceSeries
            online: false
        }
    }
    Component {
        id: modelComponent
        BookshelfModel {
            booksSearch: serviceSearch
            query: ({ sort: "added_at-desc" })
        }
    }
    Component {
        id: pageComponent
        BookShelf {
            width: testCase.width
            height: testCase.height
            booksSearchRestApi: serviceSearch
            libraryBooksRestApi: serviceDownloads
            libraryFacetsRestApi: serviceFacets
            lendingBooksRestApi: serviceLending
            lendingLibrariesRestApi: serviceLibraries
        }
    }
    Component {
        id: stackComponent
        StackView {
            width: testCase.width
            height: testCase.height
        }
    }
    Component {
        id: plainPage
        Item {}
    }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function initTestCase() {
        verify(TestStore.open())
    }

    function init() {
        fake.reset()
        fake.clearRequests()
        TestStore.setGuest(false)
        TestStore.setUserId(user)
        for (const table of ["books", "shelves", "series"])
            TestStore.sql("DELETE FROM " + table + ";")
        for (const list of ["", "downloaded", "favorites", "planned_to_read", "completed"])
            DataStore.settings.setBookshelfSort(list, "")
        DataStore.settings.setBookshelfContentType("")
    }

    // One of the page's dialogs, made as the page makes it the first time
    // it is asked for.
    function shelfDialog(page, name) {
        findChild(page, name + "Loader").active = true
        return findChild(page, name)
    }

    // A page with its queues; offline unless said.
    function makePage(options) {
        const o = options || {}
        const model = createTemporaryObject(modelComponent, testCase, { offline: !o.online })
        const queues = {
            uploadQueue: createTemporaryObject(uploadQueueComponent, testCase),
            editQueue: createTemporaryObject(editQueueComponent, testCase),
            shelvesSync: createTemporaryObject(shelvesSyncComponent, testCase),
            seriesSync: createTemporaryObject(seriesSyncComponent, testCase)
        }
        const page = createTemporaryObject(pageComponent, testCase,
                                           Object.assign({ bookModel: model }, queues, o.props || {}))
        verify(page)
        return page
    }

    function addBook(localId, remoteId, fields) {
        const f = fields || {}
        const metadata = Object.assign({ id: remoteId > 0 ? remoteId : -1, title: "Book " + localId,
                                         authors: [{ name: "Author" }] }, f.metadata || {})
        TestStore.sql("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, :u, :p, :m);",
                      { ":l": localId, ":r": remoteId > 0 ? remoteId : null, ":u": f.user || user,
                        ":p": f.path || "", ":m": TestStore.json(metadata) })
    }

    function bookRows(localId) {
        return TestStore.sql("SELECT local_id FROM books WHERE local_id = :l;", { ":l": localId }).length
    }

    // A book card of the page's as a lent book's page makes one.
    function card(page, fields) {
        const roles = Object.assign({
            localId: 7, remoteId: 42, title: "The Book", authorName: "Ann Author",
            summary: "", publishedAt: "", publisherName: "", coverUrl: "", blurhash: "",
            language: "", format: "EPUB", contentType: "book", cover: ({}), categories: [],
            tags: [], downloadSize: 1000, isForExport: false, isDownloaded: false,
            expires_at: "", path: "", upload: ({}), series: [], isArticle: false,
            sourceUrl: "", loanSource: ({}), returnable: false
        }, fields || {})
        const made = page._bookDelegates.loanBook.createObject(testCase, roles)
        verify(made)
        return made
    }

    function addBooksDialog(page) {
        return Array.from(page.resources).find(o => o.removeRequested !== undefined && o.filesChosen !== undefined)
    }

    function searches() {
        return fake.bodies("POST", "books/search")
    }

    // ---- interface and browsing

    function test_loadsWithItsInterface() {
        const page = makePage()
        compare(page.browsing, false)
        compare(page.section, "shelf")
        compare(page.sort, "added_at-desc")
        compare(page._sortFields.map(f => f.value), ["relevance", "added_at", "last_read_at", "author", "title",
                                                     "reading_progress", "file_size", "published_at"])
        compare(page._lists.map(l => l.text), ["All", "Downloaded", "Favorites", "Plan to Read", "Completed"])
        compare(page.online, false)
        // The dialogs and the menu are made the first time they are asked
        // for, not with the page.
        for (const name of ["editBookDialog", "smartQueryDialog", "filterDialog", "newShelfDialog",
                            "deleteSmartShelfDialog", "smartShelfMenu"]) {
            compare(findChild(page, name), null, name)
            verify(shelfDialog(page, name), name)
        }
    }

    function test_storedSortsAndContentType() {
        DataStore.settings.setBookshelfSort("", "title-asc")
        DataStore.settings.setBookshelfSort("favorites", "bogus-desc")
        DataStore.settings.setBookshelfSort("completed", "author-sideways")
        DataStore.settings.setBookshelfSort("planned_to_read", "file_size-asc")
        DataStore.settings.setBookshelfContentType("article")
        const page = makePage()
        compare(page.contentType, "article")
        compare(page.sorts, { "": "title-asc", planned_to_read: "file_size-asc" })
        compare(page.homeSort, "title-asc")
        // The start page's model follows the stored sort and kind.
        compare(page.bookModel.query, { sort: "title-asc", types: ["article"] })
        page.showList("favorites")
        compare(page.sort, "added_at-desc")
        page.chooseSort("title")
        compare(page.sort, "title-asc")
        compare(DataStore.settings.bookshelfSort("favorites"), "title-asc")
        page.chooseContentType("")
        compare(DataStore.settings.bookshelfContentType(), "")
        compare(page.browsing, false)
        compare(page.bookModel.query, { sort: "title-asc" })
    }

    function test_browsingReachesTheModel() {
        const page = makePage({ online: true })
        page.search("  dune ")
        tryVerify(() => searches().some(b => b.query.query === "dune"), 5000)
        const body = searches().find(b => b.query.query === "dune")
        compare(body.query.sort, "relevance-desc")
        page.chooseSort("title")
        compare(DataStore.settings.bookshelfSort(""), "")
        tryVerify(() => searches().some(b => b.query.query === "dune" && b.query.sort === "title-asc"), 5000)
        page.showStart()
        fake.clearRequests()
        page.showShelf({ id: -4, name: "Made here", local_id: 4 })
        // A shelf made on this computer is answered by the database.
        wait(300)
        verify(!searches().some(b => b.query.bookshelf_id === -4))
        page.showShelf({ id: 9, name: "Remote" })
        tryVerify(() => searches().some(b => b.query.bookshelf_id === 9), 5000)
    }

    function test_startPageAndCurrentlyReading() {
        fake.setCollection("books", [{ id: 701, title: "One" }, { id: 702, title: "Two" }])
        const page = makePage({ online: true })
        verify(!page._hasBooks)
        tryVerify(() => page._hasBooks, 5000)
        const reading = () => searches().filter(b => b.query.list === "currently_reading")
        tryVerify(() => reading().length === 1, 5000)
        compare(reading()[0].query, { list: "currently_reading", sort: "last_read_at-desc", per_page: 10 })
        page.chooseContentType("article")
        tryVerify(() => reading().length === 2, 5000)
        compare(reading()[1].query.types, ["article"])
        // The start page's query follows the kind too.
        compare(page.bookModel.query, { sort: "added_at-desc", types: ["article"] })
        // Reloads keep the page as it was meanwhile.
        fake.delay("POST", "books/search", 500)
        page.bookModel.refreshBooks()
        verify(page._hasBooks)
    }

    function test_reloadsOfTheBrowsedBooks() {
        const page = makePage({ online: true })
        page.showList("favorites")
        const favorites = () => searches().filter(b => b.query.list === "favorites").length
        tryCompare(page, "browsing", true)
        tryVerify(() => favorites() === 1, 5000)
        page.libraryShelvesChanged()
        tryVerify(() => favorites() === 2, 5000)
        page.uploadQueue.uploaded({ id: 900, title: "Up" }, 90)
        tryVerify(() => favorites() === 3, 5000)
        page.refresh()
        tryVerify(() => favorites() === 4, 5000)
        // Back on the start page the browsed books are not loaded again.
        page.showStart()
        page.libraryShelvesChanged()
        wait(300)
        compare(favorites(), 4)
        // Going offline asks for the local facets, which then count.
        const facets = spy(DataStore, "localFacetsReady")
        page.bookModel.offline = true
        tryCompare(facets, "count", 1, 3000)
        verify(page._localFacets !== null)
    }

    function test_smallStateFunctions() {
        const page = makePage()
        const shelves = page.openShelves
        page.toggleShelf(4)
        compare(page.openShelves, { "4": true })
        verify(page.openShelves !== shelves)
        page.toggleShelf(4)
        compare(page.openShelves, { "4": false })
        const groups = page.openGroups
        page.toggleGroup("Ann", false)
        compare(page.openGroups, { Ann: false })
        verify(page.openGroups !== groups)
        page.applyFilters({ types: [], categories: [{ id: 1, name: "A" }], authors: ["X", "Y"], tags: ["t"] })
        page.removeFilter("authors", "X")
        compare(page.filters.authors, ["Y"])
        page.removeFilters("tags")
        compare(page.filters.tags, [])
        compare(page.filters.categories, [{ id: 1, name: "A" }])
        compare(page._shelfQuery({ id: 3, name: "S" }), { bookshelf_id: 3 })
        compare(page._shelfQuery({ id: 4, name: "Q", smart: true, smart_query: "a" }), { smart_query: "a" })
        compare(page._smartQueryErrorLines([]), null)
        page.applySmartQuery("title:(", "")
        const error = { message: "Missing )", start: 6, end: 7 }
        compare(page._smartQueryErrorLines([error]),
                ["This smart query can't be read.", SmartQueryText.errorIn(error, "title:(")])
        // Not a smart shelf: the dialog opens on the query browsed.
        const dialog = shelfDialog(page, "smartQueryDialog")
        page._editSmartQuery()
        tryVerify(() => dialog.visible, 3000)
        compare(dialog.mode, "query")
        dialog.applied("author:ann", "tags")
        compare(page.smartQuery, "author:ann")
        compare(page.smartGroupBy, "tags")
        verify(page.showsGroups)
        dialog.close()
        tryVerify(() => !dialog.visible, 3000)
        page.showStart()
        compare(page.browsing, false)
        compare(page.smartQuery, "")
        compare(page.filters, { types: [], categories: [], authors: [], tags: [] })
        compare(page.openShelves, { "4": false })
    }

    // Online the dialogs' names come from the service, 25 a page, and reach
    // the dialog that shows.
    function test_onlineFacetsReachTheDialogs() {
        fake.setCollection("categories", [{ id: 2, name: "Zed" }, { id: 1, name: "Alpha" }])
        const tags = []
        for (let i = 0; i < 30; ++i)
            tags.push("tag " + i)
        fake.setCollection("tags", tags)
        fake.setCollection("authors", ["Ann", "Bob"])
        fake.setCollection("shelves", [{ id: 5, name: "Read", smart: false }, { id: 6, name: "Q", smart: true }])
        const page = makePage({ online: true })
        tryCompare(page, "shelves", [{ id: 5, name: "Read" }], 5000)

        const filter = shelfDialog(page, "filterDialog")
        filter.open()
        tryCompare(page, "categories", [{ id: 1, name: "Alpha" }, { id: 2, name: "Zed" }], 5000)
        const tagsPanel = findChild(filter, "tagsPanel")
        const authorsPanel = findChild(filter, "authorsPanel")
        tryCompare(tagsPanel, "total", 30, 5000)
        // Asked 25 a page.
        compare(tagsPanel.loaded.length, 25)
        tryCompare(authorsPanel, "total", 2, 5000)
        filter.close()
        tryVerify(() => !filter.visible, 3000)

        const edit = shelfDialog(page, "editBookDialog")
        edit.book = { local_id: 1, id: 10, title: "T" }
        edit.open()
        tryCompare(page, "allCategories", [{ id: 1, name: "Alpha" }, { id: 2, name: "Zed" }], 5000)
        compare(edit.categories, page.allCategories)
        compare(edit.shelves, [{ id: 5, name: "Read" }])
        edit.close()
        tryVerify(() => !edit.visible, 3000)

        const smart = shelfDialog(page, "smartQueryDialog")
        compare(smart.names.shelves, ["Read"])
        compare(smart.names.categories, ["Alpha", "Zed"])
    }

    function test_narrowPage() {
        const page = makePage()
        compare(page._narrow, false)
        compare(page._pageTop, 32)
        page.width = 1000
        compare(page._narrow, true)
        compare(page._pageTop, 16)
    }

    function test_smartQueryAndGroups() {
        const page = makePage({ online: true })
        page.applySmartQuery("title:dune", "author")
        verify(page.showsGroups)
        tryVerify(() => fake.requestCount("POST", "books/groups") === 1, 5000)
        compare(fake.bodies("POST", "books/groups")[0].query.group_by, "author")
        page.showGroup("Frank")
        verify(!page.showsGroups)
        tryVerify(() => searches().some(b => b.query.group === "Frank"), 5000)
        page.showList("favorites")
        compare(page.smartQuery, "")
        compare(page.group, "")
    }

    // ---- book actions

    function test_bookActions_libraryBook() {
        const page = makePage({ online: true })
        const book = card(page, { localId: 31, remoteId: 131, title: "Library Book" })
        const reading = spy(page, "startReading")
        book.startReading()
        compare(reading.count, 1)
        compare(reading.signalArguments[0][0], 31)
        // A book with a remote id is never shown uploading.
        serviceUploads.current = 31
        verify(!book.uploading)
        serviceUploads.current = -1
        const uploads = addBooksDialog(page)
        verify(!uploads.visible)
        book.showUploads()
        tryVerify(() => uploads.opened, 3000)
        uploads.close()
        tryVerify(() => !uploads.visible, 3000)
        book.destroy()
    }

    function test_bookActions_notUploaded() {
        addBook(32, -1, { metadata: { upload: { status: "canceled" } } })
        const page = makePage()
        const book = card(page, { localId: 32, remoteId: -1, title: "Only Here" })
        serviceUploads.current = 32
        verify(book.uploading)
        compare(book.uploadProgress, page.uploadQueue.progress)
        serviceUploads.current = -1
        verify(!book.uploading)
        compare(book.uploadProgress, -1)
        book.deleteBook()
        tryVerify(() => bookRows(32) === 0, 5000)
        // Nothing is asked of the service for a book it doesn't have.
        compare(fake.requestCount("DELETE", "books/*"), 0)
        book.destroy()
    }

    function test_bookActions_duringADownload() {
        fake.delay("GET", "books/*/file", 3000)
        const page = makePage({ online: true })
        const book = card(page, { localId: 33, remoteId: 133, title: "Downloading", downloadSize: 1000 })
        const other = card(page, { localId: 34, remoteId: 134, title: "Other" })
        book.downloadBook()
        verify(book.downloading)
        verify(!other.downloading)
        serviceDownloads.downloadProgress(133, 200, 0)
        compare(book.progressBytes, 200)
        compare(book.downloadSize, 1000)
        serviceDownloads.downloadProgress(133, 300, 5000)
        compare(book.progressBytes, 300)
        compare(book.downloadSize, 5000)
        compare(other.progressBytes, -1)
        // A card made during the download shows it at once.
        const again = card(page, { localId: 33, remoteId: 133, title: "Downloading" })
        verify(again.downloading)
        compare(again.progressBytes, -1)
        addBook(33, 133)
        book.cancelOrRemoveFromDevice()
        verify(!book.downloading)
        compare(book.progressBytes, -1)
        // Not downloaded: cancelling removes nothing.
        wait(100)
        compare(bookRows(33), 1)
        book.destroy()
        other.destroy()
        again.destroy()
    }

    function test_removeFromDeviceKeepsTheLibraryBook() {
        addBook(35, 135, { path: TestStore.booksFolder + "/missing-35.epub" })
        const page = makePage({ online: true })
        const book = card(page, { localId: 35, remoteId: 135, isDownloaded: true, path: "x" })
        book.cancelOrRemoveFromDevice()
        tryVerify(() => TestStore.sql("SELECT path FROM books WHERE local_id = 35;")[0][0] === "", 5000)
        compare(bookRows(35), 1)
        compare(fake.requestCount("DELETE", "books/*"), 0)
        book.destroy()
    }

    function test_deleteKeepsRecordsUntilConfirmed() {
        addBook(36, 136)
        fake.setCollection("books", [{ id: 136, title: "Going" }])
        fake.delay("DELETE", "books/*", 700)
        const page = makePage({ online: true })
        const book = card(page, { localId: 36, remoteId: 136, title: "Going" })
        book.deleteBook()
        tryVerify(() => fake.requestCount("DELETE", "books/136") === 1, 3000)
        compare(bookRows(36), 1)
        tryVerify(() => bookRows(36) === 0, 5000)
        compare(page.uploadQueue.notices, [])
        book.destroy()
    }

    function test_deleteRefusedKeepsTheBook() {
        addBook(37, 137)
        fake.refuse("DELETE", "books/*", 403, "forbidden", "Not yours %1.")
        const page = makePage({ online: true })
        const book = card(page, { localId: 37, remoteId: 137, title: "Kept %2" })
        book.deleteBook()
        tryVerify(() => page.uploadQueue.notices.length === 1, 5000)
        compare(page.uploadQueue.notices[0], "“Kept %2” couldn't be deleted: Not yours %1.")
        compare(bookRows(37), 1)
        // A late confirmation for a book no longer followed removes nothing.
        serviceSearch.bookDeleted(137)
        compare(bookRows(37), 1)
        book.destroy()
    }

    function test_deleteOffline() {
        addBook(38, 138)
        fake.fail("DELETE", "books/*")
        const page = makePage({ online: true })
        const book = card(page, { localId: 38, remoteId: 138, title: "Offline" })
        book.deleteBook()
        tryVerify(() => page.uploadQueue.notices.length === 1, 5000)
        verify(page.uploadQueue.notices[0].indexOf("“Offline” couldn't be deleted") === 0)
        compare(bookRows(38), 1)
        book.destroy()
    }

    // ---- lending

    function test_lendingAnswersForTheFollowedBookOnly() {
        const page = makePage({ online: true })
        const changed = spy(page, "libraryShelvesChanged")
        const lent = card(page, { localId: 40, remoteId: 140, loanSource: { book_id: 77 } })
        lent.returnBook()
        compare(page._returning, 140)
        // Another book's answers (the libraries page's own) are not taken.
        serviceLending.returned(999, { title: "Someone else's" })
        serviceLending.notReturned(998, "nope", false)
        compare(page._returning, 140)
        compare(changed.count, 0)
        serviceLending.returned(140, { title: "Back %1" })
        compare(page._returning, 0)
        compare(changed.count, 1)
        compare(page.uploadQueue.notices, ["“Back %1” is returned."])

        lent.borrowAgain(77)
        verify(lent.borrowing)
        serviceLending.borrowed(78, { title: "Not this one" })
        verify(lent.borrowing)
        // Through the fake service: offline.
        fake.fail("POST", "lending/books/*/loans")
        page.borrowAgain(77)
        tryVerify(() => page._borrowing === 0, 5000)
        verify(!lent.borrowing)
        compare(page.uploadQueue.notices[1], "You're offline. Check your connection and try again.")
        compare(changed.count, 2)
        // A book no longer on loan, refused with the service's message.
        page.returnBook({ remoteId: 141 })
        tryVerify(() => page._returning === 0, 5000)
        compare(page.uploadQueue.notices[2], "This book isn't on loan to you.")
        lent.destroy()
    }

    // ---- local books

    function test_offlineBurstReloadsOnce() {
        const page = makePage()
        wait(400)
        const changed = spy(page, "localBooksChanged")
        const facets = spy(DataStore, "localFacetsReady")
        const series = spy(DataStore, "seriesReady")
        const ids = spy(DataStore, "downloadedBookIdsReady")
        for (let i = 0; i < 5; ++i)
            DataStore.bookUpdatedInDb({})
        wait(400)
        compare(changed.count, 1)
        tryCompare(facets, "count", 1, 3000)
        // The downloaded ids are asked for each time, the series once.
        tryCompare(ids, "count", 5, 3000)
        tryCompare(series, "count", 1, 3000)
        wait(200)
        compare(series.count, 1)
        compare(facets.count, 1)
        // Online, each change is told at once.
        page.bookModel.offline = false
        changed.clear()
        DataStore.bookUpdatedInDb({})
        DataStore.bookUpdatedInDb({})
        compare(changed.count, 2)
    }

    function test_pendingUploadsReloadOffline() {
        const page = makePage()
        // The queue's own first list reloads the page once.
        wait(400)
        const changed = spy(page, "localBooksChanged")
        DataStore.pendingUploadsReady(user + 1, [])
        wait(250)
        compare(changed.count, 0)
        DataStore.pendingUploadsReady(user, [])
        tryCompare(changed, "count", 1, 2000)
    }

    function test_answersForAnotherUserDropped() {
        addBook(50, 250, { path: "/x/50.epub" })
        addBook(51, 120, { path: "/x/51.epub" })
        addBook(52, 999, { path: "/x/52.epub", user: user + 1 })
        const page = makePage()
        tryCompare(page, "downloadedIds", [120, 250], 5000)
        DataStore.downloadedBookIdsReady(user + 1, [5, 1])
        compare(page.downloadedIds, [120, 250])
        DataStore.localFacetsReady(user + 1, { bookshelves: [{ id: 3, name: "Theirs" }], categories: [],
                                                authors: [], tags: [] })
        verify(!page.shelves.some(s => s.name === "Theirs"))
        DataStore.localFacetsReady(user, { bookshelves: [{ id: 4, name: "Mine" }, { id: 5, name: "Smart", smart: true }],
                                           categories: [{ id: 1, name: "Fiction" }], authors: [], tags: [] })
        compare(page.shelves, [{ id: 4, name: "Mine" }])
        compare(page.categories, [{ id: 1, name: "Fiction" }])
        // Online, the local facets are not the shelves' source.
        page.bookModel.offline = false
        DataStore.localFacetsReady(user, { bookshelves: [{ id: 6, name: "Late" }], categories: [],
                                           authors: [], tags: [] })
        verify(!page.shelves.some(s => s.name === "Late"))
        page.showList("downloaded")
        compare(page.browsingQuery.ids, [120, 250])
        compare(page.browsingQuery.list, "")
    }

    function test_localNamesPaged() {
        const page = makePage()
        const tags = []
        for (let i = 0; i < 60; ++i)
            tags.push((i % 2 ? "Sci " : "other ") + i)
        // The page's own facets from the database come first, again after
        // the upload queue's first list.
        tryVerify(() => page._localFacets !== null, 5000)
        wait(600)
        DataStore.localFacetsReady(user, { bookshelves: [], categories: [], authors: ["Ann"], tags: tags })
        const filter = shelfDialog(page, "filterDialog")
        filter.open()
        tryVerify(() => filter.opened, 3000)
        // Opening asks for the first page, answered from this computer.
        const panel = findChild(filter, "tagsPanel")
        tryCompare(panel, "total", 60, 3000)
        compare(panel.loaded.length, 25)
        findChild(panel, "optionsSearch").text = "SCI"
        panel.reset()
        compare(panel.total, 30)
        compare(panel.loaded.length, 25)
        panel.namesRequested("SCI", 2)
        compare(panel.loaded.length, 30)
        compare(panel.loaded[25].text, "Sci 51")
        filter.close()
        tryVerify(() => !filter.visible, 3000)
    }

    function test_comingBackFromReading() {
        const page = makePage({ online: true })
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(page)
        tryVerify(() => stack.currentItem === page)
        const reading = () => searches().filter(b => b.query.list === "currently_reading")
        // Made and shown: Currently Reading loads once.
        tryVerify(() => reading().length === 1, 5000)
        wait(200)
        compare(reading().length, 1)
        stack.push(plainPage)
        tryVerify(() => page._reading, 3000)
        stack.pop()
        tryVerify(() => !page._reading, 3000)
        tryVerify(() => reading().length === 2, 5000)
        compare(reading()[1].query.per_page, 10)
        wait(200)
        compare(reading().length, 2)
    }

    // Given the keyboard as a whole, as the window gives it to the page as
    // it first shows, the page hands it to the first control Tab reaches,
    // named for a screen reader and with no ring. It stays there as the
    // books come in (the empty shelf gives way to the view of books, which
    // would take the keyboard to its current book, and scroll to it, had it
    // been given to a control of the view's top); once its own controls
    // have had the keyboard, the page given it again keeps it.
    function test_pageGivenTheKeyboardPassesItToItsFirstControl() {
        TestStore.setGuest(true)
        const page = makePage()
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(page)
        tryVerify(() => stack.currentItem === page)
        page.forceActiveFocus()
        const focused = () => page.Window.activeFocusItem
        tryVerify(() => focused() && focused() !== page, 2000)
        const first = focused()
        compare(first.objectName, "shelfNavItem")
        compare(first.Accessible.name, "Shelf")
        verify(!first.visualFocus, "no ring: no key brought it there")

        const books = 16
        for (let i = 1; i <= books; ++i)
            addBook(i, -1, { path: "/books/" + i + ".epub" })
        page.refresh()
        const grid = () => findChild(page, "booksView")
        tryVerify(() => grid() && grid().visible && grid().count === books, 5000)
        wait(500)
        compare(focused(), first)
        verify(!grid().activeFocus, "the keyboard is outside the view of books")
        compare(grid().contentY, grid().originY)
        verify(!grid().currentItem || !grid().currentItem.keyboardFocused, "no book wears a ring")

        page.forceActiveFocus()
        wait(100)
        compare(focused(), page)
        TestStore.setGuest(false)
    }

    // Ctrl+O opens Add Books and Ctrl+F goes to the search, while the shelf
    // is the page on show; under another page neither does anything.
    function test_shelfKeys() {
        const page = makePage()
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(page)
        tryVerify(() => stack.currentItem === page)
        const dialog = addBooksDialog(page)
        // The search field of the view on show (each view has one).
        const shownField = item => {
            if (!item || !item.visible)
                return null
            if (item.objectName === "bookshelfSearchField")
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = shownField(item.children[i])
                if (found)
                    return found
            }
            return null
        }
        const field = shownField(page)
        verify(dialog && field)
        page.forceActiveFocus()
        keyClick(Qt.Key_O, Qt.ControlModifier)
        tryVerify(() => dialog.opened, 3000)
        dialog.close()
        tryVerify(() => !dialog.visible, 3000)
        field.text = "moby"
        page.forceActiveFocus()
        verify(!field.activeFocus)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(field.activeFocus)
        compare(field.selectedText, "moby", "typing replaces the last query")

        const other = stack.push(plainPage)
        tryVerify(() => !page.visible, 3000)
        other.forceActiveFocus()
        keyClick(Qt.Key_O, Qt.ControlModifier)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        wait(100)
        verify(!dialog.opened)
        verify(!field.activeFocus)
        stack.pop()
    }

    // A book left gives the keyboard to the card it was opened from, with its
    // ring, the card made the grid's current book: also when the book was
    // opened by a click, which leaves the grid's current book where it was.
    function test_bookLeftGivesItsCardTheKeyboard() {
        TestStore.setGuest(true)
        for (let i = 1; i <= 8; ++i)
            addBook(i, -1, { path: "/books/" + i + ".epub" })
        const page = makePage()
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(page)
        tryVerify(() => stack.currentItem === page)
        const grid = findChild(page, "booksView")
        tryVerify(() => grid && grid.count === 8, 5000)
        // The keyboard was on the first book last.
        grid.currentIndex = 0
        grid.forceActiveFocus(Qt.TabFocusReason)
        verify(grid.currentItem.activeFocus)
        const opened = grid.itemAtIndex(5)
        verify(opened)
        const id = opened.localId
        const reading = spy(page, "startReading")
        // The card's details say Read (their Read button raises the card's
        // signal); the cover's click gave the grid the keyboard meanwhile.
        grid.forceActiveFocus(Qt.MouseFocusReason)
        opened.startReading()
        compare(reading.count, 1)
        compare(reading.signalArguments[0][0], id)
        stack.push(plainPage)
        tryVerify(() => page._reading, 3000)
        stack.pop()
        tryVerify(() => !page._reading, 3000)
        const focused = page.Window.activeFocusItem
        verify(focused && focused.localId === id, "the keyboard is on the card of the book left")
        compare(grid.currentIndex, 5)
        verify(grid.currentItem.keyboardFocused, "the card wears its ring")
        TestStore.setGuest(false)
    }

    // A book read from the last card of Currently Reading and left gives
    // the keyboard to that card's Continue, shown as the keyboard's place,
    // and it stays there as the row, fetched again, brings the book to the
    // front: the keyboard is not left on the card that was first.
    function test_bookLeftFromCurrentlyReadingKeepsTheKeyboardAsItComesFirst() {
        TestStore.setGuest(true)
        const reading = (day, percentage) => ({
            lists: ["currently_reading"],
            last_read_at: "2026-12-0" + day + "T10:00:00.000Z",
            reading_position: { percentage: percentage, updated_at: "2026-12-0" + day + "T10:00:00.000Z" }
        })
        for (let i = 1; i <= 3; ++i)
            addBook(i, -1, { path: "/books/" + i + ".epub", metadata: reading(4 - i, 10 * i) })
        const page = makePage()
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(page)
        tryVerify(() => stack.currentItem === page)
        const grid = findChild(page, "booksView")
        tryVerify(() => grid && grid.headerItem && findChild(grid.headerItem, "continueReading").visible, 5000)
        const strip = findChild(findChild(grid.headerItem, "continueReading"), "continueReadingList")
        tryVerify(() => strip.count === 3, 5000)
        // Past the first filling's fade.
        wait(500)
        const last = strip.itemAtIndex(2)
        compare(last.localId, 3)
        const started = spy(page, "startReading")
        mouseClick(findChild(last, "heroCover"))
        compare(started.count, 1)
        compare(started.signalArguments[0][0], 3)
        stack.push(plainPage)
        tryVerify(() => page._reading, 3000)
        // Read just now: the row fetched again as the shelf comes back has
        // it first.
        TestStore.sql("UPDATE books SET metadata = :m WHERE local_id = 3;",
                      { ":m": TestStore.json(Object.assign({ id: -1, title: "Book 3", authors: [{ name: "Author" }] },
                                                           reading(5, 35))) })
        stack.pop()
        tryVerify(() => !page._reading, 3000)
        tryVerify(() => strip.itemAtIndex(0) && strip.itemAtIndex(0).localId === 3, 5000)
        // Past the cards' slides.
        wait(1000)
        const focused = page.Window.activeFocusItem
        verify(focused, "the keyboard is on something")
        compare(focused.Accessible.name, "Continue reading Book 3")
        verify(focused.visualFocus, "shown as the keyboard's place")
        TestStore.setGuest(false)
    }

    // The shelf sorted by when each book was read: the book left comes
    // first in the grid too, as the grid is fetched again. The keyboard
    // stays on the card the book was opened from: the Continue of its card
    // in Currently Reading (not the grid's current book, which the move
    // shifts a row), or its card in the grid, moved to the front and
    // brought into sight there; and the grid's arrows go on from it.
    function test_bookLeftKeepsTheKeyboardAsTheShelfSortedByReadingMoves_data() {
        return [
            { tag: "opened from Currently Reading", from: "continue", book: 3 },
            { tag: "opened from the grid", from: "grid", book: 14 }
        ]
    }
    function test_bookLeftKeepsTheKeyboardAsTheShelfSortedByReadingMoves(data) {
        TestStore.setGuest(true)
        DataStore.settings.setBookshelfSort("", "last_read_at-desc")
        const read = (day, inList) => ({
            lists: inList ? ["currently_reading"] : [],
            last_read_at: "2026-11-" + String(day).padStart(2, "0") + "T10:00:00.000Z",
            reading_position: { percentage: 20, updated_at: "2026-11-" + String(day).padStart(2, "0") + "T10:00:00.000Z" }
        })
        // Read in turn, book 1 last; the first three are being read.
        const books = 16
        for (let i = 1; i <= books; ++i)
            addBook(i, -1, { path: "/books/" + i + ".epub", metadata: read(28 - i, i <= 3) })
        const page = makePage()
        const stack = createTemporaryObject(stackComponent, testCase)
        stack.push(page)
        tryVerify(() => stack.currentItem === page)
        const grid = findChild(page, "booksView")
        tryVerify(() => grid && grid.count === books, 5000)
        tryVerify(() => grid.headerItem && findChild(grid.headerItem, "continueReading").visible, 5000)
        const strip = findChild(findChild(grid.headerItem, "continueReading"), "continueReadingList")
        tryVerify(() => strip.count === 3, 5000)
        // Past the first filling's fade.
        wait(500)
        compare(grid.itemAtIndex(0).localId, 1)
        const started = spy(page, "startReading")
        if (data.from === "continue") {
            const last = strip.itemAtIndex(2)
            compare(last.localId, data.book)
            mouseClick(findChild(last, "heroCover"))
        } else {
            // Scrolled down to it; its cover's click gives the grid the
            // keyboard.
            grid.positionViewAtIndex(data.book - 1, GridView.Contain)
            const card = grid.itemAtIndex(data.book - 1)
            compare(card.localId, data.book)
            grid.forceActiveFocus(Qt.MouseFocusReason)
            card.startReading()
        }
        compare(started.count, 1)
        compare(started.signalArguments[0][0], data.book)
        stack.push(plainPage)
        tryVerify(() => page._reading, 3000)
        const record = Object.assign({ id: -1, title: "Book " + data.book, authors: [{ name: "Author" }] },
                                     read(29, true))
        TestStore.sql("UPDATE books SET metadata = :m WHERE local_id = :l;",
                      { ":l": data.book, ":m": TestStore.json(record) })
        stack.pop()
        tryVerify(() => !page._reading, 3000)
        // The store tells of the book's record changed, as the place kept
        // for it is written after the leave: the shelf is fetched again.
        DataStore.bookUpdatedInDb(Object.assign({ local_id: data.book }, record))
        tryVerify(() => grid.itemAtIndex(0) && grid.itemAtIndex(0).localId === data.book, 5000)
        if (data.from === "continue")
            tryVerify(() => strip.itemAtIndex(0) && strip.itemAtIndex(0).localId === data.book, 5000)
        // Past the cards' slides.
        wait(1000)
        const focused = () => page.Window.activeFocusItem
        verify(focused(), "the keyboard is on something")
        if (data.from === "continue") {
            compare(focused().Accessible.name, "Continue reading Book " + data.book)
            verify(focused().visualFocus, "shown as the keyboard's place")
            return
        }
        compare(focused().localId, data.book, "the keyboard is on the card of the book left")
        compare(grid.currentIndex, 0)
        verify(grid.currentItem.keyboardFocused, "the card wears its ring")
        const inSight = item => item.y >= grid.contentY - 0.5 && item.y + item.height <= grid.contentY + grid.height + 0.5
        tryVerify(() => inSight(grid.currentItem), 2000, "the card is in sight")
        // The arrows go on from it.
        keyClick(Qt.Key_Right)
        compare(focused().localId, 1)
        compare(grid.currentIndex, 1)
        verify(grid.currentItem.keyboardFocused)
        keyClick(Qt.Key_Left)
        compare(focused().localId, data.book)
        keyClick(Qt.Key_Down)
        compare(grid.currentIndex, grid.columnCount)
        compare(focused(), grid.currentItem)
        tryVerify(() => inSight(grid.currentItem), 2000)
        TestStore.setGuest(false)
    }

    // A shelf that holds books never says it is empty, not even as it
    // starts, and its top does not move down as Currently Reading comes:
    // the shelf area shows once both have their answers.
    function test_aShelfWithBooksNeverSaysItIsEmpty() {
        TestStore.setGuest(true)
        for (let i = 1; i <= 6; ++i)
            addBook(i, -1, { path: "/books/" + i + ".epub",
                             metadata: i === 2 ? { lists: ["currently_reading"] } : {} })
        let saidEmpty = false
        let topMoved = false
        let shownTop = NaN
        const page = makePage()
        const loader = findChild(page, "booksViewLoader")
        const watch = () => {
            const grid = loader.item
            if (!grid || loader.opacity === 0)
                return
            const empty = findChild(grid, "emptyShelf")
            if (empty && empty.visible)
                saidEmpty = true
            const title = grid.headerItem ? findChild(grid.headerItem, "titleRow") : null
            if (!title)
                return
            const y = title.mapToItem(page, 0, 0).y
            if (isNaN(shownTop))
                shownTop = y
            else if (Math.abs(y - shownTop) > 0.5)
                topMoved = true
        }
        watch()
        const grid = loader.item
        const empty = findChild(grid, "emptyShelf")
        const title = findChild(grid.headerItem, "titleRow")
        verify(empty && title)
        empty.visibleChanged.connect(watch)
        title.yChanged.connect(watch)
        loader.opacityChanged.connect(watch)
        grid.countChanged.connect(watch)
        const strip = findChild(grid.headerItem, "continueReading")
        tryVerify(() => grid.count === 6 && strip.visible, 5000)
        wait(200)
        watch()
        verify(!saidEmpty, "the shelf said it was empty")
        verify(!topMoved, "the shelf's top moved as it filled")
        verify(loader.opacity > 0)
        TestStore.setGuest(false)
    }

    // A shelf just made opens with the keyboard on its page, and its empty
    // state says how books are put on a shelf.
    function test_newShelfTakesTheKeyboard() {
        const page = makePage()
        const dialog = shelfDialog(page, "newShelfDialog")
        dialog.created("Fresh")
        tryVerify(() => page.browsing && page.bookshelf && page.bookshelf.name === "Fresh", 5000)
        const grid = findChild(page, "booksView")
        const empty = findChild(grid, "emptyShelf")
        tryVerify(() => empty.visible, 5000)
        compare(empty.lines, ["This shelf has no books yet.",
                              "To put a book on it, open the book's details, choose Edit and tick this shelf under Shelves."])
        tryVerify(() => page.Window.activeFocusItem && page.Window.activeFocusItem.objectName === "backButton", 3000)
        verify(page.Window.activeFocusItem.visualFocus, "shown as the keyboard's place")
    }

    // Add Books closes once a book chosen in it is added, and not when
    // every file chosen is refused; an account's books stay listed in it
    // while they upload.
    function test_addBooksClosesOnceABookIsAdded_data() {
        return [{ tag: "guest", guest: true }, { tag: "account", guest: false }]
    }
    function test_addBooksClosesOnceABookIsAdded(data) {
        TestStore.setGuest(data.guest)
        const page = makePage()
        const dialog = addBooksDialog(page)
        dialog.open()
        tryVerify(() => dialog.opened, 3000)
        const refused = spy(page.uploadQueue, "notAdded")
        dialog.filesChosen([Qt.resolvedUrl("../../../data/pdf/not-a-pdf.pdf")])
        tryCompare(refused, "count", 1, 5000)
        wait(200)
        verify(dialog.visible, "a refused file leaves the dialog open")
        const added = spy(DataStore, "bookFileAdded")
        dialog.filesChosen([sampleBook])
        tryCompare(added, "count", 1, 5000)
        if (data.guest) {
            tryVerify(() => !dialog.visible, 5000)
            // Opened again, it stays open until something of it is added.
            dialog.open()
            tryVerify(() => dialog.opened, 3000)
        } else {
            compare(page.uploadQueue.books.length, 1)
        }
        wait(300)
        verify(dialog.visible)
        dialog.close()
        TestStore.setGuest(false)
    }

    // ---- dialogs, menu and queues

    function test_createShelfBrowsesIt() {
        const page = makePage()
        const dialog = shelfDialog(page, "newShelfDialog")
        dialog.created("Fresh")
        tryVerify(() => page.shelves.some(s => s.name === "Fresh"), 5000)
        tryVerify(() => page.browsing && page.bookshelf && page.bookshelf.name === "Fresh", 5000)
        verify(page.bookshelf.id < 0)
        verify(page.bookshelf.hasOwnProperty("local_id"))
        compare(page.browsingQuery.bookshelf_id, page.bookshelf.id)
    }

    function test_smartShelfMenuEditAndDelete() {
        const page = makePage()
        const dialog = shelfDialog(page, "smartQueryDialog")
        dialog.openCreate()
        dialog.saved("Smart One", "title:dune", "")
        dialog.close()
        tryVerify(() => page.bookshelf && page.bookshelf.smart === true, 5000)
        const shelf = page.bookshelf
        compare(shelf.name, "Smart One")
        compare(page.browsingQuery.smart_query, "title:dune")
        compare(page.browsingQuery.bookshelf_id, null)

        const menu = shelfDialog(page, "smartShelfMenu")
        menu.openFor(shelf, page)
        tryVerify(() => menu.opened, 3000)
        compare(menu.shelf, shelf)
        const edit = findChild(menu.contentItem, "editSmartShelfMenuItem") || menu.itemAt(0)
        compare(edit.objectName, "editSmartShelfMenuItem")
        edit.clicked()
        menu.close()
        tryVerify(() => dialog.visible, 3000)
        compare(dialog.mode, "edit")
        compare(page._editedShelfId, shelf.id)
        dialog.saved("Smart Two", "title:emma", "author")
        dialog.close()
        // The browsed shelf follows its change.
        tryVerify(() => page.bookshelf.name === "Smart Two", 5000)
        compare(page.browsedGroupBy, "author")
        verify(page.showsGroups)

        menu.openFor(page.bookshelf, page)
        tryVerify(() => menu.opened, 3000)
        const remove = menu.itemAt(1)
        compare(remove.objectName, "deleteSmartShelfMenuItem")
        remove.clicked()
        menu.close()
        const confirm = findChild(page, "deleteSmartShelfDialog")
        tryVerify(() => confirm.visible, 3000)
        const question = findChild(confirm, "confirmationText")
        compare(question.getText(0, question.length), "Are you sure you want to delete \"Smart Two\" shelf?")
        confirm.reject()
        wait(100)
        verify(page.shelves.some(s => s.name === "Smart Two"))
        confirm.open()
        confirm.accept()
        tryVerify(() => !page.shelves.some(s => s.name === "Smart Two"), 5000)
        // Its shelf gone, the page goes back to the start.
        compare(page.browsing, false)
        compare(page.bookshelf, null)
    }

    function test_deleteQuestionShowsMarkupAsText() {
        const page = makePage()
        const confirm = shelfDialog(page, "deleteSmartShelfDialog")
        const name = "<img src=\"http://127.0.0.1:" + loopback.port + "/x.png\">"
        confirm.shelf = { id: 5, name: name }
        confirm.open()
        tryVerify(() => confirm.opened, 3000)
        const text = findChild(confirm, "confirmationText")
        compare(text.getText(0, text.length), "Are you sure you want to delete \"" + name + "\" shelf?")
        wait(300)
        compare(loopback.requestCount, 0)
        confirm.shelf = { id: 6 }
        compare(text.getText(0, text.length), "Are you sure you want to delete \"\" shelf?")
        confirm.close()
    }

    function test_editDialogReachesTheEditQueue() {
        addBook(60, 160, { path: TestStore.booksFolder + "/60.epub",
                           metadata: { title: "Edited", permissions: { update_metadata: true } } })
        const page = makePage()
        tryVerify(() => page.bookModel.rowCount() > 0, 5000)
        const book = card(page, { localId: 60, remoteId: 160, title: "Edited", bookModel: page.bookModel })
        book.editBook()
        const dialog = findChild(page, "editBookDialog")
        tryVerify(() => dialog.visible, 3000)
        compare(dialog.book.title, "Edited")
        dialog.confirmed({ title: "Edited Again" })
        dialog.close()
        tryVerify(() => TestStore.sql("SELECT json_extract(metadata, '$.title') FROM books WHERE local_id = 60;")[0][0]
                  === "Edited Again", 5000)
        book.destroy()
    }

    function test_editQueueAnswers() {
        const page = makePage()
        const changed = spy(page, "libraryShelvesChanged")
        page.editQueue.saved({ local_id: 1 }, { title: "x" })
        compare(changed.count, 0)
        page.editQueue.saved({ local_id: 1 }, { bookshelves: [] })
        compare(changed.count, 1)
        page.editQueue.localShelves = [{ id: -9, name: "From an edit" }]
        compare(page.shelves, [{ id: -9, name: "From an edit" }])
    }

    function test_seriesForTheEditDialog() {
        const page = makePage()
        page.seriesSync.series = [
            { id: 1, title: "zebra" }, { id: 2, title: "Émile" }, { id: 3, title: "apple" },
            { id: 4, title: "emile saga" }, { id: 5, title: "Banana" }
        ]
        const dialog = shelfDialog(page, "editBookDialog")
        const panel = findChild(dialog, "seriesPanel")
        verify(panel)
        page._seriesRequested("", 1)
        compare(panel.loaded.map(r => r.text), ["apple", "Banana", "Émile", "emile saga", "zebra"])
    }

    function test_uploadQueueAnswers() {
        const page = makePage({ online: true })
        const dialog = addBooksDialog(page)
        verify(dialog)
        // The shelves asked for as the page was made come first.
        tryVerify(() => fake.requestCount("GET", "shelves") === 1, 5000)
        wait(200)
        fake.clearRequests()
        page.uploadQueue.uploaded({ id: 300, title: "Up" }, 70)
        tryVerify(() => fake.requestCount("GET", "shelves") === 1, 5000)
        tryVerify(() => searches().length >= 1, 5000)
        fake.clearRequests()
        page.uploadQueue.foundInLibrary({ id: 301, title: "There" }, 71)
        tryVerify(() => searches().length >= 1, 5000)
        wait(200)
        compare(fake.requestCount("GET", "shelves"), 0)
        compare(dialog._done.length, 2)

        addBook(72, -1, { metadata: { upload: { status: "canceled" } } })
        dialog.removeRequested(72)
        tryVerify(() => bookRows(72) === 0, 5000)
    }

    function test_filesChosenReachTheUploadQueue() {
        const page = makePage()
        const dialog = addBooksDialog(page)
        dialog.filesChosen([sampleBook])
        tryVerify(() => dialog.books.length === 1, 5000)
        compare(page.uploadQueue.books.length, 1)
        const localId = dialog.books[0].local_id
        dialog.removeRequested(localId)
        tryVerify(() => dialog.books.length === 0, 5000)
        compare(bookRows(localId), 0)
    }

    // A retry from the dialog uploads the book, and the upload's end comes
    // back to the dialog through the page.
    function test_retryUploadsThroughThePage() {
        const page = makePage()
        const dialog = addBooksDialog(page)
        dialog.filesChosen([sampleBook])
        tryVerify(() => dialog.books.length === 1, 5000)
        compare(dialog._done.length, 0)
        dialog.retryRequested(dialog.books[0].local_id)
        tryVerify(() => fake.requestCount("POST", "uploads") === 1, 5000)
        tryVerify(() => dialog._done.length === 1, 8000)
    }

    function test_filterDialogApplies() {
        const page = makePage()
        const filter = shelfDialog(page, "filterDialog")
        verify(filter.typeShown)
        filter.applied({ types: ["book"], categories: [{ id: 4, name: "Poetry" }], authors: ["Ann"], tags: [] })
        verify(page.browsing)
        verify(page.filtered)
        compare(page.browsingQuery.category_ids, [4])
        compare(page.browsingQuery.types, ["book"])
        page.removeFilter("categories", { id: 4, name: "renamed" })
        compare(page.filters.categories, [])
        page.chooseContentType("article")
        verify(!filter.typeShown)
    }

    function test_guestRefreshStaysLocal() {
        DataStore.startGuestSession()
        const page = makePage()
        verify(page.guest)
        wait(300)
        fake.clearRequests()
        const requested = spy(page, "refreshRequested")
        const changed = spy(page, "localBooksChanged")
        page.refresh()
        compare(requested.count, 0)
        compare(changed.count, 1)
        wait(300)
        compare(fake.requestCount("", "**"), 0)
        const dialog = addBooksDialog(page)
        compare(dialog.books, [])
    }

    function test_refreshOnline() {
        const page = makePage({ online: true })
        const requested = spy(page, "refreshRequested")
        page.bookModel.offline = true
        page.refresh()
        compare(page.bookModel.offline, false)
        compare(requested.count, 1)
        tryVerify(() => fake.requestCount("GET", "shelves") >= 1, 5000)
    }

    // ---- the libraries section

    function librarySearches() {
        return fake.requestCount("POST", "lending/libraries/search")
    }

    // The section is made the first time Libraries shows, with the page's
    // service objects and its card for a lent book; Libraries clicked while
    // it shows goes back to the list and asks it anew; Open in Library shows
    // the book's page there.
    function test_librariesSection() {
        const town = { id: 1, slug: "town", name: "Town Library", type: "public", joined: true,
                       can_join: true, book_count: 1, logo_url: "" }
        fake.setCollection("lending/libraries", [town])
        fake.setCollection("lending/books", [{ id: 105, title: "Lent Book", authors: [{ name: "Ann Author" }],
                                               categories: [], tags: [], cover: { url: "", blurhash: "" },
                                               summary: "", format: "epub", library: town, book_list_ids: [] }])
        const page = makePage({ online: true })
        const pages = findChild(page, "pages")
        const nav = findChild(page, "librariesNavItem")
        compare(findChild(page, "librariesPage"), null)
        compare(librarySearches(), 0)
        verify(!nav.active)

        mouseClick(nav)
        compare(pages.currentIndex, 1)
        verify(nav.active)
        const section = findChild(page, "librariesPage")
        verify(section)
        compare(section.lendingLibraries, serviceLibraries)
        compare(section.lendingBooks, serviceLending)
        compare(section.booksSearch, serviceSearch)
        compare(section.shelfBookDelegate, page._bookDelegates.loanBook)
        compare(section.guest, false)
        verify(section.active)
        tryVerify(() => librarySearches() >= 1, 5000)
        tryVerify(() => findChild(section, "library:Town Library") !== null, 5000)

        // Libraries again, from a library's page: the list, asked anew.
        section.openLibrary(town)
        compare(section.depth, 2)
        wait(300)
        const asked = librarySearches()
        mouseClick(nav)
        compare(section.depth, 1)
        tryVerify(() => librarySearches() > asked, 5000)

        // Shelf, then Open in Library from a book of the shelf.
        mouseClick(findChild(page, "shelfNavItem"))
        compare(pages.currentIndex, 0)
        verify(!section.active)
        page.openInLibrary(105)
        compare(pages.currentIndex, 1)
        compare(findChild(page, "librariesPage"), section)
        compare(section.depth, 2)
        const bookPage = findChild(section, "librariesStack").currentItem
        compare(bookPage.bookId, 105)
        tryVerify(() => bookPage.book !== null && bookPage.book.title === "Lent Book", 5000)

        // A guest's section follows the setting.
        TestStore.setGuest(true)
        compare(section.guest, true)
        TestStore.setGuest(false)

        // The pages go before the section does, as in the program.
        wait(300)
        section.showList()
        wait(20)
    }
}
