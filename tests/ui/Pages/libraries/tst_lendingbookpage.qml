import QtQuick
import QtQuick.Controls
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import PaperloomTest
import PagesTest
import Core

// A library book's page against the fake service: the views while the book
// comes or doesn't, borrowing and returning with their failures, two pages
// of one book, and the lent copy shown through a delegate like the
// bookshelf's, over the real bookshelf model and data store.
TestCase {
    id: testCase
    name: "LendingBookPage"
    width: 1300
    height: 900
    visible: true
    when: windowShown

    readonly property int user: 12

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

    // Stands in for the bookshelf's delegate of a lent book: a BookItem over
    // the row of the bookshelf model, with the same required properties.
    Component {
        id: loanBook
        BookItem {
            width: 140
            isForExport: false
        }
    }

    Component {
        id: sectionComponent
        LibrariesPage {
            width: testCase.width
            height: testCase.height
            lendingLibraries: serviceLibraries
            lendingBooks: serviceBooks
            booksSearch: serviceSearch
            shelfBookDelegate: loanBook
            active: true
            Component.onCompleted: testCase.sections.push(this)
        }
    }

    Component {
        id: recorderComponent
        QtObject {
            property var section
            property var events: []
            property var notices: []
            readonly property Connections c: Connections {
                target: section
                function onLoansChanged() { events = events.concat(["loans"]) }
                function onNotify(text) { events = events.concat(["notify"]); notices = notices.concat([text]) }
            }
        }
    }

    function initTestCase() {
        // The capabilities look at the network once, with a warning on a
        // machine without a network backend.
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
        TestLocale.reset()
    }

    function init() {
        failOnWarning(/.?/)
        fake.reset()
        seed.seed(fake, true)
        TestStore.setUserId(user)
        TestStore.sql("DELETE FROM books;")
        // The user's copy of a lent book, as the bookshelf's search gives it.
        fake.setCollection("books", [
            { id: 9001, title: "Lent Already", authors: [{ name: "Ann Author" }], expires_at: "2026-03-05T12:00:00Z",
              formats: [{ content_type: "application/epub+zip", download_size: 1258291 }] },
            { id: 9002, title: "Tides", authors: [{ name: "Ann Author" }], expires_at: "2026-03-05T12:00:00Z",
              formats: [{ content_type: "application/epub+zip", download_size: 1258291 }] }
        ])
        fake.answer("POST", "lending/books/101/loans", { bookshelf_book_id: 9002, title: "Tides" }, 201)
        OpenedUrls.clear()
    }


    function makeSection(props) {
        const section = createTemporaryObject(sectionComponent, testCase, props || {})
        const recorder = createTemporaryObject(recorderComponent, testCase, { section: section })
        return [section, recorder]
    }

    function topPage(section) {
        return findChild(section, "librariesStack").currentItem
    }

    function joinedTown() {
        return Object.assign({}, seed.town, { joined: true })
    }

    function openTides(section) {
        section.openBook(seed.book(101, "Tides"), joinedTown())
        return topPage(section)
    }

    function test_viewStates_data() {
        return [
            { tag: "shown", setup: () => {}, shown: "lendingBookScroll" },
            { tag: "offline", setup: () => fake.fail("GET", "lending/books/*"), shown: "lendingBookProblem", offline: true },
            { tag: "refused", setup: () => fake.refuse("GET", "lending/books/*", 500, "oops", ""), shown: "lendingBookProblem", offline: false },
            { tag: "gone", setup: () => fake.refuse("GET", "lending/books/*", 404), shown: "lendingBookMissing" }
        ]
    }

    function test_viewStates(data) {
        if (data.shown === "lendingBookScroll")
            fake.delay("GET", "lending/books/103", 300)
        else
            data.setup()
        const [section] = makeSection()
        section.openBookById(103)
        const page = topPage(section)
        verify(findChild(page, "lendingBookLoading").visible)
        verify(!findChild(page, "librarySidebar").visible)
        tryVerify(() => findChild(page, data.shown).visible, 5000)
        for (const name of ["lendingBookScroll", "lendingBookProblem", "lendingBookMissing", "lendingBookLoading"])
            compare(findChild(page, name).visible, name === data.shown, name)
        if (data.offline !== undefined)
            compare(findChild(page, "lendingBookProblem").offline, data.offline)
        if (data.shown === "lendingBookScroll") {
            compare(page.library.slug, "town")
            verify(findChild(page, "librarySidebar").visible)
            compare(findChild(page, "bookLibraryName").text, "Town Library")
            compare(findChild(page, "lendingBookTitle").text, "Salt")
            compare(findChild(page, "lendingBookCategory").text, "Poetry")
            const details = findChildren(page, "lendingBookDetail").map(d => d.text)
            compare(details, ["March 05, 2021", "French", "EPUB", "Harbour Press"])
        }
        // The books like it were asked for by the id as the page opened.
        compare(fake.requestCount("GET", "lending/books/103/related"), 1)
    }

    function findChildren(item, name) {
        const out = []
        const walk = node => {
            if (!node)
                return
            if (node.objectName === name)
                out.push(node)
            const kids = node.children || []
            for (let i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(item)
        return out
    }

    function test_retryAfterFailure() {
        fake.fail("GET", "lending/books/*")
        const [section] = makeSection()
        section.openBookById(102)
        const page = topPage(section)
        const problem = findChild(page, "lendingBookProblem")
        tryVerify(() => problem.visible, 5000)
        fake.clearOverrides()
        mouseClick(findChild(problem, "retryButton"))
        tryVerify(() => page.book !== null, 5000)
        compare(page.book.title, "Harbour Lights")
    }

    function test_borrowAndReturn() {
        const [section, recorder] = makeSection()
        const page = openTides(section)
        tryCompare(page, "canBorrow", true, 5000)
        const borrow = findChild(page, "borrowButton")
        verify(borrow.enabled)
        mouseClick(borrow)
        tryCompare(page, "shelfBookId", 9002, 5000)
        compare(recorder.events, ["loans", "notify"])
        compare(recorder.notices, ["“Tides” is on your shelf."])
        verify(!borrow.visible)
        // The user's copy comes through the delegate, out of sight.
        tryVerify(() => page.shelfBook !== null, 5000)
        const download = findChild(page, "lendingDownloadButton")
        verify(download.visible)
        compare(download.text, "Download (1.2 MB)")
        compare(findChild(page, "loanEnds").visible, true)
        // Download is the copy's own action, and a click while it runs cancels.
        let downloads = 0
        let cancels = 0
        page.shelfBook.downloadBook.connect(() => { downloads += 1 })
        page.shelfBook.cancelOrRemoveFromDevice.connect(() => { cancels += 1 })
        mouseClick(download)
        compare(downloads, 1)
        page.shelfBook.downloading = true
        compare(download.text, "Downloading")
        mouseClick(download)
        compare(cancels, 1)
        page.shelfBook.downloading = false
        page.shelfBook.progressBytes = 629146
        compare(download.text, "Downloading")
        compare(download.progress, 629146 / 1258291)
        page.shelfBook.progressBytes = -1
        const returnButton = findChild(page, "returnButton")
        mouseClick(returnButton)
        const dialog = findChild(page, "returnBookDialog")
        tryCompare(dialog, "opened", true)
        verify(dialog.mainText.indexOf("“Tides”") >= 0)
        fake.answer("DELETE", "lending/loans/9002", { title: "Tides" })
        mouseClick(findChild(dialog.footer, "acceptButton"))
        tryCompare(page, "shelfBookId", 0, 5000)
        compare(recorder.events, ["loans", "notify", "loans", "notify"])
        compare(recorder.notices[1], "“Tides” is returned.")
        tryVerify(() => page.shelfBook === null)
        verify(borrow.visible)
        // The availability is asked again once the book is back.
        tryVerify(() => fake.requestCount("GET", "lending/books/101/availability") === 2, 5000)
    }

    function test_borrowFailures_data() {
        return [
            { tag: "offline", setup: () => fake.fail("POST", "lending/books/*/loans"), error: "You're offline. Check your connection and try again." },
            { tag: "message", setup: () => fake.refuse("POST", "lending/books/*/loans", 422, "no_copies", "All copies are out."), error: "All copies are out." },
            { tag: "no message", setup: () => fake.refuse("POST", "lending/books/*/loans", 500), error: "The book couldn't be borrowed. Try again in a moment." }
        ]
    }

    function test_borrowFailures(data) {
        fake.clearOverrides()
        data.setup()
        const [section, recorder] = makeSection()
        const page = openTides(section)
        tryCompare(page, "canBorrow", true, 5000)
        mouseClick(findChild(page, "borrowButton"))
        const error = findChild(page, "borrowError")
        tryCompare(error, "text", data.error, 5000)
        verify(error.visible)
        verify(!page.borrowing)
        compare(recorder.events, [])
        tryVerify(() => fake.requestCount("GET", "lending/books/101/availability") === 2, 5000)
    }

    function test_returnFailures_data() {
        return [
            { tag: "offline", setup: () => fake.fail("DELETE", "lending/loans/*"), notice: "You're offline. Check your connection and try again." },
            { tag: "message", setup: () => fake.refuse("DELETE", "lending/loans/*", 409, "late", "Already returned."), notice: "Already returned." },
            { tag: "no message", setup: () => fake.refuse("DELETE", "lending/loans/*", 500), notice: "The book couldn't be returned. Try again in a moment." }
        ]
    }

    function test_returnFailures(data) {
        data.setup()
        const [section, recorder] = makeSection()
        section.openBook(seed.book(105, "Lent Already", { bookshelf_book_id: 9001 }), joinedTown())
        const page = topPage(section)
        compare(page.shelfBookId, 9001)
        mouseClick(findChild(page, "returnButton"))
        const dialog = findChild(page, "returnBookDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.footer, "acceptButton"))
        tryCompare(recorder, "notices", [data.notice], 5000)
        compare(recorder.events, ["notify"])
        compare(page.shelfBookId, 9001)
        verify(findChild(page, "returnButton").enabled)
    }

    function test_twoPagesOfOneBook() {
        const [section, recorder] = makeSection()
        const first = openTides(section)
        const second = openTides(section)
        verify(first !== second)
        tryCompare(second, "canBorrow", true, 5000)
        mouseClick(findChild(second, "borrowButton"))
        tryCompare(second, "shelfBookId", 9002, 5000)
        tryCompare(first, "shelfBookId", 9002, 5000)
        compare(recorder.notices, ["“Tides” is on your shelf."])
        compare(recorder.events, ["loans", "notify"])
    }

    function test_guestBorrow() {
        const [section] = makeSection({ guest: true })
        // A book no other test opens: answers to earlier tests' pages may
        // still be on their way.
        section.openBook(seed.book(104, "Gulls"), joinedTown())
        const page = topPage(section)
        wait(100)
        compare(fake.requestCount("GET", "lending/books/104/availability"), 0)
        const borrow = findChild(page, "borrowButton")
        verify(borrow.enabled)
        mouseClick(borrow)
        tryCompare(findChild(section, "signInRequiredDialog"), "opened", true)
        compare(fake.requestCount("POST", "lending/books/104/loans"), 0)
    }

    function test_noFreeCopy() {
        fake.setCollection("lending/books", [seed.book(101, "Tides", { can_borrow: false, availability_message: "Back on Friday." })])
        const [section] = makeSection()
        const page = openTides(section)
        tryCompare(page, "canBorrow", false, 5000)
        const message = findChild(page, "borrowMessage")
        verify(message.visible)
        compare(message.text, "Back on Friday.")
        verify(!findChild(page, "borrowButton").enabled)
    }

    function test_returnedFromBookshelf() {
        const [section, recorder] = makeSection()
        section.openBook(seed.book(105, "Lent Already", { bookshelf_book_id: 9001 }), joinedTown())
        const page = topPage(section)
        // The bookshelf's own Return goes to the same object.
        fake.answer("DELETE", "lending/loans/9001", { title: "Lent Already" })
        serviceBooks.returnBook(9001)
        tryCompare(page, "shelfBookId", 0, 5000)
        verify(findChild(page, "borrowButton").visible)
        compare(recorder.events, [])
        tryVerify(() => fake.requestCount("GET", "lending/books/105/availability") === 1, 5000)
    }

    function test_borrowedUntilInEnglish_data() {
        return [
            { tag: "en_US", locale: "en_US" },
            { tag: "de_DE", locale: "de_DE" }
        ]
    }

    function test_borrowedUntilInEnglish(data) {
        TestLocale.setDefault(data.locale)
        const [section] = makeSection()
        section.openBook(seed.book(105, "Lent Already", { bookshelf_book_id: 9001 }), joinedTown())
        const page = topPage(section)
        tryVerify(() => page.shelfBook !== null, 5000)
        const ends = findChild(page, "loanEnds")
        // Noon UTC on the fifth is the fifth in every zone within twelve hours.
        compare(ends.text, "Borrowed until March 5, 2026")
        compare(page.loanEndText(""), "")
    }

    function test_relatedBooks() {
        const [section] = makeSection()
        const page = openTides(section)
        const row = findChild(page, "relatedBooks")
        tryVerify(() => row.visible, 5000)
        // The row's books are made when the row is next laid out, which can
        // come after the answer that shows it; the click waits for the
        // page's layout too, so that it lands where the book is drawn.
        tryVerify(() => findChild(row, "relatedBook:Salt") !== null, 5000, "the related book")
        const related = findChild(row, "relatedBook:Salt")
        compare(related.authorName, "Ann Author")
        // An answer about another book is ignored.
        serviceBooks.relatedFound(999, [])
        verify(row.visible)
        waitForItemPolished(findChild(row, "shelfBooks"))
        waitForItemPolished(row.parent)
        mouseClick(related)
        compare(section.depth, 3)
        compare(topPage(section).book.title, "Salt")
        compare(topPage(section).library.slug, "town")
    }

    function test_descriptionLinkAndDetailsFallbacks() {
        fake.setCollection("lending/books", [seed.book(101, "Tides", {
            summary: "<p>See <a href=\"https://x.y/a?b=1&amp;c=2\">this</a></p>",
            format: null, publisher_name: "", language: "", published_at: "not a date", categories: [], tags: []
        })])
        const [section] = makeSection()
        section.openBookById(101)
        const page = topPage(section)
        tryVerify(() => page.book !== null, 5000)
        const details = findChildren(page, "lendingBookDetail").map(d => d.text)
        compare(details, ["Unknown", "Unknown", "-", "-"])
        verify(!findChild(page, "lendingBookCategory").visible)
        verify(!findChild(page, "lendingBookTags").visible)
        const description = findChild(page, "lendingBookDescription")
        verify(description.visible)
        description.linkActivated("https://x.y/a?b=1&c=2")
        compare(OpenedUrls.list, ["https://x.y/a?b=1&c=2"])
    }

    function test_emptySummaryHidesDescription() {
        fake.setCollection("lending/books", [seed.book(101, "Tides", { summary: "<p> </p>\n" })])
        const [section] = makeSection()
        section.openBookById(101)
        const page = topPage(section)
        tryVerify(() => page.book !== null, 5000)
        verify(!findChild(page, "lendingBookDescriptionSection").visible)
    }
}
