import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "AppearanceOptions"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Component { id: optionsComponent; AppearanceOptions { x: 10; y: 10 } }
    Component { id: spyComponent; SignalSpy {} }

    function test_sizes_data() {
        return [
            { tag: "516 side by side", w: 516, stacked: false, pw: 157.333, ph: 91, height: 130, nameX: 0, nameY: 109 },
            { tag: "366 stacked", w: 366, stacked: true, pw: 167.5, ph: 97, height: 335, nameX: 198.5, nameY: 40 },
            { tag: "800 side by side", w: 800, stacked: false, pw: 252, ph: 146, height: 150 + 14 + 21, nameX: 0, nameY: 164 },
            { tag: "44 side by side: empty", w: 44, stacked: false, pw: 0, ph: 0, height: 4 + 14 + 21, nameX: 0, nameY: 18 },
        ]
    }

    function test_sizes(data) {
        const options = createTemporaryObject(optionsComponent, testCase, { width: data.w, stacked: data.stacked })
        fuzzyCompare(options.pictureWidth, data.pw, 0.001)
        compare(options.pictureHeight, data.ph)
        compare(options.pictureMargin, 2)
        compare(options.implicitHeight, data.height)
        const option = findChild(options, "option_light")
        const picture = findChild(option, "picture")
        compare(picture.x, 2)
        compare(picture.y, 2)
        fuzzyCompare(picture.width, data.pw, 0.001)
        compare(picture.height, data.ph)
        compare(picture.radius, 8)
        compare(String(picture.source), "qrc:/qt/qml/Controls/resources/images/appearance-light.png")
        const name = findChild(option, "name")
        fuzzyCompare(name.x, data.nameX, 0.001)
        compare(name.y, data.nameY)
        compare(name.horizontalAlignment, data.stacked ? Text.AlignLeft : Text.AlignHCenter)
        fuzzyCompare(name.width, data.stacked ? data.pw : data.pw + 4, 0.001)
        // The frames and gaps fill the width exactly.
        const auto = findChild(options, "option_auto")
        if (data.stacked) {
            compare(option.width, data.w)
            compare(auto.y, 2 * (data.ph + 4 + 16))
            fuzzyCompare(name.x + name.width, data.w, 0.001)
        } else {
            fuzzyCompare(auto.x + auto.width, data.w, 0.001)
        }
    }

    function test_roundingGoesUp() {
        // 2.5 px high pictures (4.3125 wide) round to 3.
        const options = createTemporaryObject(optionsComponent, testCase, { stacked: true, width: 31 + 2 * 4.3125 })
        fuzzyCompare(options.pictureWidth, 4.3125, 0.0001)
        compare(options.pictureHeight, 3)
    }

    function test_marks_data() {
        return [
            { tag: "light", current: "light", marked: "light" },
            { tag: "dark", current: "dark", marked: "dark" },
            { tag: "auto", current: "auto", marked: "auto" },
            { tag: "none", current: "", marked: "" },
            { tag: "unknown", current: "sepia", marked: "" },
        ]
    }

    function test_marks(data) {
        const options = createTemporaryObject(optionsComponent, testCase, { width: 516, currentValue: data.current })
        compare(options.Accessible.role, Accessible.Grouping)
        compare(options.Accessible.name, "Appearance")
        for (const value of ["light", "dark", "auto"]) {
            const option = findChild(options, "option_" + value)
            const marked = value === data.marked
            compare(option.checked, marked, value)
            compare(option.checkable, false)
            compare(option.Accessible.role, Accessible.RadioButton)
            compare(option.Accessible.checked, marked)
            const outline = findChild(option, "outline")
            compare(outline.lineWidth, marked ? 2 : 1)
            compare(outline.anchors.margins, marked ? -1 : 0)
            compare(outline.radius, marked ? 9 : 8)
            verify(Qt.colorEqual(outline.border.color, marked ? Theme.color.accent : Theme.color.border), value)
            const dot = findChild(option, "chosenDot")
            compare(dot.visible, marked)
            compare(dot.x, 2 + 4)
            compare(dot.width, 8)
            verify(Qt.colorEqual(findChild(option, "name").color, marked ? Theme.color.accent : Theme.color.textMuted))
        }
    }

    function test_clicksOnlyReport() {
        const options = createTemporaryObject(optionsComponent, testCase, { width: 516, currentValue: "light" })
        const spy = createTemporaryObject(spyComponent, testCase, { target: options, signalName: "chosen" })
        const dark = findChild(options, "option_dark")
        mouseClick(dark)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "dark")
        // Marks stay until the caller moves them; no focus from a click.
        compare(dark.checked, false)
        compare(findChild(options, "option_light").checked, true)
        verify(!dark.activeFocus)
        mouseClick(findChild(options, "option_light"))
        compare(spy.signalArguments[1][0], "light")
        options.currentValue = "dark"
        compare(dark.checked, true)
        dark.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(spy.count, 3)
        compare(spy.signalArguments[2][0], "dark")
    }

    function test_stackedSwitchKeepsMarks() {
        const options = createTemporaryObject(optionsComponent, testCase, { width: 516, currentValue: "auto" })
        options.stacked = true
        compare(findChild(options, "option_auto").checked, true)
        fuzzyCompare(options.pictureWidth, (516 - 31) / 2, 0.001)
        compare(findChild(options, "option_dark").x, 0)
        options.stacked = false
        compare(findChild(options, "option_dark").y, 0)
    }
}
