import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import PaperloomTest
import Themes

// The side panel's frame: its placement in each shape, the resize edge by
// pointer and keys, the mode chip, the dismiss area and focus.
TestCase {
    id: testCase
    name: "ReaderPanel"
    width: 1000
    height: 600
    visible: true
    when: windowShown

    Component {
        id: hostComponent
        Item {
            id: book
            property alias panels: state
            property alias leftPanel: leftPanel
            property alias rightPanel: rightPanel
            property alias bookInput: bookInput
            width: 1000
            height: 600

            ReaderPanels {
                id: state
                viewportWidth: book.width
            }
            TextInput {
                id: bookInput
                objectName: "bookInput"
                width: 10
                height: 10
                focus: true
            }
            ReaderPanel {
                id: leftPanel
                panels: state
                panel: "contents"
                TextInput {
                    objectName: "leftField"
                    focus: true
                    width: 100
                    height: 20
                }
            }
            ReaderPanel {
                id: rightPanel
                panels: state
                panel: "highlights"
            }
        }
    }

    SignalSpy {
        id: saveSpy
        signalName: "saveRequested"
    }

    function make(layout) {
        mouseMove(testCase, 999, 599)
        const host = createTemporaryObject(hostComponent, testCase)
        verify(host)
        host.panels.restore({ layout: layout || "docked" })
        saveSpy.clear()
        saveSpy.target = host.panels
        host.bookInput.forceActiveFocus()
        return host
    }

    function part(panel, name) {
        const item = findChild(panel, name)
        verify(item, name)
        return item
    }

    function test_dockedLeft() {
        const host = make()
        host.panels.top = 20
        host.panels.open("contents")
        const p = host.leftPanel
        verify(p.visible)
        verify(p.docked)
        compare(p.x, 0)
        compare(p.y, 20)
        compare(p.width, 266)
        compare(p.height, 580)
        compare(part(p, "panelBackground").x, 0)
        compare(part(p, "panelBackground").width, 250)
        compare(part(p, "panelShadow").visible, true)
        compare(part(p, "panelEdge").x, 250)
        verify(part(p, "panelEdge").visible)
        verify(!part(p, "panelDismissArea").visible)
        const chip = part(p, "panelModeToggle")
        verify(chip.visible)
        compare(chip.x, 250 - Theme.spacing.m)
        compare(chip.y, Theme.spacing.xs)
        compare(chip.width, Theme.size.dockChip)
        compare(chip.text, "Expand panel")
        compare(part(p, "panelModeToggleFace").border.width, 0)
        compare(p.contentArea.width, 250)
        // Waiting or closed panels show nothing.
        verify(!host.rightPanel.visible)
        // Docked, the keyboard stays in the book.
        verify(host.bookInput.activeFocus)
    }

    function test_dockedRight() {
        const host = make()
        host.panels.open("highlights")
        const p = host.rightPanel
        compare(p.x, 734)
        compare(p.width, 266)
        const surface = part(p, "panelBackground")
        compare(surface.x, 16)
        compare(surface.mapToItem(host, 0, 0).x, 750)
        const edge = part(p, "panelEdge")
        compare(edge.x + edge.width, 16)
        compare(part(p, "panelModeToggle").x, 16 + Theme.spacing.m - Theme.size.dockChip)
    }

    // Search floats over the book; a click beside it, with any button,
    // puts every panel away.
    function test_floatingDismiss_data() {
        return [
            { tag: "left button", button: Qt.LeftButton },
            { tag: "right button", button: Qt.RightButton }
        ]
    }
    function test_floatingDismiss(data) {
        const host = make("expanded")
        host.leftPanel.panel = "search"
        host.panels.open("search")
        const p = host.leftPanel
        verify(p.floating)
        compare(p.width, 1000)
        compare(part(p, "panelBackground").width, 250)
        const dismiss = part(p, "panelDismissArea")
        verify(dismiss.visible)
        compare(dismiss.x, 250)
        compare(dismiss.width, 750)
        verify(p.panels.canDock)
        verify(part(p, "panelEdge").visible)
        const chip = part(p, "panelModeToggle")
        compare(chip.text, "Dock panel beside the book")
        verify(chip.iconSource.toString().endsWith("panel-beside.svg"))
        // The floating panel took the keyboard from the book.
        verify(p.activeFocus)
        mouseClick(p, 600, 300, data.button)
        compare(host.panels.left, "")
        verify(!p.visible)
    }

    function test_floatingNoRoom() {
        const host = make("expanded")
        host.width = 500
        host.panels.viewportWidth = 500
        host.leftPanel.panel = "search"
        host.panels.open("search")
        verify(host.leftPanel.floating)
        verify(!host.panels.canDock)
        verify(!part(host.leftPanel, "panelEdge").visible)
        verify(!part(host.leftPanel, "panelModeToggle").visible)
    }

    function test_expanded() {
        const host = make("expanded")
        host.panels.open("highlights")
        const p = host.rightPanel
        verify(!p.edged)
        compare(p.x, 0)
        compare(p.width, 1000)
        compare(part(p, "panelBackground").width, 1000)
        verify(!part(p, "panelShadow").visible)
        verify(!part(p, "panelEdge").visible)
        verify(!part(p, "panelDismissArea").visible)
        const chip = part(p, "panelModeToggle")
        verify(chip.visible)
        compare(chip.width, Theme.size.toolButton)
        compare(chip.x + chip.width, 1000 - Theme.spacing.l)
        compare(chip.y, Theme.spacing.xs)
        compare(part(p, "panelModeToggleFace").border.width, Theme.size.border)
        verify(chip.iconSource.toString().endsWith("panel-dock.svg"))
        mouseClick(chip)
        compare(host.panels.preference, "docked")
        compare(saveSpy.count, 1)
        verify(p.docked)
    }

    Component {
        id: onePanelComponent
        Item {
            property alias panels: onePanelState
            property alias panel: onePanel
            width: 1000
            height: 600

            ReaderPanels {
                id: onePanelState
                viewportWidth: 1000
            }
            ReaderPanel {
                id: onePanel
                panels: onePanelState
                panel: "contents"
            }
        }
    }

    // Opened over the book, a panel takes the keys, and a screen reader
    // says where they went: to the panel, by its name.
    function test_panelTakingTheKeysIsNamed_data() {
        return [
            { tag: "contents", name: "Contents" },
            { tag: "highlights", name: "Highlights" },
            { tag: "search", name: "Search" }
        ]
    }

    function test_panelTakingTheKeysIsNamed(data) {
        const host = createTemporaryObject(onePanelComponent, testCase)
        verify(host)
        host.panel.panel = data.tag
        host.panels.restore({ layout: "expanded" })
        AccessibleProbe.recordFocusEvents(true)
        try {
            host.panels.open(data.tag)
            tryVerify(() => host.panel.activeFocus, 2000)
            tryVerify(() => AccessibleProbe.focusEvents().length > 0, 2000)
            const told = AccessibleProbe.focusEvents()
            compare(told.map(e => e.name), [data.name])
            compare(AccessibleProbe.of(host.panel).name, data.name)
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    function test_chipDocked() {
        const host = make()
        host.panels.open("contents")
        const chip = part(host.leftPanel, "panelModeToggle")
        mouseMove(chip, 5, 5)
        tryVerify(() => chip.hovered)
        tryVerify(() => chip.ToolTip.visible, 2000)
        mouseClick(chip)
        compare(host.panels.preference, "expanded")
        compare(host.panels.front, "left")
        compare(saveSpy.count, 1)
        verify(!host.leftPanel.docked)
    }

    function test_dragLeft() {
        const host = make()
        host.panels.open("contents")
        const p = host.leftPanel
        const edge = part(p, "panelEdge")
        const start = edge.mapToItem(testCase, 4, 100)
        mousePress(testCase, start.x, start.y)
        mouseMove(testCase, start.x + 10, start.y)
        mouseMove(testCase, start.x + 30, start.y)
        compare(p.panelWidth, 280)
        compare(host.panels.leftWidth, 250)
        compare(saveSpy.count, 0)
        mouseRelease(testCase, start.x + 30, start.y)
        compare(saveSpy.count, 1)
        compare(host.panels.leftWidth, 280)
        compare(p.panelWidth, 280)
    }

    function test_dragRightClamps() {
        const host = make()
        host.panels.open("highlights")
        const p = host.rightPanel
        const edge = part(p, "panelEdge")
        const start = edge.mapToItem(testCase, 4, 100)
        mousePress(testCase, start.x, start.y)
        mouseMove(testCase, start.x + 30, start.y)
        compare(p.panelWidth, 240)
        mouseMove(testCase, start.x - 500, start.y)
        compare(p.panelWidth, host.panels.maxDragWidth("right"))
        mouseMove(testCase, start.x + 500, start.y)
        compare(p.panelWidth, 240)
        mouseRelease(testCase, start.x - 500, start.y)
        compare(saveSpy.count, 1)
        compare(host.panels.rightWidth, 400)
    }

    function test_clickAndDoubleClick() {
        const host = make()
        host.panels.setFraction("left", 0.3)
        saveSpy.clear()
        host.panels.open("contents")
        const edge = part(host.leftPanel, "panelEdge")
        mouseClick(edge, 4, 100)
        compare(saveSpy.count, 0)
        wait(600)
        mouseDoubleClickSequence(edge, 4, 100)
        compare(saveSpy.count, 1)
        compare(host.panels.leftFraction, 0.25)
        compare(host.leftPanel.panelWidth, 250)
    }

    function test_keys_data() {
        return [
            { tag: "left grow", panel: "contents", key: Qt.Key_Right, want: 266 },
            { tag: "left shrink", panel: "contents", key: Qt.Key_Left, want: 240 },
            { tag: "left home", panel: "contents", key: Qt.Key_Home, want: 240 },
            { tag: "left end", panel: "contents", key: Qt.Key_End, want: 400 },
            { tag: "right grow", panel: "highlights", key: Qt.Key_Left, want: 266 },
            { tag: "right shrink", panel: "highlights", key: Qt.Key_Right, want: 240 },
            { tag: "up not taken", panel: "contents", key: Qt.Key_Up, want: -1 }
        ]
    }
    function test_keys(data) {
        const host = make()
        host.panels.open(data.panel)
        const p = data.panel === "contents" ? host.leftPanel : host.rightPanel
        const edge = part(p, "panelEdge")
        edge.forceActiveFocus()
        keyClick(data.key)
        if (data.want < 0) {
            compare(saveSpy.count, 0)
            return
        }
        compare(saveSpy.count, 1)
        compare(p.panelWidth, data.want)
    }

    function test_escape() {
        const host = make()
        host.panels.open("contents")
        keyClick(Qt.Key_Escape)
        compare(host.panels.left, "contents")
        part(host.leftPanel, "panelEdge").forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(host.panels.left, "")
    }

    // A docked panel that turns expanded as the reader narrows takes the
    // keyboard, into the field inside it.
    function test_narrowingTakesFocus() {
        const host = make()
        host.panels.open("contents")
        verify(host.bookInput.activeFocus)
        host.panels.viewportWidth = 500
        verify(!host.leftPanel.docked)
        verify(host.leftPanel.activeFocus)
        verify(findChild(host.leftPanel, "leftField").activeFocus)
        keyClick(Qt.Key_Escape)
        compare(host.panels.left, "")
    }

    // Pointer input on the panel stays there.
    function test_panelKeepsInput() {
        const host = make()
        host.panels.open("contents")
        mouseClick(host.leftPanel, 100, 300)
        verify(host.bookInput.activeFocus)
        compare(host.panels.left, "contents")
    }
}
