import QtQuick
import QtQuick.Controls
import QtTest
import Core
import Network
import Pages
import PaperloomDesktop
import PaperloomTest
import PagesTest
import Themes

// The main window with the real service objects against the fake service and
// the real DataStore on an encrypted test database: when the library
// synchronises, the offline shelf, the queues' notices, the answers that
// must belong to the signed-in user, sign-out and the expired-book dialog.
TestCase {
    id: testCase
    name: "MainWindow"
    width: 400
    height: 300
    visible: true
    when: windowShown

    readonly property int user: 21
    readonly property int otherUser: 22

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
        MainWindow {
            property var harness: null
        }
    }

    Component { id: spyComponent; SignalSpy {} }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function serviceBook(id) {
        return { id: id, title: "Book " + id, metadata_version: 2 }
    }

    function serviceBooks(count) {
        const books = []
        for (let i = 1; i <= count; ++i)
            books.push(serviceBook(i))
        return books
    }

    function initTestCase() {
        verify(TestStore.open())
    }

    function init() {
        fake.reset()
        fake.setCollection("books", [])
        TestStore.setUserId(user)
        for (const table of ["highlights", "reviews", "reading_positions", "highlight_colors", "books"])
            TestStore.sql("DELETE FROM " + table + ";")
        BookCatalog.clear()
    }

    // A window and its service objects; `user` is the user the service
    // objects were made for.
    // The window waits 5000 ms for its first books when the system is
    // online and 100 ms when not; the runs here give the fake service and the
    // database the long wait unless a test watches the wait itself.
    // `serviceTimeout`: how long a request may go without an answer before
    // it fails, when not the harness's own.
    function makeWindow(serviceUser, shortWait, serviceTimeout) {
        const serviceProperties = { user: serviceUser === undefined ? user : serviceUser }
        if (serviceTimeout !== undefined)
            serviceProperties.timeout = serviceTimeout
        const harness = createTemporaryObject(harnessComponent, testCase, serviceProperties)
        verify(harness)
        const win = createTemporaryObject(windowComponent, testCase,
                                          Object.assign({ harness: harness }, harness.windowProperties))
        verify(win)
        if (!shortWait)
            part(win, "bookSearchModel").waitForBooksTimer.interval = 5000
        return win
    }

    // The window's own objects by object name: the non-visual ones are
    // among its data, the visual ones below its content item.
    function part(win, name) {
        const found = Array.from(win.data).find(o => o && o.objectName === name)
        if (found)
            return found
        return findChild(win.contentItem, name)
    }

    function waitForFirstPage(win) {
        const model = part(win, "bookSearchModel")
        tryVerify(() => model.serverAnswered || model.offline, 5000)
        return model
    }

    function requestsOfSync() {
        // (The bookshelf page asks for the shelves itself.)
        return fake.requestCount("GET", "series") + fake.requestCount("GET", "friend-lists")
    }

    // ---- The first synchronisation ----

    function test_firstSyncNeedsAPageAndAUser_data() {
        return [
            { tag: "page first, then the user", userFirst: false },
            { tag: "user known before the page", userFirst: true }
        ]
    }

    function test_firstSyncNeedsAPageAndAUser(data) {
        fake.setCollection("books", serviceBooks(3))
        TestStore.setUserId(data.userFirst ? user : -1)
        const win = makeWindow()
        const model = part(win, "bookSearchModel")
        compare(model.syncDue, true)
        compare(model.serverAnswered, false)
        const presets = spy(DataStore.settings, "readerPresetsRefreshRequested")
        // What the steps before the presets did, as the presets are asked for.
        let seenAtPresets = null
        const downloaded = part(win, "downloadedBooksSync")
        const probe = function () {
            seenAtPresets = { syncDue: model.syncDue, downloadedRunning: downloaded.running }
        }
        DataStore.settings.readerPresetsRefreshRequested.connect(probe)

        if (data.userFirst) {
            tryVerify(() => model.serverAnswered, 5000)
            compare(model.syncDue, false)
            compare(model.offline, false)
        } else {
            tryVerify(() => model.serverAnswered, 5000)
            wait(200)
            // The service answered, but whose library is it?
            compare(model.syncDue, true)
            compare(presets.count, 0)
            compare(requestsOfSync(), 0)
            TestStore.setUserId(user)
            compare(model.syncDue, false)
        }
        DataStore.settings.readerPresetsRefreshRequested.disconnect(probe)
        compare(presets.count, 1)
        compare(presets.signalArguments[0][0], user)
        verify(seenAtPresets !== null)
        compare(seenAtPresets.syncDue, false)
        tryVerify(() => fake.requestCount("GET", "series") === 1, 5000)
        tryVerify(() => fake.requestCount("GET", "friend-lists") === 1, 5000)

        // Later pages and user changes do not run it again.
        TestStore.setUserId(otherUser)
        TestStore.setUserId(user)
        model.resetAndRequestBooks()
        tryVerify(() => !model.isFetching, 5000)
        wait(300)
        compare(presets.count, 1)
        compare(fake.requestCount("GET", "friend-lists"), 1)

        // Armed again (the shelf was refreshed): the next page runs it.
        model.syncDue = true
        model.resetAndRequestBooks()
        tryCompare(presets, "count", 2, 5000)
        tryVerify(() => fake.requestCount("GET", "friend-lists") === 2, 5000)
    }

    function test_pageFromTheDatabaseArmsTheSync() {
        TestStore.setUserId(user)
        const win = makeWindow()
        const model = waitForFirstPage(win)
        tryCompare(model, "syncDue", false, 5000)
        model.offline = true
        tryVerify(() => model.syncDue && !model.serverAnswered, 5000)
        const presets = spy(DataStore.settings, "readerPresetsRefreshRequested")
        model.offline = false
        tryVerify(() => model.serverAnswered, 5000)
        compare(presets.count, 1)
        compare(model.syncDue, false)
    }

    // ---- The offline shelf ----

    function test_waitForBooksEndsInTheOfflineShelf() {
        fake.setCollection("books", serviceBooks(2))
        // The service neither answers nor fails while the test looks, also
        // on a slow machine: only the window's wait can end the waiting.
        fake.delay("POST", "books/search", 60000)
        const win = makeWindow(user, true, 60000)
        const model = part(win, "bookSearchModel")
        const timer = model.waitForBooksTimer
        compare(timer.interval, AppCapabilities.isOnline ? 5000 : 100)
        verify(timer.running)
        compare(model.offline, false)
        tryVerify(() => model.offline, timer.interval + 10000)
        verify(!model.serverAnswered)
        // The queues stop with it, and books waiting for their upload are
        // shown by the database anyway.
        for (const name of ["uploadQueue", "seriesSync", "shelvesSync", "editQueue", "readingTimeQueue"])
            compare(part(win, name).online, false, name)
        compare(model.pendingUploads.length, 0)
        // Nothing synchronises from the database's pages.
        tryVerify(() => model.syncDue && !model.serverAnswered, 5000)
        wait(200)
        compare(requestsOfSync(), 0)
    }

    // The wait can end while the service's first page is on its way through
    // the database (a start busy for longer than the wait): the service has
    // answered, so the shelf stays online and shows its books.
    function test_answeredPageKeepsTheShelfOnline() {
        fake.setCollection("books", serviceBooks(2))
        const win = makeWindow()
        const model = part(win, "bookSearchModel")
        let endedWhilePending = false
        const endWait = function () {
            if (model._page === null)
                return
            endedWhilePending = true
            model.switchToOfflineShelf()
        }
        model.booksSearch.booksReady.connect(endWait)
        tryVerify(() => model.serverAnswered || model.offline, 5000)
        model.booksSearch.booksReady.disconnect(endWait)
        verify(endedWhilePending)
        compare(model.offline, false)
        compare(model.rowCount(), 2)
    }

    function test_failedFirstLoadShowsTheOfflineShelf() {
        fake.fail("POST", "books/search")
        const win = makeWindow()
        const model = part(win, "bookSearchModel")
        tryVerify(() => model.offline, 3000)
        compare(part(win, "uploadQueue").online, false)
    }

    function test_failedLoadKeepsTheBooksShown() {
        fake.setCollection("books", serviceBooks(25))
        const win = makeWindow()
        const model = waitForFirstPage(win)
        tryVerify(() => model.rowCount() === 20, 5000)
        verify(model.totalBooks > 20)
        fake.fail("POST", "books/search")
        model.fetchMore()
        tryVerify(() => model.failed, 5000)
        compare(model.offline, false)
        compare(model.rowCount(), 20)
        for (const name of ["uploadQueue", "seriesSync", "shelvesSync", "editQueue", "readingTimeQueue"])
            compare(part(win, name).online, true, name)
        const tipItem = windowToolTip(win)
        tryVerify(() => tipItem.visible, 2000)
        compare(tipItem.text, "Could not fetch more books. Please refresh the shelf")
        compare(tipItem.timeout, 5000)
    }

    // ---- Notices ----

    function findChildren(item, name) {
        let found = []
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child.objectName === name)
                found.push(child)
            found = found.concat(findChildren(child, name))
        }
        return found
    }

    function windowToolTip(win) {
        return part(win, "windowToolTip")
    }

    // A library that its key no longer opened was kept aside at this start:
    // the window says so once, plainly, with the kept file's name and
    // folder, whether the word came before the window or while it shows.
    function test_aLibrarySetAsideIsSaidOnce_data() {
        return [{ tag: "before the window", before: true }, { tag: "while it shows", before: false }]
    }

    function test_aLibrarySetAsideIsSaidOnce(data) {
        const kept = "/var/lib/reader/Paperloom/settings.db_old_20261231_041502"
        if (data.before)
            TestStore.tellLibrarySetAside(kept)
        const win = makeWindow()
        win.show()
        const tip = windowToolTip(win)
        if (!data.before)
            TestStore.tellLibrarySetAside(kept)
        tryVerify(() => tip.visible, 2000)
        compare(tip.text, "Paperloom couldn't open the library on this computer with its key, so it kept that library as “settings.db_old_20261231_041502” in /var/lib/reader/Paperloom and started a new, empty one.")
        compare(tip.contentItem.textFormat, Text.PlainText)
        compare(DataStore.setAsideLibrary, "")
        tip.close()
        tryVerify(() => !tip.visible, 2000)

        // Said once: a window made afterwards says nothing of it.
        const again = makeWindow()
        again.show()
        wait(0)
        verify(!windowToolTip(again).visible)
    }

    function test_noticesJoinWhileTheToolTipShows() {
        const win = makeWindow()
        win.show()
        const queue = part(win, "uploadQueue")
        const tip = windowToolTip(win)
        verify(tip)
        queue.notAdded("a.txt", "unsupported")
        tryVerify(() => tip.visible, 2000)
        compare(tip.text, "“a.txt” isn't an EPUB, PDF, CBZ or CBR book.")
        compare(tip.timeout, 6000)
        queue.notAdded("b.epub", "duplicate")
        queue.notAdded("c.pdf", "unreadable")
        compare(tip.text, "“a.txt” isn't an EPUB, PDF, CBZ or CBR book.\n“b.epub” has been added already.\n“c.pdf” couldn't be added.")
        compare(tip.timeout, 10000)
        compare(queue.notices.length, 3)
        // Outside names are never read as markup.
        compare(tip.contentItem.textFormat, Text.PlainText)

        // Closed: the next notice starts a new list.
        tip.close()
        tryVerify(() => !tip.visible, 2000)
        DataStore.bookFileAdded({ local_id: 4, title: "Kept" })
        queue.foundInLibrary({ title: "Kept" }, 4)
        tryVerify(() => tip.visible, 2000)
        compare(tip.text, "“Kept” is in your library already, so it wasn't uploaded again.")
        compare(queue.notices.length, 1)
    }

    // A notice (a file refused as it was added) is told to a screen reader
    // as an alert with its text, also as further notices join it, and stays
    // the time its notices give it: a press in the window does not take it
    // away before then. A tip of an item pointed at stays a plain tip.
    function test_noticeIsAnAlertForItsTime() {
        const win = makeWindow()
        win.show()
        const queue = part(win, "uploadQueue")
        const tip = windowToolTip(win)
        queue.notAdded("broken.epub", "unsupported")
        tryVerify(() => tip.opened, 2000)
        const shownAt = Date.now()
        const alert = findChild(tip.background, "noticeAlert")
        verify(alert)
        let told = AccessibleProbe.of(alert)
        compare(told.role, Accessible.AlertMessage)
        compare(told.name, "“broken.epub” isn't an EPUB, PDF, CBZ or CBR book.")
        // In the tree a screen reader walks, under nothing hidden from it.
        const tree = AccessibleProbe.windowTree(win.contentItem)
        const at = tree.findIndex(o => o.role === Accessible.AlertMessage && o.name === told.name)
        verify(at >= 0, "the alert is in the window's tree")
        verify(!tree[at].invisible)
        for (let up = tree[at].parent; up !== undefined && up !== 0; ) {
            const holder = tree.find(o => o.id === up)
            if (!holder)
                break
            verify(!holder.invisible, "held by " + holder.name + " (" + holder.role + "), which is hidden")
            up = holder.parent
        }
        // Said once: the tip holding the alert does not say it again.
        compare(AccessibleProbe.of(tip).name, "")
        queue.notAdded("notes.txt", "unsupported")
        compare(tip.text, "“broken.epub” isn't an EPUB, PDF, CBZ or CBR book.\n“notes.txt” isn't an EPUB, PDF, CBZ or CBR book.")
        // The line that joins is an alert of its own; the first keeps its
        // own words and is not told again.
        const alerts = () => findChildren(tip.background, "noticeAlert").map(a => AccessibleProbe.of(a))
        tryVerify(() => alerts().length === 2, 2000)
        compare(alerts().map(a => a.role), [Accessible.AlertMessage, Accessible.AlertMessage])
        compare(alerts().map(a => a.name).sort(), ["“broken.epub” isn't an EPUB, PDF, CBZ or CBR book.",
                                                    "“notes.txt” isn't an EPUB, PDF, CBZ or CBR book."])
        compare(AccessibleProbe.of(alert).name, "“broken.epub” isn't an EPUB, PDF, CBZ or CBR book.",
                "the first line's alert stays as it was")
        compare(tip.timeout, 8000)
        // A tip of an item pointed at is no alert.
        const pointedAt = win.contentItem.children[0]
        pointedAt.ToolTip.show("A tip")
        const plain = pointedAt.ToolTip.toolTip
        verify(plain && plain !== tip)
        verify(!plain.notice)
        verify(!findChild(plain.background, "noticeAlert"))
        compare(AccessibleProbe.of(plain.contentItem).role, Accessible.StaticText)
        pointedAt.ToolTip.hide()
        mouseClick(win.contentItem, 20, 20)
        wait(Math.max(0, 7000 - (Date.now() - shownAt)))
        verify(tip.visible, "still there near the end of its time")
        tryVerify(() => !tip.visible, 3000, "gone once its time is up")
    }

    // A book that the service has already is news only to the user who just
    // added it: the books that came along (a guest's library taken into the
    // account, books added in an earlier run or by the user before) become
    // the library's copies without a word.
    // As the window first comes (after going on without an account) the
    // keyboard goes to the bookshelf and from there to its first control:
    // a screen reader is told of each place it goes, each by its name.
    function test_firstKeysToldByName() {
        const win = makeWindow()
        AccessibleProbe.recordFocusEvents(true)
        try {
            win.show()
            win.requestActivate()
            const shelf = part(win, "bookShelf")
            verify(shelf)
            tryVerify(() => win.activeFocusItem && win.activeFocusItem !== shelf
                            && win.activeFocusItem.objectName !== "stackView", 5000)
            const told = () => JSON.stringify(AccessibleProbe.focusEvents())
            tryVerify(() => AccessibleProbe.focusEvents().length > 0, 2000)
            verify(AccessibleProbe.focusEvents().every(e => e.name !== ""), told())
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    // Each line of a notice is said once, as it comes, and never again as
    // it goes: two refusals in the tip and five books added at once, each
    // book an alert of its own, heard until the tip has closed and every
    // alert is gone.
    function test_eachLineSaidOnceToItsEnd() {
        const win = makeWindow()
        win.show()
        const queue = part(win, "uploadQueue")
        const tip = windowToolTip(win)
        const lines = ["“a.txt” isn't an EPUB, PDF, CBZ or CBR book.", "“b.epub” has been added already."]
        AccessibleProbe.recordFocusEvents(true)
        try {
            queue.notAdded("a.txt", "unsupported")
            queue.notAdded("b.epub", "duplicate")
            for (let i = 1; i <= 5; ++i) {
                queue.added({ title: "Book " + i })
                lines.push("“Book " + i + "” was added.")
            }
            const said = line => AccessibleProbe.showings().filter(
                           e => e.shown && e.role === Accessible.AlertMessage && e.name === line).length
            const heard = () => JSON.stringify(AccessibleProbe.showings().filter(e => e.role === Accessible.AlertMessage))
            tryVerify(() => lines.every(line => said(line) === 1), 3000, heard())
            tryVerify(() => !tip.visible, 12000, "the tip goes in its time")
            tryVerify(() => findChildren(tip.background, "noticeAlert").length === 0, 2000, "its alerts go")
            tryVerify(() => findChildren(win.contentItem, "spokenAlert").length === 0, 15000,
                      "the books' alerts go once they are no news")
            for (const line of lines)
                compare(said(line), 1, line + " said once: " + heard())
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    // One refusal is said once, however many of the library's jobs it
    // touched: a sync whose received changes are refused in four jobs, a
    // bookmark whose add and whose mark for sending are both refused, the
    // answers together or a little apart. The window hears of it once, and
    // a screen reader too.
    function test_oneRefusalOneNotice_data() {
        const rows = [
            { tag: "a sync's received changes", what: "sync",
              notice: "What the library received from your account couldn't be kept: the disk is full.",
              subjects: [{ operation: "storeBooksFromSearch", userId: user },
                         { operation: "removeBooksNotFound", userId: user },
                         { operation: "storeLibraryShelves", userId: user },
                         { operation: "storeLibrarySeries", userId: user }] },
            { tag: "a bookmark with one waiting to be sent", what: "bookmark",
              notice: "The bookmark couldn't be kept: the disk is full.",
              subjects: [{ userId: user, localBookId: 3 }, { userId: user, localBookId: 3 }] }
        ]
        const data = []
        for (const apart of [0, 50])
            for (const row of rows)
                data.push(Object.assign({}, row, { tag: row.tag + ", " + apart + " ms apart", apart: apart }))
        return data
    }

    function test_oneRefusalOneNotice(data) {
        // Whatever an earlier test had refused is no longer news.
        wait(KeptChanges.sameRefusalMs)
        const win = makeWindow()
        win.show()
        const tip = windowToolTip(win)
        const passedOn = spy(KeptChanges, "notKeptElsewhere")
        AccessibleProbe.recordFocusEvents(true)
        try {
            for (const subject of data.subjects) {
                DataStore.changeNotKept(data.what, data.notice, subject)
                wait(data.apart)
            }
            tryVerify(() => tip.visible, 2000)
            wait(500)
            compare(passedOn.count, 1)
            compare(passedOn.signalArguments[0][1], data.notice)
            const said = AccessibleProbe.showings().filter(
                      e => e.shown && e.role === Accessible.AlertMessage && e.name === data.notice).length
            compare(tip.text, data.notice)
            compare(said, 1)
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    // A refusal is said even when other words took the notices' place in
    // the tip (the shelf's failed page): it is not taken for one showing.
    function test_aRefusalIsSaidOverOtherWords() {
        wait(KeptChanges.sameRefusalMs)
        const win = makeWindow()
        win.show()
        const tip = windowToolTip(win)
        const stack = part(win, "stackView")
        const refused = "The highlight couldn't be kept: the disk is full."
        const subject = { localBookId: 2, syncStatus: 1, highlight: {} }
        DataStore.changeNotKept("highlight", refused, subject)
        tryVerify(() => tip.visible, 2000)
        compare(tip.text, refused)
        stack.currentItem.booksLoadFailed()
        compare(tip.text, "Could not fetch more books. Please refresh the shelf")
        // A new refusal, once the first is no longer news.
        wait(KeptChanges.sameRefusalMs)
        verify(tip.visible)
        DataStore.changeNotKept("highlight", refused, subject)
        compare(tip.text, refused)
    }

    function test_foundInLibraryToldOnlyOfABookJustAdded_data() {
        return [
            { tag: "added now", added: [7], user: 21, told: true },
            { tag: "came along", added: [], user: 21, told: false },
            { tag: "another book added", added: [8], user: 21, told: false },
            { tag: "added before the user changed", added: [7], user: 23, told: false }
        ]
    }

    function test_foundInLibraryToldOnlyOfABookJustAdded(data) {
        const win = makeWindow()
        win.show()
        const queue = part(win, "uploadQueue")
        const tip = windowToolTip(win)
        for (const localId of data.added)
            DataStore.bookFileAdded({ local_id: localId, title: "Moby-Dick" })
        if (data.user !== user)
            TestStore.setUserId(data.user)
        queue.foundInLibrary({ title: "Moby-Dick" }, 7)
        if (data.told) {
            tryVerify(() => tip.visible, 2000)
            compare(tip.text, "“Moby-Dick” is in your library already, so it wasn't uploaded again.")
        } else {
            wait(300)
            verify(!tip.visible)
            compare(queue.notices.length, 0)
        }
    }

    function test_noticeTexts_data() {
        return [
            { tag: "refused upload", source: "uploadQueue", signal: "refused",
              args: [{ title: "Odd %2 title" }, "Too large."],
              text: "“Odd %2 title” wasn't uploaded. Too large." },
            { tag: "refused upload without a title", source: "uploadQueue", signal: "refused",
              args: [{}, "Too large."],
              text: "“” wasn't uploaded. Too large." },
            { tag: "book too large to open", source: "uploadQueue", signal: "notAdded",
              args: ["Huge.epub", "too large"],
              text: "“Huge.epub” couldn't be added. This book is too large to open." },
            { tag: "damaged PDF", source: "uploadQueue", signal: "notAdded", args: ["truncated.pdf", "damaged"],
              text: "“truncated.pdf” couldn't be added: its file is damaged." },
            { tag: "PDF past the bounds of its check", source: "uploadQueue", signal: "notAdded",
              args: ["Atlas.pdf", "too complex"],
              text: "“Atlas.pdf” couldn't be added: it is too large or too complex to open here." },
            { tag: "PDF locked with a password", source: "uploadQueue", signal: "notAdded",
              args: ["locked.pdf", "locked"], text: "“locked.pdf” couldn't be added: it is locked with a password." },
            // A comic with nothing to show is one still: never told it is
            // no book of a kind the program reads.
            { tag: "comic without pages", source: "uploadQueue", signal: "notAdded", args: ["empty.cbz", "no pages"],
              text: "“empty.cbz” couldn't be added: it has no pages." },
            { tag: "series rename", source: "seriesSync", signal: "renameRefused",
              args: ["Saga %1", "Taken."],
              text: "Paperloom didn't rename the series to “Saga %1”. Taken." },
            { tag: "smart shelf with query errors", source: "shelvesSync", signal: "refused",
              args: ["Recent", true, "Invalid query", [{ code: "unknown_property", property: "colour", message: "x" }]],
              textFn: "smart" },
            { tag: "smart shelf without errors", source: "shelvesSync", signal: "refused",
              args: ["Recent", true, "Invalid query", []],
              text: "Paperloom didn't save the smart shelf “Recent”. Invalid query" },
            { tag: "shelf", source: "shelvesSync", signal: "refused",
              args: ["Plain %2", false, "No room.", []],
              text: "Paperloom didn't make the shelf “Plain %2”. No room." },
            { tag: "edit, title edited", source: "editQueue", signal: "refused",
              args: [{ title: "New", local_changes: { previous: { title: "Old" } } }, "Refused."],
              text: "The changes to “Old” weren't saved. Refused." },
            { tag: "edit, title kept", source: "editQueue", signal: "refused",
              args: [{ title: "Same", local_changes: { previous: { authors: [] } } }, "Refused."],
              text: "The changes to “Same” weren't saved. Refused." },
            { tag: "edit's shelf", source: "editQueue", signal: "shelfRefused",
              args: ["Later"],
              text: "Paperloom didn't make the shelf “Later”, so its books aren't on it." }
        ]
    }

    function test_noticeTexts(data) {
        const win = makeWindow()
        win.show()
        const tip = windowToolTip(win)
        const source = part(win, data.source)
        source[data.signal].apply(source, data.args)
        tryVerify(() => tip.visible, 2000)
        const expected = data.textFn === "smart"
                ? "Paperloom didn't save the smart shelf “Recent”. " + SmartQueryText.error(data.args[3][0])
                : data.text
        compare(tip.text, expected)
        if (data.textFn === "smart")
            verify(tip.text.indexOf("Invalid query") < 0)
        compare(tip.timeout, 6000)
    }

    // ---- Answers that must belong to the signed-in user ----

    function test_highlightColoursOnlyForTheCurrentUser() {
        // The service's own colours would refill the list later.
        fake.refuse("GET", "highlight-colors", 500)
        const win = makeWindow()
        tryVerify(() => fake.requestCount("GET", "highlight-colors") === 1, 5000)
        const list = part(win, "highlightColors").highlightColorsModel
        // The store answers the empty call at start with the defaults.
        tryVerify(() => list.count > 0, 5000)
        const before = list.count
        const firstColor = list.get(0).color

        ignoreWarning(new RegExp("User ID for color highlights mismatch"))
        DataStore.highlightColorsReady(otherUser, [{ timestamp: 1, color: "#010203" }])
        compare(list.count, before)
        compare(list.get(0).color, firstColor)

        DataStore.highlightColorsReady(user, [{ timestamp: 5, color: "#0a0b0c" }])
        compare(list.count, 1)
        compare(list.get(0).color, "#0a0b0c")
        compare(list.get(0).timestamp, 5)

        // The service's colours for another account are not stored.
        const ready = spy(DataStore, "highlightColorsReady")
        win.highlightColorsRestApi.colorsReady(otherUser, [{ timestamp: 9, color: "#999999" }])
        wait(300)
        compare(ready.count, 0)
        compare(TestStore.sql("SELECT COUNT(*) FROM highlight_colors WHERE color = '#999999';")[0][0], 0)
        win.highlightColorsRestApi.colorsReady(user, [{ timestamp: 9, color: "#999999" }])
        tryCompare(ready, "count", 1, 5000)
        compare(ready.signalArguments[0][0], user)
        verify(Array.from({ length: list.count }, (v, i) => list.get(i).color).indexOf("#999999") >= 0)
    }

    function test_highlightColoursAskedOfTheServiceAtStart() {
        fake.answer("GET", "highlight-colors", { items: [] })
        makeWindow()
        tryVerify(() => fake.requestCount("GET", "highlight-colors") === 1, 5000)
    }

    function addBook(localId, remoteId, path) {
        TestStore.sql("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, :u, :p, :m);",
                      { ":l": localId, ":r": remoteId, ":u": user, ":p": path || "",
                        ":m": TestStore.json({ id: remoteId, title: "Kept " + localId }) })
    }

    function positionRow(localId) {
        const rows = TestStore.sql("SELECT sync_status, json_extract(metadata, '$.cfi') FROM reading_positions WHERE local_id = :l;",
                                   { ":l": localId })
        return rows.length > 0 ? rows[0] : null
    }

    function test_readingPositionsOnlyForTheCurrentUser() {
        const path = TestStore.booksFolder + "/positions.pdf"
        TestPdf.write(path, [Qt.size(200, 300)])
        addBook(31, 310, path)
        // The library has the book, so the sync of the books on this
        // computer keeps it.
        fake.setCollection("books", [serviceBook(310)])
        const win = makeWindow()
        const position = win.readerPositionRestApi
        const data = { cfi: "epubcfi(/6/2)", updated_at: "2026-01-02T03:04:05.000Z" }

        position.readingPositionReceived({ local_id: 31, remote_id: 310 }, otherUser, data)
        wait(300)
        compare(positionRow(31), null)

        ignoreWarning(new RegExp("ERROR: localBookId not found for remoteBookId: 311"))
        position.readingPositionReceived({ local_id: 0, remote_id: 311 }, user, data)

        position.readingPositionReceived({ local_id: 31, remote_id: 310 }, user, data)
        tryVerify(() => positionRow(31) !== null, 5000)
        compare(positionRow(31)[0], Utils.Synced)
        compare(positionRow(31)[1], "epubcfi(/6/2)")
    }

    function test_unsyncedPositionUploadedOnlyWithAServiceId() {
        const win = makeWindow()
        BookCatalog.updateBook({ local_id: 41, remote_id: 410, title: "Up" })
        const model = part(win, "readingPosModel")
        fake.answer("PUT", "books/*/reading-position", { cfi: "x", updated_at: "2026-01-01T00:00:00.000Z" })
        model.uploadUnsyncedPosition(42, { cfi: "y" })
        model.uploadUnsyncedPosition(41, { cfi: "x" })
        tryVerify(() => fake.requestCount("PUT", "books/410/reading-position") === 1, 5000)
        compare(fake.requestCount("PUT", "books/*/reading-position"), 1)
    }

    function bookPath(remoteId) {
        const rows = TestStore.sql("SELECT path FROM books WHERE remote_id = :r AND user_id = :u;", { ":r": remoteId, ":u": user })
        return rows.length > 0 ? rows[0][0] : null
    }

    function test_finishedDownloads() {
        const win = makeWindow()
        const books = win.libraryBooksRestApi
        const folder = TestStore.booksFolder
        books.downloadFolder = folder
        const inside = folder + "/Book_51.pdf"
        verify(String(TestPdf.write(inside, [Qt.size(100, 100)])).length > 0)
        // Beside the download folder, in the folder that holds it.
        const outside = folder.replace(/\/books$/, "") + "/outside_52.pdf"
        verify(outside !== folder + "/outside_52.pdf")
        verify(String(TestPdf.write(outside, [Qt.size(100, 100)])).length > 0)
        const updated = spy(DataStore, "bookUpdatedInDb")

        // Started for another account, finished after the change.
        ignoreWarning(new RegExp("no longer signed in"))
        books.finished(51, inside, true, otherUser)
        // Outside the download folder, through "..", or not a file.
        ignoreWarning(new RegExp("not a file in the download folder.*52"))
        books.finished(52, outside, true, user)
        ignoreWarning(new RegExp("not a file in the download folder.*53"))
        books.finished(53, folder + "/../outside_52.pdf", true, user)
        ignoreWarning(new RegExp("not a file in the download folder.*54"))
        books.finished(54, folder, true, user)
        ignoreWarning(new RegExp("not a file in the download folder.*55"))
        books.finished(55, folder + "/missing.pdf", true, user)
        // A failure with the file's name is told; one without a name is not.
        ignoreWarning("Could not download book (remote book id): 56")
        books.finished(56, folder + "/Gone_56.epub", false, user)
        books.finished(57, "", false, user)
        wait(300)
        compare(updated.count, 0)
        for (const id of [51, 52, 53, 54, 55, 56, 57])
            compare(bookPath(id), null, "book " + id)

        books.finished(51, inside, true, user)
        tryCompare(updated, "count", 1, 5000)
        compare(bookPath(51), inside)
    }

    function test_highlightAnswersOnlyForTheCurrentUser() {
        TestStore.sql("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (61, 610, :u, '', '{}');", { ":u": user })
        TestStore.sql("INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata) "
                      + "VALUES (601, 6001, 1, 1, 0, 61, '{}');")
        const win = makeWindow()
        const highlights = win.highlightsRestApi
        highlights.highlightRemoved(601, otherUser)
        wait(300)
        compare(TestStore.sql("SELECT COUNT(*) FROM highlights WHERE local_id = 601;")[0][0], 1)
        highlights.highlightRemoved(601, user)
        tryVerify(() => TestStore.sql("SELECT COUNT(*) FROM highlights WHERE local_id = 601;")[0][0] === 0, 5000)
    }

    // ---- Sign-out and dialogs ----

    function test_signOutInItsOrder() {
        fake.setCollection("books", serviceBooks(3))
        const win = makeWindow()
        const model = waitForFirstPage(win)
        tryVerify(() => model.rowCount() === 3, 5000)
        const positions = part(win, "readingPosModel")
        positions.updateReadingPositionFromDbWithPlaceholderValues(5)
        compare(positions.rowCount(), 1)
        verify(Object.keys(BookCatalog.metadataForRemoteId(1)).length > 0)

        const order = []
        const onLogout = () => order.push({ step: "logout", books: model.rowCount(), positions: positions.rowCount(),
                                            catalogue: Object.keys(BookCatalog.metadataForRemoteId(1)).length })
        const onBooks = () => order.push({ step: "books", positions: positions.rowCount(),
                                           catalogue: Object.keys(BookCatalog.metadataForRemoteId(1)).length })
        const onPositions = () => order.push({ step: "positions", books: model.rowCount(),
                                               catalogue: Object.keys(BookCatalog.metadataForRemoteId(1)).length })
        win.logoutRequested.connect(onLogout)
        model.rowsRemoved.connect(onBooks)
        positions.rowsRemoved.connect(onPositions)
        win.signOut()
        win.logoutRequested.disconnect(onLogout)
        model.rowsRemoved.disconnect(onBooks)
        positions.rowsRemoved.disconnect(onPositions)

        compare(order.map(o => o.step), ["books", "positions", "logout"])
        // The books went first, before the catalogue and the positions.
        compare(order[0].positions, 1)
        verify(order[0].catalogue > 0)
        compare(order[1].books, 0)
        compare(order[1].catalogue, 0)
        compare(order[2].books, 0)
        compare(order[2].positions, 0)
    }

    function test_expiredBookDialog() {
        const win = makeWindow()
        win.show()
        const loader = part(win, "expiredBookDialogLoader")
        verify(loader)
        compare(loader.active, false)
        loader.open("May 5, 2026")
        const dialog = loader.item
        verify(dialog)
        tryVerify(() => dialog.opened, 2000)
        compare(dialog.title, "Book Expired")
        compare(dialog.returnDate, "May 5, 2026")
        verify(dialog.mainText.indexOf("The borrowed book was returned on May 5, 2026") >= 0)
        compare(dialog.width, 480)
        compare(dialog.x, Math.round((dialog.parent.width - dialog.width) / 2))
        const borrow = findChild(dialog.footer, "rejectButton")
        const ok = findChild(dialog.footer, "acceptButton")
        compare(borrow.enabled, false)
        compare(borrow.text, "Borrow")
        compare(ok.Accessible.name, "OK")
        mouseClick(borrow)
        wait(100)
        verify(dialog.opened)
        mouseClick(ok)
        tryCompare(loader, "active", false, 2000)

        // A second expiry makes a new dialog with its own date; a date is
        // never read as markup.
        loader.open("<b>June</b>")
        const second = loader.item
        verify(second)
        tryVerify(() => second.opened, 2000)
        compare(second.returnDate, "<b>June</b>")
        verify(second.mainText.indexOf("&lt;b&gt;June&lt;/b&gt;") >= 0)
        second.close()
        tryCompare(loader, "active", false, 2000)
    }

    function test_windowShape() {
        const win = makeWindow()
        compare(win.minimumWidth, 760)
        compare(win.minimumHeight, Math.min(490, Screen.desktopAvailableHeight))
        const expected = WindowPlacement.newWindowGeometry(Qt.size(1375, 790))
        compare(win.width, expected.width)
        compare(win.height, expected.height)
        compare(win.title, AppCapabilities.displayName)
        compare(MainWindow.PageType.BookShelf, 0)
        compare(MainWindow.PageType.Libraries, 1)
        compare(MainWindow.PageType.Store, 2)
        compare(MainWindow.PageType.Settings, 3)
    }

    function test_objectsHandedOn() {
        const win = makeWindow()
        const downloaded = part(win, "downloadedBooksSync")
        verify(downloaded.highlightsSync === part(win, "highlightsSync"))
        verify(downloaded.reviewsSync === part(win, "reviewsSync"))
        const stack = part(win, "stackView")
        const shelf = stack.currentItem
        verify(shelf)
        compare(shelf.objectName, "bookShelf")
        verify(shelf.bookModel === part(win, "bookSearchModel"))
        for (const name of ["uploadQueue", "editQueue", "seriesSync", "shelvesSync", "reviewsSync"])
            verify(shelf[name] === part(win, name), name)
        verify(shelf.libraryBooksRestApi === win.libraryBooksRestApi)
        compare(shelf.width, stack.width)
        // The title bar follows the page on top.
        verify(Theme.windowColor === shelf.ThemeScope.color)
        // The page's refresh arms the next synchronisation.
        const model = part(win, "bookSearchModel")
        tryCompare(model, "syncDue", false, 5000)
        shelf.refreshRequested()
        compare(model.syncDue, true)
        // A page's failure shows the load notice.
        shelf.booksLoadFailed()
        const tip = windowToolTip(win)
        tryVerify(() => tip.visible, 2000)
        compare(tip.text, "Could not fetch more books. Please refresh the shelf")
        // Sign-out asked for by the page.
        const logouts = spy(win, "logoutRequested")
        shelf.logoutRequested()
        compare(logouts.count, 1)
    }

    function test_initialQueryFollowsTheSettings() {
        DataStore.settings.setBookshelfSort("", "title-asc")
        const win = makeWindow()
        const model = part(win, "bookSearchModel")
        compare(model.query.sort, DataStore.settings.bookshelfSort("") || "added_at-desc")
        const types = DataStore.settings.bookshelfContentType()
        compare(model.query.types === undefined, types.length === 0)
        DataStore.settings.setBookshelfSort("", "")
        const second = makeWindow()
        compare(part(second, "bookSearchModel").query.sort, "added_at-desc")
    }

    // ---- The reader page ----

    // A book no view reads (no file), so that only the page is tested.
    ListModel { id: readerBooks }

    function addReaderBook(localId, expiresAt) {
        readerBooks.clear()
        readerBooks.append({ localId: localId, remoteId: -1, title: "Reader book " + localId, path: "", contentType: "",
                             expires_at: expiresAt || "", language: "", languageCode: "",
                             bookEntry: { local_id: localId, remote_id: -1 } })
    }

    function test_startReadingAndBack() {
        const win = makeWindow()
        win.show()
        const stack = part(win, "stackView")
        const tracker = part(win, "readingTimeTracker")
        addReaderBook(71)
        readerBooks.append({ localId: 72, remoteId: -1, title: "Other", path: "", contentType: "",
                             expires_at: "", language: "", languageCode: "", bookEntry: { local_id: 72 } })
        const highlight = { chapter_index: 2, start_offset: 4 }
        const reader = stack.startReading(71, readerBooks, highlight)
        verify(reader)
        compare(stack.depth, 2)
        compare(reader.objectName, "bookReader")
        compare(reader.startHighlight, highlight)
        compare(reader.bookModelByLocalId.count, 1)
        tryCompare(reader, "readingLocalId", 71)
        compare(tracker.localBookId, 71)
        compare(tracker.listening, "")
        reader.backPressed()
        tryCompare(stack, "depth", 1)
        compare(tracker.localBookId, -1)
    }

    // A book whose file is gone, opened as the shelf opens it: Escape
    // closes its message and goes back to the shelf, pressed as soon as the
    // message is up (the page may still be coming in) and after the reader
    // page took the keyboard while the message was up.
    function test_escapeClosesTheMissingBookMessage_data() {
        return [
            { tag: "at once", pageTakesKeyboard: false },
            { tag: "page takes the keyboard", pageTakesKeyboard: true },
        ]
    }
    function test_escapeClosesTheMissingBookMessage(data) {
        const win = makeWindow()
        win.show()
        const stack = part(win, "stackView")
        readerBooks.clear()
        readerBooks.append({ localId: 75, remoteId: -1, title: "Gone", path: "/nonexistent/gone.epub",
                             contentType: "application/epub+zip", expires_at: "", language: "", languageCode: "",
                             bookEntry: { local_id: 75, remote_id: -1 } })
        ignoreWarning(/The book's file is missing: 75/)
        const reader = stack.startReading(75, readerBooks)
        verify(reader)
        const message = findChild(reader, "bookViewLoader").missingFileDialog
        tryVerify(() => message.opened, 3000)
        tryVerify(() => message.activeFocus, 2000)
        if (data.pageTakesKeyboard)
            reader.forceActiveFocus()
        tryVerify(() => message.activeFocus, 2000, "the message holds the keyboard")
        // The key goes to the window that has the keyboard.
        tryVerify(() => win.active, 3000)
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "depth", 1, 3000)
        tryVerify(() => !message.visible, 2000)
    }

    function test_highlightColorsAskedByTheReader_data() {
        return [
            { tag: "signed in", guest: false, asked: 1 },
            { tag: "guest", guest: true, asked: 0 },
        ]
    }
    function test_highlightColorsAskedByTheReader(data) {
        const win = makeWindow()
        win.show()
        const stack = part(win, "stackView")
        addReaderBook(73)
        const reader = stack.startReading(73, readerBooks)
        verify(reader)
        wait(300)
        fake.clearRequests()
        TestStore.setGuest(data.guest)
        reader.highlightColorsRequested()
        wait(300)
        compare(fake.requestCount("GET", "highlight-colors"), data.asked)
        TestStore.setGuest(false)
    }

    function test_expiredLoanPopsAndTells() {
        const win = makeWindow()
        win.show()
        const stack = part(win, "stackView")
        const loader = part(win, "expiredBookDialogLoader")
        addReaderBook(74, "2001-05-06T10:00:00Z")
        stack.startReading(74, readerBooks)
        tryCompare(stack, "depth", 1, 3000)
        tryVerify(() => loader.item && loader.item.opened, 3000)
        compare(loader.item.returnDate, Utils.localizedDate("2001-05-06T10:00:00Z"))
        loader.item.close()
        tryCompare(loader, "active", false, 2000)
    }
}
