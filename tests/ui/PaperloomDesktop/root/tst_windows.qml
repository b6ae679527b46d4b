import QtQuick
import QtTest
import Core
import PaperloomDesktop
import Themes
import RootTest

// Which window is up, and when.
RootTestCase {
    id: testCase
    name: "RootWindows"

    function test_noWindowBeforeTheStoreIsReady() {
        const root = makeRoot()
        compare(root.objectName, "root")
        wait(50)
        compare(mainWindow(root), null)
        compare(signInWindow(root), null)
        start(root)
        const window = signInWindow(root)
        verify(window, "the sign-in window is made in the same turn")
        verify(window.visible, "and shown")
        compare(mainWindow(root), null)
        compare(window.guestAvailable, DataStore.settings.guest || !DataStore.accountUsed)
    }

    function test_keptTokenShowsTheMainWindowAtOnce() {
        keptSession("kept@example.org")
        fake.delay("GET", "users/me", 2000)
        const root = makeRoot()
        start(root)
        const window = mainWindow(root)
        verify(window, "made before the service confirmed the token")
        verify(window.visible)
        compare(signInWindow(root), null)
        verify(!root.paperloomRestService.tokenAccepted)
    }

    function test_goingOnAsAGuestAndBack() {
        const root = makeRoot()
        start(root)
        const signIn = signInWindow(root)
        signIn.guestRequested()
        verify(DataStore.settings.guest, "a guest session is started")
        compare(DataStore.settings.userId, 0)
        const guestWindow = waitForMainWindow(root)
        compare(signInWindow(root), null)

        // The guest asks for the sign-in window: the main window goes.
        guestWindow.signInRequested()
        verify(root.signingIn)
        compare(mainWindow(root), null)
        const second = waitForSignInWindow(root)
        verify(second !== signIn, "a fresh sign-in window")
        verify(second.guestAvailable, "going on without an account is offered")

        // Closing it goes back to the bookshelf and keeps the program running.
        second.close()
        verify(!root.signingIn)
        waitForMainWindow(root)
        compare(signInWindow(root), null)
        wait(50)
        compare(testCase.quits, 0)

        // Asking again and going on without an account starts no second session.
        mainWindow(root).signInRequested()
        const spy = createTemporaryObject(spyComponent, testCase, { target: DataStore.settings, signalName: "guestChanged" })
        waitForSignInWindow(root).guestRequested()
        waitForMainWindow(root)
        compare(spy.count, 0)
        verify(DataStore.settings.guest)
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // A library set aside at this start leaves nobody signed in: the
    // sign-in window says it, once, in plain words with the kept file's name,
    // whether the word came before it was up or while it shows; the main
    // window that follows says nothing more of it.
    function test_aLibrarySetAsideIsSaidOnTheSignInWindow_data() {
        return [{ tag: "before the window", before: true }, { tag: "while it shows", before: false }]
    }

    function test_aLibrarySetAsideIsSaidOnTheSignInWindow(data) {
        const kept = "/var/lib/reader/Paperloom/settings.db_old_20261231_041502"
        if (data.before)
            TestStore.tellLibrarySetAside(kept)
        const root = makeRoot()
        start(root)
        const window = signInWindow(root)
        verify(window)
        if (!data.before)
            TestStore.tellLibrarySetAside(kept)
        const notice = findChild(window.contentItem, "notice")
        verify(notice)
        tryVerify(() => notice.visible, 2000)
        compare(notice.text, "Paperloom couldn't open the library on this computer with its key, so it kept that library as “settings.db_old_20261231_041502” in /var/lib/reader/Paperloom and started a new, empty one.")
        compare(notice.textFormat, Text.PlainText)
        compare(DataStore.setAsideLibrary, "")

        window.guestRequested()
        const main = waitForMainWindow(root)
        wait(0)
        const tip = Array.from(main.data).find(o => o && o.objectName === "windowToolTip")
                    || findChild(main.contentItem, "windowToolTip")
        verify(tip)
        verify(!tip.visible || tip.text.indexOf("settings.db_old_") < 0, "said once")
    }

    function test_closingTheSignInWindowQuits() {
        const root = makeRoot()
        start(root)
        signInWindow(root).close()
        tryCompare(testCase, "quits", 1)
    }

    function test_appearanceArgumentHoldsOverTheSetting() {
        DataStore.settings.appearance = "light"
        const root = makeRoot({ appearanceArgument: "dark" })
        compare(Theme.appearance, "dark")
        start(root)
        DataStore.settings.appearance = "light"
        compare(Theme.appearance, "dark")
        DataStore.settings.appearance = "auto"
        compare(Theme.appearance, "dark")
    }

    function test_appearanceFollowsTheSettingWithoutArgument() {
        const root = makeRoot({ appearanceArgument: "" })
        DataStore.settings.appearance = "dark"
        compare(Theme.appearance, "dark")
        DataStore.settings.appearance = "light"
        compare(Theme.appearance, "light")
    }

    function test_neverTwoWindows() {
        const root = makeRoot()
        let both = 0
        const check = function() {
            if (mainWindow(root) && signInWindow(root))
                both += 1
        }
        root.mainWindowLoader.itemChanged.connect(check)
        root.loginWizardLoader.itemChanged.connect(check)
        start(root)
        signInWindow(root).guestRequested()
        mainWindow(root).signInRequested()
        signInWindow(root).guestRequested()
        DataStore.settings.token = "a-token"
        DataStore.settings.token = ""
        compare(both, 0)
    }

    function test_reloadHookReachesTheCapabilitiesAndTheMainWindow() {
        keptSession("reload@example.org")
        const root = makeRoot()
        start(root)
        const window = waitForMainWindow(root)
        const appSpy = createTemporaryObject(spyComponent, testCase, { target: AppCapabilities, signalName: "reloadQml" })
        const windowSpy = createTemporaryObject(spyComponent, testCase, { target: window, signalName: "reloadQml" })
        root.reloadQml()
        compare(appSpy.count, 1)
        compare(windowSpy.count, 1)
        verify(mainWindow(root) === window, "nothing else changes")
    }

    function test_databaseErrorWindow() {
        const root = makeRoot()
        DataStore.error("file is not a database")
        DataStore.error("Failed to create DB connection")
        compare(root.databaseErrorLoader.item, null)
        tryVerify(function() { return root.databaseErrorLoader.item !== null }, 3000)
        const window = root.databaseErrorLoader.item
        verify(window.visible)
        compare(root.databaseError, "file is not a database\nFailed to create DB connection")
        const reason = findChild(window.contentItem, "databaseErrorReason")
        compare(reason.text, root.databaseError)
        compare(reason.textFormat, Text.PlainText)
        compare(mainWindow(root), null)
        compare(signInWindow(root), null)
        findChild(window.contentItem, "quitButton").clicked()
        compare(testCase.quits, 1)
    }

    function test_errorsOfAStoreThatOpensAfterAllShowNothing() {
        const root = makeRoot()
        DataStore.error("Current key failed")
        start(root)
        wait(1300)
        compare(root.databaseErrorLoader.item, null)
        verify(signInWindow(root))
    }
}
