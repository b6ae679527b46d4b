import QtQuick
import QtTest
import PaperloomDesktop
import PagesTest

// A guest session: the window works from the database alone. Last of the
// window's files, since guest mode stays on for the rest of the run.
TestCase {
    id: testCase
    name: "GuestSession"
    width: 400
    height: 300
    visible: true
    when: windowShown

    FakeServer {
        id: fake
    }

    Component {
        id: harnessComponent
        MainWindowHarness {
            url: fake.url
        }
    }

    Component {
        id: windowComponent
        MainWindow {}
    }

    function initTestCase() {
        verify(TestStore.open())
        fake.reset()
        DataStore.startGuestSession()
        tryVerify(() => DataStore.settings.guest, 5000)
        compare(DataStore.settings.userId, 0)
    }

    function part(win, name) {
        return Array.from(win.data).find(o => o && o.objectName === name) || findChild(win.contentItem, name)
    }

    function test_guestWorksOffline() {
        const harness = createTemporaryObject(harnessComponent, testCase, { user: 0 })
        const win = createTemporaryObject(windowComponent, testCase, harness.windowProperties)
        verify(win)
        const model = part(win, "bookSearchModel")
        compare(model.offline, true)
        for (const name of ["uploadQueue", "seriesSync", "shelvesSync", "editQueue", "readingTimeQueue"])
            compare(part(win, name).online, false, name)
        // The colours come from the store alone.
        const list = part(win, "highlightColors").highlightColorsModel
        tryVerify(() => list.count > 0, 5000)
        // Pages come from the database: nothing synchronises, nothing is
        // asked of the service.
        tryVerify(() => !model.isFetching && model.syncDue && !model.serverAnswered, 5000)
        wait(500)
        compare(fake.requestCount("GET", "highlight-colors"), 0)
        compare(fake.requestCount("GET", "series"), 0)
        compare(fake.requestCount("GET", "friend-lists"), 0)
        compare(fake.requestCount("POST", "books/search"), 0)
    }
}
