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

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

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

    // ---- The keyboard

    function keysItem() {
        return testCase.Window.activeFocusItem
    }

    // How many pixels of the ring's colour the picture of the menu holds.
    function ringPixels(menu, colour) {
        const image = grabImage(menu.contentItem)
        let count = 0
        for (let x = 0; x < image.width; ++x) {
            for (let y = 0; y < image.height; ++y) {
                const pixel = image.pixel(x, y)
                if (Math.abs(pixel.r - colour.r) < 0.03 && Math.abs(pixel.g - colour.g) < 0.03
                        && Math.abs(pixel.b - colour.b) < 0.03)
                    ++count
            }
        }
        return count
    }

    // Tab and Shift+Tab go through every item of the row, the colours
    // first; the arrows go along it the same way; the item with the
    // keyboard wears its ring, drawn, and only it.
    function test_everyItemReachedByKeys_data() {
        return [
            { tag: "tab", forward: Qt.Key_Tab, back: Qt.Key_Backtab },
            { tag: "arrows", forward: Qt.Key_Right, back: Qt.Key_Left },
            { tag: "down and up", forward: Qt.Key_Down, back: Qt.Key_Up }
        ]
    }
    function test_everyItemReachedByKeys(data) {
        fill([{ color: "#fed000", timestamp: 1 }, { color: "#79cf76", timestamp: 2 }, { color: "#ff4954", timestamp: 3 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 3)
        const row = ["Yellow", "Green", "Red", "Color picker", "Copy", "Search", "Play from here"]
        const ringColour = findChild(findChild(menu.contentItem, "highlightMenuColor:#fed000"), "focusRing").border.color
        wait(50)
        const bare = ringPixels(menu, ringColour)
        keyClick(Qt.Key_Tab)
        compare(keysItem().Accessible.name, row[0], "the first Tab goes to the first colour")
        for (let i = 0; i < row.length; ++i) {
            const item = keysItem()
            compare(item.Accessible.name, row[i])
            verify(item.visualFocus, row[i] + " shows the keyboard")
            verify(findChild(item, "focusRing").visible, row[i] + " wears its ring")
            // Drawn, where the ring lies within the menu's picture (the
            // last item's reaches past the menu's edge).
            const ring = findChild(item, "focusRing")
            const at = ring.mapToItem(menu.contentItem, 0, 0)
            if (at.x + ring.width <= menu.contentItem.width) {
                const drawn = ringPixels(menu, ringColour)
                verify(drawn >= bare + 30, row[i] + "'s ring is drawn: " + drawn + " pixels, " + bare + " before")
            }
            if (i < row.length - 1)
                keyClick(data.forward)
        }
        for (let i = row.length - 1; i > 0; --i) {
            keyClick(data.back, data.back === Qt.Key_Backtab ? Qt.ShiftModifier : Qt.NoModifier)
            compare(keysItem().Accessible.name, row[i - 1])
        }
        verify(menu.opened)
        // Return and Space on a colour pick it, as a click does.
        const chosen = spy(menu, "colorChosen")
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Return)
        compare(chosen.count, 1)
        compare(String(menu.selectedColor), "#79cf76")
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Space)
        compare(chosen.count, 2)
        compare(String(menu.selectedColor), "#ff4954")
        // Return on an icon works it.
        const copied = spy(menu, "copyTriggered")
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(keysItem().Accessible.name, "Copy")
        keyClick(Qt.Key_Return)
        compare(copied.count, 1)
    }

    // The editing row goes by the keys too.
    function test_editingRowReachedByKeys() {
        const menu = open()
        menu.setHighlightEditingMode()
        tryVerify(() => findChild(menu.contentItem, "deleteMenuItem") !== null)
        const row = ["Color picker", "Copy", "Search", "Edit Tags", "Create or edit note", "Delete"]
        keyClick(Qt.Key_Tab)
        for (let i = 0; i < row.length; ++i) {
            compare(keysItem().Accessible.name, row[i])
            verify(findChild(keysItem(), "focusRing").visible)
            keyClick(Qt.Key_Right)
        }
    }

    // Opened from the keyboard, the picker has the keys on its first
    // earlier colour, ringed; Tab goes through every earlier colour, then
    // the named square, the hue and the hex field.
    function test_pickerByKeys() {
        fill([{ color: "#fed000", timestamp: 1 }, { color: "#79cf76", timestamp: 2 }, { color: "#ff4954", timestamp: 3 }])
        const menu = open()
        tryVerify(() => shownSwatches(menu).length === 3)
        keyClick(Qt.Key_Tab)
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Right)
        compare(keysItem().Accessible.name, "Color picker")
        keyClick(Qt.Key_Space)
        tryVerify(() => menu.isColorPickerOpen)
        tryVerify(() => keysItem() && keysItem().objectName.startsWith("recentColor:"), 2000,
                  "the picker's first control has the keyboard")
        const first = keysItem()
        verify(first.visualFocus)
        verify(findChild(first, "focusRing").visible)
        const names = [first.Accessible.name]
        for (let i = 0; i < 5; ++i) {
            keyClick(Qt.Key_Tab)
            names.push(keysItem().Accessible.name)
        }
        compare(names.slice(0, 3).sort(), ["Green", "Red", "Yellow"])
        compare(names.slice(3), ["Saturation and brightness", "Hue slider", "Color field"])
        // An earlier colour taken by Return.
        keyClick(Qt.Key_Tab)
        compare(keysItem(), first)
        keyClick(Qt.Key_Right)
        const second = keysItem()
        verify(second !== first && second.objectName.startsWith("recentColor:"))
        keyClick(Qt.Key_Return)
        compare("recentColor:" + String(menu.selectedColor), second.objectName)
    }
}
