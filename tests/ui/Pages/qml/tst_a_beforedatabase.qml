import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import PagesTest

// Offline pages asked for while the database is still opening (the bookshelf
// can go offline as the program starts): each request waits for it. This file
// runs first, before any other opens the database.
TestCase {
    id: testCase
    name: "BeforeDatabase"
    width: 600
    height: 400
    visible: true
    when: windowShown

    RestService {
        id: rest
        url: "http://127.0.0.1:9"
        timeout: 1000

        LibraryHighlights { id: serviceHighlights }
        LibraryReviews { id: serviceReviews }
        BooksSearch { id: serviceSearch }
    }

    Component {
        id: highlightsComponent
        HighlightsPage {
            anchors.fill: parent
            libraryHighlights: serviceHighlights
            booksSearch: serviceSearch
            online: false
        }
    }

    Component {
        id: reviewsComponent
        ReviewsPage {
            anchors.fill: parent
            libraryReviews: serviceReviews
            booksSearch: serviceSearch
            reviewsSync: QtObject {}
            online: false
        }
    }

    Component { id: spyComponent; SignalSpy {} }

    function test_requestsWaitForTheDatabase() {
        if (DataStore.ready)
            skip("the database was opened by an earlier test file")
        const errors = createTemporaryObject(spyComponent, testCase, { target: DataStore, signalName: "error" })
        TestStore.setUserId(3)
        const highlights = createTemporaryObject(highlightsComponent, testCase, { active: true })
        const reviews = createTemporaryObject(reviewsComponent, testCase, { active: true })
        const highlightsModel = findChild(highlights, "highlightsView").model
        const reviewsModel = findChild(reviews, "reviewsView").model
        tryVerify(() => highlightsModel.isFetching && reviewsModel.isFetching, 3000)
        reviews.reviewBook(77, 0, true, "Not uploaded")
        wait(200)
        verify(highlightsModel.isFetching)
        verify(!highlightsModel.loaded)
        verify(!reviewsModel.loaded)

        verify(TestStore.open())
        compare(DataStore.settings.userId, 3)
        tryVerify(() => highlightsModel.loaded && !highlightsModel.isFetching, 5000)
        tryVerify(() => reviewsModel.loaded && !reviewsModel.isFetching, 5000)
        // The review asked for from a book's details opens once the
        // database answers.
        const dialog = Array.from(reviews.children).find(c => c.submitted !== undefined && c.bookTitle !== undefined)
        tryVerify(() => dialog.active, 5000)
        compare(dialog.bookTitle, "Not uploaded")
        dialog.active = false
        // Nothing was asked of the store while it was closed.
        compare(errors.count, 0)
        verify(findChild(highlights, "noHighlights").visible)
        verify(findChild(reviews, "noReviews").visible)
    }
}
