import QtQuick
import QtTest
import Core
import Network
import PaperloomDesktop
import RootTest

// Sign-in links, held links, the guest's library and signing out.
RootTestCase {
    id: testCase
    name: "RootSession"

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function openLink(token) {
        AppCapabilities.temporaryTokenReceived(token)
    }

    function test_linkAtStartWithoutSession() {
        const id = fake.addUser("link@example.org", "password1")
        const link = fake.issueLinkToken(id)
        const root = makeRoot()
        openLink(link)
        verify(root.signingInWithLink, "the splash waits for the link")
        compare(fake.requestCount("POST", "auth/link-sessions"), 0, "not before the store is ready")
        start(root)
        compare(signInWindow(root), null, "no sign-in window while the link signs in")
        const window = waitForMainWindow(root)
        verify(window.visible)
        compare(fake.requestCount("POST", "auth/link-sessions"), 1)
        verify(DataStore.settings.token !== "")
        tryCompare(DataStore.settings, "userId", id)
        verify(!root.signingInWithLink)
        verify(LogRecorder.text().indexOf(link) < 0, "the link's token is never logged")
        verify(LogRecorder.text().indexOf(DataStore.settings.token) < 0, "nor the session's")
    }

    function test_linkWhileTheSignInWindowIsUp() {
        const id = fake.addUser("running@example.org", "password1")
        const root = makeRoot()
        start(root)
        const signIn = waitForSignInWindow(root)
        openLink(fake.issueLinkToken(id))
        verify(!root.signingInWithLink, "a window is up: no waiting splash")
        waitForMainWindow(root)
        compare(signInWindow(root), null)
        tryCompare(DataStore.settings, "userId", id)
        compare(root.adoptionQuestionLoader.item, null, "no guest to ask about")
    }

    function test_twoLinksBeforeReadyOnlyTheSecondIsUsed() {
        const id = fake.addUser("second@example.org", "password1")
        const root = makeRoot()
        openLink("first-link-that-is-unknown")
        openLink(fake.issueLinkToken(id))
        start(root)
        waitForMainWindow(root)
        compare(fake.requestCount("POST", "auth/link-sessions"), 1)
        compare(fake.bodies("POST", "auth/link-sessions")[0].token !== "first-link-that-is-unknown", true)
    }

    function test_failedLinkAtStartIsShownOnTheSignInWindow() {
        const root = makeRoot()
        const errors = spy(root.services.authentication, "loginError")
        openLink("no-such-link")
        start(root)
        tryCompare(errors, "count", 2, 5000)
        const window = signInWindow(root)
        verify(window && window.visible)
        compare(errors.signalArguments[1][0], errors.signalArguments[0][0], "handed to the window once it is up")
        compare(root.linkSignInError, "")
        compare(DataStore.settings.token, "")
    }

    function test_slowLinkGivesWayToTheSignInWindowAfterFiveSeconds() {
        const root = makeRoot()
        fake.delay("POST", "auth/link-sessions", 8000)
        openLink("slow-link")
        start(root)
        wait(4000)
        compare(signInWindow(root), null)
        tryVerify(function() { return signInWindow(root) !== null }, 2500)
        verify(!root.signingInWithLink)
    }

    function test_linkWithConfirmedSessionIsIgnored() {
        keptSession("confirmed@example.org")
        const root = makeRoot()
        start(root)
        tryVerify(function() { return root.paperloomRestService.tokenAccepted }, 5000)
        const kept = DataStore.settings.token
        openLink("link-beside-a-session")
        compare(root.services.authentication._heldLink, "")
        wait(200)
        compare(fake.requestCount("POST", "auth/link-sessions"), 0)
        compare(DataStore.settings.token, kept)
        verify(LogRecorder.text().indexOf("Temporary token received, but user is already authenticated") >= 0)
    }

    function test_linkHeldForAKeptSessionThatHolds() {
        keptSession("holds@example.org")
        fake.delay("GET", "app/versions", 600)
        const root = makeRoot()
        openLink("held-link")
        start(root)
        const window = waitForMainWindow(root)
        verify(!root.signingInWithLink, "the splash does not wait")
        compare(root.services.authentication._heldLink, "held-link")
        tryVerify(function() { return root.paperloomRestService.tokenAccepted }, 5000)
        compare(root.services.authentication._heldLink, "", "dropped once the session holds")
        compare(fake.requestCount("POST", "auth/link-sessions"), 0)
        verify(mainWindow(root) === window)
    }

    function test_heldLinkSignsInWhenTheSessionIsTurnedDown() {
        const kept = keptSession("turned-down@example.org")
        fake.revokeToken(kept.token)
        const other = fake.addUser("other@example.org", "password1")
        fake.delay("GET", "app/versions", 600)
        const root = makeRoot()
        const errors = spy(root.services.authentication, "loginError")
        openLink(fake.issueLinkToken(other))
        start(root)
        waitForMainWindow(root)
        tryVerify(function() { return fake.requestCount("POST", "auth/link-sessions") === 1 }, 5000)
        tryCompare(DataStore.settings, "userId", other)
        verify(DataStore.settings.token !== kept.token && DataStore.settings.token !== "")
        compare(errors.count, 0, "no expiry message")
        waitForMainWindow(root)
    }

    function test_heldLinkTooOldGivesTheExpiryMessage() {
        const kept = keptSession("too-old@example.org")
        fake.revokeToken(kept.token)
        const other = fake.addUser("late@example.org", "password1")
        fake.delay("GET", "app/versions", 800)
        const root = makeRoot()
        const errors = spy(root.services.authentication, "loginError")
        openLink(fake.issueLinkToken(other))
        start(root)
        compare(root.services.authentication._heldLink !== "", true)
        // Held longer than the 5 minutes a link lasts.
        root.services.authentication._heldLinkAt = Date.now() - 5 * 60 * 1000 - 1
        tryCompare(errors, "count", 1, 5000)
        compare(errors.signalArguments[0][0], "Your session has expired. Please sign in again.")
        verify(signInWindow(root))
        compare(DataStore.settings.token, "")
        compare(fake.requestCount("POST", "auth/link-sessions"), 0)
    }

    function test_signOutAsksForNewCredentials() {
        keptSession("sign-out-2@example.org")
        const root = makeRoot()
        start(root)
        const window = waitForMainWindow(root)
        tryVerify(function() { return root.paperloomRestService.tokenAccepted }, 5000)
        tryVerify(function() { return fake.requestCount("GET", "tts/credentials") >= 1 }, 5000)
        const asked = fake.requestCount("GET", "tts/credentials")
        window.logoutRequested()
        compare(DataStore.settings.token, "")
        compare(root.services.authentication.token, "")
        verify(signInWindow(root))
        compare(mainWindow(root), null)
        tryVerify(function() { return fake.requestCount("GET", "tts/credentials") === asked + 1 }, 5000)
        tryVerify(function() { return fake.requestCount("DELETE", "auth/sessions/current") === 1 }, 5000)
    }

    function guestColour(colour) {
        TestStore.sql("INSERT INTO highlight_colors (user_id, timestamp, color) VALUES (0, 1, :c)", { ":c": colour })
    }

    function colourOwner(colour) {
        const rows = TestStore.sql("SELECT user_id FROM highlight_colors WHERE color = :c", { ":c": colour })
        return rows.length === 1 ? rows[0][0] : -99
    }

    function test_linkOverAGuestAccepted() {
        TestStore.keepGuestSession()
        guestColour("#a1a1a1")
        const id = fake.addUser("adopt@example.org", "password1")
        const root = makeRoot()
        start(root)
        const guestWindow = waitForMainWindow(root)
        openLink(fake.issueLinkToken(id))
        tryVerify(function() { return root.adoptionQuestionLoader.item !== null }, 5000, "the question is asked")
        const question = root.adoptionQuestionLoader.item
        tryVerify(function() { return question.visible }, 2000)
        verify(question.mainText.indexOf("adopt@example.org") >= 0, "naming the account")
        // Nothing has moved yet.
        compare(DataStore.settings.token, "")
        compare(DataStore.settings.userId, 0)
        verify(DataStore.settings.guest)
        verify(mainWindow(root) === guestWindow)
        question.accept()
        const accountWindow = waitForMainWindow(root)
        verify(accountWindow !== guestWindow, "a main window for the account")
        verify(DataStore.settings.token !== "")
        tryCompare(DataStore.settings, "userId", id)
        verify(!DataStore.settings.guest)
        tryVerify(function() { return colourOwner("#a1a1a1") === id }, 5000, "the guest's data is the account's")
    }

    // A book the guest added, as the import keeps it: no remote id, its
    // upload waiting under a token of its own. Answers its local id.
    function guestBook(title, token) {
        const url = Qt.resolvedUrl("../../../data/zip/childrens-literature.epub").toString()
        const path = decodeURIComponent(url.replace(/^file:\/\//, ""))
        const metadata = {
            title: title, type: "book", format: "epub", authors: [], added_at: new Date().toISOString(),
            lists: [], tags: [], categories: [], bookshelves: [], series: [],
            formats: [{ name: "EPUB", content_type: "application/epub+zip", download_size: 1000 }],
            upload: { status: "waiting", digest: "d1", creation_token: token, file_name: "keepsake.epub" }
        }
        TestStore.sql("INSERT INTO books (user_id, remote_id, path, metadata) VALUES (0, NULL, :p, :m)",
                      { ":p": path, ":m": JSON.stringify(metadata) })
        const rows = TestStore.sql("SELECT local_id FROM books WHERE user_id = 0 AND metadata LIKE :t",
                                   { ":t": "%" + title + "%" })
        compare(rows.length, 1, "the guest's book is kept")
        return rows[0][0]
    }

    function storedCopies(title) {
        return TestStore.sql("SELECT local_id, remote_id, user_id FROM books WHERE metadata LIKE :t",
                             { ":t": "%" + title + "%" })
    }

    function rowsTitled(model, title) {
        let count = 0
        for (let row = 0; row < model.rowCount(); ++row)
            count += model.data(model.index(row, 0), Qt.UserRole + 3) === title ? 1 : 0
        return count
    }

    function test_adoptedGuestBookIsOnTheShelfOnce() {
        const title = "Adopted Keepsake"
        TestStore.keepGuestSession()
        const localId = guestBook(title, "5d0c7a4e-2b7f-4c1e-9a35-7e61f0b2c8d4")
        const id = fake.addUser("keepsake@example.org", "password1")
        fake.setCollection("books", [{ id: 3001, title: "Account Book", added_at: "2026-01-02T10:00:00.000Z",
                                       formats: [{ name: "EPUB", content_type: "application/epub+zip" }] }])
        // The service makes the book as soon as the file is in, and its
        // answer comes late: searches meanwhile already bring the book.
        fake.delay("PUT", "uploads/*/file", 2000)
        const root = makeRoot()
        start(root)
        waitForMainWindow(root)
        openLink(fake.issueLinkToken(id))
        tryVerify(function() { return root.adoptionQuestionLoader.item !== null }, 15000)
        const question = root.adoptionQuestionLoader.item
        tryVerify(function() { return question.visible }, 10000)
        question.accept()
        const win = waitForMainWindow(root)
        const model = Array.from(win.data).find(o => o && o.objectName === "bookSearchModel")
                      || findChild(win.contentItem, "bookSearchModel")
        verify(model, "the account's bookshelf model")

        // Every change of the shelf is looked at, with the rows kept for the book.
        let mostRows = 0
        let mostStored = 0
        const look = function() {
            mostRows = Math.max(mostRows, rowsTitled(model, title))
            mostStored = Math.max(mostStored, storedCopies(title).length)
        }
        model.rowsInserted.connect(look)
        model.dataChanged.connect(look)
        model.rowsMoved.connect(look)
        model.modelReset.connect(look)

        tryCompare(DataStore.settings, "userId", id, 15000)
        tryVerify(function() { return rowsTitled(model, title) === 1 }, 10000, "the adopted book is on the shelf")
        // The service has the book before its upload is answered; the shelf
        // loads again meanwhile, as it does when the shelves come in.
        tryVerify(function() { return fake.collection("books").length === 2 }, 10000, "the file reached the service")
        model.refreshBooks()
        tryVerify(function() {
            const stored = storedCopies(title)
            return stored.length === 1 && stored[0][1] > 0
        }, 10000, "the book is the library's")
        wait(2500) // past the upload's answer
        look()
        model.rowsInserted.disconnect(look)
        model.dataChanged.disconnect(look)
        model.rowsMoved.disconnect(look)
        model.modelReset.disconnect(look)

        compare(mostRows, 1, "never two rows of the book on the shelf")
        compare(mostStored, 1, "never two rows of the book in the database")
        compare(rowsTitled(model, title), 1)
        const stored = storedCopies(title)
        compare(stored.length, 1)
        compare(stored[0][0], localId, "the guest's row became the library's book")
        compare(stored[0][2], id)
        const made = fake.collection("books").find(b => b.title === title)
        verify(made, "the service has the book")
        compare(stored[0][1], made.id)
        compare(fake.requestCount("POST", "uploads"), 1, "sent once")
    }

    function test_linkOverAGuestDeclined() {
        TestStore.keepGuestSession()
        guestColour("#b2b2b2")
        const id = fake.addUser("decline@example.org", "password1")
        const root = makeRoot()
        start(root)
        const guestWindow = waitForMainWindow(root)
        openLink(fake.issueLinkToken(id))
        tryVerify(function() { return root.adoptionQuestionLoader.item !== null }, 15000)
        const question = root.adoptionQuestionLoader.item
        tryVerify(function() { return question.visible }, 2000)
        question.reject()
        compare(root.services.authentication.token, "")
        compare(DataStore.settings.token, "")
        compare(DataStore.settings.userId, 0)
        verify(DataStore.settings.guest, "the guest as it was")
        verify(mainWindow(root) === guestWindow, "the guest's bookshelf stays")
        tryVerify(function() { return fake.requestCount("DELETE", "auth/sessions/current") === 1 }, 5000)
        wait(200)
        compare(colourOwner("#b2b2b2"), 0, "nothing moved to the account")
        compare(TestStore.sql("SELECT COUNT(*) FROM highlight_colors WHERE user_id = :u", { ":u": id })[0][0], 0)
    }

    function test_signInFromTheGuestsSignInWindowAsksNothing() {
        TestStore.keepGuestSession()
        guestColour("#c3c3c3")
        const id = fake.addUser("typed@example.org", "password1")
        const root = makeRoot()
        start(root)
        waitForMainWindow(root).signInRequested()
        waitForSignInWindow(root)
        root.services.authentication.startAuthentication("typed@example.org", "password1")
        tryCompare(DataStore.settings, "userId", id)
        compare(root.adoptionQuestionLoader.item, null)
        waitForMainWindow(root)
        tryVerify(function() { return colourOwner("#c3c3c3") === id }, 5000)
    }
    // A sign-in that the library cannot keep (the disk is full) is taken
    // back: the program would be a guest again at its next start. The
    // sign-in window says why, in plain words, and nothing of the account
    // is kept.
    function test_aSignInNotKeptIsTakenBackAndSaid() {
        const id = fake.addUser("full@example.org", "password1")
        const root = makeRoot()
        start(root)
        waitForSignInWindow(root)
        // The accounts earlier cases kept under the fake service's ids.
        TestStore.sql("DELETE FROM user_metadata")
        TestStore.setDiskFull(true)
        try {
            root.services.authentication.startAuthentication("full@example.org", "password1")
            tryVerify(function() {
                const window = signInWindow(root)
                const notice = window ? findChild(window.contentItem, "notice") : null
                return notice !== null && notice.visible && notice.text !== ""
            }, 10000, "the sign-in window says it")
            const notice = findChild(signInWindow(root).contentItem, "notice")
            compare(notice.text, "The sign-in couldn't be kept on this computer: the disk is full.")
            compare(mainWindow(root), null)
            compare(DataStore.settings.token, "")
            compare(root.services.authentication.token, "")
            compare(TestStore.sql("SELECT COUNT(*) FROM user_metadata WHERE user_id = :u", { ":u": id })[0][0], 0)
        } finally {
            TestStore.setDiskFull(false)
        }
    }
}
