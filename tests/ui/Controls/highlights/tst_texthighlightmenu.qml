import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "TextHighlightMenu"
    width: 800
    height: 600
    visible: true
    when: windowShown

    ListModel { id: colours }

    Component {
        id: menuComponent
        TextHighlightMenu { colorsModel: colours }
    }
    Component { id: spyComponent; SignalSpy {} }

    function fill(rows) {
        colours.clear()
        for (const r of rows)
            colours.append(r)
    }

    function open(props) {
        const menu = createTemporaryObject(menuComponent, testCase, props || {})
        menu.popup(testCase, Qt.point(20, 20))
        tryCompare(menu, "opened", true)
        return menu
    }

    function shownSwatches(menu) {
        const row = findChild(menu.contentItem, "highlightMenuSwatches")
        const out = []
        for (let i = 0; i < row.children.length; ++i) {
            const c = row.children[i]
            if (c.children.length > 0 && c.children[0].objectName.startsWith("highlightMenuColor:"))
                out.push(c.children[0].objectName.substring("highlightMenuColor:".length))
        }
        return out
    }

    function test_noColours() {
        fill([])
        const menu = open()
        wait(0)
        compare(shownSwatches(menu), [])
        // The separator and the colour wheel still show, the line 1 px wide.
        const wheel = findChild(menu.contentItem, "colorWheelMenuItem")
        verify(wheel.visible)
        const row = wheel.parent
        let separators = 0
        for (let i = 0; i < row.children.length; ++i) {
            const c = row.children[i]
            if (c.visible && c.contentItem && c.contentItem.color !== undefined && c.width === 1) {
                ++separators
                compare(c.height, 20)
            }
        }
        compare(separators, 4)  // before the wheel, Copy, Search and Play from here
        compare(menu.contentWidth, 270)
        compare(menu.implicitHeight, 60)
    }

    // The colour dots are buttons to a screen reader, each named by its
    // colour as a person names it, in the row's (hue) order; a second dot
    // of a name is told apart by its count. The tooltip says the same.
    function test_dotsNamedByTheirColours_data() {
        return [
            { tag: "the default colours", colours: ["#fed000", "#79cf76", "#ff4954"],
              names: ["Yellow", "Green", "Red"] },
            { tag: "the account's own", colours: ["#2196f3", "#ff9800", "#9c27b0"],
              names: ["Orange", "Blue", "Purple"] },
            { tag: "two yellows", colours: ["#79cf76", "#ffeb3b", "#fed000"],
              names: ["Yellow", "Yellow 2", "Green"] }
        ]
    }
    function test_dotsNamedByTheirColours(data) {
        fill(data.colours.map((color, i) => ({ color: color, timestamp: i + 1 })))
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === data.colours.length)
        const shown = shownSwatches(menu)
        const names = shown.map(color => findChild(menu.contentItem, "highlightMenuColor:" + color).Accessible.name)
        compare(names, data.names)
        for (const color of shown) {
            const dot = findChild(menu.contentItem, "highlightMenuColor:" + color)
            compare(dot.Accessible.role, Accessible.Button)
            compare(dot.Accessible.description, "", "no colour code read out")
        }
        const dot = findChild(menu.contentItem, "highlightMenuColor:" + shown[0])
        mouseMove(dot, dot.width / 2, dot.height / 2)
        tryVerify(() => dot.ToolTip.visible && dot.ToolTip.text === data.names[0], 2000)
    }

    // The account's colours arrive while the menu is open and are put in
    // again: the dots are named anew, with nothing read of a row that is
    // not there.
    function test_coloursPutInAgainWhileOpen() {
        fill([{ color: "#fed000", timestamp: 1 }, { color: "#79cf76", timestamp: 2 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 2)
        failOnWarning(/TypeError|ReferenceError|incompatible|Could not convert/)
        fill([{ color: "#ff4954", timestamp: 3 }, { color: "#ffeb3b", timestamp: 4 },
              { color: "#fed000", timestamp: 5 }, { color: "#2196f3", timestamp: 6 }])
        tryVerify(() => shownSwatches(menu).length === 4)
        wait(50)
        const names = shownSwatches(menu).map(color => findChild(menu.contentItem, "highlightMenuColor:" + color)
                                                       .Accessible.name)
        compare(names.slice().sort(), ["Blue", "Red", "Yellow", "Yellow 2"])
    }

    // Every icon of the menu names itself in a tooltip.
    function test_iconsNamed() {
        fill([{ color: "#0000ff", timestamp: 1 }, { color: "#ff0000", timestamp: 2 },
              { color: "#00ff00", timestamp: 3 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 3)
        const shown = shownSwatches(menu)
        const search = findChild(menu.contentItem, "searchMenuItem")
        compare(search.ToolTip.text, "Search")
        compare(findChild(menu.contentItem, "colorWheelMenuItem").ToolTip.text, "Color picker")
        mouseMove(search, search.width / 2, search.height / 2)
        tryVerify(() => search.hovered, 2000, "hovered")
        tryVerify(() => search.ToolTip.visible, 2000)
        const dot = findChild(menu.contentItem, "highlightMenuColor:" + shown[0])
        mouseMove(dot, dot.width / 2, dot.height / 2)
        tryVerify(() => dot.ToolTip.visible && dot.ToolTip.text === "Red", 2000)
        verify(!search.ToolTip.visible)

        menu.setHighlightEditingMode()
        const names = { "editTagsMenuItem": "Edit Tags", "noteMenuItem": "Create or edit note",
                        "deleteMenuItem": "Delete" }
        for (const name in names)
            tryVerify(() => findChild(menu.contentItem, name) !== null && findChild(menu.contentItem, name).ToolTip.text === names[name],
                      2000, name)
    }

    function test_fourColoursAllShownInHueOrder() {
        fill([{ color: "#0000ff", timestamp: 1 }, { color: "#ff0000", timestamp: 2 },
              { color: "#00ff00", timestamp: 3 }, { color: "#ffff00", timestamp: 4 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 4)
        compare(shownSwatches(menu), ["#ff0000", "#ffff00", "#00ff00", "#0000ff"])
    }

    function test_sixColoursKeepFiveNewest() {
        fill([{ color: "#0000ff", timestamp: 6 }, { color: "#ff0000", timestamp: 1 },
              { color: "#00ff00", timestamp: 3 }, { color: "#ffff00", timestamp: 4 },
              { color: "#ff00ff", timestamp: 5 }, { color: "#808080", timestamp: 2 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 5)
        // The oldest (red) is out; the grey sorts before every hue.
        compare(shownSwatches(menu), ["#808080", "#ffff00", "#00ff00", "#0000ff", "#ff00ff"])
        // A newer colour arriving in place is followed on the next pass.
        colours.append({ color: "#00ffff", timestamp: 9 })
        tryVerify(() => shownSwatches(menu).indexOf("#00ffff") >= 0 && shownSwatches(menu).length === 5)
        compare(shownSwatches(menu), ["#ffff00", "#00ff00", "#00ffff", "#0000ff", "#ff00ff"])
    }

    function test_emptyColourSortsLast() {
        fill([{ color: "", timestamp: 3 }, { color: "#0000ff", timestamp: 2 }, { color: "#ff0000", timestamp: 1 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 3)
        compare(shownSwatches(menu), ["#ff0000", "#0000ff", ""])
    }

    function test_widthsByMode_data() {
        return [
            { tag: "area", props: { areaMode: true }, width: 190 },
            { tag: "new selection", props: {}, width: 270 },
            { tag: "with area highlight", props: { areaHighlightVisible: true }, width: 304 },
        ]
    }

    function test_widthsByMode(data) {
        const menu = open(data.props)
        compare(menu.contentWidth, data.width)
    }

    function test_editingWidths() {
        const menu = open()
        menu.setHighlightEditingMode()
        verify(menu.highlightEditingMode)
        compare(menu.contentWidth, 304)
        verify(findChild(menu.contentItem, "editTagsMenuItem") !== null)
        verify(findChild(menu.contentItem, "searchMenuItem").visible)
        menu.textActionsVisible = false
        compare(menu.contentWidth, 224)
        verify(!findChild(menu.contentItem, "searchMenuItem").visible)
    }

    function test_areaModeIgnoresPressOutside() {
        const menu = open({ areaMode: true })
        verify(!findChild(menu.contentItem, "searchMenuItem").visible)
        mouseClick(testCase, 700, 500)
        verify(menu.opened)
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "opened", false)
    }

    function test_pressOutsideCloses() {
        const menu = open()
        mouseClick(testCase, 700, 500)
        tryCompare(menu, "opened", false)
    }

    function test_playButton() {
        const menu = open({ playButtonEnabled: false })
        const play = findChild(menu.contentItem, "playFromHereMenuItem")
        verify(play.visible)
        verify(!play.enabled)
        compare(play.icon.color, Theme.buttonDisabledColor)
        const spy = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "playFromHereRequested" })
        mouseClick(play)
        compare(spy.count, 0)
        menu.playButtonVisible = false
        verify(!play.visible)
    }

    function test_swatchClickSetsColourFirst() {
        fill([{ color: "#ff0000", timestamp: 1 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 1)
        let seen = []
        const handler = c => seen.push(String(menu.selectedColor) === String(c))
        menu.colorChosen.connect(handler)
        const swatch = findChild(menu.contentItem, "highlightMenuColor:#ff0000")
        mouseClick(swatch)
        compare(seen, [true])
        compare(String(menu.selectedColor), "#ff0000")
        verify(menu.opened)
        const changes = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "selectedColorChanged" })
        mouseClick(swatch)
        compare(seen, [true, true])
        compare(changes.count, 0)
        menu.colorChosen.disconnect(handler)
    }

    function test_pickerStartsFromSwatch() {
        fill([{ color: "#ff0000", timestamp: 1 }, { color: "#00ff00", timestamp: 2 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 2)
        mouseClick(findChild(menu.contentItem, "highlightMenuColor:#ff0000"))
        const spy = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "colorPickerTriggered" })
        const wheel = findChild(menu.contentItem, "colorWheelMenuItem")
        verify(wheel)
        mouseClick(wheel)
        compare(spy.count, 1)
        verify(menu.isColorPickerOpen)
        compare(menu.contentWidth, 200)
        compare(menu.contentHeight, 336)
        compare(String(menu.selectedColor), "#ff0000")
        menu.areaMode = true  // the picker's size stays
        compare(menu.contentWidth, 200)
    }

    function test_shortcuts() {
        const menu = open()
        const del = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "deleteRequested" })
        const copy = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "copyTriggered" })
        keySequence(StandardKey.Delete)
        compare(del.count, 1)
        keySequence(StandardKey.Copy)
        compare(copy.count, 1)
    }

    function test_editingRowSignals() {
        const menu = open()
        menu.setHighlightEditingMode()
        const tags = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "tagsEditRequested" })
        const note = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "noteUpdateRequested" })
        const del = createTemporaryObject(spyComponent, testCase, { target: menu, signalName: "deleteRequested" })
        mouseClick(findChild(menu.contentItem, "editTagsMenuItem"))
        mouseClick(findChild(menu.contentItem, "noteMenuItem"))
        mouseClick(findChild(menu.contentItem, "deleteMenuItem"))
        compare(tags.count, 1)
        compare(note.count, 1)
        compare(del.count, 1)
    }
}
