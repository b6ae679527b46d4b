import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "HighlightColorFilter"
    width: 600
    height: 500
    visible: true
    when: windowShown

    Component {
        id: filterComponent
        HighlightColorFilter {
            x: 20
            y: 20
            colors: ["#ff0000", "#00ff00", "#0000ff", "#ffff00", "#ff00ff", "#00ffff", "#abcdef"]
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function make(props) {
        const f = createTemporaryObject(filterComponent, testCase, props || {})
        waitForRendering(f)
        return f
    }

    function openMenu(f) {
        mouseClick(f)
        const menu = findChild(f, "highlightColorMenu")
        tryCompare(menu, "opened", true)
        return menu
    }

    // The menu's items hang from its list, not from the button.
    function inMenu(f, name) {
        return findChild(findChild(f, "highlightColorMenu").contentItem, name)
    }

    function swatchOf(f, c) {
        return findChild(inMenu(f, "highlightColor:" + c), "highlightColorSwatch")
    }

    function test_noColourChosen() {
        const f = make()
        compare(f.Accessible.name, "Color")
        verify(findChild(f, "highlightColorWheel").visible)
        verify(!findChild(f, "highlightColorDot").visible)
        openMenu(f)
        const clear = inMenu(f, "highlightColorClear")
        verify(!clear.visible)
        compare(clear.height, 0)
        compare(swatchOf(f, "#ff0000").border.width, 0)
    }

    function test_colourChosen() {
        const f = make({ currentColor: "#00ff00" })
        compare(f.Accessible.name, "Color: #00ff00")
        const dot = findChild(f, "highlightColorDot")
        verify(dot.visible)
        compare(dot.width, Theme.size.highlightColorDot)
        compare(dot.color, "#00ff00")
        openMenu(f)
        const clear = inMenu(f, "highlightColorClear")
        verify(clear.visible)
        verify(clear.height > 0)
        compare(clear.color, f.ThemeScope.color.accent)
        compare(swatchOf(f, "#00ff00").border.width, 2)
        verify(inMenu(f, "highlightColor:#00ff00").Accessible.checked)
        compare(swatchOf(f, "#ff0000").border.width, 0)
    }

    function test_caseMatters() {
        const f = make({ currentColor: "#ABCDEF" })
        openMenu(f)
        compare(swatchOf(f, "#abcdef").border.width, 0)
        verify(!inMenu(f, "highlightColor:#abcdef").Accessible.checked)
        verify(findChild(f, "highlightColorDot").visible)
        verify(inMenu(f, "highlightColorClear").visible)
    }

    function test_gridOfFive() {
        const f = make()
        openMenu(f)
        const first = inMenu(f, "highlightColor:#ff0000")
        const fifth = inMenu(f, "highlightColor:#ff00ff")
        const sixth = inMenu(f, "highlightColor:#00ffff")
        compare(fifth.y, first.y)
        verify(fifth.x > first.x)
        compare(sixth.x, first.x)
        verify(sixth.y > first.y)
    }

    function test_choosing() {
        const f = make({ currentColor: "#0000ff" })
        const chosen = createTemporaryObject(spyComponent, testCase, { target: f, signalName: "chosen" })
        const menu = openMenu(f)
        mouseClick(inMenu(f, "highlightColor:#0000ff"))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "#0000ff")
        tryCompare(menu, "opened", false)
        compare(f.currentColor, "#0000ff")  // the caller updates it
        openMenu(f)
        mouseClick(inMenu(f, "highlightColorClear"))
        compare(chosen.count, 2)
        compare(chosen.signalArguments[1][0], "")
        tryCompare(menu, "opened", false)
    }

    function test_clickGivesNoFocus() {
        const f = make()
        openMenu(f)
        verify(!f.activeFocus)
        compare(findChild(f, "highlightColorLabel").font.underline, false)
    }
}
