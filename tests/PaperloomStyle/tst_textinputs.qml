import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "TextInputs"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component { id: fieldComponent; TextField { placeholderText: "Search" } }
    Component { id: areaComponent; TextArea { placeholderText: "Write a note" } }
    Component {
        id: twoAreasComponent
        Column {
            property alias first: first
            property alias second: second
            property alias field: field
            property alias keys: keys
            TextArea { id: first; text: "first area" }
            TextArea { id: second; text: "second area" }
            TextField { id: field; text: "focused" }
            // A focused item that takes keys of its own, as a list does.
            Item {
                id: keys
                width: 10
                height: 10
                property var pressed: []
                Keys.onPressed: (event) => {
                    if (event.key !== Qt.Key_Control)
                        pressed.push(event.key + (event.modifiers & Qt.ControlModifier ? "+ctrl" : ""))
                    event.accepted = true
                }
            }
        }
    }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    function placeholderOf(control) {
        for (let i = 0; i < control.children.length; ++i) {
            if (control.children[i].text === control.placeholderText && control.children[i] !== control.background)
                return control.children[i]
        }
        return null
    }

    // length × pre-edit × focus × alignment, for both inputs.
    function test_placeholderVisibility_data() {
        const rows = []
        for (const kind of ["field", "area"]) {
            const c = kind === "field" ? fieldComponent : areaComponent
            rows.push({ tag: kind + " empty", component: c, text: "", focus: false, align: Text.AlignLeft, visible: true })
            rows.push({ tag: kind + " empty focused", component: c, text: "", focus: true, align: Text.AlignLeft, visible: true })
            rows.push({ tag: kind + " empty focused right", component: c, text: "", focus: true, align: Text.AlignRight, visible: true })
            rows.push({ tag: kind + " empty focused centred", component: c, text: "", focus: true, align: Text.AlignHCenter, visible: false })
            rows.push({ tag: kind + " empty centred", component: c, text: "", focus: false, align: Text.AlignHCenter, visible: true })
            rows.push({ tag: kind + " text", component: c, text: "a", focus: false, align: Text.AlignLeft, visible: false })
        }
        return rows
    }

    function test_placeholderVisibility(data) {
        const control = createTemporaryObject(data.component, testCase,
                                              { text: data.text, horizontalAlignment: data.align })
        if (data.focus)
            control.forceActiveFocus()
        const placeholder = placeholderOf(control)
        verify(placeholder)
        compare(placeholder.visible, data.visible)
        compare(placeholder.x, 17)
        compare(placeholder.elide, Text.ElideRight)
        // A field's placeholder is read: the readable muted text.
        same(placeholder.color, data.component === fieldComponent ? Theme.color.textMutedReadable
                                                                  : Theme.color.textMuted, "placeholder")
    }

    // Composition by an input method is covered by tst_textinputpreedit.
    function test_placeholderFollowsTyping() {
        const field = createTemporaryObject(fieldComponent, testCase)
        field.forceActiveFocus()
        const placeholder = placeholderOf(field)
        verify(placeholder.visible)
        keyClick(Qt.Key_A)
        verify(!placeholder.visible)
        keyClick(Qt.Key_Backspace)
        verify(placeholder.visible)
    }

    // error wins over focus; focus over nothing.
    function test_borderOrder_data() {
        const c = Theme.color
        const rows = []
        for (const kind of ["field", "area"]) {
            const comp = kind === "field" ? fieldComponent : areaComponent
            rows.push({ tag: kind + " error focused", component: comp, error: true, focus: true, color: c.danger })
            rows.push({ tag: kind + " error", component: comp, error: true, focus: false, color: c.danger })
            rows.push({ tag: kind + " focused", component: comp, error: false, focus: true, color: c.accentBorder })
            rows.push({ tag: kind + " none", component: comp, error: false, focus: false, color: "transparent" })
        }
        return rows
    }

    function test_borderOrder(data) {
        const control = createTemporaryObject(data.component, testCase, { error: data.error })
        if (data.focus)
            control.forceActiveFocus()
        same(control.background.border.color, data.color, "border")
        compare(control.background.border.width, 1)
    }

    function test_fieldSizes_data() {
        return [
            { tag: "normal", size: "normal", height: 40, pixelSize: 14 },
            { tag: "small", size: "small", height: 32, pixelSize: 12 },
            { tag: "Small", size: "Small", height: 40, pixelSize: 14 },
            { tag: "empty", size: "", height: 40, pixelSize: 14 },
        ]
    }

    function test_fieldSizes(data) {
        const field = createTemporaryObject(fieldComponent, testCase, { size: data.size })
        compare(field.implicitHeight, data.height)
        compare(field.font.pixelSize, data.pixelSize)
        compare(field.implicitWidth, 200)
        field.text = "x".repeat(200)
        compare(field.implicitWidth, 200)
        field.background = null
        compare(field.implicitWidth, Math.max(field.contentWidth, placeholderOf(field).implicitWidth) + 34)
    }

    function test_areaSizes() {
        const area = createTemporaryObject(areaComponent, testCase)
        compare(area.implicitHeight, 40)
        compare(area.leftPadding, 17)
        compare(area.topPadding, 10)
        compare(area.implicitWidth, Math.max(area.contentWidth, placeholderOf(area).implicitWidth) + 34)
        area.text = "one\ntwo\nthree"
        compare(area.implicitHeight, area.contentHeight + 20)
    }

    function actions(area) {
        const menu = area._contextMenu
        const list = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item && item.action)
                list.push(item)
        }
        return list
    }

    // Copy, Cut, Paste, Delete, Select All.
    function test_contextMenuEnabled_data() {
        return [
            { tag: "empty", text: "", select: false, readOnly: false, enabled: [false, false, null, false, false] },
            { tag: "text, no selection", text: "some text", select: false, readOnly: false, enabled: [false, false, null, false, true] },
            { tag: "selection", text: "some text", select: true, readOnly: false, enabled: [true, true, null, true, true] },
            { tag: "read-only selection", text: "some text", select: true, readOnly: true, enabled: [true, false, false, false, true] },
        ]
    }

    function test_contextMenuEnabled(data) {
        const area = createTemporaryObject(areaComponent, testCase, { text: data.text, readOnly: data.readOnly })
        if (data.select)
            area.select(0, 4)
        const items = actions(area)
        compare(items.map(i => i.text), ["Copy", "Cut", "Paste", "Delete", "Select All"])
        for (let i = 0; i < items.length; ++i) {
            const expected = data.enabled[i] === null ? area.canPaste : data.enabled[i]
            compare(items[i].enabled, expected, items[i].text)
        }
    }

    function test_contextMenuActions() {
        const area = createTemporaryObject(areaComponent, testCase, { text: "keep this part" })
        area.select(5, 10)
        const items = actions(area)
        items[3].action.trigger()
        compare(area.text, "keep part")
        items[4].action.trigger()
        compare(area.selectedText, "keep part")
    }

    // The style's menu and items; the actions keep their mnemonics but no
    // key shortcuts; a right click inside the selection opens the menu and
    // keeps the selection for Copy.
    function test_contextMenuOpens() {
        const area = createTemporaryObject(areaComponent, testCase, { text: "keep this part", width: 300 })
        const menu = area._contextMenu
        verify(menu.ThemeScope.popover)
        const items = actions(area)
        compare(items.map(i => i.action.text), ["&Copy", "Cu&t", "&Paste", "De&lete", "Select &All"])
        for (const item of items) {
            verify(item.actionIconName !== undefined, item.text)
            compare(item.action.shortcut, undefined, item.text)
        }
        area.forceActiveFocus()
        area.selectAll()
        mouseClick(area, 40, area.height / 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        compare(area.selectedText, "keep this part")
        verify(items[0].enabled)
        items[0].action.trigger()
        tryCompare(menu, "visible", false)
    }

    // A closed menu's actions must not take keys from the focused item:
    // with both areas holding a selection and the focus elsewhere, Delete
    // and Select All reach the focused item and change neither area.
    function test_shortcutsStayWithFocusedItem_data() {
        return [
            { tag: "field", target: "field" },
            { tag: "item with key handling", target: "keys" },
        ]
    }

    function test_shortcutsStayWithFocusedItem(data) {
        const column = createTemporaryObject(twoAreasComponent, testCase)
        column.first.select(0, 5)
        column.second.select(0, 6)
        const target = column[data.target]
        target.forceActiveFocus()
        verify(target.activeFocus)
        if (data.target === "field")
            column.field.cursorPosition = 0
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Delete)
        if (data.target === "field") {
            compare(column.field.text, "")
        } else {
            compare(column.keys.pressed, [Qt.Key_A + "+ctrl", String(Qt.Key_Delete)])
            compare(column.field.text, "focused")
        }
        compare(column.first.text, "first area")
        compare(column.second.text, "second area")
        compare(column.first.selectedText, "first")
        compare(column.second.selectedText, "second")
    }

    // Areas between other controls, as in the program's forms: a plain
    // one, one scrolled by a flickable of its own (a summary of five
    // rows), and one whose user gives Tab no handling of its own.
    Component {
        id: formComponent
        Column {
            property alias before: before
            property alias plain: plain
            property alias flicked: flicked
            property alias after: after
            TextField { id: before; text: "before" }
            TextArea { id: plain; width: 200; placeholderText: "Summary" }
            Flickable {
                width: 200
                height: 60
                TextArea.flickable: TextArea { id: flicked; placeholderText: "Review" }
            }
            Button { id: after; text: "Confirm" }
        }
    }

    Component {
        id: aloneComponent
        Item {
            property alias area: area
            TextArea { id: area; width: 200 }
        }
    }

    // Tab and Shift+Tab leave every area for the next and the previous
    // control, typing nothing; Return still breaks a line.
    function test_tabLeavesTheArea_data() {
        return [
            { tag: "plain", area: "plain", next: "flicked", previous: "before" },
            { tag: "in a flickable", area: "flicked", next: "after", previous: "plain" },
        ]
    }

    function test_tabLeavesTheArea(data) {
        const form = createTemporaryObject(formComponent, testCase)
        const area = form[data.area]
        area.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_B)
        compare(area.text, "a\nb")
        keyClick(Qt.Key_Tab)
        verify(form[data.next].activeFocus, `Tab goes on to ${data.next}`)
        compare(form[data.next].focusReason, Qt.TabFocusReason)
        compare(area.text, "a\nb")
        area.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(form[data.previous].activeFocus, `Shift+Tab goes back to ${data.previous}`)
        compare(form[data.previous].focusReason, Qt.BacktabFocusReason)
        area.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(form[data.previous].activeFocus, `Backtab goes back to ${data.previous}`)
        compare(area.text, "a\nb")
        compare(form.before.text, "before")
    }

    // An area with nowhere else to go keeps the keys and types no tab.
    function test_tabInALoneAreaTypesNothing() {
        const alone = createTemporaryObject(aloneComponent, testCase)
        alone.area.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        compare(alone.area.text, "a")
    }
}
