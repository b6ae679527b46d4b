import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import Themes

// The PDF settings sheet alone: what it shows of its properties, what it
// reports as requests and what as changes of its own properties.
TestCase {
    id: testCase
    name: "PdfSettingsPopup"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: sheetComponent
        PdfSettingsPopup {
            x: testCase.width - width
            width: Theme.size.settingsSheet
            height: testCase.height
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function openSheet(props) {
        const sheet = createTemporaryObject(sheetComponent, testCase, props || {})
        verify(sheet)
        sheet.open()
        tryVerify(() => sheet.opened)
        return sheet
    }

    function test_initialValues() {
        const sheet = createTemporaryObject(sheetComponent, testCase)
        compare(sheet.isOddSpread, true)
        compare(sheet.twoColumns, false)
        compare(sheet.showsTwoPages, false)
        compare(sheet.zoomMode, Settings.Auto)
        compare(sheet.verticalScrollingEnabled, false)
        compare(sheet.colorScheme, "")
        compare(sheet.pageAnimation, "slide")
    }

    function test_colorSchemeIsARequest() {
        const sheet = openSheet({ colorScheme: "sepia" })
        const chosen = spy(sheet, "colorSchemeChosen")
        const select = findChild(sheet.contentItem, "colorSchemeSelect")
        compare(select.currentValue, "sepia")
        mouseClick(findChild(select, "colorScheme_night"))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "night")
        compare(sheet.colorScheme, "sepia")
        // The chosen one again is still told.
        mouseClick(findChild(select, "colorScheme_sepia"))
        compare(chosen.count, 2)
        compare(chosen.signalArguments[1][0], "sepia")
    }

    function test_zoomButtons() {
        const sheet = openSheet()
        const zoomIn = spy(sheet, "zoomIn")
        const zoomOut = spy(sheet, "zoomOut")
        mouseClick(findChild(sheet.contentItem, "zoomIn"))
        mouseClick(findChild(sheet.contentItem, "zoomOut"))
        mouseClick(findChild(sheet.contentItem, "zoomOut"))
        compare(zoomIn.count, 1)
        compare(zoomOut.count, 2)
    }

    function test_columnsCanBeUnset() {
        const sheet = openSheet({ twoColumns: true })
        const changes = spy(sheet, "twoColumnsChanged")
        const two = findChild(sheet.contentItem, "twoColumnButton")
        const one = findChild(sheet.contentItem, "oneColumnButton")
        mouseClick(two)
        compare(sheet.twoColumns, null)
        compare(changes.count, 1)
        mouseClick(two)
        compare(sheet.twoColumns, true)
        sheet.twoColumns = null
        mouseClick(one)
        compare(sheet.twoColumns, false)
    }

    function test_verticalScrollingSwitch() {
        const sheet = openSheet({ verticalScrollingEnabled: true })
        const changes = spy(sheet, "verticalScrollingEnabledChanged")
        const toggle = findChild(sheet.contentItem, "verticalScrollingSwitch")
        compare(toggle.padding, 0)
        compare(toggle.Accessible.role, Accessible.CheckBox)
        compare(toggle.Accessible.name, "Vertical Scrolling")
        verify(toggle.checked)
        mouseClick(toggle)
        compare(sheet.verticalScrollingEnabled, false)
        compare(changes.count, 1)
        sheet.verticalScrollingEnabled = false
        compare(changes.count, 1)
        sheet.verticalScrollingEnabled = true
        verify(toggle.checked)
        compare(changes.count, 2)
    }

    function test_pageAnimation_data() {
        return [
            { tag: "empty", value: "", shown: "slide" },
            { tag: "none", value: "none", shown: "none" },
            { tag: "slide", value: "slide", shown: "slide" },
            { tag: "other", value: "curl", shown: "slide" }
        ]
    }
    function test_pageAnimation(data) {
        const sheet = openSheet({ pageAnimation: data.value })
        const chosen = spy(sheet, "pageAnimationChosen")
        const section = findChild(sheet.contentItem, "pageAnimationSection")
        compare(section.animation, data.shown)
        section.animationSelected("slide")
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "slide")
        compare(sheet.pageAnimation, data.value)
    }

    function test_spreadsOnlyWithTwoPages() {
        const sheet = openSheet({ showsTwoPages: false, isOddSpread: true })
        const loader = findChild(sheet.contentItem, "spreadsLoader")
        verify(!loader.active)
        compare(loader.height, 0)
        sheet.showsTwoPages = true
        verify(loader.active)
        const section = loader.item
        compare(section.expanded, false)
        compare(section.isOddSpread, true)
        const changes = spy(sheet, "isOddSpreadChanged")
        section.oddSpreadSelected(false)
        compare(sheet.isOddSpread, false)
        compare(changes.count, 1)
        section.oddSpreadSelected(false)
        compare(changes.count, 1)
    }

    function test_scaleSection() {
        const sheet = openSheet({ zoomMode: Settings.Off })
        const section = findChild(sheet.contentItem, "scaleSection")
        compare(section.zoomMode, Settings.Off)
        const changes = spy(sheet, "zoomModeChanged")
        section.zoomModeSelected(Settings.Auto)
        compare(sheet.zoomMode, Settings.Auto)
        compare(changes.count, 1)
        section.zoomModeSelected(Settings.Auto)
        compare(changes.count, 1)
    }

    function test_escapeCloses() {
        const sheet = openSheet()
        const closed = spy(sheet, "closed")
        keyClick(Qt.Key_Escape)
        tryCompare(closed, "count", 1)
    }
    // The names of the controls that Tab reaches, from the one that has the
    // keys round to it again, each of them inside the sheet.
    function tabWalk(sheet) {
        const inSheet = item => {
            for (let at = item; at; at = at.parent) {
                if (at === sheet.contentItem.parent)
                    return true
            }
            return false
        }
        const first = testCase.Window.activeFocusItem
        verify(inSheet(first) && first !== sheet.contentItem.parent, "a control of the sheet has the keys")
        const names = [first.Accessible.name]
        for (let i = 0; i < 60; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.activeFocusItem
            verify(inSheet(focused), "Tab left the sheet for " + focused)
            if (focused === first)
                return names
            names.push(focused.Accessible.name)
        }
        fail("Tab never came round: " + names.join(", "))
    }

    // Opened, the sheet has the keys on its first control, and Tab walks
    // every control in it, in the order shown, back to the first.
    function test_tabWalksEveryControl() {
        const sheet = openSheet({ showsTwoPages: true })
        tryVerify(() => testCase.Window.activeFocusItem && testCase.Window.activeFocusItem.Accessible.name === "Auto")
        compare(tabWalk(sheet).join("|"),
                ["Auto", "White", "Sepia", "Night", "Dark grey", "Light grey",
                 "Decrease font size", "Increase font size", "Single Column View", "Two Columns View",
                 "Vertical Scrolling", "Page Animation", "Spreads", "Scale"].join("|"))
    }
}
