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

// The shelf as a screen reader walks it: in every view of the shelf (the
// grid with its Currently Reading row, the shelves' rows, the groups) and in
// a book's details, with books that have no author among them, no stop the
// keyboard or a screen reader's review can land on is without a name. The
// tree walked is the program's own accessibility tree, with accessibility on
// as a screen reader turns it on; a label planted empty and focusable is
// found, so that the walk cannot pass by finding nothing.
TestCase {
    id: testCase
    name: "UnnamedStops"
    width: 1280
    height: 860
    visible: true
    when: windowShown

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

    // An author's line as a card would have it, left empty and open to the
    // keyboard: what the walk must find.
    Component {
        id: plantedComponent
        Text {
            objectName: "plantedEmptyAuthor"
            text: ""
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
        }
    }

    // Books being read (so that Currently Reading shows), every other one
    // without an author, as a comic or a paper often is.
    function books(count) {
        const list = []
        for (let i = 1; i <= count; ++i)
            list.push({ id: i, title: "Book " + i, authors: i % 2 === 1 ? [] : [{ name: "Author " + i }],
                        metadata_version: 2, reading_position: { percentage: 20 } })
        return list
    }

    function initTestCase() {
        verify(TestStore.open())
        AccessibleProbe.setActive(true)
    }

    // The tree of the window that holds `item`, its popups included, as a
    // screen reader walks it; a tree of less than the window itself is
    // told as such, so that a walk that reached nothing cannot pass.
    function shownTree(item) {
        const tree = AccessibleProbe.windowTree(item)
        return { nodes: tree.filter(node => !node.invisible), empty: tree.length < 2 }
    }
    // The names of every shown object of that tree that has one.
    function shownNames(item) {
        const tree = shownTree(item)
        const names = tree.nodes.map(node => node.name.trim()).filter(name => name !== "")
        return tree.empty ? names.concat(["an empty tree"]) : names
    }
    // Every stop of that tree that is shown, can take the keyboard and has
    // no name, each as "role objectName (class)".
    function unnamedStops(item) {
        const tree = shownTree(item)
        const stops = tree.nodes.filter(node => node.focusable && node.name.trim() === "")
                               .map(node => node.roleName + " " + (node.objectName || "") + " (" + (node.type || "") + ")")
        return tree.empty ? stops.concat(["an empty tree"]) : stops
    }

    function init() {
        if (ShelfViewsTest.reachabilityUntold())
            ShelfViewsTest.requestTheService(true)
        fake.reset()
        TestStore.setUserId(12)
        ShelfViewsTest.setGuest(false)
        TestStore.sql("DELETE FROM books;")
        DataStore.settings.setBookshelfContentType("")
        for (const list of ["", "downloaded", "favorites", "planned_to_read", "completed"])
            DataStore.settings.setBookshelfSort(list, "")
        fake.setCollection("books", [])
        fake.setCollection("shelves", [])
    }

    function makePage() {
        const queue = createTemporaryObject(uploadQueueComponent, testCase, { online: true })
        const model = createTemporaryObject(modelComponent, testCase, { offline: false, query: null })
        const profile = createTemporaryObject(profileComponent, rest)
        const page = createTemporaryObject(pageComponent, testCase, { bookModel: model, uploadQueue: queue,
                                                                      userProfileRestApi: profile })
        verify(page)
        model.query = page._typed({ sort: page.homeSort })
        return page
    }

    // The cards of a view (a grid or a row) made, with the authorless one.
    function cardsMade(view, count) {
        tryVerify(() => view.count === count && view.itemAtIndex(0) !== null && view.itemAtIndex(1) !== null,
                  20000, "the cards are made")
        tryCompare(view.itemAtIndex(0), "authorName", "")
        tryCompare(view.itemAtIndex(1), "authorName", "Author 2")
    }

    // The author lines of the cards a row has made.
    function authorLines(item) {
        const lines = []
        const walk = it => {
            for (let i = 0; i < it.children.length; ++i) {
                const child = it.children[i]
                if (child.objectName === "bookAuthor")
                    lines.push(child)
                walk(child)
            }
        }
        walk(item)
        return lines
    }

    function rowCardsMade(row, count) {
        verify(row)
        tryVerify(() => authorLines(row).length === count, 20000, "the row's cards are made")
        verify(authorLines(row).some(line => line.text === ""))
    }

    function gridShown(page) {
        tryVerify(() => findChild(page, "booksView") !== null, 10000)
        const view = findChild(page, "booksView")
        cardsMade(view, 3)
        const top = view.headerItem
        tryCompare(findChild(top, "continueReading"), "visible", true, 10000)
        cardsMade(findChild(top, "continueReadingList"), 3)
        return view
    }

    function test_noUnnamedStops_data() {
        return [{ tag: "grid and Currently Reading" }, { tag: "shelves" }, { tag: "groups" }, { tag: "details" }]
    }

    function test_noUnnamedStops(data) {
        fake.setCollection("books", books(3))
        if (data.tag === "shelves")
            fake.setCollection("shelves", [{ id: 1, name: "Science" }])
        if (data.tag === "groups")
            fake.setCollection("books/groups", [{ key: "Ann", count: 3 }])
        const page = makePage()
        if (data.tag === "grid and Currently Reading") {
            gridShown(page)
        } else if (data.tag === "shelves") {
            tryVerify(() => findChild(page, "shelvesView") !== null, 10000)
            tryVerify(() => findChild(page, "shelfRow:All Content") !== null, 10000)
            rowCardsMade(findChild(page, "shelfRow:All Content"), 3)
        } else if (data.tag === "groups") {
            page.applySmartQuery("tag:a", "author")
            tryVerify(() => findChild(page, "groupsView") !== null, 10000)
            tryVerify(() => findChild(page, "groupRow:Ann") !== null, 10000)
            rowCardsMade(findChild(page, "groupRow:Ann"), 3)
        } else {
            const view = gridShown(page)
            view.itemAtIndex(0).openDetails()
            const details = findChild(view.itemAtIndex(0), "detailsLoader")
            tryVerify(() => details.item !== null && details.item.opened, 10000, "the details open")
            compare(details.item.authorName, "")
        }
        wait(300)
        waitForRendering(page)
        // The walk reaches the cards, the authorless one by its title alone.
        const names = shownNames(page)
        verify(names.indexOf("Book 1") >= 0 && names.indexOf("Book 2 by Author 2") >= 0, names.join("|"))
        const unnamed = unnamedStops(page)
        verify(unnamed.length === 0, "stops without a name:\n" + unnamed.join("\n"))
    }

    // The same walk finds an empty author's line that can take the keys,
    // planted on an authorless book's card.
    function test_plantedEmptyLabelFound() {
        fake.setCollection("books", books(3))
        const page = makePage()
        const view = gridShown(page)
        const planted = createTemporaryObject(plantedComponent, view.itemAtIndex(0))
        verify(planted)
        const unnamed = unnamedStops(page)
        verify(unnamed.some(stop => stop.indexOf("plantedEmptyAuthor") >= 0), unnamed.join("\n"))
        planted.visible = false
        verify(!unnamedStops(page).some(stop => stop.indexOf("plantedEmptyAuthor") >= 0))
    }
}
