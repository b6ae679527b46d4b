import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "MenuSelect"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component {
        id: selectComponent
        MenuSelect { x: 50; y: 20 }
    }

    SignalSpy { id: chosenSpy; signalName: "chosen" }

    function makeSelect(props) {
        const select = createTemporaryObject(selectComponent, testCase, props || {})
        verify(select)
        chosenSpy.clear()
        chosenSpy.target = select
        return select
    }

    function itemTexts(select) {
        const texts = []
        for (let i = 0; i < select.menu.count; ++i)
            texts.push(select.menu.itemAt(i).text)
        return texts
    }

    function test_matching_data() {
        const sorts = [{ value: "title", text: "Title" }, { value: "author", text: "Author" }]
        return [
            { tag: "chosen option", options: sorts, current: "author", marker: " ↓", text: "Author", items: ["Title", "Author ↓"] },
            { tag: "no match", options: sorts, current: "date", marker: " ↓", text: "", items: ["Title", "Author"] },
            { tag: "the empty value is a value", options: [{ value: "", text: "All" }, { value: "x", text: "X" }],
              current: "", marker: "*", text: "All", items: ["All*", "X"] },
            { tag: "numbers never match text", options: [{ value: 1, text: "One" }], current: "1", marker: "*",
              text: "", items: ["One"] },
            { tag: "duplicates: first name, both marked", options: [{ value: "a", text: "First" }, { value: "a", text: "Second" }],
              current: "a", marker: "*", text: "First", items: ["First*", "Second*"] },
            { tag: "empty marker", options: sorts, current: "title", marker: "", text: "Title", items: ["Title", "Author"] },
            { tag: "no options", options: [], current: "", marker: "*", text: "", items: [] },
        ]
    }

    function test_matching(data) {
        const select = makeSelect({ options: data.options, currentValue: data.current, marker: data.marker })
        compare(select.text, data.text)
        compare(select.Accessible.name, data.text)
        compare(itemTexts(select), data.items)
    }

    function test_objectNames() {
        const select = makeSelect({ options: [{ value: "title", text: "Title" }] })
        compare(select.menu.objectName, "selectMenu")
        compare(select.menu.itemAt(0).objectName, "option:title")
    }

    function test_chooseAndReopen() {
        const select = makeSelect({ options: [{ value: "title", text: "Title" }, { value: "author", text: "Author" }],
                                    currentValue: "title" })
        mouseClick(select)
        tryCompare(select.menu, "opened", true)
        compare(select.menu.y, select.height)
        compare(select.menu.x, -select.menu.leftPadding)
        // Clicking does not give it focus.
        verify(!select.activeFocus)
        select.menu.itemAt(0).triggered()
        tryCompare(select.menu, "visible", false)
        // The current one again is reported too.
        compare(chosenSpy.count, 1)
        compare(chosenSpy.signalArguments[0][0], "title")
        compare(select.currentValue, "title")
    }

    function test_tabUnderlines() {
        const select = makeSelect({ options: [{ value: "title", text: "Title" }], currentValue: "title" })
        const label = select.contentItem.children[0]
        verify(!label.font.underline)
        select.forceActiveFocus(Qt.TabFocusReason)
        verify(select.visualFocus)
        verify(label.font.underline)
    }

    function test_optionsReplacedWhileOpen() {
        const select = makeSelect({ options: [{ value: "a", text: "A" }] })
        select.menu.open()
        tryCompare(select.menu, "opened", true)
        select.options = [{ value: "b", text: "B" }, { value: "c", text: "C" }]
        compare(itemTexts(select), ["B", "C"])
        select.menu.close()
    }
}
