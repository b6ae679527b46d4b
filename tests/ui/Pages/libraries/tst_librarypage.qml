import QtQuick
import QtQuick.Controls
import QtTest
import Network
import Pages
import PaperloomDesktop
import PaperloomTest
import PagesTest
import Core
import Themes

// A library's page and a list's page against the fake service: each change
// of query, sort, search or filters asks page 1 anew, stale answers are
// dropped, the rows and the grid keep to their own pages, and the sidebar's
// description links open as written.
TestCase {
    id: testCase
    name: "LibraryPage"
    width: 1300
    height: 900
    visible: true
    when: windowShown

    FakeServer { id: fake }
    LendingSeed { id: seed }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        LendingLibraries { id: serviceLibraries }
        LendingBooks { id: serviceBooks }
        BooksSearch { id: serviceSearch }
    }

    Component {
        id: sectionComponent
        LibrariesPage {
            width: testCase.width
            height: testCase.height
            lendingLibraries: serviceLibraries
            lendingBooks: serviceBooks
            booksSearch: serviceSearch
            active: true
            Component.onCompleted: testCase.sections.push(this)
        }
    }

    function initTestCase() {
        // The capabilities look at the network once, with a warning on a
        // machine without a network backend.
        verify(AppCapabilities.apiUrl.toString() !== "")
    }

    // Sections made by a test; their pages are closed before the section
    // goes, as in the program, where the section outlives its pages.
    property var sections: []

    function cleanup() {
        // Rows and books still arriving are made first: a page torn down
        // while its rows are being made can crash in Qt's layouts.
        if (sections.length > 0)
            wait(300)
        for (const section of sections) {
            if (section)
                section.showList()
        }
        sections = []
        wait(20)
    }

    function init() {
        failOnWarning(/.?/)
        fake.reset()
        seed.seed(fake, true)
        OpenedUrls.clear()
    }

    function openPage(list, props) {
        const section = createTemporaryObject(sectionComponent, testCase, props || {})
        if (list)
            section.openBookList(seed.town, list)
        else
            section.openLibrary(seed.town)
        const page = findChild(section, "librariesStack").currentItem
        compare(page.bookList ? page.bookList.id : null, list ? list.id : null)
        return page
    }

    function bookSearches() {
        return fake.bodies("POST", "lending/books/search")
    }

    // The grid's own requests: those that aren't a list row's 20-book pages.
    function gridSearches() {
        return bookSearches().filter(b => !(b.query.book_list_id !== undefined && b.query.per_page === 20))
    }

    function gridTitles(page) {
        const out = []
        for (let i = 0; i < page.booksModel.count; ++i)
            out.push(page.booksModel.data(page.booksModel.index(i, 0), 258))
        return out
    }

    function test_libraryPageAsOpened() {
        const page = openPage(null)
        tryCompare(page.booksModel, "loaded", true, 5000)
        compare(gridSearches().length, 1)
        compare(gridSearches()[0].page, 1)
        compare(gridSearches()[0].query, { library: "town", sort: "created_at-desc" })
        tryVerify(() => page.lists !== null, 5000)
        compare(page.lists.map(l => l.name), ["Staff Picks", "New In"])
        const lists = fake.bodies("POST", "lending/book-lists/search")
        compare(lists.length, 1)
        compare(lists[0].query, { library: "town" })
        verify(page.booksModel.loadsMoreAsAsked)
        verify(findChild(page, "libraryDisclaimer").visible)
        compare(findChild(page, "libraryTitle").text, "Town Library")
        // The lists' id is a whole number of up to 16 digits, kept whole.
        verify(page._listsRequest > 1e15 && page._listsRequest < Math.pow(2, 53))
        compare(page._listsRequest, Math.floor(page._listsRequest))
    }

    function test_queryChangesAskPageOne_data() {
        return [
            { tag: "search", act: p => p.search("  sea  "), query: { library: "town", query: "sea" } },
            { tag: "sort title", act: p => p.chooseSort("title"), query: { library: "town", sort: "title-asc" }, loadMore: true },
            { tag: "search then sort", act: p => { p.search("sea"); p.chooseSort("rating") },
              query: { library: "town", query: "sea", sort: "rating-desc" } },
            { tag: "filters", act: p => { p.filters = { types: [], categories: [{ id: 7, name: "Poetry" }], authors: [], tags: ["sea"] } },
              query: { library: "town", category_ids: [7], tags: ["sea"] } },
            { tag: "filters removed", act: p => { p.filters = { types: [], categories: [{ id: 7, name: "Poetry" }], authors: ["Ann Author"], tags: [] }; p.removeFilter("categories", { id: 7, name: "Poetry" }) },
              query: { library: "town", authors: ["Ann Author"] } }
        ]
    }

    function test_queryChangesAskPageOne(data) {
        const page = openPage(null)
        tryCompare(page.booksModel, "loaded", true, 5000)
        const before = gridSearches().length
        data.act(page)
        tryVerify(() => gridSearches().length > before && !page.booksModel.isFetching, 5000)
        const last = gridSearches()[gridSearches().length - 1]
        compare(last.page, 1)
        compare(last.query, data.query)
        compare(page.booksModel.loadsMoreAsAsked, !!data.loadMore)
        // The bar of selected filters is emptied before the page goes: on
        // this Qt, tearing it down while it shows tags can crash in its row
        // layout (seen in teardown only).
        page.filters = { types: [], categories: [], authors: [], tags: [] }
        wait(50)
    }

    function test_chooseSort_data() {
        return [
            { tag: "title from date", start: "created_at-desc", field: "title", sort: "title-asc" },
            { tag: "title turned", start: "title-asc", field: "title", sort: "title-desc" },
            { tag: "title back", start: "title-desc", field: "title", sort: "title-asc" },
            { tag: "date turned", start: "created_at-desc", field: "created_at", sort: "created_at-asc" },
            { tag: "rating", start: "title-desc", field: "rating", sort: "rating-desc" },
            { tag: "from list order", start: "", field: "created_at", sort: "created_at-desc" },
            { tag: "to list order", start: "rating-desc", field: "", sort: "" }
        ]
    }

    function test_chooseSort(data) {
        const page = openPage(seed.staffPicks)
        page.sort = data.start
        page.chooseSort(data.field)
        compare(page.sort, data.sort)
        compare(page.searchSort, "relevance")
    }

    function test_sortWhileSearching() {
        const page = openPage(seed.staffPicks)
        page.search("sea")
        page.chooseSort("title")
        compare(page.searchSort, "title-asc")
        compare(page.sort, "")
        page.chooseSort("relevance")
        compare(page.searchSort, "relevance")
        const select = findChild(page, "librarySortSelect")
        compare(select.options.map(o => o.value), ["relevance", "", "created_at", "rating", "title"])
        page.search("")
        compare(select.options.map(o => o.value), ["", "created_at", "rating", "title"])
    }

    function test_sameSearchAsksNothing() {
        const page = openPage(null)
        page.search("sea")
        tryVerify(() => !page.booksModel.isFetching && page.booksModel.loaded, 5000)
        const before = gridSearches().length
        page.search(" sea ")
        wait(150)
        compare(gridSearches().length, before)
    }

    function test_staleAnswerDropped() {
        fake.delay("POST", "lending/books/search", 500)
        const page = openPage(seed.staffPicks)
        wait(50)
        fake.clearOverrides()
        page.search("tides")
        tryVerify(() => page.booksModel.loaded && !page.booksModel.isFetching, 5000)
        compare(gridTitles(page), ["Tides"])
        wait(700)
        compare(gridTitles(page), ["Tides"])
    }

    function test_rowsAndGridKeepTheirPages() {
        const page = openPage(null)
        tryVerify(() => page.lists !== null && page.booksModel.loaded, 5000)
        const staff = findChild(page, "bookListRow:Staff Picks")
        const fresh = findChild(page, "bookListRow:New In")
        verify(staff && fresh)
        tryVerify(() => staff.count === 2 && fresh.count === 2, 5000)
        compare(page.booksModel.count, 5)
        verify(findChild(staff, "book:Tides"))
        verify(!findChild(staff, "book:Salt"))
        verify(findChild(fresh, "book:Salt"))
        const rowQueries = bookSearches().filter(b => b.query.per_page === 20).map(b => b.query.book_list_id).sort()
        compare(rowQueries, [11, 12])
        verify(findChild(page, "allBooksTitle").visible)
        // A search hides the rows and keeps their books.
        page.search("salt")
        tryVerify(() => page.booksModel.loaded && !page.booksModel.isFetching, 5000)
        verify(!staff.visible)
        compare(staff.count, 2)
        const rowRequests = bookSearches().filter(b => b.query.per_page === 20).length
        page.search("")
        tryVerify(() => page.booksModel.loaded && !page.booksModel.isFetching, 5000)
        verify(staff.visible)
        compare(bookSearches().filter(b => b.query.per_page === 20).length, rowRequests)
    }

    function test_scrolledFollowsQuery() {
        const page = openPage(null)
        tryVerify(() => page.lists !== null && page.booksModel.loaded, 5000)
        const grid = page.booksView
        tryVerify(() => findChild(page, "bookListRow:New In") !== null, 5000)
        // The rows grew the header: the view is still at its very top.
        tryVerify(() => Math.abs(grid.contentY - (grid.originY - grid.topMargin)) < 1, 5000)
        verify(!grid.scrolled)
        grid.movementStarted()
        verify(grid.scrolled)
        page.search("sea")
        verify(!grid.scrolled)
    }

    function test_gridColumns_data() {
        return [
            { tag: "300", width: 300, columns: 1, cellWidth: 276 },
            { tag: "351", width: 351, columns: 1, cellWidth: 327 },
            { tag: "352", width: 352, columns: 2, cellWidth: 164, cellHeight: 302 },
            { tag: "1000", width: 1000, columns: 5, cellWidth: 195, cellHeight: 347 }
        ]
    }

    function test_gridColumns(data) {
        const page = openPage(seed.staffPicks, { narrow: true })
        const grid = page.booksView
        // The content section is the main area less 24: the page is 24 wider.
        page.width = data.width + Theme.spacing.l
        compare(grid.width, data.width)
        compare(grid.columnCount, data.columns)
        compare(grid.cellWidth, data.cellWidth)
        compare(grid.columnWidth, data.cellWidth - 24)
        if (data.cellHeight)
            compare(grid.cellHeight, data.cellHeight)
    }

    function test_loadMoreOnLibraryPage() {
        const many = []
        for (let i = 0; i < 25; ++i)
            many.push(seed.book(200 + i, "Book " + i))
        fake.setCollection("lending/books", many)
        fake.setCollection("lending/book-lists", [])
        const page = openPage(null)
        tryCompare(page.booksModel, "count", 20, 5000)
        const loadMore = findChild(page, "libraryLoadMore")
        page.booksView.positionViewAtEnd()
        tryVerify(() => loadMore && loadMore.visible, 5000)
        compare(gridSearches().length, 1)
        mouseClick(loadMore)
        tryCompare(page.booksModel, "count", 25, 5000)
        compare(gridSearches()[1].page, 2)
        verify(!loadMore.visible)
    }

    function test_listsFailMakePageFailed() {
        fake.fail("POST", "lending/book-lists/search")
        const page = openPage(null)
        const problem = findChild(page, "libraryProblem")
        tryVerify(() => problem.visible, 5000)
        verify(page.offline)
        verify(!page.booksView.visible)
        fake.clearOverrides()
        mouseClick(findChild(problem, "retryButton"))
        tryVerify(() => !problem.visible && page.lists !== null, 5000)
    }

    function test_emptyStates_data() {
        return [
            { tag: "no books", list: true, search: "", text: "This library has no books yet." },
            { tag: "nothing found", list: false, search: "zzz", text: "No books found." }
        ]
    }

    function test_emptyStates(data) {
        if (data.list)
            fake.setCollection("lending/books", [])
        const page = openPage(data.list ? seed.staffPicks : null)
        if (data.search)
            page.search(data.search)
        const empty = findChild(page, "noLibraryBooks")
        tryVerify(() => empty.visible, 5000)
        compare(empty.lines, [data.text])
    }

    function test_filtersAskCategoriesOnce() {
        const page = openPage(null)
        const search = findChild(page, "librarySearch")
        search.filtersRequested()
        const dialog = findChild(page, "libraryFilterDialog")
        tryCompare(dialog, "opened", true)
        tryVerify(() => page.categories.length === 2, 5000)
        compare(page.categories, [{ id: 7, name: "Poetry" }, { id: 8, name: "Travel" }])
        tryVerify(() => fake.requestCount("GET", "lending/libraries/town/authors") === 1, 5000)
        dialog.close()
        tryCompare(dialog, "visible", false)
        search.filtersRequested()
        compare(fake.requestCount("GET", "lending/libraries/*/categories"), 1)
        dialog.close()
    }

    function test_leavingPrivateLibraryReturnsToList() {
        fake.setCollection("lending/libraries", [Object.assign({}, seed.guild, { joined: true })])
        const section = createTemporaryObject(sectionComponent, testCase)
        const guild = Object.assign({}, seed.guild, { joined: true })
        section.openLibrary(guild)
        section.openBookList(guild, seed.staffPicks)
        compare(section.depth, 3)
        section.leave(guild)
        mouseClick(findChild(findChild(section, "leaveLibraryDialog").footer, "acceptButton"))
        tryCompare(section, "depth", 1, 5000)
    }

    function test_narrowTitleRow() {
        const section = createTemporaryObject(sectionComponent, testCase, { narrow: true })
        section.openLibrary(seed.town)
        const page = findChild(section, "librariesStack").currentItem
        verify(!findChild(page, "librarySidebar").visible)
        verify(findChild(page, "titleJoinButton").visible)
        verify(!findChild(page, "libraryActionsButton").visible)
        section.joinedNow = { town: true }
        verify(!findChild(page, "titleJoinButton").visible)
        verify(findChild(page, "libraryActionsButton").visible)
        section.narrow = false
        verify(findChild(page, "librarySidebar").visible)
        verify(!findChild(page, "libraryActionsButton").visible)
    }

    // Sidebar.
    Component {
        id: sidebarComponent
        LibrarySidebar {
            height: 600
            width: implicitWidth
            section: ({ joined: () => false, join: () => {}, leave: () => {} })
        }
    }

    function test_linked_data() {
        return [
            { tag: "markup", text: "a <b> & c", out: "a &lt;b&gt; &amp; c" },
            { tag: "full stop", text: "See https://x.y/a.", out: "See <a href=\"https://x.y/a\">https://x.y/a</a>." },
            { tag: "parentheses", text: "(https://x.y/a)", out: "(<a href=\"https://x.y/a\">https://x.y/a</a>)" },
            { tag: "inner paren", text: "https://x.y/a_(b)c d", out: "<a href=\"https://x.y/a_(b)c\">https://x.y/a_(b)c</a> d" },
            { tag: "capitals", text: "HTTPS://x.y and www.x.y and ftp://x.y", out: "HTTPS://x.y and www.x.y and ftp://x.y" },
            { tag: "too short", text: "http:// x http://a", out: "http:// x http://a" },
            { tag: "two chars", text: "http://ab", out: "<a href=\"http://ab\">http://ab</a>" },
            { tag: "no break before", text: "xhttp://a.b", out: "x<a href=\"http://a.b\">http://a.b</a>" },
            { tag: "angle after", text: "http://a.b<c> d", out: "<a href=\"http://a.b&lt;c&gt\">http://a.b&lt;c&gt</a>; d" },
            { tag: "ampersand", text: "https://x.y/?a=1&b=2", out: "<a href=\"https://x.y/?a=1&amp;b=2\">https://x.y/?a=1&amp;b=2</a>" },
            { tag: "quote", text: "https://x.y/?q=\"a\"b", out: "<a href=\"https://x.y/?q=&quot;a&quot;b\">https://x.y/?q=&quot;a&quot;b</a>" },
            { tag: "quoted address", text: "See \"https://example.com\" now", out: "See &quot;<a href=\"https://example.com\">https://example.com</a>&quot; now" },
            { tag: "quote at the end", text: "https://x.y/a\"", out: "<a href=\"https://x.y/a\">https://x.y/a</a>&quot;" },
            { tag: "lines", text: "a\n\nb\r\nhttps://x.y\nz", out: "a<br><br>b\r<br><a href=\"https://x.y\">https://x.y</a><br>z" }
        ]
    }

    function test_linked(data) {
        const sidebar = createTemporaryObject(sidebarComponent, testCase)
        compare(sidebar._linked(data.text), data.out)
    }

    function test_sidebarLinkOpensAsWritten_data() {
        return [
            { tag: "ampersand", address: "https://x.y/?a=1&b=2", opened: "https://x.y/?a=1&b=2" },
            { tag: "quote", address: "https://x.y/?q=\"a\"b", opened: "https://x.y/?q=%22a%22b" },
            { tag: "escaped text", address: "https://x.y/?q=&lt;x", opened: "https://x.y/?q=&lt;x" },
            { tag: "in quotes", address: "\"https://example.com\"", opened: "https://example.com" }
        ]
    }

    function test_sidebarLinkOpensAsWritten(data) {
        const sidebar = createTemporaryObject(sidebarComponent, testCase,
                                              { library: { slug: "x", name: "X", description: data.address } })
        const description = findChild(sidebar, "libraryDescription")
        verify(description.visible)
        waitForRendering(description)
        mouseClick(description, description.width / 2, description.height / 2)
        tryCompare(OpenedUrls, "count", 1)
        compare(OpenedUrls.list[0], data.opened)
    }

    function test_sidebarWithoutLibrary() {
        const sidebar = createTemporaryObject(sidebarComponent, testCase)
        verify(!findChild(sidebar, "joinLibraryButton").visible)
        verify(!findChild(sidebar, "leaveLibraryButton").visible)
        verify(!findChild(sidebar, "libraryDescription").visible)
        compare(sidebar.Accessible.name, "")
        compare(findChild(sidebar, "librarySidebarLogo").width, 200)
    }
}
