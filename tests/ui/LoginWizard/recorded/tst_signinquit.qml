import QtQuick
import QtTest
import Network
import LoginWizard
import LoginWizardTest

// Ctrl+Q quits from the sign-in window as from the main window, which does
// not exist while this one shows: also while a field has the keyboard.
// Alone in its file: quitting ends the file's run.
TestCase {
    id: testCase
    name: "SignInQuit"
    width: 100
    height: 100
    visible: true
    when: windowShown

    FakeServer {
        id: fake
    }

    RestService {
        id: service
        url: fake.url
        timeout: 600000
        Auth {
            id: auth
        }
    }

    Component {
        id: windowComponent
        LoginWizardWindow {}
    }

    Component { id: spyComponent; SignalSpy {} }

    function test_ctrlQQuits() {
        const window = createTemporaryObject(windowComponent, testCase, { auth: auth })
        window.show()
        window.requestActivate()
        tryVerify(() => window.active)
        waitForRendering(window.contentItem)
        verify(findChild(window.contentItem, "emailField").activeFocus, "the email field has the keyboard")
        const shortcut = Array.from(window.data).find(o => o && o.objectName === "quitShortcut")
                || findChild(window.contentItem, "quitShortcut")
        verify(shortcut, "the window has a quit shortcut")
        const quits = createTemporaryObject(spyComponent, testCase, { target: shortcut, signalName: "activated" })
        const ambiguous = createTemporaryObject(spyComponent, testCase,
                                                { target: shortcut, signalName: "activatedAmbiguously" })
        keyClick(Qt.Key_Q, Qt.ControlModifier)
        tryCompare(quits, "count", 1, 2000)
        compare(ambiguous.count, 0)
    }
}
