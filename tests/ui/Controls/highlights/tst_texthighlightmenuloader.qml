import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import PaperloomTest
import Themes

TestCase {
    id: testCase
    name: "TextHighlightMenuLoader"
    width: 800
    height: 600
    visible: true
    when: windowShown

    ListModel { id: colours; ListElement { color: "#ff0000"; timestamp: 1 } }

    Component {
        id: hostComponent
        Item {
            width: 500
            height: 400
            property alias loader: loader
            TextHighlightMenuLoader {
                id: loader
                highlightColorsModel: colours
            }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    // A view's menu with the note editor that its note action opens, as the
    // readers wire the two.
    Component {
        id: noteHostComponent
        Item {
            width: 500
            height: 400
            property alias loader: menuLoader
            property alias note: noteLoader
            TextHighlightMenuLoader {
                id: menuLoader
                highlightColorsModel: colours
            }
            NoteCreateEditPopup { id: noteLoader }
            Connections {
                target: menuLoader.item
                function onNoteUpdateRequested() {
                    noteLoader.quoteText = "a quote"
                    noteLoader.active = true
                }
            }
        }
    }

    function make() {
        return createTemporaryObject(hostComponent, testCase).loader
    }

    // Opened at a selection made with the pointer, or at a highlight, the
    // menu takes the keys, and a screen reader hears where they went: to
    // the menu, by its name.
    function test_openedMenuIsToldByName_data() {
        return [
            { tag: "selection", existing: false, name: "Selection" },
            { tag: "highlight", existing: true, name: "Highlight" }
        ]
    }

    function test_openedMenuIsToldByName(data) {
        const loader = make()
        AccessibleProbe.recordFocusEvents(true)
        try {
            if (data.existing)
                loader.openForExistingHighlight()
            else
                loader.openMenu()
            tryVerify(() => loader.item && loader.item.opened, 2000)
            const told = () => JSON.stringify(AccessibleProbe.focusEvents())
            tryVerify(() => AccessibleProbe.focusEvents().some(e => e.name === data.name), 2000, told())
            verify(AccessibleProbe.focusEvents().every(e => e.name !== ""), told())
            compare(AccessibleProbe.of(loader.item).name, data.name)
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    function test_correctPosition_data() {
        // The menu for a new selection is 270 + 36 wide and 60 high.
        return [
            { tag: "fits", at: Qt.point(10, 10), top: 0, want: Qt.point(10, 10) },
            { tag: "ends on the edges", at: Qt.point(500 - 306, 400 - 60), top: 0, want: Qt.point(194, 340) },
            { tag: "too far right", at: Qt.point(300, 10), top: 0, want: Qt.point(194, 10) },
            { tag: "below goes above the line", at: Qt.point(10, 380), top: 350, want: Qt.point(10, 290) },
            { tag: "line below the bottom", at: Qt.point(10, 380), top: 500, want: Qt.point(10, 340) },
            { tag: "no room above", at: Qt.point(10, 380), top: 30, want: Qt.point(10, 0) },
            { tag: "negative", at: Qt.point(-5, -7), top: 0, want: Qt.point(0, 0) },
        ]
    }

    function test_correctPosition(data) {
        const loader = make()
        loader.positionInWindow = data.at
        loader.highlightedRowTopInViewY = data.top
        loader.openMenu()
        verify(loader.item)
        compare(loader.item.implicitWidth, 306)
        compare(loader.positionInWindow, data.want)
        compare(loader.correctPositionOnTableView(), data.want)
        compare(loader.item.x, data.want.x)
        compare(loader.item.y, data.want.y)
    }

    function test_withoutMenuOnlyClamps() {
        const loader = make()
        loader.positionInWindow = Qt.point(-3, 9000)
        compare(loader.correctPositionOnTableView(), Qt.point(0, 9000))
        compare(loader.positionInWindow, Qt.point(0, 9000))
    }

    function test_openAndCloseDropsOnNextPass() {
        const loader = make()
        const asked = createTemporaryObject(spyComponent, testCase, { target: loader, signalName: "highlightColorsRequested" })
        loader.openMenu()
        compare(asked.count, 1)
        const menu = loader.item
        verify(menu.opened || menu.visible)
        loader.openMenu()  // already open: asks again, changes nothing else
        compare(asked.count, 2)
        compare(loader.item, menu)
        let readInClosed = null
        menu.closed.connect(() => readInClosed = loader.item ? loader.item.selectedColor : "gone")
        menu.selectedColor = "#00ff00"
        menu.close()
        tryVerify(() => readInClosed !== null)
        compare(String(readInClosed), "#00ff00")
        tryCompare(loader, "active", false)
        compare(loader.item, null)
    }

    function test_menuReopenedInTheSamePassIsKept() {
        const loader = make()
        loader.openMenu()
        const menu = loader.item
        tryCompare(menu, "opened", true)
        let closedCount = 0
        menu.closed.connect(() => ++closedCount)
        menu.close()
        compare(closedCount, 1)
        // Opened again before the deferred drop runs.
        menu.open()
        wait(50)
        verify(loader.active)
        compare(loader.item, menu)
    }

    function test_existingHighlight() {
        const loader = make()
        loader.openMenu()
        const first = loader.item
        loader.openForExistingHighlight()
        verify(loader.item !== null)
        verify(loader.item !== first)
        verify(loader.item.highlightEditingMode)
        compare(loader.item.contentWidth, 304)
        loader.setInitColor("#123456")
        compare(String(loader.item.initColor), "#123456")
    }

    function test_asynchronousExistingHighlight() {
        const loader = make()
        loader.asynchronous = true
        loader.openForExistingHighlight()
        verify(loader.active)
        // Made over later passes; switched to the editing row once loaded.
        tryVerify(() => loader.item !== null && loader.item.opened)
        verify(loader.item.highlightEditingMode)
        compare(loader.item.contentWidth, 304)
    }

    function test_pickerRefits() {
        const loader = make()
        loader.positionInWindow = Qt.point(300, 300)
        loader.highlightedRowTopInViewY = 290
        loader.openMenu()
        compare(loader.item.y, 300)
        const wheel = findChild(loader.item.contentItem, "colorWheelMenuItem")
        mouseClick(wheel)
        // 200 + 36 wide, 336 + 40 high: above the line, then against the top.
        compare(loader.item.x, 194)  // the point was already corrected in place
        compare(loader.item.y, 0)
    }

    // The note action's name shows under the pointer; once the action has
    // opened the note editor (over the menu, which stays), the name is no
    // longer drawn over it.
    function test_noteActionNameGoesWithTheMenu() {
        const host = createTemporaryObject(noteHostComponent, testCase)
        host.loader.positionInWindow = Qt.point(20, 20)
        host.loader.openForExistingHighlight()
        const menu = host.loader.item
        tryCompare(menu, "opened", true)
        const noteItem = findChild(menu.contentItem, "noteMenuItem")
        verify(noteItem)
        mouseMove(noteItem, noteItem.width / 2, noteItem.height / 2)
        tryVerify(() => noteItem.ToolTip.visible && noteItem.ToolTip.toolTip.opened, 3000, "the name shows")
        const tip = noteItem.ToolTip.toolTip
        compare(tip.text, "Create or edit note")
        mouseClick(noteItem)
        tryVerify(() => host.note.item !== null && host.note.item.opened, 3000, "the note editor opens")
        tryVerify(() => !tip.visible, 3000, "the name is gone")
        // And it does not come back while the editor is open over the menu,
        // the pointer still where the action was.
        wait(Theme.duration.slow + 200)
        verify(!tip.visible)
        host.note.active = false
        menu.close()
        tryCompare(host.loader, "active", false)
    }
}
