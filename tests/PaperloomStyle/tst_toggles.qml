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
        const glow = child(ind, "checkGlow")
        compare(glow.active, data.glow)
        compare(glow.item !== null, data.glow)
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

    function test_checkBoxLabelAndFocus() {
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
        box.enabled = true
        const ring = child(box.indicator, "checkFocusRing")
        verify(!ring.visible)
        box.forceActiveFocus(Qt.MouseFocusReason)
        verify(!ring.visible)
        box.forceActiveFocus(Qt.TabFocusReason)
        verify(ring.visible)
        compare(ring.border.width, 4)
        compare(ring.width, 23)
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
        compare(child(ind, "radioGlow").item !== null, data.checked)
        compare(child(ind, "radioTick").visible, data.checked)
        compare(radio.implicitHeight, 21)
        if (data.text === "")
            compare(radio.implicitWidth, 27)
        radio.width = 120
        // At the leading edge, text or not.
        compare(ind.x, data.mirrored ? 120 - 15 : 0)
    }

    // The handle: 2 px from either end, following visualPosition between.
    function test_switchHandle_data() {
        return [
            { tag: "0", position: 0, x: 2 },
            { tag: "0.3125", position: 0.3125, x: 2 },
            { tag: "0.5", position: 0.5, x: 8 },
            { tag: "0.8125", position: 0.8125, x: 18 },
            { tag: "1", position: 1, x: 18 },
        ]
    }

    function test_switchHandle(data) {
        const sw = createTemporaryObject(switchComponent, testCase)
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
}
