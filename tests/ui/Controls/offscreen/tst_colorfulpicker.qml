import QtQuick
import QtTest
import Controls

TestCase {
    id: testCase
    name: "ColorfulPicker"
    width: 400
    height: 600
    visible: true
    when: windowShown

    Component {
        id: pickerComponent
        ColorfulPicker {}
    }

    Component {
        id: colorsComponent
        ListModel {}
    }

    SignalSpy { id: colorSpy; signalName: "colorChanged" }

    function colors(list) {
        const model = createTemporaryObject(colorsComponent, testCase)
        for (const c of list)
            model.append({ color: c, timestamp: 0 })
        return model
    }

    function palette(n) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push(Qt.hsva(i / 12, 0.8, 0.9, 1).toString())
        return list
    }

    // The area keeps its colour in HSL at 16 bits a channel: compare in
    // 8-bit steps.
    function same(a, b) {
        const x = Qt.color(a), y = Qt.color(b)
        const close = (u, v) => Math.abs(u - v) < 0.5 / 255
        return close(x.r, y.r) && close(x.g, y.g) && close(x.b, y.b) && close(x.a, y.a)
    }

    function swatchGrid(picker) {
        return findChild(picker, "swatchGrid")
    }

    function swatches(picker) {
        const grid = swatchGrid(picker)
        const result = []
        for (let i = 0; i < grid.children.length; ++i) {
            if (grid.children[i].width === 24)
                result.push(grid.children[i])
        }
        return result
    }

    function test_initialColour_data() {
        return [
            { tag: "nothing: the default green", init: undefined, prev: [], expected: Qt.hsva(0.33, 1, 1, 1) },
            { tag: "initColor wins", init: "#123456", prev: ["#ff0000"], expected: "#123456" },
            { tag: "transparent initColor counts as none", init: "transparent", prev: ["#ff0000", "#00ff00"], expected: "#ff0000" },
            { tag: "transparent, no earlier colours", init: "transparent", prev: [], expected: Qt.hsva(0.33, 1, 1, 1) },
            { tag: "no initColor: first earlier colour", init: undefined, prev: ["#0000ff"], expected: "#0000ff" },
        ]
    }

    function test_initialColour(data) {
        const props = { prevColors: colors(data.prev) }
        if (data.init !== undefined)
            props.initColor = data.init
        const picker = createTemporaryObject(pickerComponent, testCase, props)
        verify(picker)
        // The proxy refilters on the next turn of the event loop.
        tryVerify(() => same(picker.color, data.expected), 1000,
                  "colour " + picker.color + " expected " + data.expected)
    }

    function test_swatches_data() {
        return [
            { tag: "none", n: 0, shown: 0, columns: 1, height: 256 },
            { tag: "one", n: 1, shown: 1, columns: 1, height: 336 },
            { tag: "five", n: 5, shown: 5, columns: 5, height: 336 },
            { tag: "six: two rows", n: 6, shown: 6, columns: 5, height: 336 },
            { tag: "exactly ten", n: 10, shown: 10, columns: 5, height: 336 },
            { tag: "eleven: the first ten", n: 11, shown: 10, columns: 5, height: 336 },
            { tag: "twenty", n: 20, shown: 10, columns: 5, height: 336 },
        ]
    }

    function test_swatches(data) {
        const list = palette(data.n)
        const picker = createTemporaryObject(pickerComponent, testCase, { prevColors: colors(list) })
        verify(picker)
        tryCompare(swatchGrid(picker), "visible", data.shown > 0)
        tryCompare(swatches(picker), "length", data.shown)
        compare(swatchGrid(picker).columns, data.columns)
        compare(picker.implicitHeight, data.height)
        const shown = swatches(picker)
        for (let i = 0; i < shown.length; ++i)
            verify(same(shown[i].color, list[i]), "swatch " + i)
    }

    function test_noModelAtAll() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        verify(picker)
        verify(!swatchGrid(picker).visible)
        compare(picker.implicitHeight, 256)
        verify(same(picker.color, Qt.hsva(0.33, 1, 1, 1)))
    }

    function test_swatchClickEndsTheRule() {
        const picker = createTemporaryObject(pickerComponent, testCase,
                                             { prevColors: colors(["#ff0000", "#336699"]) })
        tryCompare(swatches(picker), "length", 2)
        colorSpy.target = picker
        colorSpy.clear()
        mouseClick(swatches(picker)[1])
        verify(same(picker.color, "#336699"))
        verify(colorSpy.count >= 1)
        picker.initColor = "#abcdef"
        verify(same(picker.color, "#336699"))
    }

    function test_hexField() {
        const picker = createTemporaryObject(pickerComponent, testCase, { initColor: "#102030" })
        const field = findChild(picker, "hexField")
        compare(field.text, "#102030")
        field.forceActiveFocus()
        field.selectAll()
        keySequence("Backspace")
        for (const key of "zz80ff40")
            keyClick(key)
        keyClick(Qt.Key_Return)
        // Only hex digits got in.
        verify(same(picker.color, "#80ff40"), picker.color)
        compare(field.text, "#80ff40")
    }

    function test_areaHandleFollowsTheColour() {
        const picker = createTemporaryObject(pickerComponent, testCase, { initColor: "black" })
        const area = findChild(picker, "colorPicker")
        compare(area.saturationCorrected, 0)
        compare(area.brightnessCorrected, 0)
        const handle = area.handle
        compare(handle.x + handle.width / 2, area.leftPadding)
        compare(handle.y + handle.height / 2, area.topPadding + area.availableHeight)
        verify(same(handle.handleColor, "black"))
    }

    function test_hueBarHandle() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        const bar = findChild(picker, "hueSlider")
        const handle = bar.handle
        compare(handle.width, 28)
        compare(handle.height, 28)
        compare(handle.y, -2)
        bar.value = 0
        compare(handle.x, bar.leftPadding)
        bar.value = 1
        compare(handle.x + handle.width, bar.width - bar.rightPadding)
    }

    function test_pickInTheArea() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        const area = findChild(picker, "colorPicker")
        colorSpy.target = picker
        colorSpy.clear()
        mouseClick(area, 0, 0)
        // Top-left is white whatever the hue.
        verify(same(picker.color, "white"), picker.color)
        verify(colorSpy.count >= 1)
    }
}
