import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import PagesTest
import ShelfViewsTest
import PaperloomTest
import Core
import Themes

// The bookshelf page's views over the real service objects talking to the
// fake service on loopback and the real data store on a test database: the
// header for a guest, offline and with an account, the sections and the
// sidebar's breakpoint, the shelves view's rows and their queries, the
// groups, the books grid's cells, tile, keys and empty state, drops from the
// desktop, and the settings.
TestCase {
    id: testCase
    name: "BookshelfViews"
    width: 1280
    height: 860
    visible: true
    when: windowShown

    readonly property int user: 12

    FakeServer {
        id: fake
    }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        BooksSearch { id: serviceSearch }
        LibraryFacets { id: serviceFacets }
        LibraryBooks { id: serviceBooks }
        BookUploads { id: serviceUploads }
        LibrarySeries { id: serviceSeries }
        BookEdits { id: serviceEdits }
        LibraryHighlights { id: serviceHighlights }
        LibraryReviews { id: serviceReviews }
        LendingLibraries { id: serviceLibraries }
        LendingBooks { id: serviceLending }
    }

    // Each page asks for the profile through one of its own: a request a
    // page of an earlier test left in flight is not answered to the next.
    Component {
        id: profileComponent
        UserProfile {}
    }

    Component {
        id: uploadQueueComponent
        UploadQueue {
            uploads: serviceUploads
        }
    }

    Component {
        id: modelComponent
        BookshelfModel {
            booksSearch: serviceSearch
        }
    }

    Component {
        id: pageComponent
        BookShelf {
            width: testCase.width
            height: testCase.height
            booksSearchRestApi: serviceSearch
            libraryBooksRestApi: serviceBooks
            libraryFacetsRestApi: serviceFacets
            seriesSync: SeriesSync { library: serviceSeries; online: false }
            editQueue: EditQueue { edits: serviceEdits; online: false }
            reviewsSync: ReviewsSync { libraryReviews: serviceReviews }
            libraryHighlightsRestApi: serviceHighlights
            libraryReviewsRestApi: serviceReviews
            lendingLibrariesRestApi: serviceLibraries
            lendingBooksRestApi: serviceLending
        }
    }

    Component { id: spyComponent; SignalSpy {} }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function serviceBook(id) {
        return { id: id, title: "Book " + id, authors: [{ name: "Author " + id }], metadata_version: 2 }
    }

    function serviceBookList(count) {
        const books = []
        for (let i = 1; i <= count; ++i)
            books.push(serviceBook(i))
        return books
    }

    function initTestCase() {
        verify(TestStore.open())
    }

    function init() {
        // Each test starts with the service answering the program.
        if (ShelfViewsTest.reachabilityUntold())
            ShelfViewsTest.requestTheService(true)
        fake.reset()
        TestStore.setUserId(user)
        ShelfViewsTest.setGuest(false)
        for (const table of ["books"])
            TestStore.sql("DELETE FROM " + table + ";")
        DataStore.settings.setBookshelfContentType("")
        DataStore.settings.updateChannel = "release"
        DataStore.settings.appearance = "auto"
        for (const list of ["", "downloaded", "favorites", "planned_to_read", "completed"])
            DataStore.settings.setBookshelfSort(list, "")
        fake.setCollection("books", [])
        fake.setCollection("shelves", [])
    }

    // A page over a fresh every-book model; `offline` and the page's own
    // settings as given.
    function makePage(options) {
        const o = options || {}
        const queue = createTemporaryObject(uploadQueueComponent, testCase, { online: !o.offline })
        const model = createTemporaryObject(modelComponent, testCase, { offline: !!o.offline, query: null })
        const profile = createTemporaryObject(profileComponent, rest)
        const page = createTemporaryObject(pageComponent, testCase, { bookModel: model, uploadQueue: queue,
                                                                      userProfileRestApi: profile })
        verify(page)
        for (const key in (o.page || {}))
            page[key] = o.page[key]
        model.query = page._typed({ sort: page.homeSort })
        return page
    }

    function grid(page) {
        return findChild(page, "booksView")
    }

    // The first page of books comes through the fake service and the
    // database, which a busy machine can hold up for seconds. A view makes
    // the cards of rows come in as it lays itself out for the next frame,
    // which may come well after the rows: until then it has no card and no
    // current book.
    function waitForGrid(page, count) {
        tryVerify(() => grid(page) !== null, 10000)
        tryCompare(grid(page), "count", count, 20000)
        tryCompare(grid(page), "loaded", true, 10000)
        const made = view => view.itemAtIndex(0) !== null && (view.currentIndex < 0 || view.currentItem !== null)
        tryVerify(() => count === 0 || made(grid(page)), 10000, "the grid's cards are made")
    }

    function visibleButtons(item) {
        const names = []
        const walk = it => {
            for (let i = 0; i < it.children.length; ++i) {
                const child = it.children[i]
                if (child.objectName !== undefined && child.text !== undefined && child.clicked !== undefined
                        && child.visible && child.text !== "")
                    names.push(child.text)
                walk(child)
            }
        }
        walk(item)
        return names
    }

    function sortedJson(value) {
        const out = {}
        for (const key of Object.keys(value).sort())
            out[key] = value[key]
        return JSON.stringify(out)
    }

    function refuseSmartQuery(path) {
        fake.answer("POST", path, { code: "invalid_smart_query", message: "The smart query can't be read",
                                    errors: [{ code: "unexpected_token", message: "Unexpected )", start: 3, end: 4 }] }, 422)
    }

    // ---- Header

    function test_header_data() {
        return [
            { tag: "guest", guest: true, offline: true, signIn: true, offlineShown: false, menu: "signInMenuItem", text: "Sign In" },
            // The books on this computer after a refusal: the service
            // answered, so nothing says offline.
            { tag: "offline shelf with an account, the service answering", guest: false, offline: true, signIn: false, offlineShown: false, menu: "signOutMenuItem", text: "Sign Out" },
            { tag: "offline shelf with an account, the service not there", guest: false, offline: true, unreachable: true, signIn: false, offlineShown: true, menu: "signOutMenuItem", text: "Sign Out" },
            { tag: "signed in", guest: false, offline: false, signIn: false, offlineShown: false, menu: "signOutMenuItem", text: "Sign Out" },
            { tag: "signed in, the service not there", guest: false, offline: false, unreachable: true, signIn: false, offlineShown: true, menu: "signOutMenuItem", text: "Sign Out" },
            { tag: "guest, the service not there", guest: true, offline: true, unreachable: true, signIn: true, offlineShown: false, menu: "signInMenuItem", text: "Sign In" }
        ]
    }

    function test_header(data) {
        ShelfViewsTest.setGuest(data.guest)
        const page = makePage({ offline: data.offline })
        if (data.unreachable) {
            if (!ShelfViewsTest.reachabilityUntold())
                skip("this system tells whether the network is there")
            // The page's own requests answered first: an answer heard while
            // the service is away would say the program is online.
            tryVerify(() => ShelfViewsTest.requestsOnTheirWay() === 0, 20000)
            verify(!ShelfViewsTest.requestTheService(false))
        }
        const add = findChild(page, "addBooksButton")
        verify(add.visible)
        compare(add.text, "Add Books")
        compare(findChild(page, "signInButton").visible, data.signIn)
        compare(findChild(page, "offlineIndicator").visible, data.offlineShown)
        if (data.unreachable) {
            // Answered again, the program is online and says so.
            verify(ShelfViewsTest.requestTheService(true))
            compare(findChild(page, "offlineIndicator").visible, false)
        }
        const avatar = findChild(page, "userAvatar")
        compare(avatar.source, data.guest ? "" : DataStore.settings.avatarUrl)
        const button = findChild(page, "userMenuButton")
        verify(String(button.icon.source).endsWith("circle-user-solid.svg"))
        compare(button.icon.width, 40)
        const menu = findChild(page, "userMenu")
        mouseClick(button)
        tryCompare(menu, "opened", true)
        const item = menu.itemAt(1)
        compare(item.objectName, data.menu)
        compare(item.text, data.text)
        const signInSpy = spy(page, "signInRequested")
        const logoutSpy = spy(page, "logoutRequested")
        item.triggered()
        compare(signInSpy.count, data.guest ? 1 : 0)
        compare(logoutSpy.count, data.guest ? 0 : 1)
        menu.close()
    }

    function test_headerNavigation() {
        const page = makePage({ offline: true })
        const pages = findChild(page, "pages")
        const shelfNav = findChild(page, "shelfNavItem")
        const librariesNav = findChild(page, "librariesNavItem")
        compare(pages.currentIndex, 0)
        verify(shelfNav.active)
        verify(!librariesNav.active)
        // The settings from the user menu: neither item is current.
        const menu = findChild(page, "userMenu")
        mouseClick(findChild(page, "userMenuButton"))
        tryCompare(menu, "opened", true)
        menu.itemAt(0).triggered()
        compare(pages.currentIndex, 3)
        verify(!shelfNav.active)
        verify(!librariesNav.active)
        menu.close()
        // A shelf browsed, then Shelf: the start page with the shelf section.
        page.section = "reviews"
        page.showList("favorites")
        mouseClick(shelfNav)
        compare(pages.currentIndex, 0)
        compare(page.browsing, false)
        compare(page.section, "shelf")
        compare(page.list, "")
    }

    // The libraries page is made the first time the stack shows it; a
    // build without it leaves the place empty.
    function test_librariesPageMadeOnFirstShow() {
        const page = makePage({ offline: true })
        const pages = findChild(page, "pages")
        const loader = pages.children[1]
        compare(loader.active, false)
        compare(loader.item, null)
        mouseClick(findChild(page, "librariesNavItem"))
        compare(pages.currentIndex, 1)
        verify(findChild(page, "librariesNavItem").active)
        verify(!findChild(page, "shelfNavItem").active)
        compare(loader.active, true)
        if (loader.item)
            compare(loader.item.objectName, "librariesPage")
        // The logo: back to the bookshelf's start page; the page stays.
        const made = loader.item
        page.section = "series"
        findChild(page, "appHeader").logoClicked()
        compare(pages.currentIndex, 0)
        compare(page.section, "shelf")
        pages.currentIndex = 1
        compare(loader.item, made)
    }

    // ---- Page top

    function test_pageTopPlaces_data() {
        return [
            { tag: "wide", width: 1280, rowTop: 24 },
            { tag: "narrow", width: 1000, rowTop: 8 }
        ]
    }

    function test_pageTopPlaces(data) {
        const page = makePage({ offline: true, page: { width: data.width } })
        tryVerify(() => grid(page) !== null)
        const top = grid(page).headerItem
        const row = findChild(top, "titleRow")
        compare(row.y, data.rowTop)
        compare(row.height, 48)
        compare(top.sectionTop, data.rowTop + 48 + 8)
        compare(top.implicitHeight, top.sectionTop + 24)
        verify(!findChild(top, "continueReading").visible)
        // The page top spans the area from its left edge, its title row
        // 24 px in.
        compare(row.mapToItem(findChild(page, "shelfMain"), 0, 0).x, 24)
        compare(findChild(top, "bookshelfSearch").width, 226)
    }

    // Books the reader has begun, for Currently Reading.
    function readBookList(count) {
        const books = serviceBookList(count)
        for (const book of books)
            book.reading_position = { percentage: 20 }
        return books
    }

    // The page top takes its widths from the view that holds it: as wide as
    // the view's content, Currently Reading and the title row spanning the
    // shelf area 24 px in from its left edge, whatever view it heads.
    function test_pageTopWidthsFromItsView_data() {
        return [
            { tag: "grid", shelves: false, view: "booksView", booksGap: 24 },
            { tag: "shelves", shelves: true, view: "shelvesView", booksGap: 0 }
        ]
    }

    function test_pageTopWidthsFromItsView(data) {
        fake.setCollection("books", readBookList(2))
        if (data.shelves)
            fake.setCollection("shelves", [{ id: 1, name: "Science" }])
        const page = makePage()
        tryVerify(() => findChild(page, data.view) !== null, 10000)
        const view = findChild(page, data.view)
        const area = findChild(page, "shelfMain")
        const top = view.headerItem
        const reading = findChild(top, "continueReading")
        tryCompare(reading, "visible", true, 10000)
        compare(top.width, view.width - view.leftMargin)
        compare(top.originX, -view.leftMargin)
        compare(top.pageWidth, area.width)
        compare(top.booksGap, data.booksGap)
        compare(reading.width, area.width - 48)
        compare(reading.mapToItem(area, 0, 0).x, 24)
        const row = findChild(top, "titleRow")
        compare(row.width, area.width - 48)
        compare(row.mapToItem(area, 0, 0).x, 24)
        // The strip's last card ends inside the strip, drawn.
        const cards = findChild(reading, "continueReadingList")
        tryCompare(cards, "count", 2)
        const last = cards.itemAtIndex(1)
        verify(last.mapToItem(area, 0, 0).x + last.width <= area.width)
    }

    // Nothing in the title row overlaps its neighbour: the tabs, folded
    // into their menu or not, end a spacing before the sort, at the widths
    // of the smallest window up, while searching too.
    function test_titleRowItemsApart_data() {
        const rows = []
        for (const width of [760, 1024, 1100, 1280, 1375, 1920])
            rows.push({ tag: "" + width, width: width, search: "" })
        rows.push({ tag: "1100 searching", width: 1100, search: "rivers" })
        rows.push({ tag: "760 searching", width: 760, search: "rivers" })
        return rows
    }

    function test_titleRowItemsApart(data) {
        fake.setCollection("books", serviceBookList(2))
        const page = makePage({ page: { width: data.width } })
        waitForGrid(page, 2)
        if (data.search !== "") {
            page.search(data.search)
            tryVerify(() => grid(page) !== null && grid(page).headerItem !== null)
        }
        const top = grid(page).headerItem
        const row = findChild(top, "titleRow")
        const tabs = findChild(top, "listTabs")
        const sort = findChild(top, "sortSelect")
        if (data.search !== "")
            compare(sort.currentValue, "relevance")
        const drawnTabs = tabs.compact ? findChild(tabs, "listSelect").width : tabs.tabsWidth
        const tabsRight = tabs.mapToItem(row, 0, 0).x + drawnTabs
        const sortLeft = sort.mapToItem(row, 0, 0).x
        verify(tabsRight + row.spacing <= sortLeft + 0.5,
               "the tabs end at " + tabsRight + ", the sort begins at " + sortLeft)
        let right = -row.spacing
        for (let i = 0; i < row.children.length; ++i) {
            const item = row.children[i]
            if (!item.visible || item.width === 0)
                continue
            verify(item.x >= right + row.spacing - 0.5, (item.objectName || "an item") + " at " + item.x + " after " + right)
            right = item.x + item.width
        }
        verify(right <= row.width + 0.5, "the row's items end at " + right + " of " + row.width)
    }

    function test_sortOptions() {
        const page = makePage({ offline: true })
        tryVerify(() => grid(page) !== null)
        let select = findChild(grid(page).headerItem, "sortSelect")
        compare(select.options.map(o => o.value),
                ["added_at", "last_read_at", "author", "title", "reading_progress", "file_size", "published_at"])
        compare(select.currentValue, "added_at")
        compare(select.marker, "\u00a0\u2193")
        page.chooseSort("added_at")
        compare(select.marker, "\u00a0\u2191")
        page.search("  rivers ")
        tryVerify(() => grid(page) !== null)
        select = findChild(grid(page).headerItem, "sortSelect")
        compare(select.options[0].value, "relevance")
        compare(select.currentValue, "relevance")
        compare(findChild(grid(page).headerItem, "bookshelfSearch").text, "rivers")
    }

    // The tabs fold into a menu as the row narrows, at one width and
    // without going back and forth.
    function test_compactTabs() {
        const page = makePage({ offline: true, page: { width: 1600 } })
        tryVerify(() => grid(page) !== null)
        const tabs = findChild(grid(page).headerItem, "listTabs")
        verify(!tabs.compact)
        let switches = 0
        const folded = []
        const onChange = () => { switches += 1 }
        tabs.compactChanged.connect(onChange)
        for (let w = 1600; w >= 1024; w -= 8) {
            page.width = w
            folded.push(tabs.compact)
        }
        tabs.compactChanged.disconnect(onChange)
        verify(tabs.compact)
        compare(switches, 1)
        const first = folded.indexOf(true)
        verify(first > 0)
        verify(folded.slice(first).every(c => c))
        // A smart query: the tabs keep their place, transparent and disabled.
        page.applySmartQuery("tag:a", "")
        tryVerify(() => grid(page) !== null)
        const smartTabs = findChild(grid(page).headerItem, "listTabs")
        compare(smartTabs.opacity, 0)
        verify(!smartTabs.enabled)
    }

    // ---- Sections and the sidebar

    function test_breakpoint_data() {
        return [
            { tag: "1024 beside", width: 1024, compact: false, left: 256, top: 0, sidebarWidth: 248, clip: false },
            { tag: "1023 over", width: 1023, compact: true, left: 0, top: 68, sidebarWidth: 1023, clip: true }
        ]
    }

    function test_breakpoint(data) {
        const page = makePage({ offline: true, page: { width: data.width } })
        const sidebar = findChild(page, "shelfSidebar")
        compare(sidebar.compact, data.compact)
        compare(sidebar.width, data.sidebarWidth)
        const area = findChild(page, "shelfMain")
        compare(area.x, data.left)
        compare(area.y, data.top)
        compare(area.clip, data.clip)
        if (data.compact)
            compare(sidebar.height, 68)
        // The section pages lie exactly over the shelf area.
        for (const name of ["series", "highlights", "reviews"]) {
            sidebar.sectionChosen(name)
            const section = findChild(page, name + "Page")
            const at = section.mapToItem(area.parent, 0, 0)
            compare(at.x, area.x, name)
            compare(at.y, area.y, name)
            compare(section.width, area.width, name)
            compare(section.height, area.height, name)
        }
    }

    // The smart-query button of the search field in the page top opens the
    // dialog on what is browsed; the series section shows the user's series.
    function test_smartQueryButtonAndSeriesSection() {
        const page = makePage({ offline: true })
        tryVerify(() => grid(page) !== null)
        const button = findChild(grid(page), "smartQueryButton")
        verify(button, "the page top's search field has its smart-query button")
        tryCompare(button, "visible", true)
        compare(findChild(page, "smartQueryDialog"), null)
        mouseClick(button)
        const dialog = findChild(page, "smartQueryDialog")
        verify(dialog, "the button makes the dialog")
        tryCompare(dialog, "opened", true)
        dialog.close()
        tryCompare(dialog, "visible", false)

        findChild(page, "shelfSidebar").sectionChosen("series")
        const series = findChild(page, "seriesPage")
        verify(series.visible)
        tryVerify(() => findChild(series, "seriesView") !== null)
    }

    function test_sections() {
        const page = makePage({ offline: true })
        const sidebar = findChild(page, "shelfSidebar")
        const area = findChild(page, "shelfMain")
        verify(area.visible)
        // A section's page is made the first time it shows, not before.
        for (const name of ["highlightsPage", "reviewsPage", "seriesPage"])
            compare(findChild(page, name), null, name)
        sidebar.sectionChosen("highlights")
        compare(page.section, "highlights")
        const highlights = findChild(page, "highlightsPage")
        verify(!area.visible)
        verify(highlights.visible)
        verify(highlights.active)
        compare(findChild(page, "reviewsPage"), null)
        sidebar.sectionChosen("reviews")
        const reviews = findChild(page, "reviewsPage")
        verify(reviews.visible && reviews.active)
        verify(!highlights.active)
        // Left, a made page is kept.
        compare(findChild(page, "highlightsPage"), highlights)
        sidebar.sectionChosen("series")
        const series = findChild(page, "seriesPage")
        verify(series.visible)
        verify(!reviews.active)
        // Other pages of the stack leave the section as it was, inactive.
        findChild(page, "pages").currentIndex = 3
        compare(page.section, "series")
        findChild(page, "pages").currentIndex = 0
        sidebar.sectionChosen("highlights")
        findChild(page, "pages").currentIndex = 3
        verify(!highlights.active)
        findChild(page, "pages").currentIndex = 0
        verify(highlights.active)
        // "shelf" from the sidebar: the start page.
        page.showList("completed")
        sidebar.sectionChosen("shelf")
        compare(page.section, "shelf")
        compare(page.browsing, false)
        verify(area.visible)
    }

    // ---- Books grid

    function test_gridKeysAndFocusRing() {
        fake.setCollection("books", serviceBookList(12))
        const page = makePage()
        waitForGrid(page, 12)
        const view = grid(page)
        compare(view.columnCount, Math.max(1, Math.floor((view.width - 24 - 24) / 164)))
        view.forceActiveFocus()
        verify(view.activeFocus)
        // Reached by the keyboard, the current book shows its ring at once.
        verify(view.keyboardNavigation)
        verify(view.currentItem.keyboardFocused)
        keyClick(Qt.Key_Right)
        verify(view.keyboardNavigation)
        compare(view.currentIndex, 1)
        verify(view.currentItem.keyboardFocused)
        // Only the current book shows the ring.
        const first = view.itemAtIndex(0)
        verify(!first.keyboardFocused)
        keyClick(Qt.Key_Down)
        compare(view.currentIndex, 1 + view.columnCount)
        // A press in the grid hides the ring until the next key.
        const cell = view.itemAtIndex(2)
        const at = cell.mapToItem(view, 5, 5)
        mousePress(view, at.x, at.y)
        mouseRelease(view, at.x, at.y)
        compare(view.keyboardNavigation, false)
        verify(!view.currentItem.keyboardFocused)
        keyClick(Qt.Key_Left)
        verify(view.currentItem.keyboardFocused)
        // Losing focus hides it too.
        findChild(page, "bookshelfSearch").forceActiveFocus()
        verify(!view.currentItem.keyboardFocused)
        // Keys typed in the page top's search are not the grid's.
        const current = view.currentIndex
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Space)
        compare(view.currentIndex, current)
        compare(findChild(view.currentItem, "detailsLoader").active, false)
    }

    // Tab goes as the page is drawn: Currently Reading, the title row's
    // tools left to right, then the grid at its current book, then the tile
    // after the books.
    function test_tabOrderFollowsTheDrawing() {
        fake.setCollection("books", readBookList(3))
        const page = makePage()
        waitForGrid(page, 3)
        const view = grid(page)
        const top = view.headerItem
        tryCompare(findChild(top, "continueReading"), "visible", true, 10000)
        const strip = findChild(top, "continueReadingList")
        tryVerify(() => strip.itemAtIndex(0) !== null, 10000, "the strip's cards are made")
        const tile = findChild(view.contentItem, "addBooksTile")
        tryCompare(tile, "visible", true)
        const chain = []
        let item = findChild(page, "shelfSidebar")
        for (let i = 0; i < 80; ++i) {
            item = item.nextItemInFocusChain(true)
            if (!item || chain.indexOf(item) >= 0)
                break
            chain.push(item)
        }
        const within = target => chain.findIndex(it => {
            for (let up = it; up; up = up.parent) {
                if (up === target)
                    return true
            }
            return false
        })
        const stops = [findChild(top, "continueReading"), findChild(top, "createShelfButton"),
                       findChild(top, "refreshButton"), findChild(top, "sortSelect"), findChild(top, "bookshelfSearch"),
                       view.currentItem, tile]
        let previous = -1
        for (const stop of stops) {
            const index = within(stop)
            verify(index > previous, (stop.objectName || "the current book") + " at " + index + " after " + previous)
            previous = index
        }
        // One book is a stop, the current one.
        compare(chain.filter(it => it.parent === view.contentItem && it !== tile && it !== top).length, 1)
    }

    // Reached by Tab below the books in sight, the tile scrolls into sight.
    function test_tileTabbedIntoSight() {
        fake.setCollection("books", serviceBookList(12))
        const page = makePage({ page: { width: 256 + 24 + 1000, height: 700 } })
        waitForGrid(page, 12)
        const view = grid(page)
        const tile = findChild(view.contentItem, "addBooksTile")
        tryCompare(view, "addsBooks", true)
        verify(tile.y + tile.height > view.contentY + view.height, "the tile starts out of sight")
        tile.forceActiveFocus(Qt.TabFocusReason)
        verify(tile.visualFocus)
        verify(tile.y >= view.contentY && tile.y + tile.height <= view.contentY + view.height,
               "the tile at " + tile.y + " in sight from " + view.contentY)
    }

    function test_gridEnterAndSpaceOpenDetails_data() {
        return [ { tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }, { tag: "space", key: Qt.Key_Space } ]
    }

    function test_gridEnterAndSpaceOpenDetails(data) {
        fake.setCollection("books", serviceBookList(3))
        const page = makePage()
        waitForGrid(page, 3)
        const view = grid(page)
        view.forceActiveFocus()
        tryVerify(() => view._booksFocus)
        // The key is the grid's: the details of the current book open (and
        // may close again as the popup takes the focus offscreen).
        const details = findChild(view.currentItem, "detailsLoader")
        verify(details)
        const opened = spy(details, "activeChanged")
        const other = spy(findChild(view.itemAtIndex(1), "detailsLoader"), "activeChanged")
        keyClick(data.key)
        tryVerify(() => opened.count >= 1)
        compare(other.count, 0)
        verify(view.keyboardNavigation)
    }

    function test_gridCellsFollowWidth_data() {
        // Widths of the shelf area; the grid's W is 24 less.
        return [
            { tag: "one column", area: 24 + 351, columns: 1, narrow: true },
            { tag: "two columns", area: 24 + 352, columns: 2, cell: 164, height: 302, narrow: true },
            { tag: "five columns", area: 24 + 1000, columns: 5, cell: 195, height: 347 }
        ]
    }

    function test_gridCellsFollowWidth(data) {
        fake.setCollection("books", serviceBookList(2))
        // A narrow page has the sidebar over the area, which then is as wide.
        const page = makePage({ page: { width: data.narrow ? data.area : data.area + 256 } })
        waitForGrid(page, 2)
        const view = grid(page)
        compare(view.width - view.leftMargin, data.area - 24)
        compare(view.columnCount, data.columns)
        if (data.cell) {
            compare(view.cellWidth, data.cell)
            compare(view.cellHeight, data.height)
            // The cells are made when the grid is next laid out, which can
            // come after the books have.
            tryVerify(() => view.itemAtIndex(0) !== null, 5000, "the first book's cell")
            compare(view.itemAtIndex(0).height, data.height - 40)
        }
    }

    function test_addTileAndFooter_data() {
        return [
            { tag: "ten in five", books: 10, column: 0, row: 2, grows: true },
            { tag: "twelve in five", books: 12, column: 2, row: 2, grows: false }
        ]
    }

    function test_addTileAndFooter(data) {
        fake.setCollection("books", serviceBookList(data.books))
        // 24 + 1000 px of area: five columns of 195 px.
        const page = makePage({ page: { width: 256 + 24 + 1000, height: 3000 } })
        waitForGrid(page, data.books)
        const view = grid(page)
        compare(view.columnCount, 5)
        const tile = findChild(view.contentItem, "addBooksTile")
        tryCompare(view, "addsBooks", true)
        verify(tile.visible)
        compare(tile.x, data.column * 195 + 24)
        compare(tile.y, data.row * 347)
        compare(tile.width, 171)
        compare(view.footerItem.height, data.grows ? 347 - 40 : 0)
        // Another list: no tile.
        page.showList("favorites")
        tryCompare(view, "addsBooks", false)
        verify(!tile.visible)
    }

    // Many pages arriving one after another: the tile comes only once the
    // last has come, and no binding loop is reported on the way.
    function test_addsBooksSettlesWhileLoading() {
        fake.setCollection("books", serviceBookList(130))
        const page = makePage({ page: { height: 4000 } })
        const warnings = []
        failOnWarning(/Binding loop/)
        tryVerify(() => grid(page) !== null)
        const view = grid(page)
        const counts = []
        const seen = spy(view, "addsBooksChanged")
        tryVerify(() => view.count > 0, 5000)
        // Scroll to the end as the pages come until all are there.
        tryVerify(() => {
            view.positionViewAtEnd()
            counts.push(view.count)
            if (view.addsBooks)
                verify(view.count >= 130, "the tile came at " + view.count)
            return view.count === 130
        }, 20000)
        tryCompare(view, "addsBooks", true)
        compare(seen.count, 1)
        verify(counts.some(c => c > 0 && c < 130))
    }

    function test_emptyStates_data() {
        return [
            { tag: "guest", guest: true, offline: true, lines: ["This is your shelf. Add your own eBooks to start reading."],
              buttons: ["Add Books", "Sign In"] },
            { tag: "offline", guest: false, offline: true, lines: ["No books available offline."], buttons: ["Add Books"] },
            { tag: "online", guest: false, offline: false,
              lines: ["This is your shelf. You have no eBooks at the moment.",
                      "You can start reading today by adding eBooks from the store or libraries."],
              buttons: ["Add Books", "Visit Store", "Browse Libraries"] },
            { tag: "articles", guest: false, offline: false, contentType: "article",
              lines: ["You have no articles at the moment."], buttons: [] }
        ]
    }

    function test_emptyStates(data) {
        ShelfViewsTest.setGuest(data.guest)
        if (data.contentType)
            DataStore.settings.setBookshelfContentType(data.contentType)
        const page = makePage({ offline: data.offline })
        tryVerify(() => grid(page) !== null)
        const empty = findChild(grid(page), "emptyShelf")
        tryCompare(empty, "visible", true, 5000)
        compare(empty.lines, data.lines)
        compare(visibleButtons(empty), data.buttons)
        compare(findChild(grid(page).contentItem, "addBooksTile").visible, false)
    }

    // What an empty shelf says is read: each of its lines, as drawn in its
    // thin strokes, stands out by 4.5:1 from the shelf over half of its
    // ink, in the light and the dark appearance.
    function test_emptyShelfReads_data() {
        return [{ tag: "light", appearance: "light" }, { tag: "dark", appearance: "dark" }]
    }
    function test_emptyShelfReads(data) {
        Theme.appearance = data.appearance
        const page = makePage()
        page.showShelf({ id: 4, name: "Weekend" })
        const lines = ["This shelf has no books yet.",
                       "To put a book on it, open the book's details, choose Edit and tick this shelf under Shelves."]
        let empty = null
        tryVerify(() => grid(page) !== null && (empty = findChild(grid(page), "emptyShelf")) !== null && empty.visible
                  && JSON.stringify(empty.lines) === JSON.stringify(lines), 5000)
        const shown = []
        const walk = it => {
            for (let i = 0; i < it.children.length; ++i) {
                if (it.children[i].objectName === "emptyStateLine")
                    shown.push(it.children[i])
                walk(it.children[i])
            }
        }
        tryVerify(() => { shown.length = 0; walk(empty); return shown.length === lines.length })
        waitForRendering(page)
        const low = []
        const grounds = [String(Theme.color.surface), String(Theme.color.background)]
        for (const line of shown) {
            const drawn = DrawnContrast.measure(line)
            const onShelf = grounds.some(g => DrawnContrast.ratio(drawn.ground, g) < 1.05)
            if (drawn.ink < 100 || !onShelf || drawn.median < 4.5)
                low.push("\"" + line.text + "\" in " + line.color + " on " + drawn.ground + ": median "
                         + drawn.median.toFixed(2) + ", darkest " + drawn.darkest.toFixed(2) + " over " + drawn.ink
                         + " ink pixels")
        }
        Theme.appearance = "light"
        verify(low.length === 0, low.join("; "))
    }

    // Every text of the shelf as it shows (the header, the sidebar, the page
    // top with its list tabs, sort and search, the books' titles and
    // authors, the tile or the empty shelf) and every icon of a control on
    // it, found by walking the page, read from the pixels it is drawn in, in
    // the light and the dark appearance, for a guest and for an account: a
    // text by 4.5:1 against what it lies on (the cores of its glyphs), an
    // icon by 3:1 where it is drawn most fully. A book's cover is a picture,
    // not read.
    function test_everyTextReads_data() {
        return [{ tag: "light, account", appearance: "light", guest: false },
                { tag: "dark, account", appearance: "dark", guest: false },
                { tag: "light, guest", appearance: "light", guest: true },
                { tag: "dark, guest", appearance: "dark", guest: true }]
    }
    function test_everyTextReads(data) {
        Theme.appearance = data.appearance
        ShelfViewsTest.setGuest(data.guest)
        if (!data.guest)
            fake.setCollection("books", serviceBookList(3))
        const page = makePage({ offline: data.guest })
        if (!data.guest)
            waitForGrid(page, 3)
        else
            tryVerify(() => grid(page) !== null && findChild(grid(page), "emptyShelf") !== null
                      && findChild(grid(page), "emptyShelf").visible, 10000)
        wait(300)
        waitForRendering(page)
        const window = page.Window.window
        const inSight = item => {
            const at = item.mapToItem(null, 0, 0)
            if (at.x < 0 || at.y < 0 || at.x + item.width > window.width || at.y + item.height > window.height)
                return false
            for (let p = item.parent; p; p = p.parent) {
                if (p.clip) {
                    const inside = item.mapToItem(p, 0, 0)
                    if (inside.x < 0 || inside.y < 0 || inside.x + item.width > p.width || inside.y + item.height > p.height)
                        return false
                }
            }
            return true
        }
        const inButton = item => {
            for (let p = item.parent; p && p !== page; p = p.parent) {
                if (p.clicked !== undefined && p.pressed !== undefined)
                    return true
            }
            return false
        }
        const low = []
        let texts = 0
        let icons = 0
        const walk = item => {
            if (!item.visible || item.opacity === 0)
                return
            const isText = item instanceof Text && item.text.trim() !== "" && item.width > 0
            const isIcon = item instanceof Image && item.color !== undefined && String(item.source).startsWith("qrc:")
                           && item.width > 0 && inButton(item)
            if ((isText || isIcon) && inSight(item)) {
                const drawn = DrawnContrast.measure(item)
                const reached = isText ? drawn.core : drawn.darkest
                if (isText)
                    texts++
                else
                    icons++
                if (!(drawn.ink > 0) || reached < (isText ? 4.5 : 3))
                    low.push((isText ? "\u201c" + item.text + "\u201d" : "icon " + item.source) + " in " + item.color
                             + " on " + drawn.ground + ": " + (drawn.ink > 0 ? reached.toFixed(2) : "no ink"))
            }
            for (let i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(page)
        Theme.appearance = "light"
        verify(texts > 10, "texts measured: " + texts)
        verify(low.length === 0, low.length + " of " + (texts + icons) + " read too faintly:\n" + low.join("\n"))
    }

    function test_emptyHiddenWhileLoadingAndOnFailure() {
        fake.delay("POST", "books/search", 600)
        const page = makePage()
        tryVerify(() => grid(page) !== null)
        const empty = findChild(grid(page), "emptyShelf")
        verify(grid(page).model.isFetching)
        verify(!empty.visible)
        tryVerify(() => !grid(page).model.isFetching, 5000)
        verify(empty.visible)
        fake.clearOverrides()
        fake.fail("POST", "books/search")
        page.showList("favorites")
        tryCompare(grid(page).model, "failed", true, 5000)
        verify(!empty.visible)
    }

    function test_visitStoreAndLibraries() {
        const page = makePage()
        tryVerify(() => grid(page) !== null)
        const empty = findChild(grid(page), "emptyShelf")
        tryCompare(empty, "visible", true, 5000)
        const store = findChild(empty, "visitStoreButton")
        const libraries = findChild(empty, "browseLibrariesButton")
        verify(store.visible && libraries.visible)
        // Both open the service's web site in the browser.
        OpenedUrls.clear()
        mouseClick(store)
        mouseClick(libraries)
        const base = AppCapabilities.webUrl.toString()
        compare(OpenedUrls.list.map(String), [base + "/books", base + "/libraries"])
    }

    function test_smartQueryErrors() {
        refuseSmartQuery("books/search")
        const page = makePage({ offline: false })
        page.applySmartQuery("nothing:here", "")
        tryVerify(() => grid(page) !== null && grid(page).model.smartQueryErrors.length > 0, 5000)
        const empty = findChild(grid(page), "emptyShelf")
        tryCompare(empty, "visible", true)
        compare(empty.lines[0], "This smart query can't be read.")
        compare(empty.lines.length, 2)
        compare(visibleButtons(empty), ["Edit Smart Query"])
    }

    // ---- Title and plain text

    function test_shelfNameShownLiterally() {
        fake.setCollection("books", serviceBookList(2))
        const page = makePage()
        page.showShelf({ id: 4, name: "<b>x</b>" })
        tryVerify(() => grid(page) !== null)
        const title = findChild(grid(page).headerItem, "bookshelfTitle")
        compare(title.text, "<b>x</b>")
        compare(title.textFormat, Text.PlainText)
        verify(title.contentWidth > 40, "the tags are drawn as text")
        verify(title.width <= 160)
        verify(findChild(grid(page).headerItem, "backButton").visible)
        verify(!findChild(grid(page).headerItem, "createShelfButton").visible)
    }

    function test_titles() {
        const page = makePage({ offline: true })
        tryVerify(() => grid(page) !== null)
        compare(findChild(grid(page).headerItem, "bookshelfTitle").text, "My Shelf")
        page.showList("completed")
        tryVerify(() => grid(page) !== null)
        compare(findChild(grid(page).headerItem, "bookshelfTitle").text, "My Shelf")
    }

    // ---- Shelves view

    function test_shelvesViewRowsAndQueries() {
        fake.setCollection("books", serviceBookList(4))
        const libraryShelves = spy(serviceFacets, "bookshelvesReady")
        const localShelves = spy(DataStore, "localShelvesReady")
        // Tall enough for every row to be made while several are open.
        const page = makePage({ page: { height: 2400 } })
        tryCompare(page, "_hasBooks", true, 5000)
        // The library's own (empty) list of shelves and those made on this
        // computer (none) come first: heard later, they would take the
        // place of the shelves given here.
        tryVerify(() => libraryShelves.count > 0 && localShelves.count > 0, 20000)
        page.shelves = [{ id: 5, name: "<b>x</b>" }, { id: 9, name: "Smart", smart: true, smart_query: "tag:a", group_by: "author" },
                        { id: -2, name: "Here", local_id: 3 }]
        tryVerify(() => findChild(page, "shelvesView") !== null)
        const view = findChild(page, "shelvesView")
        compare(view.count, 4)
        const first = findChild(view, "shelfRow:All Content")
        verify(first)
        compare(first.count, 4)
        verify(first.expanded)
        verify(!first.collapsible)
        const literal = findChild(view, "shelfRow:<b>x</b>")
        verify(literal)
        compare(literal.title, "<b>x</b>")
        verify(!literal.expanded)
        compare(literal.count, -1)
        const smartRow = findChild(view, "shelfRow:Smart")
        verify(smartRow.smart && smartRow.hasMenu)
        verify(!literal.smart && !literal.hasMenu)
        // Opening a shelf asks for its first 30 books by the All list's sort.
        fake.clearRequests()
        literal.toggled()
        tryVerify(() => literal.expanded)
        tryVerify(() => fake.bodies("POST", "books/search").length > 0, 5000)
        const body = fake.bodies("POST", "books/search")[0]
        compare(sortedJson(body.query), sortedJson({ bookshelf_id: 5, sort: "added_at-desc", per_page: 30 }))
        // A smart shelf's row lists its books ungrouped.
        fake.clearRequests()
        smartRow.toggled()
        tryVerify(() => fake.bodies("POST", "books/search").length > 0, 5000)
        compare(sortedJson(fake.bodies("POST", "books/search")[0].query),
                sortedJson({ smart_query: "tag:a", sort: "added_at-desc", per_page: 30 }))
        // A shelf made on this computer is answered from the database, and
        // only it reloads when the books on this computer change.
        const local = findChild(view, "shelfRow:Here")
        local.toggled()
        tryVerify(() => local.expanded)
        verify(local.parent.books.offline)
        verify(!literal.parent.books.offline)
        tryCompare(literal.parent.books, "totalBooks", 4, 5000)
        // Every open row answered before the change, so that what is asked
        // after it is what the change asked.
        tryVerify(() => [literal, smartRow, local].every(row => !row.parent.books.isFetching), 10000)
        fake.clearRequests()
        page.localBooksChanged()
        wait(300)
        compare(fake.bodies("POST", "books/search").length, 0)
        // View all.
        smartRow.viewAllClicked()
        compare(page.browsing, true)
        compare(page.bookshelf.id, 9)
    }

    // The open rows follow the page's refresh and the library's changes;
    // the shelves are the library's, so that a refresh keeps the same rows.
    function test_shelvesViewReloads() {
        fake.setCollection("books", serviceBookList(4))
        fake.setCollection("shelves", [{ id: 5, name: "Kept" }])
        const page = makePage()
        tryCompare(page, "_hasBooks", true, 5000)
        tryVerify(() => findChild(page, "shelfRow:Kept") !== null, 5000)
        const row = findChild(page, "shelfRow:Kept")
        row.toggled()
        const books = row.parent.books
        tryCompare(books, "totalBooks", 4, 5000)
        wait(200)
        // A refresh clears the row at once and loads its first page again.
        fake.clearRequests()
        page.refresh()
        compare(books.rowCount(), 0)
        tryVerify(() => books.rowCount() === 4, 5000)
        verify(fake.bodies("POST", "books/search").some(b => b.query.bookshelf_id === 5))
        compare(findChild(page, "shelfRow:Kept"), row)
        wait(200)
        // A change of the library's shelves reloads it keeping its books.
        fake.clearRequests()
        page.libraryShelvesChanged()
        compare(books.rowCount(), 4)
        tryVerify(() => fake.bodies("POST", "books/search").some(b => b.query.bookshelf_id === 5), 5000)
        // Closing keeps the books and asks for nothing.
        row.toggled()
        tryVerify(() => !row.expanded)
        compare(books.query, null)
        compare(books.rowCount(), 4)
        // Opening again asks anew.
        fake.clearRequests()
        row.toggled()
        tryVerify(() => fake.bodies("POST", "books/search").some(b => b.query.bookshelf_id === 5), 5000)
    }

    // The keyboard on the start page's rows: the rows are no list to move
    // through (Down from a row's header moves nothing that is not drawn),
    // and a row the keyboard comes into is brought into view whole.
    function test_shelvesViewKeyboard() {
        fake.setCollection("books", serviceBookList(4))
        fake.setCollection("shelves", [{ id: 5, name: "One" }, { id: 6, name: "Two" }, { id: 7, name: "Three" }])
        const page = makePage()
        tryCompare(page, "_hasBooks", true, 5000)
        tryVerify(() => findChild(page, "shelfRow:Three") !== null, 5000)
        const view = findChild(page, "shelvesView")
        for (const name of ["One", "Two", "Three"]) {
            const row = findChild(view, "shelfRow:" + name)
            row.toggled()
            tryVerify(() => row.expanded)
            tryCompare(row.parent.books, "totalBooks", 4, 5000)
        }
        verify(view.contentHeight > view.height + 336, "the last row lies below the window")
        const first = findChild(view, "shelfRow:All Content")
        findChild(first, "shelfToggle").forceActiveFocus(Qt.TabFocusReason)
        const current = view.currentIndex
        const top = view.contentY
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        compare(view.currentIndex, current)
        compare(view.contentY, top)
        // Tab on to the last row's books: the row comes into view.
        const last = findChild(view, "shelfRow:Three")
        const lastBooks = findChild(last, "shelfBooks")
        for (let steps = 0; steps < 40 && !lastBooks.activeFocus; ++steps)
            keyClick(Qt.Key_Tab)
        verify(lastBooks.activeFocus, "Tab reaches the last row's books")
        tryVerify(() => {
            const y = last.mapToItem(view, 0, 0).y
            return y >= 0 && y + last.height <= view.height + 1
        }, 3000, "the row the keyboard is in shows whole")
        verify(lastBooks.currentItem.keyboardFocused)
    }

    // The start page of a library with a shelf of one's own, both rows
    // open, worked by the keyboard alone for three rounds of Tab and three
    // of Shift+Tab: each round the books of each row take the keyboard, the
    // arrows go along every book of the row, and the keys leave the row on
    // the way they came.
    function test_shelvesViewTabRounds_data() {
        return [ { tag: "tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier },
                 { tag: "shift+tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier } ]
    }

    function test_shelvesViewTabRounds(data) {
        fake.setCollection("books", serviceBookList(4))
        fake.setCollection("shelves", [{ id: 5, name: "Sea stories" }])
        const page = makePage()
        tryCompare(page, "_hasBooks", true, 5000)
        tryVerify(() => findChild(page, "shelfRow:Sea stories") !== null, 5000)
        const view = findChild(page, "shelvesView")
        const rows = [findChild(view, "shelfRow:All Content"), findChild(view, "shelfRow:Sea stories")]
        rows[1].toggled()
        tryVerify(() => rows[1].expanded)
        for (const row of rows)
            tryCompare(findChild(row, "shelfBooks"), "count", 4, 5000)
        findChild(view.headerItem, "createShelfButton").forceActiveFocus(Qt.TabFocusReason)
        const focused = () => testCase.Window.activeFocusItem
        const inside = (item, target) => {
            for (let up = item; up; up = up.parent) {
                if (up === target)
                    return true
            }
            return false
        }
        const start = focused()
        for (let round = 0; round < 3; ++round) {
            const reached = [[], []]
            let presses = 0
            do {
                keyClick(data.key, data.modifiers)
                ++presses
                for (let r = 0; r < rows.length; ++r) {
                    // On a book of the row (the tile after the books is
                    // in the list too).
                    const books = findChild(rows[r], "shelfBooks")
                    if (!books.activeFocus || focused() !== books.currentItem)
                        continue
                    verify(books.currentItem.keyboardFocused, "the book with the keys wears its ring")
                    // Along the row to its far end and back again.
                    const forward = books.currentIndex === 0
                    for (let step = 0; step < books.count; ++step) {
                        if (reached[r].indexOf(books.currentIndex) < 0)
                            reached[r].push(books.currentIndex)
                        if (step < books.count - 1)
                            keyClick(forward ? Qt.Key_Right : Qt.Key_Left)
                    }
                    verify(books.activeFocus, "the arrows keep the keys in the row")
                }
            } while (focused() !== start && presses < 40)
            compare(focused(), start, "round " + round + " comes back where it began")
            for (let r = 0; r < rows.length; ++r)
                compare(reached[r].sort().join(","), "0,1,2,3", "round " + round + ": every book of " + rows[r].title)
        }
    }

    // A row grows over a few frames as it opens; the keyboard may come into
    // it before it has: the row still ends whole in view, not only as it
    // was when the keyboard came in.
    function test_rowOpeningWithTheKeyboardShowsWhole() {
        // The books keep their tab stop while they hold the keyboard, up to
        // the page going.
        failOnWarning(/Cannot set activeFocusOnTab/)
        const shelves = []
        for (let i = 1; i <= 20; ++i)
            shelves.push({ id: 10 + i, name: "Shelf " + i })
        fake.setCollection("books", serviceBookList(4))
        fake.setCollection("shelves", shelves)
        const page = makePage()
        tryCompare(page, "_hasBooks", true, 5000)
        const view = findChild(page, "shelvesView")
        tryVerify(() => view.count === 21, 5000)
        view.positionViewAtIndex(10, ListView.Center)
        tryVerify(() => findChild(view, "shelfRow:Shelf 10") !== null, 5000)
        const row = findChild(view, "shelfRow:Shelf 10")
        const books = findChild(row, "shelfBooks")
        // Opened once, its books loaded, then closed: they stay for the next
        // opening.
        row.toggled()
        tryCompare(books, "count", 4, 5000)
        row.toggled()
        tryCompare(row, "height", Theme.size.shelfHeader, 3000)
        // The closed row is the last thing the window shows.
        view.contentY += row.mapToItem(view, 0, 0).y + row.height - view.height
        const shows = () => {
            const y = row.mapToItem(view, 0, 0).y
            return y >= 0 && y + row.height <= view.height + 1
        }
        tryVerify(shows, 1000, "the closed row at the bottom shows whole")
        // Opened, and the keyboard in its books at once, while it grows.
        row.toggled()
        books.forceActiveFocus(Qt.TabFocusReason)
        verify(row.height < Theme.size.shelfHeader + Theme.size.shelfBooks, "still growing")
        tryCompare(row, "height", Theme.size.shelfHeader + Theme.size.shelfBooks, 3000)
        tryVerify(shows, 3000, "the opened row shows whole")
        verify(books.activeFocus)
    }

    function test_shelvesViewAddTile_data() {
        return [
            { tag: "all content", contentType: "", name: "All Content", tile: "Add Content" },
            { tag: "books", contentType: "book", name: "All Books", tile: "Add Books" },
            { tag: "articles", contentType: "article", name: "All Articles", tile: "" }
        ]
    }

    function test_shelvesViewAddTile(data) {
        DataStore.settings.setBookshelfContentType(data.contentType)
        fake.setCollection("books", serviceBookList(3))
        const page = makePage()
        tryCompare(page, "_hasBooks", true, 5000)
        page.shelves = [{ id: 5, name: "A" }]
        tryVerify(() => findChild(page, "shelvesView") !== null)
        const first = findChild(page, "shelfRow:" + data.name)
        verify(first)
        const tile = findChild(first, "shelfAddBooksTile")
        if (data.tile === "") {
            compare(tile, null)
        } else {
            verify(tile)
            tryVerify(() => tile.parent.visible)
            compare(tile.contentType, data.contentType)
        }
    }

    // A full row: Tab from its book reaches the add tile after the books,
    // which comes into sight, and the ring is on the tile alone (the card
    // before it lets its ring go); Shift+Tab goes back to that book,
    // brought into sight with its ring, wherever in the row it was.
    function test_shelvesViewAddTileReachedInSight_data() {
        return [ { tag: "from the last book", last: true }, { tag: "from the first book", last: false } ]
    }
    function test_shelvesViewAddTileReachedInSight(data) {
        DataStore.settings.setBookshelfContentType("")
        fake.setCollection("books", serviceBookList(12))
        const page = makePage()
        tryCompare(page, "_hasBooks", true, 5000)
        page.shelves = [{ id: 5, name: "A" }]
        tryVerify(() => findChild(page, "shelvesView") !== null)
        const first = findChild(page, "shelfRow:All Content")
        verify(first)
        const books = findChild(first, "shelfBooks")
        tryCompare(books, "count", 12, 5000)
        const tile = findChild(first, "shelfAddBooksTile")
        tryVerify(() => tile !== null && tile.parent.visible, 5000)
        const area = findChild(first, "shelfBooksArea")
        const inSight = item => {
            const p = item.mapToItem(area, 0, 0)
            return p.x >= 0 && p.x + item.width <= area.width + 1
        }
        verify(!inSight(tile), "the row is full: the tile starts out of sight")
        books.forceActiveFocus(Qt.TabFocusReason)
        books.currentIndex = data.last ? books.count - 1 : 0
        tryVerify(() => books.currentItem && books.currentItem.activeFocus, 2000)
        const book = books.currentItem
        tryVerify(() => books.currentItem.keyboardFocused, 2000)
        keyClick(Qt.Key_Tab)
        tryVerify(() => tile.activeFocus, 2000)
        tryVerify(() => inSight(tile), 2000, "the tile comes into sight")
        verify(tile.visualFocus)
        for (let i = 0; i < books.count; ++i) {
            const card = books.itemAtIndex(i)
            verify(!card || !card.keyboardFocused, "card " + i + " wears the ring with the tile")
        }
        // Shift+Tab: back to that book, in sight, with its ring.
        keyClick(Qt.Key_Backtab)
        tryVerify(() => books.currentItem.activeFocus && books.currentItem.keyboardFocused, 2000)
        verify(books.currentItem === book)
        tryVerify(() => inSight(book), 2000, "the book Shift+Tab reaches comes into sight")
        // Its details open from it and, closed by Escape, give it the keys
        // back: the card in sight is the one kept under them.
        const details = findChild(book, "detailsLoader")
        keyClick(Qt.Key_Return)
        tryVerify(() => details.item && details.item.opened, 5000, "Return opens the book's details")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !details.item || !details.item.visible, 5000, "Escape closes the details")
        tryVerify(() => books.currentItem === book && book.activeFocus && book.keyboardFocused, 5000,
                  "the book the details were opened from has the keys again, with its ring")
    }

    // ---- Groups view

    function test_groupsView() {
        fake.setCollection("books/groups", [{ key: "Ann", count: 3 }, { key: "Bob", count: 1 }, { key: "Cy", count: 2 }])
        fake.setCollection("books", serviceBookList(3))
        const page = makePage()
        page.applySmartQuery("tag:a", "author")
        verify(page.showsGroups)
        tryVerify(() => findChild(page, "groupsView") !== null)
        const view = findChild(page, "groupsView")
        tryCompare(view, "count", 3, 5000)
        const ann = findChild(view, "groupRow:Ann")
        const bob = findChild(view, "groupRow:Bob")
        const cy = findChild(view, "groupRow:Cy")
        verify(ann.expanded)
        verify(!bob.expanded)
        compare(ann.count, 3)
        compare(cy.count, 2)
        const annBooks = ann.parent.books
        tryVerify(() => annBooks.rowCount() > 0, 5000)
        compare(annBooks.query.group, "Ann")
        compare(annBooks.query.per_page, 30)
        compare(annBooks.query.smart_query, "tag:a")
        compare(bob.parent.books.query, null)
        verify(!findChild(view, "noGroups").visible)
        // First closed, third opened; a new sort keeps both.
        ann.toggled()
        cy.toggled()
        compare(page.openGroups["Ann"], false)
        compare(page.openGroups["Cy"], true)
        page.chooseSort("title")
        tryVerify(() => findChild(page, "groupRow:Cy") !== null)
        tryVerify(() => findChild(page, "groupRow:Cy").expanded && !findChild(page, "groupRow:Ann").expanded, 5000)
        // View all, then Back: the groups again.
        findChild(page, "groupRow:Cy").viewAllClicked()
        compare(page.group, "Cy")
        tryVerify(() => grid(page) !== null)
        compare(findChild(grid(page).headerItem, "bookshelfTitle").text, "Cy")
        mouseClick(findChild(grid(page).headerItem, "backButton"))
        compare(page.group, "")
        tryVerify(() => findChild(page, "groupsView") !== null)
    }

    function test_groupsEmpty_data() {
        return [
            { tag: "no groups", contentType: "", refuse: false, lines: ["No content found."], button: false },
            { tag: "no article groups", contentType: "article", refuse: false, lines: ["No articles found."], button: false },
            { tag: "a query that doesn't read", contentType: "", refuse: true, lines: null, button: true }
        ]
    }

    function test_groupsEmpty(data) {
        DataStore.settings.setBookshelfContentType(data.contentType)
        fake.setCollection("books/groups", [])
        if (data.refuse)
            refuseSmartQuery("books/groups")
        const page = makePage()
        page.applySmartQuery("x:y", "author")
        tryVerify(() => findChild(page, "groupsView") !== null)
        const empty = findChild(findChild(page, "groupsView"), "noGroups")
        tryCompare(empty, "visible", true, 5000)
        if (data.lines)
            compare(empty.lines, data.lines)
        else
            compare(empty.lines[0], "This smart query can't be read.")
        compare(findChild(empty, "editSmartQueryButton").visible, data.button)
        if (data.button)
            compare(findChild(empty, "editSmartQueryButton").text, "Edit Smart Query")
    }

    // ---- Drops from the desktop

    function test_dropWithoutUrlsRefused() {
        const page = makePage({ offline: true })
        const area = findChild(page, "bookDropArea")
        const overlay = findChild(page, "dropOverlay")
        compare(ShelfViewsTest.enter(area, 300, 300, [], "just text"), false)
        verify(!overlay.visible)
        ShelfViewsTest.leave()
        compare(ShelfViewsTest.drag(area, 300, 300, [], "just text", true), "refused,none")
    }

    // While a drag is over the shelf, its hint is read on a ground of its
    // own: none of the first row's titles shows through under it.
    function test_dropHintNotOverTheFirstRow() {
        fake.setCollection("books", serviceBookList(5))
        const page = makePage({ page: { width: 1375 } })
        waitForGrid(page, 5)
        // A list: the books' first row right under the title row.
        page.showList("favorites")
        waitForGrid(page, 5)
        const view = grid(page)
        const area = findChild(page, "bookDropArea")
        const hint = findChild(page, "dropText")
        // A window as tall as puts the hint, centred in the shelf area,
        // across the first row's titles.
        const first = findChild(view.itemAtIndex(0), "bookTitle")
        const titleMiddle = first.mapToItem(page, 0, first.height / 2).y
        const areaTop = findChild(page, "shelfMain").mapToItem(page, 0, 0).y
        page.height = 2 * titleMiddle - areaTop
        verify(page.height <= testCase.height, "the page in the window, " + page.height + " tall")
        waitForRendering(page)
        verify(ShelfViewsTest.enter(area, 300, 300, ["file:///tmp/a.epub"], ""))
        verify(hint.visible)
        wait(50)
        const image = grabImage(page)
        ShelfViewsTest.leave()
        const ink = Theme.color.text
        const near = c => Math.abs(c.r - ink.r) < 0.25 && Math.abs(c.g - ink.g) < 0.25 && Math.abs(c.b - ink.b) < 0.25
        const hintBox = hint.mapToItem(page, 0, 0, hint.width, hint.height)
        let crossed = false
        for (let i = 0; i < Math.min(5, view.columnCount); ++i) {
            const title = findChild(view.itemAtIndex(i), "bookTitle")
            const box = title.mapToItem(page, 0, 0, title.width, title.height)
            crossed = crossed || (box.y < hintBox.y + hintBox.height && hintBox.y < box.y + box.height)
            let shown = 0
            for (let x = Math.ceil(box.x); x < box.x + box.width; ++x) {
                for (let y = Math.ceil(box.y); y < box.y + box.height; ++y)
                    shown += near(image.pixel(x, y)) ? 1 : 0
            }
            compare(shown, 0, "the title of book " + (i + 1) + " shows under the drop hint")
        }
        verify(crossed, "the hint stands across the first row's titles")
    }

    function test_dropOverlayText_data() {
        return [
            { tag: "a book and a text file", urls: ["file:///tmp/a.epub", "file:///tmp/b.txt"], books: true },
            { tag: "upper-case PDF", urls: ["file:///tmp/A.PDF"], books: true },
            { tag: "a folder", urls: ["file:///tmp/"], books: false },
            { tag: "a web page", urls: ["https://example.org/page.html"], books: false }
        ]
    }

    function test_dropOverlayText(data) {
        const page = makePage({ offline: true })
        const area = findChild(page, "bookDropArea")
        const overlay = findChild(page, "dropOverlay")
        verify(ShelfViewsTest.enter(area, 300, 300, data.urls, ""))
        verify(overlay.visible)
        compare(findChild(overlay, "dropText").text,
                data.books ? "Drop EPUB, PDF, CBZ and CBR files to add them"
                           : "Only EPUB, PDF, CBZ and CBR books can be added")
        ShelfViewsTest.leave()
        verify(!overlay.visible)
    }

    function test_dropRefusals_data() {
        return [
            { tag: "a folder", url: "file://" + TestStore.booksFolder + "/../" },
            { tag: "a web link", url: "https://example.org/book.epub" },
            { tag: "a device file", url: "file:///dev/zero" }
        ]
    }

    function test_dropRefusals(data) {
        OpenedUrls.clear()
        const page = makePage({ offline: true })
        const area = findChild(page, "bookDropArea")
        const refusals = spy(page.uploadQueue, "notAdded")
        const booksBefore = TestStore.sql("SELECT COUNT(*) FROM books;")[0][0]
        compare(ShelfViewsTest.drag(area, 300, 300, [data.url], "", true), "entered,dropped")
        tryCompare(refusals, "count", 1, 5000)
        verify(refusals.signalArguments[0][1] !== "")
        compare(TestStore.sql("SELECT COUNT(*) FROM books;")[0][0], booksBefore)
        compare(fake.requestCount("POST", "**"), 0)
        compare(OpenedUrls.list, [])
    }

    // A drop of files that are all refused changes nothing on the shelf:
    // the keyboard stays where it was, on a book further on, on the page
    // top's search or on the tile after the books, and so does the grid's
    // current book; also as the files come from another program's window,
    // which has the keyboard meanwhile.
    Component {
        id: otherWindowComponent
        // A window of its own, not one over the test's.
        Window { width: 200; height: 100; visible: true; transientParent: null; TextInput { focus: true } }
    }
    function test_refusedDropLeavesTheKeyboard_data() {
        return [
            { tag: "on the third book", at: "book" },
            { tag: "on the search", at: "search" },
            { tag: "on the add tile", at: "tile" }
        ]
    }
    function test_refusedDropLeavesTheKeyboard(data) {
        fake.setCollection("books", serviceBookList(6))
        const page = makePage()
        waitForGrid(page, 6)
        const view = grid(page)
        const tile = findChild(view.contentItem, "addBooksTile")
        tryCompare(tile, "visible", true)
        let holder = null
        if (data.at === "book") {
            view.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Right)
            keyClick(Qt.Key_Right)
            compare(view.currentIndex, 2)
            holder = view.currentItem
        } else {
            holder = data.at === "search" ? findChild(page, "bookshelfSearch") : tile
            holder.forceActiveFocus(Qt.TabFocusReason)
        }
        const focused = testCase.Window.activeFocusItem
        verify(focused === holder || holder.activeFocus, "the keyboard on " + holder)
        const current = view.currentIndex
        const refusals = spy(page.uploadQueue, "notAdded")
        const text = Qt.resolvedUrl("../../../data/SOURCES.md").toString()
        const area = findChild(page, "bookDropArea")
        // The files come from another program's window, which has the
        // keyboard while they are dragged; the shelf's window has it again
        // after.
        const other = createTemporaryObject(otherWindowComponent, testCase)
        other.requestActivate()
        tryVerify(() => other.active, 5000)
        compare(ShelfViewsTest.drag(area, 300, 300, [text, "file:///dev/zero"], "", true), "entered,dropped")
        tryCompare(refusals, "count", 2, 10000)
        other.close()
        testCase.Window.window.requestActivate()
        tryVerify(() => testCase.Window.window.active, 5000)
        // A moment more for the turns after the window's return.
        wait(300)
        compare(testCase.Window.activeFocusItem, focused,
                "the keyboard went to " + testCase.Window.activeFocusItem + " from " + focused)
        compare(view.currentIndex, current)
        // Its mark with it.
        if (data.at === "book")
            verify(view.currentItem.keyboardFocused, "the book wears its ring")
        else if (focused.visualFocus !== undefined)
            tryVerify(() => focused.visualFocus, 2000, "the control shows the keyboard")
    }

    // A book file and a text file dropped together: both go to the store,
    // which adds the book and refuses the text with a notice naming it.
    function test_dropBookAndText() {
        const page = makePage({ offline: true })
        const area = findChild(page, "bookDropArea")
        const refusals = spy(page.uploadQueue, "notAdded")
        const book = Qt.resolvedUrl("../../../data/zip/childrens-literature.epub").toString()
        const text = Qt.resolvedUrl("../../../data/SOURCES.md").toString()
        const before = TestStore.sql("SELECT COUNT(*) FROM books WHERE user_id = " + user + ";")[0][0]
        compare(ShelfViewsTest.drag(area, 300, 300, [book, text], "", true), "entered,dropped")
        tryCompare(refusals, "count", 1, 10000)
        compare(refusals.signalArguments[0][0], "SOURCES.md")
        tryVerify(() => TestStore.sql("SELECT COUNT(*) FROM books WHERE user_id = " + user + ";")[0][0] === before + 1,
                  10000)
    }

    // A review asked for from a book's details before the reviews section
    // ever showed: the page is made there and then, and takes the book.
    function test_reviewBeforeTheReviewsSectionShowed() {
        const page = makePage({ offline: true })
        compare(findChild(page, "reviewsPage"), null)
        page._reviewBook({ localId: 3, remoteId: 0, path: "/books/three.epub", title: "Title 3" })
        const reviews = findChild(page, "reviewsPage")
        verify(reviews)
        verify(reviews._reviewing !== null)
        compare(reviews._reviewing.title, "Title 3")
        compare(reviews._reviewing.target.bookLocalId, 3)
    }

    function test_dropOnlyOverTheShelf() {
        const page = makePage({ offline: true })
        const area = findChild(page, "bookDropArea")
        page.section = "reviews"
        verify(!area.visible)
        const refusals = spy(page.uploadQueue, "notAdded")
        compare(ShelfViewsTest.drag(findChild(page, "reviewsPage"), 300, 300, ["file:///dev/zero"], "", true),
                "refused,none")
        wait(100)
        compare(refusals.count, 0)
    }

    // ---- Settings

    function openSettings(page) {
        findChild(page, "pages").currentIndex = 3
        return findChild(page, "settingsPage")
    }

    // An account's settings page is made as the shelf opens, for the
    // profile that gives the header its picture; a guest's, with no profile
    // to ask for, only the first time it shows.
    function test_settingsPageMadeWhenNeeded_data() {
        return [
            { tag: "guest", guest: true },
            { tag: "account", guest: false }
        ]
    }

    function test_settingsPageMadeWhenNeeded(data) {
        ShelfViewsTest.setGuest(data.guest)
        fake.answer("GET", "users/me/profile", { id: user, full_name: "Ann Lee", username: "ann", email: "a@example.org",
                                                 avatar_url: "https://example.org/start.png" })
        const page = makePage({ offline: data.guest })
        if (data.guest) {
            wait(400)
            compare(findChild(page, "settingsPage"), null)
            compare(fake.requestCount("GET", "users/me/profile"), 0)
        } else {
            verify(findChild(page, "settingsPage"))
            tryCompare(DataStore.settings, "avatarUrl", "https://example.org/start.png", 5000)
        }
        const settings = openSettings(page)
        verify(settings)
        verify(settings.visible)
    }

    function test_settingsColumns_data() {
        return [
            { tag: "guest", guest: true, first: ["guestAppearanceCard"], second: ["aboutCard"] },
            { tag: "account", guest: false, first: ["personalInformationCard"], second: ["appearanceCard", "aboutCard"] }
        ]
    }

    function test_settingsColumns(data) {
        ShelfViewsTest.setGuest(data.guest)
        const page = makePage({ offline: data.guest })
        // An account's page asks for the profile as it starts: heard before
        // the count begins.
        if (!data.guest)
            tryVerify(() => fake.requestCount("GET", "users/me/profile") > 0, 10000)
        fake.clearRequests()
        const settings = openSettings(page)
        verify(settings.visible)
        const shown = column => {
            const names = []
            for (let i = 0; i < column.children.length; ++i)
                if (column.children[i].visible)
                    names.push(column.children[i].objectName)
            return names
        }
        compare(shown(findChild(settings, "settingsFirstColumn")), data.first)
        compare(shown(findChild(settings, "settingsSecondColumn")), data.second)
        compare(settings.columnWidth, (1280 - 72) / 2)
        // Shown, an account's settings ask for the profile once; a guest's
        // never.
        if (!data.guest)
            tryVerify(() => fake.requestCount("GET", "users/me/profile") > 0, 10000)
        wait(400)
        compare(fake.requestCount("GET", "users/me/profile"), data.guest ? 0 : 1)
    }

    function test_settingsProfile() {
        fake.answer("GET", "users/me/profile", { id: user, full_name: "Ann Lee", username: "ann", email: "a@example.org",
                                                 avatar_url: "https://example.org/a.png" })
        const page = makePage()
        const settings = openSettings(page)
        const form = findChild(settings, "personalInformation")
        tryVerify(() => form.profile !== null, 5000)
        verify(form.visible)
        compare(DataStore.settings.avatarUrl, "https://example.org/a.png")
        verify(!findChild(settings, "profileLoading").visible)
        // Saved: the message and the new picture.
        fake.answer("PATCH", "users/me/profile", { id: user, full_name: "Ann B", username: "ann", email: "a@example.org" })
        form.saveRequested({ full_name: "Ann B" })
        verify(form.saving)
        tryCompare(form, "saving", false, 5000)
        compare(form.message, "Your profile is updated.")
        compare(DataStore.settings.avatarUrl, "")
    }

    function test_settingsProfileFails() {
        fake.fail("GET", "users/me/profile")
        const page = makePage()
        const settings = openSettings(page)
        const problem = findChild(settings, "profileProblem")
        tryCompare(problem, "visible", true, 5000)
        verify(!findChild(settings, "profileLoading").visible)
        fake.clearOverrides()
        fake.answer("GET", "users/me/profile", { id: user, full_name: "Ann" })
        problem.retryRequested()
        tryVerify(() => findChild(settings, "personalInformation").profile !== null, 5000)
        verify(!problem.visible)
    }

    function test_updateChannel() {
        const page = makePage({ offline: true })
        const settings = openSettings(page)
        const select = findChild(settings, "updateChannelSelect")
        const note = findChild(settings, "updateChannelNote")
        DataStore.settings.updateCanaryKey = ""
        compare(select.options.map(o => o.value), ["release", "beta"])
        verify(!note.visible)
        const chosen = spy(page, "updateChannelChosen")
        select.chosen("beta")
        compare(DataStore.settings.updateChannel, "beta")
        compare(chosen.count, 1)
        verify(note.visible)
        compare(note.text, "Beta versions come first and may have more bugs.")
        select.chosen("beta")
        compare(chosen.count, 2)
        DataStore.settings.updateCanaryKey = "k"
        compare(select.options.map(o => o.value), ["release", "beta", "canary"])
        select.chosen("canary")
        compare(note.text, "Canary builds are for testing inside Paperloom.")
        page.canaryUpdatesUnavailable = true
        compare(note.text, "This canary link no longer works. Open the current one.")
        DataStore.settings.updateCanaryKey = ""
        const updates = spy(page, "checkForUpdatesRequested")
        mouseClick(findChild(settings, "checkForUpdatesButton"))
        compare(updates.count, 1)
    }

    function test_appearance() {
        ShelfViewsTest.setGuest(true)
        const page = makePage({ offline: true, page: { width: 991 } })
        const settings = openSettings(page)
        const card = findChild(settings, "guestAppearanceCard")
        verify(card.stacked)
        const options = findChild(card, "appearanceOptions")
        options.chosen("dark")
        compare(DataStore.settings.appearance, "dark")
        compare(options.currentValue, "dark")
        page.width = 992
        verify(!card.stacked)
    }

    // The About line with none of what the start-up gives: no version
    // description, and the application's own name and version emptied. The
    // program's name and version are facts of the build: the line shows
    // them whole, and a screen reader reads the same.
    function test_aboutLineWithItsInputsMissing_data() {
        return [{ tag: "guest", guest: true }, { tag: "account", guest: false }]
    }
    function test_aboutLineWithItsInputsMissing(data) {
        const name = Qt.application.name
        const version = Qt.application.version
        Qt.application.name = ""
        Qt.application.version = ""
        try {
            compare(AppCapabilities.versionDescription, "")
            ShelfViewsTest.setGuest(data.guest)
            const page = makePage({ offline: data.guest })
            const settings = openSettings(page)
            const line = findChild(settings, "appVersion")
            verify(line)
            verify(/^Paperloom \d+\.\d+\.\d+$/.test(line.text), "the About line: \"" + line.text + "\"")
            verify(line.visible)
            compare(line.Accessible.name, line.text)
        } finally {
            Qt.application.name = name
            Qt.application.version = version
        }
    }
}
