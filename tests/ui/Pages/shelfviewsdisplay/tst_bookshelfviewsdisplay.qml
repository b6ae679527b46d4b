import QtQuick
import QtQuick.Window
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import Themes
import PagesTest
import ShelfViewsTest

// The bookshelf page in a window as large as the main window's, signed in
// and online against the fake service holding a small library with two
// shelves: the start page shows Currently Reading over the shelves view,
// and a list shows its books in the grid.
TestCase {
    id: testCase
    name: "BookshelfViewsDisplay"
    width: 1375
    height: 790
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
        UserProfile { id: serviceProfile }
        LibraryBooks { id: serviceBooks }
        BookUploads { id: serviceUploads }
        LibrarySeries { id: serviceSeries }
        BookEdits { id: serviceEdits }
        LibraryReviews { id: serviceReviews }
    }

    Component {
        id: pageComponent
        BookShelf {
            width: testCase.width
            height: testCase.height
            booksSearchRestApi: serviceSearch
            libraryBooksRestApi: serviceBooks
            libraryFacetsRestApi: serviceFacets
            userProfileRestApi: serviceProfile
            seriesSync: SeriesSync { library: serviceSeries; online: false }
            editQueue: EditQueue { edits: serviceEdits; online: false }
            reviewsSync: ReviewsSync { libraryReviews: serviceReviews }
            uploadQueue: UploadQueue { uploads: serviceUploads }
            bookModel: BookshelfModel {
                booksSearch: serviceSearch
                query: null
            }
        }
    }

    function initTestCase() {
        verify(TestStore.open())
        TestStore.setUserId(21)
        ShelfViewsTest.setGuest(false)
        DataStore.settings.setBookshelfContentType("book")
        const books = []
        const titles = ["The Quiet Shore", "Notes on Rivers", "A Winter Garden", "Letters Home", "The Glass Road",
                        "Small Hours"]
        for (let i = 0; i < titles.length; ++i)
            books.push({ id: i + 1, title: titles[i], authors: [{ name: "Author " + (i + 1) }],
                         reading_progress: 10 * (i + 1), metadata_version: 2 })
        fake.setCollection("books", books)
        fake.setCollection("shelves", [{ id: 1, name: "Science" }, { id: 2, name: "Poems" }])
    }

    function colorAt(image, item, x, y) {
        const at = item.mapToItem(testCase, x, y)
        return image.pixel(Math.round(at.x), Math.round(at.y))
    }

    function test_shelvesAndGrid() {
        const page = createTemporaryObject(pageComponent, testCase)
        page.bookModel.query = page._typed({ sort: page.homeSort })
        tryVerify(() => findChild(page, "shelvesView") !== null, 10000)
        const view = findChild(page, "shelvesView")
        const reading = findChild(view.headerItem, "continueReading")
        tryCompare(reading, "visible", true, 10000)
        tryVerify(() => reading.count === 6, 10000)
        tryVerify(() => findChild(view, "shelfRow:Science") !== null)
        const all = findChild(view, "shelfRow:All Books")
        tryCompare(all.view, "count", 6, 10000)
        // Cards fade in as they come.
        wait(1200)
        let image = grabImage(page)
        image.save("screenshots/bookshelf-shelves.png")
        // The header's surface at its top, the books section's surface under
        // the last row, and the page's background beside the section.
        const surface = Theme.color.surface
        const under = colorAt(image, page, page.width - 60, page.height - 10)
        verify(Qt.colorEqual(under, surface), "section surface " + under)
        const header = colorAt(image, page, page.width / 2, 4)
        verify(Qt.colorEqual(header, surface), "header " + header)
        // Currently Reading draws its cards: not the bare page there.
        const readingAt = reading.mapToItem(page, 60, reading.height / 2)
        const card = colorAt(image, page, readingAt.x, readingAt.y)
        verify(!Qt.colorEqual(card, Theme.color.background), "reading card " + card)

        page.showList("favorites")
        tryVerify(() => findChild(page, "booksView") !== null, 10000)
        const grid = findChild(page, "booksView")
        tryCompare(grid, "count", 6, 10000)
        wait(300)
        image = grabImage(page)
        image.save("screenshots/bookshelf-list-grid.png")
        compare(findChild(grid.headerItem, "bookshelfTitle").text, "My Shelf")
        verify(!findChild(grid.headerItem, "continueReading").visible)
        const first = grid.itemAtIndex(0)
        const cover = colorAt(image, first, first.width / 2, 40)
        verify(!Qt.colorEqual(cover, surface), "cover " + cover)
    }
}
