import QtQuick
import QtTest
import PaperloomDesktop
import PagesTest

// The quit shortcut works application-wide, also while a dialog of the
// window has the keyboard. Alone in its file: quitting ends the file's run.
TestCase {
    id: testCase
    name: "QuitShortcut"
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

    Component { id: spyComponent; SignalSpy {} }

    function initTestCase() {
        verify(TestStore.open())
        TestStore.setUserId(23)
    }

    function test_quitFromADialog() {
        const harness = createTemporaryObject(harnessComponent, testCase, { user: 23 })
        const win = createTemporaryObject(windowComponent, testCase, harness.windowProperties)
        win.show()
        win.requestActivate()
        tryVerify(() => win.active, 3000)
        const shortcut = Array.from(win.data).find(o => o && o.objectName === "quitShortcut")
                || findChild(win.contentItem, "quitShortcut")
        verify(shortcut)
        compare(shortcut.context, Qt.ApplicationShortcut)
        const loader = findChild(win.contentItem, "expiredBookDialogLoader")
        loader.open("today")
        tryVerify(() => loader.item.opened, 2000)
        const quits = createTemporaryObject(spyComponent, testCase, { target: shortcut, signalName: "activated" })
        const ambiguous = createTemporaryObject(spyComponent, testCase,
                                                { target: shortcut, signalName: "activatedAmbiguously" })
        keyClick(Qt.Key_Q, Qt.ControlModifier)
        tryCompare(quits, "count", 1, 2000)
        compare(ambiguous.count, 0)
        // Where a desktop's standard Quit key is Ctrl+Q (every X11 desktop; not
        // this test's platform), a standard key beside "Ctrl+Q" binds the same
        // sequence twice: Qt then reports it as ambiguous and never activates.
        // The shortcut holds its one sequence alone.
        const sequences = Array.from(shortcut.sequences).map(s => String(s))
        compare(sequences, ["Ctrl+Q"])
    }
}
