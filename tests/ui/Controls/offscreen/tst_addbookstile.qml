import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "AddBooksTile"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component {
        id: tileComponent
        AddBooksTile { width: 140; contentType: "book" }
    }
    Component {
        id: pairComponent
        Column {
            property alias tile: tile
            Rectangle { width: 10; height: 10; focus: true; activeFocusOnTab: true }
            AddBooksTile { id: tile; width: 140; contentType: "book" }
        }
    }
    SignalSpy { id: clickSpy; signalName: "clicked" }

    function test_text_data() {
        return [
            { tag: "article", type: "article", text: "Add Articles" },
            { tag: "book", type: "book", text: "Add Books" },
            { tag: "empty", type: "", text: "Add Content" },
            { tag: "Book", type: "Book", text: "Add Content" },
        ]
    }
    function test_text(data) {
        const tile = createTemporaryObject(tileComponent, testCase, { contentType: data.type })
        compare(tile.text, data.text)
        compare(tile.Accessible.name, data.text)
        compare(tile.Accessible.role, Accessible.Button)
    }

    function test_height_data() {
        return [
            { tag: "140", width: 140, height: 201 },
            { tag: "40", width: 40, height: 58 },
            { tag: "92", width: 92, height: 132 },
            { tag: "0", width: 0, height: 0 },
        ]
    }
    function test_height(data) {
        const tile = createTemporaryObject(tileComponent, testCase, { width: data.width })
        compare(tile.implicitHeight, data.height)
        compare(tile.height, data.height)
    }

    function test_focusRingFromKeyboardOnly() {
        const pair = createTemporaryObject(pairComponent, testCase)
        const tile = pair.tile
        mouseClick(tile)
        verify(tile.activeFocus)
        compare(tile.background.border.width, 0)
        tile.focus = false
        pair.children[0].forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(tile.activeFocus)
        verify(tile.visualFocus)
        compare(tile.background.border.width, 4)
        compare(tile.background.border.color, Theme.color.focusRing)
        pair.children[0].forceActiveFocus()
        compare(tile.background.border.width, 0)
    }

    function test_keys() {
        const pair = createTemporaryObject(pairComponent, testCase)
        const tile = pair.tile
        clickSpy.clear()
        clickSpy.target = tile
        pair.children[0].forceActiveFocus()
        keyClick(Qt.Key_Tab)
        // Return and Enter press it as Space does.
        keyClick(Qt.Key_Return)
        compare(clickSpy.count, 1)
        keyClick(Qt.Key_Enter)
        compare(clickSpy.count, 2)
        keyClick(Qt.Key_Space)
        compare(clickSpy.count, 3)
        mouseClick(tile)
        compare(clickSpy.count, 4)
    }
}
