import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "SelectField"
    width: 400
    height: 800
    visible: true
    when: windowShown

    Component {
        id: fieldComponent
        SelectField {
            width: 200
            placeholderText: "Pick"
        }
    }

    SignalSpy { id: chosenSpy; signalName: "chosen" }

    function makeField(props) {
        const field = createTemporaryObject(fieldComponent, testCase, props)
        verify(field)
        chosenSpy.clear()
        chosenSpy.target = field
        return field
    }

    function selectText(field) {
        return findChild(field, "selectText")
    }

    function boldItems(field) {
        const result = []
        for (let i = 0; i < field.menu.count; ++i) {
            if (field.menu.itemAt(i).font.weight === Font.DemiBold)
                result.push(i)
        }
        return result
    }

    function test_strictMatching_data() {
        return [
            { tag: "number versus string", options: [{ value: "1", text: "One" }, { value: "2", text: "Two" }],
              current: 1, index: -1, shown: "Pick", bold: [] },
            { tag: "string matches string", options: [{ value: "1", text: "One" }, { value: "2", text: "Two" }],
              current: "2", index: 1, shown: "Two", bold: [1] },
            { tag: "duplicates: the first wins", options: [{ value: 5, text: "A" }, { value: 5, text: "B" }],
              current: 5, index: 0, shown: "A", bold: [0] },
            { tag: "unset", options: [{ value: 0, text: "Zero" }],
              current: undefined, index: -1, shown: "Pick", bold: [] },
            { tag: "empty list", options: [], current: 1, index: -1, shown: "Pick", bold: [] },
        ]
    }

    function test_strictMatching(data) {
        const field = makeField({ options: data.options, currentValue: data.current })
        compare(field.currentIndex, data.index)
        compare(selectText(field).text, data.shown)
        compare(selectText(field).color, data.index < 0 ? ThemeScope.color.textMuted : ThemeScope.color.text)
        compare(field.Accessible.description, data.index < 0 ? "" : data.shown)
        compare(field.Accessible.name, "Pick")
        compare(field.menu.count, data.options.length)
        compare(boldItems(field), data.bold)
    }

    function test_keys_data() {
        const strings = [{ value: "1", text: "One" }, { value: "2", text: "Two" }, { value: "3", text: "Three" }]
        return [
            { tag: "nothing chosen: up picks the last", options: strings, current: 1, key: Qt.Key_Up, emitted: ["3"] },
            { tag: "nothing chosen: down picks the first", options: strings, current: 1, key: Qt.Key_Down, emitted: ["1"] },
            { tag: "up from the middle", options: strings, current: "2", key: Qt.Key_Up, emitted: ["1"] },
            { tag: "no wrap at the top", options: strings, current: "1", key: Qt.Key_Up, emitted: [] },
            { tag: "no wrap at the bottom", options: strings, current: "3", key: Qt.Key_Down, emitted: [] },
            { tag: "empty list: up", options: [], current: undefined, key: Qt.Key_Up, emitted: [] },
            { tag: "empty list: down", options: [], current: undefined, key: Qt.Key_Down, emitted: [] },
        ]
    }

    function test_keys(data) {
        const field = makeField({ options: data.options, currentValue: data.current })
        field.forceActiveFocus()
        keyClick(data.key)
        compare(chosenSpy.count, data.emitted.length)
        for (let i = 0; i < data.emitted.length; ++i)
            compare(chosenSpy.signalArguments[i][0], data.emitted[i])
        // The keys never open the menu nor change what is shown.
        verify(!field.menu.visible)
        compare(field.currentValue, data.current)
    }

    function test_pickingInTheMenu() {
        const field = makeField({ options: [{ value: 1, text: "One" }, { value: 2, text: "Two" }], currentValue: 1 })
        mouseClick(field)
        tryCompare(field.menu, "opened", true)
        // The current option: the menu closes, nothing is reported.
        field.menu.itemAt(0).triggered()
        tryCompare(field.menu, "visible", false)
        compare(chosenSpy.count, 0)

        mouseClick(field)
        tryCompare(field.menu, "opened", true)
        field.menu.itemAt(1).triggered()
        tryCompare(field.menu, "visible", false)
        compare(chosenSpy.count, 1)
        compare(chosenSpy.signalArguments[0][0], 2)
        // The owner did not take the pick: the old choice still shows.
        compare(selectText(field).text, "One")
        compare(boldItems(field), [0])
    }

    function test_newOptionsReplaceTheItems() {
        const field = makeField({ options: [{ value: 1, text: "One" }, { value: 2, text: "Two" }] })
        compare(field.menu.count, 2)
        field.options = [{ value: "a", text: "A" }, { value: "b", text: "B" }, { value: "c", text: "C" }]
        compare(field.menu.count, 3)
        compare(field.menu.itemAt(2).text, "C")
    }

    // Options tall enough for a menu of the 320 px cap.
    function manyOptions() {
        const list = []
        for (let i = 0; i < 40; ++i)
            list.push({ value: i, text: "Option " + i })
        return list
    }

    function test_placement_data() {
        // The window is 800 high and the field 40.
        return [
            { tag: "200 under, 560 over: over", y: 560, menuY: -320 },
            { tag: "exactly 320 under: under", y: 440, menuY: 40 },
            { tag: "plenty under", y: 0, menuY: 40 },
            { tag: "equal room on both sides: under", y: 380, menuY: 40 },
            { tag: "less room under than the menu and than over: over", y: 500, menuY: -320 },
        ]
    }

    function test_placement(data) {
        const field = makeField({ options: manyOptions(), y: data.y })
        compare(field.height, 40)
        mouseClick(field)
        tryCompare(field.menu, "opened", true)
        compare(field.menu.height, 320)
        compare(field.menu.y, data.menuY)
        compare(field.menu.x, 0)
        field.menu.close()
        tryCompare(field.menu, "visible", false)
    }

    function test_openAtTheChosenItem() {
        const field = makeField({ options: manyOptions(), currentValue: 30 })
        mouseClick(field)
        tryCompare(field.menu, "opened", true)
        const list = field.menu.contentItem
        const item = field.menu.itemAt(30)
        const centre = item.y + item.height / 2 - list.contentY
        verify(Math.abs(centre - list.height / 2) <= item.height, "chosen item near the centre: " + centre)
    }

    function test_borderColours() {
        const field = makeField({ options: [{ value: 1, text: "One" }] })
        compare(field.background.border.color, Qt.color("transparent"))
        field.forceActiveFocus()
        compare(field.background.border.color, ThemeScope.color.accentBorder)
        field.error = true
        compare(field.background.border.color, ThemeScope.color.danger)
    }

    function test_longTextWidensOnlyTheMenu() {
        const longText = "A very long option text that does not fit into the field at all"
        const field = makeField({ options: [{ value: 1, text: longText }], currentValue: 1 })
        compare(selectText(field).truncated, true)
        verify(field.menu.width > field.width)
    }
}
