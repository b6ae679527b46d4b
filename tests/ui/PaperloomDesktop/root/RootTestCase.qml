import QtQuick
import QtTest
import Core
import PaperloomDesktop
import RootTest

// What every test of the root shares: a fresh fake service whose addresses
// the platform settings hand to the root, a store without a session, and a
// root made per test that waits for `start()` as the program waits for its
// database.
TestCase {
    id: testCase

    property int quits: 0
    property alias fake: fakeServer

    FakeServer { id: fakeServer }

    Component {
        id: rootComponent
        Main {
            storeReady: false
            quitProgram: function() { testCase.quits += 1 }
        }
    }

    function initTestCase() {
        verify(TestStore.open(), "the test database opens")
    }

    function init() {
        fakeServer.reset()
        fakeServer.setRequireToken(true)
        PlatformSettings.setValue("service/apiUrl", fakeServer.url.toString())
        PlatformSettings.setValue("updates/feedUrl", fakeServer.address("updates"))
        fakeServer.setDocument("updates/release/latest.json", { version: "1.5.46", channel: "release" })
        TestStore.signedOut()
        DataStore.settings.appearance = "light"
        testCase.quits = 0
        LogRecorder.clear()
    }

    function makeRoot(properties) {
        const root = createTemporaryObject(rootComponent, testCase, properties || {})
        verify(root, "the root is made")
        return root
    }

    function mainWindow(root) { return root.mainWindowLoader.item }
    function signInWindow(root) { return root.loginWizardLoader.item }

    // The store becomes ready: the start-up steps run.
    function start(root) {
        root.storeReady = true
    }

    // A kept session for a new account on the fake service.
    function keptSession(email) {
        const id = fakeServer.addUser(email, "password1")
        const token = fakeServer.issueToken(id)
        DataStore.settings.token = token
        return { id: id, token: token }
    }

    function waitForSignInWindow(root) {
        tryVerify(function() { return signInWindow(root) !== null }, 5000, "the sign-in window is up")
        return signInWindow(root)
    }

    function waitForMainWindow(root) {
        tryVerify(function() { return mainWindow(root) !== null }, 5000, "the main window is up")
        return mainWindow(root)
    }
}
