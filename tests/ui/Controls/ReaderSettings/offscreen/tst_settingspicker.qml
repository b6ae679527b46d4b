import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtTest
import Controls
import Themes

// The settings picker: the current option matched strictly, reports without
// changing itself, the disabled option listed but never chosen.
TestCase {
    id: testCase
    name: "SettingsPicker"
    width: 400
    height: 600
    visible: true
    when: windowShown

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: pickerComponent
        ColumnLayout {
            property alias picker: picker
            property alias start: start
            x: 20
            y: 20
            width: 248
            spacing: 0
            Rectangle { id: start; implicitWidth: 10; implicitHeight: 10; activeFocusOnTab: true }
            SettingsPicker {
                id: picker
                options: [
                    { text: "One", value: 1 },
                    { text: "Two", value: "2" },
                    { text: "Locked", value: "locked", enabled: false },
                    { text: "Serif", value: "serif", family: "Noto Serif" },
                    { text: "Null enabled", value: "n", enabled: null },
                ]
            }
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function make(props) {
        const host = createTemporaryObject(pickerComponent, testCase)
        for (const key in props)
            host.picker[key] = props[key]
        waitForRendering(host)
        return host
    }

    function row(picker, i) {
        return findChild(picker.list.contentItem, "pickerOption" + i)
    }

    function test_current_data() {
        return [
            { tag: "number", value: 1, text: "One", chosen: [0] },
            { tag: "2 is not \"2\"", value: 2, text: "", chosen: [] },
            { tag: "\"2\"", value: "2", text: "Two", chosen: [1] },
            { tag: "not set", value: undefined, text: "", chosen: [] },
            { tag: "disabled current", value: "locked", text: "Locked", chosen: [2] },
            { tag: "family", value: "serif", text: "Serif", chosen: [3], family: "Noto Serif" },
            { tag: "null enabled is enabled", value: "n", text: "Null enabled", chosen: [4] },
        ]
    }

    function test_current(data) {
        const host = make({ currentValue: data.value })
        const picker = host.picker
        compare(picker.text, data.text)
        compare(picker.current === null, data.chosen.length === 0)
        compare(findChild(picker, "pickerText").font.family, data.family ?? "Quicksand")
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        for (let i = 0; i < 5; ++i) {
            const option = row(picker, i)
            compare(option.chosen, data.chosen.indexOf(i) !== -1, "row " + i)
            compare(option.Accessible.selected, data.chosen.indexOf(i) !== -1)
        }
        compare(row(picker, 2).enabled, false)
        compare(row(picker, 4).enabled, true)
        compare(row(picker, 3).contentItem.font.family, "Noto Serif")
        // Chosen rows are accent, disabled or not.
        compare(row(picker, 2).contentItem.color, data.chosen.indexOf(2) !== -1 ? Theme.color.accent : Theme.color.text)
    }

    function test_clickReportsAndKeepsTheValue() {
        const host = make({ currentValue: 1 })
        const picker = host.picker
        const chosen = spy(picker, "chosen")
        let openWhenChosen = null
        picker.chosen.connect(() => openWhenChosen = picker.list.visible)
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        mouseClick(row(picker, 1))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "2")
        compare(openWhenChosen, false)
        compare(picker.list.visible, false)
        // Not applied by the owner: still the old option.
        compare(picker.text, "One")
        compare(picker.currentValue, 1)
    }

    function test_disabledOptionNeverChosen() {
        const host = make({ currentValue: 1 })
        const picker = host.picker
        const chosen = spy(picker, "chosen")
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        mouseClick(row(picker, 2))
        compare(chosen.count, 0)
        compare(picker.list.opened, true)
        // Nor by the keyboard: Tab passes it by.
        const first = row(picker, 1)
        first.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(!row(picker, 2).activeFocus)
        verify(row(picker, 3).activeFocus)
        keyClick(Qt.Key_Space)
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "serif")
    }

    function test_pillTogglesTheList() {
        const host = make({ currentValue: 1 })
        const picker = host.picker
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        compare(picker.list.y, picker.height + 8)
        mouseClick(picker)
        tryCompare(picker.list, "visible", false)
        // A press elsewhere closes it without a choice.
        const chosen = spy(picker, "chosen")
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        mouseClick(testCase, 390, 590)
        tryCompare(picker.list, "visible", false)
        compare(chosen.count, 0)
    }

    function test_focusByTabAndBackAfterEscape() {
        const host = make({ currentValue: "2" })
        const picker = host.picker
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        verify(!picker.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(picker.list, "visible", false)
        host.start.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(picker.activeFocus)
        verify(picker.visualFocus)
        compare(picker.background.border.width, 4)
        keyClick(Qt.Key_Space)
        tryCompare(picker.list, "opened", true)
        // The list has the keyboard while open.
        verify(picker.list.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(picker.list, "visible", false)
        verify(picker.activeFocus, "the pill did not get the focus back")
        verify(picker.visualFocus)
    }

    function test_longListScrollsTheCurrentIntoView() {
        const options = []
        for (let i = 0; i < 30; ++i)
            options.push({ text: "Option " + i, value: i })
        const host = make({ options: options, currentValue: 25 })
        const picker = host.picker
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        const view = picker.list.contentItem
        compare(picker.list.height, Theme.size.settingsPickerListHeight)
        const current = row(picker, 25)
        verify(current)
        verify(current.y >= view.contentY - 0.5)
        verify(current.y + current.height <= view.contentY + view.height + 0.5)
        // Stops at its ends.
        compare(view.boundsBehavior, Flickable.StopAtBounds)
    }

    function test_sameValueTwice() {
        const host = make({ options: [{ text: "First", value: "x" }, { text: "Second", value: "x" },
                                      { text: "Third", value: "y" }], currentValue: "x" })
        const picker = host.picker
        compare(picker.text, "First")
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        verify(row(picker, 0).chosen && row(picker, 1).chosen && !row(picker, 2).chosen)
    }

    function test_emptyOptions() {
        const host = make({ options: [], currentValue: 1 })
        const picker = host.picker
        compare(picker.text, "")
        compare(picker.current, null)
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        compare(picker.list.width, Theme.size.settingsPickerList)
        compare(picker.list.height, 16)
    }
}
