import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Toggles"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component { id: checkComponent; CheckBox { text: "Keep the book" } }
    Component { id: radioComponent; RadioButton { text: "Yes" } }
    Component { id: switchComponent; Switch {} }
    Colors { id: reading; dark: false; surface: "#fbf5df"; text: "#684432"; popoverColor: Theme.lightColor }
    Component {
        id: scopedComponent
        Item {
            ThemeScope.color: reading
            CheckBox { text: "Box" }
            RadioButton { text: "Radio" }
            Switch { text: "Switch" }
        }
    }
    Component {
        id: twoBoxesComponent
        Column {
            CheckBox { text: "First" }
            CheckBox { text: "Second" }
        }
    }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    function child(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === name)
                return item.children[i]
        }
        return null
    }

    function test_checkBoxStates_data() {
        const c = Theme.color
        return [
            { tag: "unchecked", state: Qt.Unchecked, white: false, fill: c.fieldFill, border: 0.5, borderColor: Qt.alpha(c.textMuted, 0.4), glow: false, tick: false, bar: false },
            { tag: "unchecked white", state: Qt.Unchecked, white: true, fill: c.coverCheck, border: 0.5, borderColor: c.coverCheckBorder, glow: false, tick: false, bar: false },
            { tag: "partial", state: Qt.PartiallyChecked, white: false, fill: c.accent, border: 0, borderColor: Qt.alpha(c.textMuted, 0.4), glow: true, tick: false, bar: true },
            { tag: "partial white", state: Qt.PartiallyChecked, white: true, fill: c.accent, border: 0, borderColor: c.coverCheckBorder, glow: true, tick: false, bar: true },
            { tag: "checked", state: Qt.Checked, white: false, fill: c.accent, border: 0, borderColor: Qt.alpha(c.textMuted, 0.4), glow: true, tick: true, bar: false },
            { tag: "checked white", state: Qt.Checked, white: true, fill: c.accent, border: 0, borderColor: c.coverCheckBorder, glow: true, tick: true, bar: false },
        ]
    }

    function test_checkBoxStates(data) {
        const box = createTemporaryObject(checkComponent, testCase,
                                          { tristate: true, checkState: data.state, white: data.white })
        const ind = box.indicator
        same(ind.color, data.fill, "fill")
        compare(ind.border.width, data.border)
        same(ind.border.color, data.borderColor, "border")
        // Made only while the box is not unchecked.
        const glow = child(ind, "checkGlow")
        compare(glow !== null, data.glow)
        if (glow) {
            compare(glow.blur, 15)
            compare(glow.radius, 7.5)
            compare(glow.z, -1)
            same(glow.color, Qt.alpha(Theme.color.accent, 0.4), "glow")
        }
        compare(child(ind, "checkTick").visible, data.tick)
        compare(child(ind, "checkPartial").visible, data.bar)
        if (data.bar) {
            compare(child(ind, "checkPartial").width, 7.5)
            compare(child(ind, "checkPartial").height, 2)
        }
    }

    function test_checkBoxLayout_data() {
        return [
            { tag: "text", text: "Keep", mirrored: false },
            { tag: "text mirrored", text: "Keep", mirrored: true },
            { tag: "no text", text: "", mirrored: false },
            { tag: "no text mirrored", text: "", mirrored: true },
        ]
    }

    function test_checkBoxLayout(data) {
        const box = createTemporaryObject(checkComponent, testCase,
                                          { text: data.text, "LayoutMirroring.enabled": data.mirrored })
        const label = box.contentItem
        compare(box.implicitHeight, 21)
        compare(data.mirrored ? label.rightPadding : label.leftPadding, 27)
        compare(data.mirrored ? label.leftPadding : label.rightPadding, 0)
        if (data.text === "") {
            compare(box.implicitWidth, 27)
            compare(box.indicator.x, 6)
            box.width = 100
            compare(box.indicator.x, (100 - 15) / 2)
        } else {
            compare(box.implicitWidth, label.implicitWidth)
            box.width = 200
            compare(box.indicator.x, data.mirrored ? 200 - 15 : 0)
        }
        compare(box.indicator.y, (box.height - 15) / 2)
        box.indicator = null
        compare(label.leftPadding, 0)
        compare(label.rightPadding, 0)
    }

    function test_checkBoxLabel() {
        const box = createTemporaryObject(checkComponent, testCase)
        const label = box.contentItem
        same(label.color, Theme.color.text, "label")
        compare(label.font.family, "Montserrat")
        compare(label.font.pixelSize, 14)
        compare(label.lineHeight, 21)
        compare(label.elide, Text.ElideRight)
        box.enabled = false
        same(label.color, Theme.color.textMuted, "disabled label")
        same(box.indicator.color, Theme.color.fieldFill, "disabled fill")
    }

    // The ring shows for focus from the keyboard, not from a click; it lies
    // under the box, over the glow.
    function test_checkBoxFocusRing() {
        const column = createTemporaryObject(twoBoxesComponent, testCase)
        const first = column.children[0]
        const second = column.children[1]
        const ring = child(second.indicator, "checkFocusRing")
        mouseClick(second)
        verify(second.activeFocus)
        verify(second.checked)
        verify(!ring.visible)
        first.forceActiveFocus(Qt.MouseFocusReason)
        keyClick(Qt.Key_Tab)
        verify(second.activeFocus)
        verify(ring.visible)
        compare(ring.border.width, 4)
        compare(ring.width, 23)
        compare(ring.z, -1)
        same(ring.border.color, Theme.color.focusRing, "ring")
        const kids = Array.from(second.indicator.children)
        verify(kids.indexOf(child(second.indicator, "checkGlow")) < kids.indexOf(ring))
    }

    function test_radioButton_data() {
        return [
            { tag: "unchecked", checked: false, text: "Yes", mirrored: false },
            { tag: "checked", checked: true, text: "Yes", mirrored: false },
            { tag: "checked, no text", checked: true, text: "", mirrored: false },
            { tag: "mirrored, no text", checked: false, text: "", mirrored: true },
        ]
    }

    function test_radioButton(data) {
        const radio = createTemporaryObject(radioComponent, testCase,
                                            { checked: data.checked, text: data.text, "LayoutMirroring.enabled": data.mirrored })
        const ind = radio.indicator
        same(ind.color, data.checked ? Theme.color.accent : Theme.color.fieldFill, "fill")
        compare(ind.border.width, data.checked ? 0 : 0.5)
        compare(child(ind, "radioGlow") !== null, data.checked)
        compare(child(ind, "radioTick").visible, data.checked)
        compare(radio.implicitHeight, 21)
        if (data.text === "")
            compare(radio.implicitWidth, 27)
        radio.width = 120
        // At the leading edge, text or not.
        compare(ind.x, data.mirrored ? 120 - 15 : 0)
    }

    // The handle: 2 px from either end, following visualPosition between;
    // mirrored, the position counts from the right.
    function test_switchHandle_data() {
        return [
            { tag: "0", position: 0, mirrored: false, x: 2 },
            { tag: "0.2", position: 0.2, mirrored: false, x: 2 },
            { tag: "0.3125", position: 0.3125, mirrored: false, x: 2 },
            { tag: "0.5", position: 0.5, mirrored: false, x: 8 },
            { tag: "0.75", position: 0.75, mirrored: false, x: 16 },
            { tag: "0.8125", position: 0.8125, mirrored: false, x: 18 },
            { tag: "1", position: 1, mirrored: false, x: 18 },
            { tag: "mirrored 0", position: 0, mirrored: true, x: 18 },
            { tag: "mirrored 0.25", position: 0.25, mirrored: true, x: 16 },
            { tag: "mirrored 1", position: 1, mirrored: true, x: 2 },
        ]
    }

    function test_switchHandle(data) {
        const sw = createTemporaryObject(switchComponent, testCase, { "LayoutMirroring.enabled": data.mirrored })
        compare(sw.mirrored, data.mirrored)
        const handle = sw.indicator.children[0]
        // Held down, the handle follows at once.
        sw.down = true
        sw.position = data.position
        compare(handle.x, data.x)
        compare(handle.y, 2)
    }

    function test_switchToggleAndColours() {
        const sw = createTemporaryObject(switchComponent, testCase)
        const handle = sw.indicator.children[0]
        same(handle.color, Theme.buttonDisabledColor, "off")
        same(sw.indicator.border.color, Theme.buttonDisabledColor, "off outline")
        same(sw.indicator.color, Theme.color.surface, "fill")
        sw.toggle()
        same(handle.color, Theme.primary, "on")
        same(sw.contentItem.color, Theme.primary, "on label")
        // Slides at 200 px/s: 16 px in about 80 ms.
        tryCompare(handle, "x", 18, 1000)
    }

    function test_switchSizes_data() {
        return [
            { tag: "no text", text: "", padding: 6, width: 50, trackX: 9 },
            { tag: "no text, no padding", text: "", padding: 0, width: 38, trackX: 3 },
        ]
    }

    function test_switchSizes(data) {
        const sw = createTemporaryObject(switchComponent, testCase, { text: data.text, padding: data.padding })
        compare(sw.implicitWidth, data.width)
        compare(sw.contentItem.implicitWidth, 38)
        compare(sw.indicator.x, data.trackX)
        verify(sw.implicitHeight >= 16 + 2 * data.padding)
        sw.text = "Scroll"
        compare(sw.implicitWidth, sw.contentItem.implicitWidth + 2 * data.padding)
        compare(sw.indicator.x, sw.width - 32 - data.padding)
        sw.LayoutMirroring.enabled = true
        compare(sw.indicator.x, data.padding)
        compare(sw.contentItem.leftPadding, 38)
    }

    // Inside a reading theme's scope the controls take its text and surface;
    // the switch's outline, handle and label keep the application's tokens.
    function test_scopeColours() {
        const scope = createTemporaryObject(scopedComponent, testCase)
        const box = scope.children[0]
        const radio = scope.children[1]
        const sw = scope.children[2]
        same(box.contentItem.color, reading.text, "check box label")
        same(radio.contentItem.color, reading.text, "radio label")
        same(sw.indicator.color, reading.surface, "switch track")
        same(sw.contentItem.color, Theme.buttonDisabledColor, "switch label")
    }
}
