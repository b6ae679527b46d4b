import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import PaperloomTest
import PagesTest
import Core

// "Borrowed until" names the date the loan ends where the user is, in
// English under a German default locale. This file runs twice, in a zone far
// east of UTC and in one far west of it.
TestCase {
    id: testCase
    name: "LoanEnd"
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

    readonly property bool east: new Date(2026, 2, 5).getTimezoneOffset() < 0

    function initTestCase() {
        // The capabilities look at the network once, with a warning on a
        // machine without a network backend.
        verify(AppCapabilities.apiUrl.toString() !== "")
        verify(TestStore.open())
        // The zone of this run is one of the two far ones.
        verify(Math.abs(new Date(2026, 2, 5).getTimezoneOffset()) >= 11 * 60,
               "offset " + new Date(2026, 2, 5).getTimezoneOffset())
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
        TestStore.setUserId(7)
        TestStore.sql("DELETE FROM books;")
        TestLocale.setDefault("de_DE")
    }


    function test_loanEnd_data() {
        return [
            { tag: "early UTC", expires: "2026-03-05T08:00:00Z", east: "Borrowed until March 5, 2026", west: "Borrowed until March 4, 2026" },
            { tag: "noon UTC", expires: "2026-03-05T12:00:00Z", east: "Borrowed until March 6, 2026", west: "Borrowed until March 5, 2026" },
            { tag: "late UTC", expires: "2026-03-05T23:30:00.000Z", east: "Borrowed until March 6, 2026", west: "Borrowed until March 5, 2026" },
            { tag: "year's end", expires: "2026-12-31T15:00:00Z", east: "Borrowed until January 1, 2027", west: "Borrowed until December 31, 2026" }
        ]
    }

    function test_loanEnd(data) {
        fake.setCollection("books", [{ id: 9001, title: "Lent Already", expires_at: data.expires,
                                       formats: [{ content_type: "application/epub+zip", download_size: 100 }] }])
        const section = createTemporaryObject(sectionComponent, testCase)
        section.openBook(seed.book(105, "Lent Already", { bookshelf_book_id: 9001 }), seed.town)
        const page = findChild(section, "librariesStack").currentItem
        tryVerify(() => page.shelfBook !== null, 5000)
        const expected = east ? data.east : data.west
        compare(findChild(page, "loanEnds").text, expected)
        compare(page.loanEndText(data.expires), expected)
    }
}
