import QtQuick
import QtTest
import Controls

// The panel state object: derived shape, the actions of the header buttons,
// the panel frame and the book views, and when it asks for a save.
TestCase {
    id: testCase
    name: "ReaderPanels"

    Component {
        id: panelsComponent
        ReaderPanels {}
    }

    SignalSpy {
        id: saveSpy
        signalName: "saveRequested"
    }

    function make(width) {
        const panels = createTemporaryObject(panelsComponent, testCase, { viewportWidth: width === undefined ? 1000 : width })
        verify(panels)
        saveSpy.clear()
        saveSpy.target = panels
        return panels
    }

    function test_initialState() {
        const p = make(1000)
        compare(p.left, "")
        compare(p.right, "")
        compare(p.settingsOpen, false)
        compare(p.front, "right")
        compare(p.preference, "expanded")
        compare(p.leftFraction, 0.25)
        compare(p.rightFraction, 0.25)
        compare(p.maxFraction, 0.4)
        compare(p.minWidth, 240)
        compare(p.minColumnWidth, 360)
        compare(p.gap, 16)
        compare(p.defaultFraction, 0.25)
        compare(p.docked, false)
        compare(p.bookCovered, false)
        compare(p.preferences(), { layout: "expanded", width: { left: 0.25, right: 0.25 } })
    }

    function test_nothingKeptOpensOneAtATime() {
        const p = make(1000)
        p.restore({})
        p.open("contents")
        p.open("highlights")
        compare(p.left, "")
        compare(p.right, "highlights")
        compare(p.front, "right")
        verify(p.isShown("highlights"))
        verify(p.expandedShown)
        verify(p.bookCovered)
        verify(!p.floatingShown)
        compare(saveSpy.count, 0)
    }

    function test_dockedBoth() {
        const p = make(1000)
        p.setLayout("docked", "")
        p.open("contents")
        p.open("highlights")
        verify(p.docked)
        verify(p.dockedShown)
        verify(!p.expandedShown)
        verify(!p.bookCovered)
        compare(p.leftWidth, 250)
        compare(p.rightWidth, 250)
        compare(p.insetLeft, 266)
        compare(p.insetRight, 266)
        compare(p.viewportWidth - p.insetLeft - p.insetRight, 468)
    }

    // Narrowing hides the other panel; widening docks both again without a call.
    function test_narrowingAndWidening() {
        const p = make(872)
        p.setLayout("docked", "")
        p.open("contents")
        p.open("highlights")
        verify(p.docked)
        verify(p.canDock)
        compare(p.leftWidth, 240)
        p.viewportWidth = 871
        verify(!p.docked)
        verify(!p.canDock)
        compare(p.shownRight, "highlights")
        compare(p.shownLeft, "")
        compare(p.left, "contents")
        verify(!p.isShown("contents"))
        verify(p.isShown("highlights"))
        p.viewportWidth = 872
        verify(p.docked)
        verify(p.isShown("contents"))
        verify(p.isShown("highlights"))
        compare(saveSpy.count, 1)
    }

    function test_onePanelDocksFrom616() {
        const p = make(616)
        p.setLayout("docked", "")
        p.open("search")
        verify(p.docked)
        verify(!p.floatingShown)
        p.viewportWidth = 615
        verify(!p.docked)
        verify(p.floatingShown)
        verify(p.expandedShown)
        verify(p.bookCovered)
    }

    function test_restoreTakesWideFraction() {
        const p = make(1000)
        p.restore({ layout: "docked", width: { left: 0.9 } })
        compare(p.preference, "docked")
        compare(p.leftFraction, 0.9)
        compare(p.rightFraction, 0.25)
        compare(p.leftWidth, 400)
        compare(saveSpy.count, 0)
    }

    function test_restoreRefuses_data() {
        return [
            { tag: "unknown layout", stored: { layout: "sideways" } },
            { tag: "string fraction", stored: { width: { left: "0.3", right: "0.3" } } },
            { tag: "zero", stored: { width: { left: 0, right: 0 } } },
            { tag: "one", stored: { width: { left: 1, right: 1 } } },
            { tag: "negative", stored: { width: { left: -0.3, right: -0.1 } } },
            { tag: "null", stored: null },
            { tag: "empty string", stored: "" }
        ]
    }
    function test_restoreRefuses(data) {
        const p = make(1000)
        p.restore(data.stored)
        compare(p.preferences(), { layout: "expanded", width: { left: 0.25, right: 0.25 } })
        compare(saveSpy.count, 0)
    }

    function test_settingsTakeTurns() {
        const p = make(2000)
        p.setLayout("docked", "")
        p.open("contents")
        p.open("highlights")
        p.open("settings")
        compare(p.left, "")
        compare(p.right, "")
        verify(p.settingsOpen)
        compare(p.front, "right")
        compare(p.preference, "docked")
        verify(p.isShown("settings"))
        verify(p.bookCovered)
        p.toggle("settings")
        verify(!p.settingsOpen)
        p.open("settings")
        p.open("search")
        verify(!p.settingsOpen)
        compare(p.left, "search")
    }

    function test_closeAndSetLayoutFront() {
        const p = make(2000)
        p.setLayout("docked", "")
        p.open("contents")
        p.open("highlights")
        compare(p.front, "right")
        p.close("highlights")
        compare(p.right, "")
        compare(p.front, "left")

        p.open("highlights")
        p.setLayout("expanded", "")
        compare(p.left, "")
        compare(p.right, "highlights")
        compare(p.front, "right")

        p.setLayout("docked", "")
        p.open("contents")
        p.open("highlights")
        p.front = "left"
        p.setLayout("expanded", "")
        compare(p.left, "contents")
        compare(p.right, "")
    }

    // A panel open but out of sight is brought to the front, not closed.
    function test_toggleBringsWaitingPanelForward() {
        const p = make(700)
        p.setLayout("docked", "")
        p.open("search")
        p.open("highlights")
        compare(p.front, "right")
        verify(!p.isShown("search"))
        p.toggle("search")
        compare(p.front, "left")
        compare(p.right, "highlights")
        verify(p.isShown("search"))
        verify(p.floatingShown)
        p.dismiss()
        compare(p.left, "")
        compare(p.right, "")
    }

    function test_setLayoutEmptySideStillSaves() {
        const p = make(1000)
        p.open("highlights")
        p.setLayout("docked", "left")
        compare(p.front, "right")
        compare(p.preference, "docked")
        compare(saveSpy.count, 1)
        p.setLayout("docked", "left")
        compare(saveSpy.count, 2)
    }

    function test_setWidth() {
        const p = make(0)
        p.setWidth("right", 300)
        compare(p.rightFraction, 0.25)
        compare(saveSpy.count, 0)
        p.viewportWidth = 1000
        compare(saveSpy.count, 0)
        p.setWidth("right", 300)
        compare(p.rightFraction, 0.3)
        compare(saveSpy.count, 1)
        p.setFraction("left", p.defaultFraction)
        compare(saveSpy.count, 2)
        compare(p.preferences(), { layout: "expanded", width: { left: 0.25, right: 0.3 } })
    }

    // Opening, closing, dismissing and restoring never ask for a save.
    function test_noSaveWithoutChoice() {
        const p = make(1000)
        p.open("contents")
        p.toggle("highlights")
        p.close("highlights")
        p.open("settings")
        p.closeAll()
        p.dismiss()
        p.restore({ layout: "docked" })
        p.viewportWidth = 500
        compare(saveSpy.count, 0)
    }

    function test_maxDragWidth() {
        const p = make(1000)
        p.setLayout("docked", "")
        p.open("contents")
        compare(p.maxDragWidth("left"), 400)
        p.open("highlights")
        compare(p.maxDragWidth("left"), 358)
        p.viewportWidth = 700
        compare(p.maxDragWidth("left"), 240)
    }

    function test_dismiss() {
        const p = make(2000)
        p.setLayout("docked", "")
        p.open("contents")
        p.open("highlights")
        p.dismiss()
        compare(p.left, "contents")
        compare(p.right, "highlights")

        p.setLayout("expanded", "")
        p.open("search")
        verify(p.floatingShown)
        p.dismiss()
        compare(p.left, "")
        verify(!p.bookCovered)

        p.open("settings")
        p.dismiss()
        verify(!p.settingsOpen)
    }

    function test_isShownOfNothing() {
        const p = make(1000)
        verify(!p.isShown(""))
        verify(!p.isShown("settings"))
        p.open("notes")
        compare(p.right, "notes")
        verify(p.isShown("notes"))
        verify(!p.floats("notes"))
        compare(p.sideOf("notes"), "right")
    }
}
