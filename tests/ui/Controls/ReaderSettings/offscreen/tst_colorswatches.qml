import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtTest
import Controls
import PaperloomTest
import Themes

// Colour swatches, the scheme row and the colours of one's own.
TestCase {
    id: testCase
    name: "ColorSwatches"
    width: 400
    height: 700
    visible: true
    when: windowShown

    Component { id: spyComponent; SignalSpy {} }
    Component { id: swatchComponent; ColorSwatch { x: 20; y: 20; paper: "#ffffff"; ink: "#191d44" } }
    Component { id: schemeComponent; ColorSchemeSelect { x: 10; y: 10; width: 200 } }
    Component {
        id: customComponent
        ColumnLayout {
            property alias section: section
            property alias start: start
            x: 20
            y: 20
            width: 248
            Rectangle { id: start; implicitWidth: 10; implicitHeight: 10; activeFocusOnTab: true }
            CustomColorsSection { id: section }
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_swatchBorder_data() {
        return [
            { tag: "plain", selected: false, bordered: false, color: "transparent" },
            { tag: "bordered", selected: false, bordered: true, color: Theme.color.border },
            { tag: "selected", selected: true, bordered: false, color: Theme.color.accent },
            { tag: "both", selected: true, bordered: true, color: Theme.color.accent },
        ]
    }

    function test_swatchBorder(data) {
        const swatch = createTemporaryObject(swatchComponent, testCase,
                                             { selected: data.selected, bordered: data.bordered })
        const disc = findChild(swatch, "swatch")
        compare(disc.border.color, Qt.color(data.color))
        compare(disc.border.width, 1)
        compare(swatch.checked, data.selected)
        compare(swatch.checkable, true)
        const clicked = spy(swatch, "clicked")
        mouseClick(swatch)
        compare(clicked.count, 1)
        compare(swatch.selected, data.selected)
        // The check is the owner's choice, not the click's.
        compare(swatch.checked, data.selected)
        verify(!swatch.activeFocus)
    }

    function test_swatchSplitParts() {
        const swatch = createTemporaryObject(swatchComponent, testCase,
                                             { link: true, secondPaper: "#111111", secondInk: "#dfe0e6" })
        compare(findChild(swatch, "secondHalf").visible, false)
        swatch.split = true
        compare(findChild(swatch, "secondHalf").visible, true)
        compare(findChild(swatch, "sample").font.underline, true)
        compare(findChild(swatch, "secondSample").font.underline, false)
        const half = findChild(swatch, "secondHalf")
        compare(half.rotation, 45)
        fuzzyCompare(half.width, 30 / Math.SQRT2, 0.001)
        fuzzyCompare(half.height, 30 * Math.SQRT2, 0.001)
        compare(half.x, 15)
        compare(half.y, -15)
        // The inner face maps back onto the swatch's own square.
        const paper = findChild(swatch, "secondPaper")
        const corner = paper.parent.mapToItem(swatch.contentItem, 0, 0)
        fuzzyCompare(corner.x, 0, 0.01)
        fuzzyCompare(corner.y, 0, 0.01)
        compare(paper.color, Qt.color("#111111"))
        compare(paper.width, 28)
    }

    function test_schemeRow() {
        const row = createTemporaryObject(schemeComponent, testCase, { currentValue: "sepia" })
        const chosen = spy(row, "chosen")
        const names = ["system", "white", "sepia", "night", "darkGrey", "lightGrey"]
        for (const name of names) {
            const swatch = findChild(row, "colorScheme_" + name)
            verify(swatch, name)
            compare(swatch.selected, name === "sepia")
            // The chosen one is drawn so, with a ring of the accent.
            compare(findChild(swatch, "chosenRing").visible, name === "sepia", name)
            compare(swatch.checked, name === "sepia", name)
        }
        const auto = findChild(row, "colorScheme_system")
        compare(auto.split, true)
        compare(auto.paper, Qt.color("#ffffff"))
        compare(auto.secondPaper, Qt.color("#111111"))
        compare(auto.text, "Auto")
        compare(findChild(row, "colorScheme_darkGrey").text, "Dark grey")
        // Justified: 4 px between six swatches in 200.
        compare(findChild(row, "colorScheme_white").x, 34)
        compare(findChild(row, "colorScheme_lightGrey").x + 30, 200)
        mouseClick(findChild(row, "colorScheme_sepia"))
        mouseClick(findChild(row, "colorScheme_night"))
        compare(chosen.count, 2)
        compare(chosen.signalArguments[0][0], "sepia")
        compare(chosen.signalArguments[1][0], "night")
        compare(row.currentValue, "sepia")
        row.currentValue = "custom-sepia"
        for (const name of names)
            compare(findChild(row, "colorScheme_" + name).selected, false)
        // None chosen yet: the reader draws White, which shows as chosen.
        row.currentValue = ""
        for (const name of names) {
            compare(findChild(row, "colorScheme_" + name).checked, name === "white", name)
            compare(findChild(findChild(row, "colorScheme_" + name), "chosenRing").visible, name === "white", name)
        }
        row.width = 150
        tryCompare(findChild(row, "colorScheme_lightGrey"), "x", 120)
        compare(findChild(row, "colorScheme_white").x, 24)
    }

    function openSection(host) {
        mouseClick(findChild(host.section, "sectionHeader"))
        waitForRendering(host)
    }

    function popupOf(entry) {
        return entry.picker.parent
    }

    function test_openingReportsNothingAndADragReportsEachStep() {
        const host = createTemporaryObject(customComponent, testCase)
        host.section.theme = Theme.readingTheme("sepia", {})
        openSection(host)
        const reported = spy(host.section, "colorChosen")
        const entry = findChild(host.section, "customColorEntry_paper")
        const swatch = findChild(host.section, "customColor_paper")
        compare(swatch.paper, Qt.color("#fbf5df"))
        compare(swatch.bordered, true)
        mouseClick(swatch)
        tryCompare(popupOf(entry), "visible", true)
        tryVerify(() => entry.picker.color.toString() === "#fbf5df")
        wait(50)
        compare(reported.count, 0)
        const area = findChild(entry.picker, "colorPicker")
        mousePress(area, 20, 20)
        mouseMove(area, 60, 40)
        mouseMove(area, 100, 80)
        mouseMove(area, 140, 120)
        mouseRelease(area, 140, 120)
        verify(reported.count >= 3, "reported " + reported.count)
        for (let i = 0; i < reported.count; ++i) {
            compare(reported.signalArguments[i][0], "paper")
            verify(/^#[0-9a-f]{6}$/.test(reported.signalArguments[i][1]), reported.signalArguments[i][1])
        }
        // Back to the colour shown at opening: not reported.
        const count = reported.count
        entry.picker.color = "#fbf5df"
        compare(reported.count, count)
        // Closing reports nothing.
        keyClick(Qt.Key_Escape)
        tryCompare(popupOf(entry), "visible", false)
        compare(reported.count, count)
    }

    function test_otherNotationIsReported() {
        const host = createTemporaryObject(customComponent, testCase)
        host.section.theme = { text: "#AABBCC", link: "#2c7aff", paper: "#ffffff" }
        openSection(host)
        const reported = spy(host.section, "colorChosen")
        const entry = findChild(host.section, "customColorEntry_text")
        mouseClick(findChild(host.section, "customColor_text"))
        tryCompare(popupOf(entry), "visible", true)
        // The picker writes lower case: the same colour differs as text.
        entry.picker.color = "#aabbcc"
        tryCompare(reported, "count", 1)
        compare(reported.signalArguments[0][1], "#aabbcc")
    }

    function test_swatchTogglesItsPicker() {
        const host = createTemporaryObject(customComponent, testCase)
        openSection(host)
        const entry = findChild(host.section, "customColorEntry_link")
        const swatch = findChild(host.section, "customColor_link")
        compare(swatch.link, true)
        // The link's colour on the white paper: the accent's shade that
        // reads on it.
        compare(swatch.ink, Qt.color(Theme.readingTheme("white", {}).link))
        verify(!Qt.colorEqual(swatch.ink, Theme.color.accent))
        mouseClick(swatch)
        tryCompare(popupOf(entry), "visible", true)
        mouseClick(swatch)
        tryCompare(popupOf(entry), "visible", false)
    }

    // Each picker is a dialog named for the colour it picks, the paper's
    // one too.
    function test_pickersNamed_data() {
        return [
            { tag: "text", name: "Text colour" },
            { tag: "link", name: "Link colour" },
            { tag: "paper", name: "Background colour" }
        ]
    }

    function test_pickersNamed(data) {
        const host = createTemporaryObject(customComponent, testCase)
        openSection(host)
        const entry = findChild(host.section, "customColorEntry_" + data.tag)
        mouseClick(findChild(host.section, "customColor_" + data.tag))
        tryCompare(popupOf(entry), "visible", true)
        const told = AccessibleProbe.of(popupOf(entry))
        compare(told.role, Accessible.Dialog)
        compare(told.name, data.name)
    }

    function test_collapsingLeavesNoPopup() {
        const host = createTemporaryObject(customComponent, testCase)
        openSection(host)
        const reported = spy(host.section, "colorChosen")
        mouseClick(findChild(host.section, "customColor_text"))
        const entry = findChild(host.section, "customColorEntry_text")
        tryCompare(popupOf(entry), "visible", true)
        const overlay = host.Overlay.overlay
        verify(overlay.children.length > 0)
        host.section.expanded = false
        compare(findChild(host.section, "customColorEntry_text"), null)
        tryVerify(() => {
            for (let i = 0; i < overlay.children.length; ++i)
                if (overlay.children[i].visible)
                    return false
            return true
        }, 2000, "a popup stayed")
        compare(reported.count, 0)
    }

    function test_swatchesTakeFocusByTab() {
        const host = createTemporaryObject(customComponent, testCase)
        openSection(host)
        const text = findChild(host.section, "customColor_text")
        const link = findChild(host.section, "customColor_link")
        mouseClick(text)
        verify(!text.activeFocus)
        keyClick(Qt.Key_Escape)
        host.start.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        verify(text.activeFocus, "Tab did not reach the first swatch")
        verify(text.visualFocus)
        keyClick(Qt.Key_Tab)
        verify(link.activeFocus)
    }

    function test_swatchFocusRingOutsideItsBounds() {
        const host = createTemporaryObject(customComponent, testCase)
        openSection(host)
        const swatch = findChild(host.section, "customColor_text")
        swatch.forceActiveFocus(Qt.TabFocusReason)
        verify(swatch.visualFocus)
        const ring = swatch.background.children[0]
        compare(ring.visible, true)
        compare(ring.width, 38)
        compare(swatch.implicitWidth, 30)
        host.start.forceActiveFocus()
        compare(ring.visible, false)
    }
}
