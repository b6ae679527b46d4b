import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtTest
import PaperloomDesktop
import Controls
import Themes

// The sheet as a reader places it, and Escape reaching only the topmost of
// the sheet, the picker's list, the colour popover and the organiser.
TestCase {
    id: testCase
    name: "SettingsSheet"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component { id: spyComponent; SignalSpy {} }

    Colors { id: darkReading; dark: true; surface: "#111111"; text: "#dfe0e6"; popoverColor: Theme.darkColor }

    // The reader: a button in its header, and the strip at its right edge
    // where the sheet is made.
    Component {
        id: readerComponent
        Item {
            // The reading theme, set as the reader is made.
            property QtObject reading: null
            ThemeScope.color: reading
            property alias sheet: sheet
            property alias headerButton: headerButton
            property alias presets: presets
            property alias colors: colors
            property alias organize: organize
            property alias filler: filler
            property int headerClicks: 0
            anchors.fill: parent

            Button {
                id: headerButton
                x: 10
                y: 10
                text: "Header"
                onClicked: parent.headerClicks++
            }

            Item {
                id: place
                x: parent.width - Theme.size.settingsSheet
                y: 64
                width: Theme.size.settingsSheet
                height: parent.height - 64

                SettingsSheet {
                    id: sheet
                    width: place.width
                    height: place.height

                    PresetSelect {
                        id: presets
                        onOrganizeRequested: organize.open()
                    }
                    CustomColorsSection {
                        id: colors
                        Layout.topMargin: Theme.spacing.l
                    }
                    Rectangle {
                        id: filler
                        Layout.fillWidth: true
                        implicitHeight: 40
                        color: "transparent"
                    }
                    OrganizePresets { id: organize }
                }
            }
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function makeReader(props) {
        const reader = createTemporaryObject(readerComponent, testCase, props || {})
        reader.sheet.open()
        tryCompare(reader.sheet, "opened", true)
        return reader
    }

    function init() {
        DataStore.settings.userId = 7
        DataStore.settings.setReaderPresets(7, [{ name: "Evening", id: 21 }])
    }

    function test_geometryAndLook() {
        const reader = makeReader()
        const sheet = reader.sheet
        compare(sheet.x, 0)
        compare(sheet.y, 0)
        compare(sheet.padding, 24)
        const view = findChild(sheet.contentItem.parent, "sheetView") || sheet.contentItem
        compare(view.width, Theme.size.settingsSheet - 48)
        compare(view.height, sheet.height - 48)
        const bar = findChild(sheet.background, "sheetScrollBar")
        compare(bar.x, sheet.width - bar.width)
        compare(bar.height, sheet.height)
        verify(bar.width <= 24)
        compare(sheet.modal, false)
        compare(sheet.closePolicy, Popup.CloseOnEscape)
        // The paper of the scope it is placed in, not the popover's.
        compare(findChild(sheet.background, "sheetFill").color, Theme.color.surface)
        compare(sheet.ThemeScope.popover, false)
    }

    function test_pressOutsideKeepsTheSheetOpen() {
        const reader = makeReader()
        mouseClick(reader.headerButton)
        compare(reader.headerClicks, 1)
        wait(150)
        compare(reader.sheet.opened, true)
    }

    function test_shortContentDoesNotScroll() {
        const reader = makeReader()
        const view = reader.sheet.contentItem
        verify(view.contentHeight < view.height)
        mouseWheel(view, 50, 50, 0, -240)
        wait(50)
        compare(view.contentY, 0)
    }

    function test_tallContentStopsAtItsEnds() {
        const reader = makeReader()
        reader.filler.implicitHeight = 2000
        const view = reader.sheet.contentItem
        tryVerify(() => view.contentHeight > view.height)
        for (let i = 0; i < 40; ++i)
            mouseWheel(view, 50, 50, 0, -240)
        tryVerify(() => !view.moving)
        fuzzyCompare(view.contentY, view.contentHeight - view.height, 0.5)
        for (let i = 0; i < 40; ++i)
            mouseWheel(view, 50, 50, 0, 240)
        tryVerify(() => !view.moving)
        compare(view.contentY, 0)
    }

    function test_escapeClosesTheSheet() {
        const reader = makeReader()
        const closed = spy(reader.sheet, "closed")
        keyClick(Qt.Key_Escape)
        tryCompare(closed, "count", 1)
    }

    // Whether `item` lies inside the sheet's own popup item.
    function inSheet(sheet, item) {
        for (let at = item; at; at = at.parent) {
            if (at === sheet.contentItem.parent)
                return true
        }
        return false
    }

    // Opened from the header's button by the keyboard, the sheet takes the
    // keys on its first control, marked as reached by the keyboard; Tab and
    // Shift+Tab go round its controls and never leave it; Escape closes it
    // and gives the keys back to the button.
    function test_keysGoInAndComeBack() {
        const reader = createTemporaryObject(readerComponent, testCase)
        reader.headerButton.forceActiveFocus(Qt.TabFocusReason)
        verify(reader.headerButton.activeFocus)
        reader.sheet.open()
        tryCompare(reader.sheet, "opened", true)
        tryVerify(() => reader.presets.activeFocus, 2000, "the first control takes the keys")
        verify(reader.presets.visualFocus)
        const reached = []
        for (let i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.activeFocusItem
            verify(inSheet(reader.sheet, focused), "Tab left the sheet for " + focused)
            reached.push(focused)
        }
        verify(reached.indexOf(findChild(reader.colors, "sectionHeader")) >= 0, "Tab reaches the section's header")
        verify(reached.indexOf(reader.presets) >= 0, "Tab comes round to the first control again")
        for (let i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            verify(inSheet(reader.sheet, testCase.Window.activeFocusItem), "Shift+Tab left the sheet")
        }
        keyClick(Qt.Key_Escape)
        tryCompare(reader.sheet, "visible", false)
        verify(reader.headerButton.activeFocus, "the keys are back on the header's button")
    }

    // Put away by a click on something else that takes the keys, the sheet
    // leaves them there. Opened without the keys on a control (by the
    // pointer), its first control takes them without the keyboard's mark.
    function test_keysTakenElsewhereStayThere() {
        const reader = makeReader()
        tryVerify(() => reader.presets.activeFocus)
        verify(!reader.presets.visualFocus)
        mouseClick(reader.headerButton)
        verify(reader.headerButton.activeFocus)
        reader.sheet.close()
        tryCompare(reader.sheet, "visible", false)
        verify(reader.headerButton.activeFocus)
    }

    // A control below the fold comes into view as Tab reaches it.
    function test_tabBringsTheControlIntoView() {
        const reader = createTemporaryObject(readerComponent, testCase)
        reader.filler.implicitHeight = 2000
        reader.colors.Layout.topMargin = 1500
        reader.sheet.open()
        tryCompare(reader.sheet, "opened", true)
        tryVerify(() => reader.presets.activeFocus)
        const view = reader.sheet.contentItem
        compare(view.contentY, 0)
        const header = findChild(reader.colors, "sectionHeader")
        for (let i = 0; i < 5 && !header.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(header.activeFocus)
        const at = header.mapToItem(view, 0, 0)
        verify(at.y >= 0 && at.y + header.height <= view.height, "the header is in view at " + at.y)
    }

    function test_escapeClosesOnlyThePickerList() {
        const reader = makeReader()
        const picker = reader.presets
        // By the keyboard: the pill had the focus and gets it back. The
        // sheet gave the keys to it, its first control, as it opened; Tab
        // and Shift+Tab come back to it by the keyboard.
        tryVerify(() => picker.activeFocus)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab, Qt.ShiftModifier)
        verify(picker.activeFocus && picker.visualFocus)
        keyClick(Qt.Key_Space)
        tryCompare(picker.list, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(picker.list, "visible", false)
        compare(reader.sheet.opened, true)
        verify(picker.activeFocus, "focus did not come back to the pill")
        verify(picker.visualFocus)
        // By the mouse: the list closes, the sheet stays.
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(picker.list, "visible", false)
        compare(reader.sheet.opened, true)
        // And then Escape reaches the sheet.
        keyClick(Qt.Key_Escape)
        tryCompare(reader.sheet, "visible", false)
    }

    function test_escapeClosesOnlyTheColorPopover() {
        const reader = makeReader()
        reader.colors.expanded = true
        waitForRendering(reader.sheet.contentItem)
        const swatch = findChild(reader.colors, "customColor_link")
        const entry = findChild(reader.colors, "customColorEntry_link")
        swatch.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(entry.picker.parent, "visible", true)
        const popupItem = entry.picker.parent
        keyClick(Qt.Key_Escape)
        tryCompare(popupItem, "visible", false)
        compare(reader.sheet.opened, true)
        verify(swatch.activeFocus, "focus did not come back to the swatch")
        verify(swatch.visualFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(reader.sheet, "visible", false)
    }

    function test_escapeClosesOnlyTheOrganiser() {
        const reader = makeReader()
        const picker = reader.presets
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        const last = findChild(picker.list.contentItem, "pickerOption" + (picker.options.length - 1))
        mouseClick(last)
        tryCompare(reader.organize, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(reader.organize, "visible", false)
        compare(reader.sheet.opened, true)
        keyClick(Qt.Key_Escape)
        tryCompare(reader.sheet, "visible", false)
    }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    function test_darkReadingTheme() {
        const reader = makeReader({ reading: darkReading })
        const sheet = reader.sheet
        same(findChild(sheet.background, "sheetFill").color, "#111111", "sheet paper")
        same(sheet.ThemeScope.color.panelShadow, darkReading.panelShadow, "shadow")
        reader.colors.expanded = true
        waitForRendering(sheet.contentItem)
        same(findChild(reader.colors, "sectionTitle").color, "#dfe0e6", "section title")
        // Popups opened from the sheet take the application's own colours.
        const picker = reader.presets
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
        same(picker.list.background.color, Theme.darkColor.surface, "picker list")
        same(findChild(picker.list.contentItem, "pickerOption0").contentItem.color, Theme.darkColor.accent,
             "the current option")
        keyClick(Qt.Key_Escape)
        tryCompare(picker.list, "visible", false)
        const entry = findChild(reader.colors, "customColorEntry_text")
        mouseClick(findChild(reader.colors, "customColor_text"))
        tryCompare(entry.picker.parent, "visible", true)
        same(entry.picker.parent.background.color, Theme.darkColor.surface, "colour popover")
    }

    function test_fadesInAndOut() {
        const reader = createTemporaryObject(readerComponent, testCase)
        const sheet = reader.sheet
        const opened = spy(sheet, "opened")
        const closed = spy(sheet, "closed")
        sheet.open()
        // The transitions are made when first needed.
        compare(sheet.enter.animations.length, 1)
        compare(sheet.enter.animations[0].property, "opacity")
        compare(sheet.enter.animations[0].duration, Theme.duration.fast)
        tryCompare(opened, "count", 1)
        compare(sheet.scale, 1)
        compare(sheet.opacity, 1)
        sheet.close()
        compare(sheet.exit.animations.length, 1)
        compare(sheet.exit.animations[0].to, 0.0)
        tryCompare(closed, "count", 1)
    }

    function test_openingASectionBelowDoesNotScroll() {
        const reader = makeReader()
        reader.filler.implicitHeight = 2000
        const view = reader.sheet.contentItem
        tryVerify(() => view.contentHeight > view.height)
        // Move the colours below the fold, then open them.
        reader.colors.Layout.topMargin = 1500
        tryVerify(() => reader.colors.y > view.height)
        reader.colors.expanded = true
        wait(50)
        compare(view.contentY, 0)
    }
}
