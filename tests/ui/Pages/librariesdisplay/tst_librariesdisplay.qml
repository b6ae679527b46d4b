import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import Core
import Themes
import PagesTest

// The libraries section drawn on a real display from the seeded fake
// service: the list of libraries, a library's page with its sidebar, and a
// lent book's page. Each picture is checked where the layout puts things.
TestCase {
    id: testCase
    name: "LibrariesDisplay"
    width: 1280
    height: 860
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
        id: loanBook
        BookItem {
            width: 140
            isForExport: false
        }
    }

    Component {
        id: sectionComponent
        Rectangle {
            property alias section: section
            width: testCase.width
            height: testCase.height
            color: ThemeScope.color.background
            LibrariesPage {
                id: section
                anchors.fill: parent
                lendingLibraries: serviceLibraries
                lendingBooks: serviceBooks
                booksSearch: serviceSearch
                shelfBookDelegate: loanBook
                active: true
                Component.onCompleted: testCase.sections.push(this)
            }
        }
    }

    function initTestCase() {
        verify(AppCapabilities.apiUrl.toString() !== "")
        verify(TestStore.open())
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
        seed.seed(fake, false)
        TestStore.setUserId(5)
        TestStore.sql("DELETE FROM books;")
        fake.setCollection("books", [{ id: 9001, title: "Lent Already", authors: [{ name: "Ann Author" }],
                                       expires_at: "2026-03-05T12:00:00Z",
                                       formats: [{ content_type: "application/epub+zip", download_size: 1258291 }] }])
    }

    function isColor(pixel, expected) {
        const c = Qt.color(expected)
        return Math.abs(pixel.r - c.r) < 0.02 && Math.abs(pixel.g - c.g) < 0.02 && Math.abs(pixel.b - c.b) < 0.02
    }

    function pixelAt(image, item, x, y) {
        const p = item.mapToItem(null, x, y)
        return image.pixel(Math.round(p.x), Math.round(p.y))
    }

    function test_list() {
        const holder = createTemporaryObject(sectionComponent, testCase)
        const list = findChild(holder.section, "librariesStack").get(0)
        tryCompare(list, "tab", "my", 5000)
        const card = findChild(list, "library:Reading Club")
        tryVerify(() => card && card.visible, 5000)
        waitForRendering(holder)
        const image = grabImage(holder)
        // The card is a surface panel on the page's background.
        verify(isColor(pixelAt(image, card, card.width / 2, 4), "#ffffff"))
        verify(isColor(pixelAt(image, card, card.width / 2, card.height + 8), "#f5f6f9"))
        const pill = findChild(list, "navPill:my")
        verify(pill && pill.visible)
        verify(card.mapToItem(null, 0, 0).y >= pill.mapToItem(null, 0, pill.height).y)
    }

    function test_libraryPageWithSidebar() {
        const holder = createTemporaryObject(sectionComponent, testCase)
        holder.section.openLibrary(seed.town)
        const page = findChild(holder.section, "librariesStack").currentItem
        tryVerify(() => page.lists !== null && page.booksModel.loaded, 5000)
        tryVerify(() => findChild(page, "book:Gulls") !== null, 5000)
        waitForRendering(holder)
        const image = grabImage(holder)
        const sidebar = findChild(page, "librarySidebar")
        compare(sidebar.width, 248)
        // The sidebar is a surface column; the page beside it shows the
        // background, curving into it at the top.
        verify(isColor(pixelAt(image, sidebar, 10, sidebar.height - 40), "#ffffff"))
        verify(isColor(pixelAt(image, sidebar, 249, 1), "#ffffff"))
        verify(isColor(pixelAt(image, sidebar, 276, 28), "#f5f6f9"))
        const title = findChild(page, "libraryTitle")
        compare(title.mapToItem(page, 0, 0).x, 248 + 8 + 24 + 32 + 16)
        const description = findChild(sidebar, "libraryDescription")
        verify(description.visible)
        verify(description.text.indexOf("<a href=\"https://town.example/hours\">") >= 0)
        const row = findChild(page, "bookListRow:Staff Picks")
        verify(row.visible)
        const disclaimer = findChild(page, "libraryDisclaimer")
        verify(disclaimer.visible)
        verify(row.mapToItem(null, 0, 0).y > disclaimer.mapToItem(null, 0, disclaimer.height).y)
    }

    function test_lentBookPage() {
        const holder = createTemporaryObject(sectionComponent, testCase)
        holder.section.openBook(seed.book(105, "Lent Already", { bookshelf_book_id: 9001 }),
                                Object.assign({}, seed.town, { joined: true }))
        const page = findChild(holder.section, "librariesStack").currentItem
        tryVerify(() => page.shelfBook !== null, 5000)
        const download = findChild(page, "lendingDownloadButton")
        verify(download.visible)
        const ends = findChild(page, "loanEnds")
        compare(ends.text, "Borrowed until March 5, 2026")
        waitForRendering(holder)
        const image = grabImage(holder)
        const cover = findChild(page, "lendingBookCover")
        compare(cover.width, 184)
        // Read and Download come from the copy made out of sight: nothing of
        // it shows over the page's top-left corner.
        verify(!isColor(pixelAt(image, cover, cover.width / 2, cover.height / 2), "#f5f6f9"))
        const title = findChild(page, "lendingBookTitle")
        verify(title.mapToItem(null, 0, 0).x > cover.mapToItem(null, cover.width, 0).x)
        verify(download.mapToItem(null, 0, 0).y > title.mapToItem(null, 0, title.height).y)
    }
}
