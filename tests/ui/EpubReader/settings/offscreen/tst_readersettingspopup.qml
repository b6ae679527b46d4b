import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import EpubReader
import PaperloomDesktop
import Themes

// The reader's settings popup: which rows a kind of book gets, what each
// control reports, the step rules through the buttons, the custom colour
// passed on once per pause and when the picker closes, and the choices
// written the way the EPUB view writes them, read back from the real
// DataStore.settings on a temporary database.
TestCase {
    id: testCase
    name: "ReaderSettingsPopup"
    width: 600
    height: 1800
    visible: true
    when: windowShown

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: popupComponent
        EpubReaderSettingsPopup {
            x: 300
            width: 248
            height: 1700
        }
    }

    // The EPUB view's own settings loader over real reader panels, for a
    // book of local id 42. The host stands in for the view's state where
    // the loader hands a choice back (zoom mode, scrolling, columns), and
    // stores scrolling as the view's change handler does.
    Component {
        id: hostComponent
        Item {
            id: host
            property alias panels: panels
            property alias loader: loader
            property bool fixed: false
            property int localId: 42
            property bool navigating: false
            property int zoomMode: Settings.Page_Fit
            property bool scrolling: false
            property var twoColumns: null
            property int zoomIns: 0
            property int zoomOuts: 0
            property var presetsApplied: []
            width: 600
            height: 1800

            onScrollingChanged: DataStore.settings.updateScrollingModeEpub(scrolling, fixed)

            ReaderPanels {
                id: panels
                viewportWidth: host.width
                top: 20
            }

            EpubSettingsLoader {
                id: loader
                panels: panels
                localId: host.localId
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.topMargin: panels.top
                anchors.bottom: parent.bottom
                navigationInProgress: host.navigating
                isFixedLayout: host.fixed
                zoomMode: host.zoomMode
                isVerticalScrollingEnabled: host.scrolling
                twoColumns: host.twoColumns
                colorScheme: {
                    const settings = host.fixed ? DataStore.settings.epubFixedLayoutSettings
                                                : DataStore.settings.epubReflowableSettings
                    return settings["color_scheme"] || ""
                }
                textSettings: Object.assign({}, DataStore.settings.defaultEpubReflowableSettings,
                                            DataStore.settings.epubReflowableSettings)
                combinedReaderSettings: Object.assign({}, defaultReaderSettings,
                                                      host.fixed ? DataStore.settings.epubFixedLayoutSettings
                                                                 : DataStore.settings.epubReflowableSettings)
                defaultReaderSettings: host.fixed ? DataStore.settings.defaultEpubFixedLayoutSettings
                                                  : DataStore.settings.defaultEpubReflowableSettings
                onZoomInRequested: host.zoomIns++
                onZoomOutRequested: host.zoomOuts++
                onPresetRequested: key => host.presetsApplied = host.presetsApplied.concat([key])
                onZoomModeChosen: mode => host.zoomMode = mode
                onVerticalScrollingChosen: enabled => host.scrolling = enabled
                onTwoColumnsChosen: columns => host.twoColumns = columns
            }
        }
    }

    // Opens the settings through the panels and waits for the loaded sheet.
    function makeHost(props) {
        const host = createTemporaryObject(hostComponent, testCase, props || {})
        verify(host)
        compare(host.loader.item, null)
        host.panels.open("settings")
        openedSheet(host)
        return host
    }

    function openedSheet(host) {
        verify(host.panels.settingsOpen)
        const popup = host.loader.item
        verify(popup)
        tryCompare(popup, "opened", true)
        waitForRendering(popup.contentItem)
        return popup
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function makePopup(props) {
        const popup = createTemporaryObject(popupComponent, testCase, props || {})
        verify(popup)
        popup.open()
        tryCompare(popup, "opened", true)
        waitForRendering(popup.contentItem)
        return popup
    }

    function child(popup, name) {
        const found = findChild(popup.contentItem, name)
        verify(found, name)
        return found
    }

    // Brings an item of the sheet's column into view before it is clicked.
    function reveal(popup, item) {
        const view = popup.contentItem
        const at = item.mapToItem(view.contentItem, 0, 0)
        view.contentY = Math.max(0, Math.min(at.y - 40, view.contentHeight - view.height))
        waitForRendering(view)
    }

    function click(popup, item) {
        reveal(popup, item)
        mouseClick(item)
    }

    function openSection(popup, name) {
        const section = child(popup, name)
        click(popup, findChild(section, "sectionHeader"))
        verify(section.expanded)
        waitForRendering(section)
        return section
    }

    function initTestCase() {
        tryVerify(() => DataStore.ready, 10000)
    }

    function init() {
        DataStore.settings.epubReflowableSettings = {}
        DataStore.settings.epubFixedLayoutSettings = {}
    }

    // ---- rows by kind of book

    function test_rowsByKind_data() {
        const text = ["fontPicker", "lineHeightRow", "publisherDefaults", "alignmentSection",
                      "colorsSection", "marginSection", "paragraphSpacingSection"]
        const always = ["colorSchemes", "textSizeRow", "columnsRow", "verticalScrolling",
                        "sectionsDivider", "pageAnimationSection", "directionSection"]
        return [
            { tag: "reflowable", props: {}, shown: text.concat(always).concat(["presetLoader"]),
              hidden: ["scaleSection", "spreadsSection"] },
            { tag: "fixed layout", props: { isFixedLayout: true }, shown: always.concat(["scaleSection", "presetLoader"]),
              hidden: text.concat(["spreadsSection"]) },
            { tag: "comic", props: { isFixedLayout: true, showsPresets: false, showsSpreads: true },
              shown: always.concat(["scaleSection", "spreadsSection"]), hidden: text.concat(["presetLoader"]) },
        ]
    }
    function test_rowsByKind(data) {
        const popup = makePopup(data.props)
        for (const name of data.shown)
            verify(child(popup, name).visible, name + " shown")
        for (const name of data.hidden)
            verify(!child(popup, name).visible, name + " hidden")
    }

    function test_presetChoiceHiddenIsNeverMade() {
        DataStore.settings.userId = 9
        DataStore.settings.setReaderPresets(9, [{ name: "Evening", id: 5 }])
        const shown = makePopup()
        verify(child(shown, "presetLoader").item !== null)
        compare(child(shown, "presetLoader").item.objectName, "presetSelect")
        const hidden = makePopup({ showsPresets: false })
        compare(child(hidden, "presetLoader").item, null)
        compare(findChild(hidden.contentItem, "presetSelect"), null)
    }

    function test_topOfTheSheetInOrder() {
        const popup = makePopup()
        const names = ["fontPicker", "colorSchemes", "textSizeRow", "lineHeightRow", "columnsRow",
                       "publisherDefaults", "verticalScrolling", "presetLoader", "sectionsDivider",
                       "pageAnimationSection", "directionSection", "alignmentSection", "colorsSection",
                       "marginSection", "paragraphSpacingSection"]
        let last = -1
        for (const name of names) {
            const y = child(popup, name).mapToItem(popup.contentItem.contentItem, 0, 0).y
            verify(y > last, name + " below the row before")
            last = y
        }
        // 24 under the font picker and over the switches.
        const picker = child(popup, "fontPicker")
        const schemes = child(popup, "colorSchemes")
        compare(schemes.y - (picker.y + picker.height), 24)
    }

    // ---- the step rules through the buttons

    function test_lineHeightButtons_data() {
        return [
            { tag: "1.2 up", settings: { line_height: 1.2 }, button: "lineHeightIncrease", expected: [{ line_height: 1.3 }] },
            { tag: "missing down", settings: {}, button: "lineHeightDecrease", expected: [{ line_height: 1.1 }] },
            { tag: "1.25 down", settings: { line_height: 1.25 }, button: "lineHeightDecrease", expected: [{ line_height: 1.2 }] },
            { tag: "1.25 up", settings: { line_height: 1.25 }, button: "lineHeightIncrease", expected: [{ line_height: 1.4 }] },
            { tag: "3.0 up refused", settings: { line_height: 3.0 }, button: "lineHeightIncrease", expected: [] },
            { tag: "0.5 down refused", settings: { line_height: 0.5 }, button: "lineHeightDecrease", expected: [] },
        ]
    }
    function test_lineHeightButtons(data) {
        const popup = makePopup({ textSettings: data.settings })
        const chosen = spy(popup, "textSettingsChosen")
        click(popup, child(popup, data.button))
        compare(chosen.count, data.expected.length)
        for (let i = 0; i < data.expected.length; ++i)
            compare(chosen.signalArguments[i][0], data.expected[i])
    }

    function test_marginButtons_data() {
        return [
            { tag: "4 down", settings: { horizontal_margin: 4 }, button: "marginDecrease", expected: 3 },
            { tag: "missing up", settings: {}, button: "marginIncrease", expected: 5 },
            { tag: "0 down stores 0 again", settings: { horizontal_margin: 0 }, button: "marginDecrease", expected: 0 },
            { tag: "20 up stores 20", settings: { horizontal_margin: 20 }, button: "marginIncrease", expected: 20 },
        ]
    }
    function test_marginButtons(data) {
        const popup = makePopup({ textSettings: data.settings })
        const section = openSection(popup, "marginSection")
        const chosen = spy(popup, "textSettingsChosen")
        click(popup, findChild(section, data.button))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], { horizontal_margin: data.expected })
    }

    function test_paragraphSpacing() {
        const popup = makePopup({ textSettings: {} })
        const section = openSection(popup, "paragraphSpacingSection")
        verify(!findChild(section, "paragraphSpacingSteps").visible)
        const chosen = spy(popup, "textSettingsChosen")
        click(popup, findChild(findChild(section, "paragraphSpacingOverride"), "settingsToggleSwitch"))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], { paragraph_spacing: 0 })
        popup.textSettings = { paragraph_spacing: 0 }
        tryVerify(() => findChild(section, "paragraphSpacingSteps").visible)
        waitForRendering(section)
        click(popup, findChild(section, "paragraphSpacingIncrease"))
        compare(chosen.signalArguments[1][0], { paragraph_spacing: 0.25 })
        popup.textSettings = { paragraph_spacing: 0.25 }
        click(popup, findChild(section, "paragraphSpacingIncrease"))
        compare(chosen.signalArguments[2][0], { paragraph_spacing: 0.5 })
        popup.textSettings = { paragraph_spacing: 5 }
        click(popup, findChild(section, "paragraphSpacingIncrease"))
        compare(chosen.count, 3)
        click(popup, findChild(findChild(section, "paragraphSpacingOverride"), "settingsToggleSwitch"))
        compare(chosen.count, 4)
        compare(chosen.signalArguments[3][0], { paragraph_spacing: null })
    }

    // ---- what the other controls report

    function test_alignmentTwice() {
        const popup = makePopup({ textSettings: {} })
        const section = openSection(popup, "alignmentSection")
        const chosen = spy(popup, "textSettingsChosen")
        click(popup, findChild(section, "alignment_center"))
        compare(chosen.signalArguments[0][0], { text_alignment: "center" })
        popup.textSettings = { text_alignment: "center" }
        waitForRendering(section)
        click(popup, findChild(section, "alignment_center"))
        compare(chosen.count, 2)
        compare(chosen.signalArguments[1][0], { text_alignment: null })
    }

    function test_publisherDefaults() {
        const popup = makePopup({ textSettings: { disable_styles: true } })
        const toggle = findChild(child(popup, "publisherDefaults"), "settingsToggleSwitch")
        compare(toggle.checked, false)
        const chosen = spy(popup, "textSettingsChosen")
        click(popup, toggle)
        compare(chosen.signalArguments[0][0], { disable_styles: false })
        popup.textSettings = {}
        compare(toggle.checked, true)
        click(popup, toggle)
        compare(chosen.signalArguments[1][0], { disable_styles: true })
    }

    function test_fontChosenFromTheList() {
        const popup = makePopup({ textSettings: {} })
        const picker = child(popup, "fontPicker")
        compare(picker.currentValue, "Default")
        compare(picker.Accessible.name, "Font: Default")
        const chosen = spy(popup, "textSettingsChosen")
        click(popup, picker)
        tryVerify(() => picker.list.opened)
        const openSans = findChild(picker.list.contentItem, "pickerOption4")
        verify(openSans)
        mouseClick(openSans)
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], { font_family: "Open Sans" })
        popup.textSettings = { font_family: "Open Sans" }
        compare(picker.currentValue, "Open Sans")
        compare(picker.text, "Open Sans")
    }

    function test_schemeDirectionAnimationAndZoom() {
        const popup = makePopup()
        const schemes = spy(popup, "colorSchemeChosen")
        click(popup, findChild(child(popup, "colorSchemes"), "colorScheme_sepia"))
        compare(schemes.signalArguments[0][0], "sepia")

        const zoomIn = spy(popup, "zoomIn")
        const zoomOut = spy(popup, "zoomOut")
        click(popup, findChild(child(popup, "textSizeRow"), "zoomIn"))
        click(popup, findChild(child(popup, "textSizeRow"), "zoomOut"))
        compare(zoomIn.count, 1)
        compare(zoomOut.count, 1)

        const direction = openSection(popup, "directionSection")
        const directions = spy(popup, "readingDirectionChosen")
        click(popup, findChild(direction, "option2"))
        compare(directions.signalArguments[0][0], "rtl")

        const animation = openSection(popup, "pageAnimationSection")
        const animations = spy(popup, "pageAnimationChosen")
        click(popup, findChild(animation, "option0"))
        compare(animations.signalArguments[0][0], "none")
    }

    function test_scaleWritesZoomMode() {
        const popup = makePopup({ isFixedLayout: true, zoomMode: Settings.Page_Fit })
        const scale = openSection(popup, "scaleSection")
        const changed = spy(popup, "zoomModeChanged")
        click(popup, findChild(scale, "option1"))
        compare(changed.count, 1)
        compare(popup.zoomMode, Settings.Fill_Width)
    }

    function test_columnsUsable_data() {
        return [
            { tag: "reflowable paged", fixed: false, scrolling: false, enabled: true },
            { tag: "reflowable scrolled", fixed: false, scrolling: true, enabled: false },
            { tag: "fixed scrolled", fixed: true, scrolling: true, enabled: true },
        ]
    }
    function test_columnsUsable(data) {
        const popup = makePopup({ isFixedLayout: data.fixed, isVerticalScrollingEnabled: data.scrolling })
        compare(child(popup, "columnsRow").enabled, data.enabled)
    }

    function test_columnsChosenTwiceUnset() {
        const popup = makePopup({ twoColumns: false })
        const changed = spy(popup, "twoColumnsChanged")
        const two = findChild(child(popup, "columnsOption"), "twoColumnButton")
        click(popup, two)
        compare(popup.twoColumns, true)
        click(popup, two)
        compare(popup.twoColumns, null)
        compare(changed.count, 2)
    }

    function test_spreadsWriteTheSheet() {
        const popup = makePopup({ isFixedLayout: true, showsSpreads: true, isOddSpread: true })
        const section = openSection(popup, "spreadsSection")
        const changed = spy(popup, "isOddSpreadChanged")
        click(popup, findChild(section, "evenSpreads"))
        compare(changed.count, 1)
        compare(popup.isOddSpread, false)
    }

    function test_organizerDeletesAtOnce() {
        DataStore.settings.userId = 9
        DataStore.settings.setReaderPresets(9, [{ name: "Evening", id: 5 }, { name: "Night", id: 6 }])
        const popup = makePopup()
        const organizer = findChild(popup.contentItem, "organizePresets")
        verify(organizer)
        const saved = spy(popup, "presetSaved")
        organizer.saved("Morning", "")
        compare(saved.count, 1)
        compare([saved.signalArguments[0][0], saved.signalArguments[0][1]], ["Morning", ""])
        organizer.deleted("5")
        tryVerify(() => DataStore.settings.readerPresets.every(p => p.id !== 5))
    }

    // ---- the custom colour, once per pause and on close

    // Opens the colour picker of an entry; `close()` of the result closes it
    // again by its swatch.
    function openPicker(popup, name) {
        const section = child(popup, "colorsSection")
        if (!section.expanded)
            openSection(popup, "colorsSection")
        const swatch = findChild(section, "customColor_" + name)
        const entry = findChild(section, "customColorEntry_" + name)
        click(popup, swatch)
        const pickerItem = entry.picker.parent
        tryCompare(pickerItem, "visible", true)
        return {
            picker: entry.picker,
            item: pickerItem,
            close: function() {
                mouseClick(swatch)
                tryCompare(pickerItem, "visible", false)
            }
        }
    }

    function test_customColorOncePerPause() {
        const popup = makePopup({ readingTheme: Theme.readingTheme("white", {}) })
        const opened = openPicker(popup, "text")
        const chosen = spy(popup, "customColorChosen")
        opened.picker.color = "#102030"
        wait(50)
        opened.picker.color = "#203040"
        wait(50)
        opened.picker.color = "#304050"
        wait(100)
        compare(chosen.count, 0)
        tryCompare(chosen, "count", 1, 1000)
        compare([chosen.signalArguments[0][0], chosen.signalArguments[0][1]], ["text", "#304050"])
        wait(popup.customColorPause + 200)
        compare(chosen.count, 1)
        // A second pause passes the next colour on.
        opened.picker.color = "#405060"
        tryCompare(chosen, "count", 2, 1000)
        compare([chosen.signalArguments[1][0], chosen.signalArguments[1][1]], ["text", "#405060"])
    }

    function test_customColorOnPickerClose() {
        const popup = makePopup()
        const opened = openPicker(popup, "paper")
        const chosen = spy(popup, "customColorChosen")
        opened.picker.color = "#aabbcc"
        opened.picker.color = "#abcdef"
        compare(chosen.count, 0)
        opened.close()
        compare(chosen.count, 1)
        compare([chosen.signalArguments[0][0], chosen.signalArguments[0][1]], ["paper", "#abcdef"])
        // Nothing is left for the pause to pass on.
        wait(popup.customColorPause + 200)
        compare(chosen.count, 1)
        // Closing a picker in which nothing changed passes nothing on.
        const again = openPicker(popup, "link")
        again.close()
        compare(chosen.count, 1)
    }

    function test_customColorOnSheetClose() {
        const popup = makePopup()
        const opened = openPicker(popup, "link")
        const chosen = spy(popup, "customColorChosen")
        opened.picker.color = "#123456"
        popup.close()
        compare(chosen.count, 1)
        compare([chosen.signalArguments[0][0], chosen.signalArguments[0][1]], ["link", "#123456"])
    }

    // ---- written as the view writes them, read back from the settings

    function test_choicesStored() {
        const host = makeHost()
        const popup = host.loader.item

        click(popup, child(popup, "lineHeightIncrease"))
        compare(DataStore.settings.epubReflowableSettings["line_height"], 1.3)

        const margins = openSection(popup, "marginSection")
        click(popup, findChild(margins, "marginDecrease"))
        compare(DataStore.settings.epubReflowableSettings["horizontal_margin"], 3)

        const paragraph = openSection(popup, "paragraphSpacingSection")
        click(popup, findChild(findChild(paragraph, "paragraphSpacingOverride"), "settingsToggleSwitch"))
        compare(DataStore.settings.epubReflowableSettings["paragraph_spacing"], 0)
        popup.textSettings = DataStore.settings.epubReflowableSettings
        click(popup, findChild(findChild(paragraph, "paragraphSpacingOverride"), "settingsToggleSwitch"))
        compare(DataStore.settings.epubReflowableSettings["paragraph_spacing"], null)

        const two = findChild(child(popup, "columnsOption"), "twoColumnButton")
        click(popup, two)
        compare(DataStore.settings.epubReflowableSettings["two_columns"], true)
        compare(host.twoColumns, true)
        click(popup, two)
        compare(DataStore.settings.epubReflowableSettings["two_columns"], null)
        compare(host.twoColumns, null)

        click(popup, findChild(child(popup, "verticalScrolling"), "settingsToggleSwitch"))
        compare(DataStore.settings.epubReflowableSettings["scrolling_view"], true)

        const animation = openSection(popup, "pageAnimationSection")
        click(popup, findChild(animation, "option0"))
        compare(DataStore.settings.epubReflowableSettings["page_animation"], "none")
    }

    function test_schemeDropsCustomColors() {
        const popup = makeHost().loader.item
        const opened = openPicker(popup, "text")
        opened.picker.color = "#224466"
        opened.close()
        compare(DataStore.settings.epubReflowableSettings["custom_colors"], { text: "#224466" })
        click(popup, findChild(child(popup, "colorSchemes"), "colorScheme_sepia"))
        compare(DataStore.settings.epubReflowableSettings["color_scheme"], "sepia")
        compare(DataStore.settings.epubReflowableSettings["custom_colors"], {})
    }

    // Two books keep their own direction: it is stored by the local id.
    function test_directionUnderTheLocalId() {
        const first = makeHost({ localId: 42 }).loader.item
        click(first, findChild(openSection(first, "directionSection"), "option2"))
        first.close()
        const second = makeHost({ localId: 43 }).loader.item
        click(second, findChild(openSection(second, "directionSection"), "option1"))
        compare(DataStore.settings.readingDirection(42), "rtl")
        compare(DataStore.settings.readingDirection(43), "ltr")
        click(second, findChild(findChild(second.contentItem, "directionSection"), "option0"))
        compare(DataStore.settings.readingDirection(43), "")
        compare(DataStore.settings.readingDirection(42), "rtl")
    }

    // ---- the view's settings loader

    function test_loaderFollowsTheSettingsPanel() {
        const host = makeHost()
        const first = host.loader.item
        compare(first.width, Theme.size.settingsSheet)
        compare(host.loader.y, 20)
        compare(first.height, host.height - 20)
        // Escape closes the sheet, which closes the settings and unloads it.
        keyClick(Qt.Key_Escape)
        tryCompare(host.panels, "settingsOpen", false)
        tryCompare(host.loader, "item", null)
        // Opening again makes a new sheet showing the current values.
        DataStore.settings.updateEpubColorScheme("sepia", false)
        host.panels.open("settings")
        const second = openedSheet(host)
        verify(second !== first)
        compare(second.colorScheme, "sepia")
        // Closing the settings from outside unloads it too.
        host.panels.closeAll()
        tryCompare(host.loader, "item", null)
    }

    // The custom colour held within its pause lands when the settings close
    // from outside the sheet, before the sheet goes.
    function test_customColorLandsWhenTheSettingsClose() {
        const host = makeHost()
        const opened = openPicker(host.loader.item, "paper")
        opened.picker.color = "#c0ffee"
        compare(DataStore.settings.epubReflowableSettings["custom_colors"], undefined)
        host.panels.close("settings")
        compare(host.loader.item, null)
        compare(DataStore.settings.epubReflowableSettings["custom_colors"], { paper: "#c0ffee" })
    }

    function test_disabledWhileNavigating() {
        const host = makeHost()
        verify(host.loader.item.enabled)
        host.navigating = true
        verify(!host.loader.item.enabled)
        host.navigating = false
        verify(host.loader.item.enabled)
    }

    // Scheme and animation go to the set of the book's kind, text settings
    // always to the reflowable set, and a fixed-layout theme keeps no custom
    // colours.
    function test_storedByKind_data() {
        return [
            { tag: "reflowable", fixed: false, own: "epubReflowableSettings", other: "epubFixedLayoutSettings" },
            { tag: "fixed layout", fixed: true, own: "epubFixedLayoutSettings", other: "epubReflowableSettings" },
        ]
    }
    function test_storedByKind(data) {
        const host = makeHost({ fixed: data.fixed })
        const popup = host.loader.item
        popup.colorSchemeChosen("dark")
        popup.pageAnimationChosen("none")
        compare(DataStore.settings[data.own]["color_scheme"], "dark")
        compare(DataStore.settings[data.own]["page_animation"], "none")
        compare(DataStore.settings[data.other]["color_scheme"], undefined)
        compare(DataStore.settings[data.other]["page_animation"], undefined)
        popup.textSettingsChosen({ "font_family": "PT Sans" })
        compare(DataStore.settings.epubReflowableSettings["font_family"], "PT Sans")
        compare(DataStore.settings.epubFixedLayoutSettings["font_family"], undefined)
        compare(popup.textSettings["font_family"], "PT Sans")
    }

    function test_columnsIntoTheViewAndStored_data() {
        return [
            { tag: "two", value: true, stored: true },
            { tag: "one", value: false, stored: false },
            { tag: "none", value: null, stored: null },
        ]
    }
    function test_columnsIntoTheViewAndStored(data) {
        DataStore.settings.updateEpubColumnMode(data.value === null ? true : null, false)
        const host = makeHost({ twoColumns: data.value === null ? true : null })
        host.loader.item.twoColumns = data.value
        compare(host.twoColumns, data.value)
        compare(DataStore.settings.epubReflowableSettings["two_columns"], data.stored)
        // The view's value comes back into the sheet.
        host.twoColumns = data.value === true ? false : true
        compare(host.loader.item.twoColumns, host.twoColumns)
    }

    function test_viewStateAndRequests() {
        const host = makeHost({ fixed: true })
        const popup = host.loader.item
        popup.zoomMode = Settings.Fill_Width
        compare(host.zoomMode, Settings.Fill_Width)
        host.zoomMode = Settings.Off
        compare(popup.zoomMode, Settings.Off)
        popup.isVerticalScrollingEnabled = true
        verify(host.scrolling)
        compare(DataStore.settings.epubFixedLayoutSettings["scrolling_view"], true)
        popup.zoomIn()
        popup.zoomIn()
        popup.zoomOut()
        compare([host.zoomIns, host.zoomOuts], [2, 1])
        popup.presetChosen("")
        popup.presetChosen("17")
        compare(host.presetsApplied, ["", "17"])
    }

    function test_presetSaved_data() {
        return [
            { tag: "new preset", name: "Evening", selected: "", stored: true },
            { tag: "empty name", name: "", selected: "", stored: false },
            { tag: "blank name", name: "   ", selected: "", stored: false },
            { tag: "into an existing one", name: "", selected: "5", stored: true },
        ]
    }
    function test_presetSaved(data) {
        DataStore.settings.userId = 9
        DataStore.settings.setReaderPresets(9, [{ name: "Night", id: 5 }])
        DataStore.settings.updateEpubReflowableSettingsWithEntries({ "line_height": 1.6 })
        const host = makeHost()
        if (!data.stored)
            ignoreWarning(new RegExp("A new preset needs a name"))
        host.loader.item.presetSaved(data.name, data.selected)
        const key = DataStore.settings.epubReflowableSettings["preset"]
        if (!data.stored) {
            compare(key, undefined)
            return
        }
        verify(key !== undefined && key !== "")
        if (data.selected !== "")
            compare(key, data.selected)
        const preset = DataStore.settings.readerPresets.find(p => DataStore.settings.readerPresetKey(p) === key)
        verify(preset)
        compare(preset["line_height"], 1.6)
        if (data.name !== "")
            compare(preset.name, data.name)
    }
    // ---- the keys

    // The names of the controls that Tab reaches, from the one that has the
    // keys round to it again, each of them inside the sheet and, once
    // reached, in view.
    function tabWalk(popup) {
        const inSheet = item => {
            for (let at = item; at; at = at.parent) {
                if (at === popup.contentItem.parent)
                    return true
            }
            return false
        }
        const view = popup.contentItem
        const first = testCase.Window.activeFocusItem
        verify(inSheet(first) && first !== popup.contentItem.parent, "a control of the sheet has the keys")
        const names = [first.Accessible.name]
        for (let i = 0; i < 80; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.activeFocusItem
            verify(inSheet(focused), "Tab left the sheet for " + focused)
            const at = focused.mapToItem(view, 0, 0)
            verify(at.y >= -1 && at.y + focused.height <= view.height + 1,
                   focused.Accessible.name + " out of view at " + at.y)
            if (focused === first)
                return names
            names.push(focused.Accessible.name)
        }
        fail("Tab never came round: " + names.join(", "))
    }

    // Opened through the reader's panels, the sheet has the keys on its
    // first control; Tab walks every control of the book's kind, in the
    // order shown, and comes back round to the first; Escape closes it.
    function test_tabWalksEveryControl_data() {
        const schemes = ["Auto", "White", "Sepia", "Night", "Dark grey", "Light grey"]
        const sections = ["Page Animation", "Direction"]
        return [
            { tag: "reflowable", fixed: false, first: "Font: Default",
              names: ["Font: Default"].concat(schemes,
                     ["Decrease font size", "Increase font size", "Decrease line spacing", "Increase line spacing",
                      "Single Column View", "Two Columns View", "Publisher\u2019s Defaults", "Vertical Scrolling",
                      "Preset: Default Settings"], sections, ["Alignment", "Colors", "Margins", "Paragraph Spacing"]) },
            { tag: "fixed layout", fixed: true, first: "Auto",
              names: schemes.concat(["Decrease font size", "Increase font size", "Single Column View",
                                     "Two Columns View", "Vertical Scrolling", "Preset: Default Settings",
                                     "Page Animation", "Scale", "Direction"]) },
        ]
    }

    function test_tabWalksEveryControl(data) {
        const host = makeHost({ fixed: data.fixed })
        const popup = host.loader.item
        tryVerify(() => testCase.Window.activeFocusItem && testCase.Window.activeFocusItem.Accessible.name === data.first,
                  3000, "the first control takes the keys")
        compare(tabWalk(popup).join("|"), data.names.join("|"))
        // A section opened from the keys: Tab goes on into what it holds.
        const header = findChild(child(popup, "directionSection"), "sectionHeader")
        while (testCase.Window.activeFocusItem !== header)
            keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Space)
        verify(child(popup, "directionSection").expanded)
        keyClick(Qt.Key_Tab)
        compare(testCase.Window.activeFocusItem.Accessible.name, "Auto")
        keyClick(Qt.Key_Escape)
        tryCompare(host.panels, "settingsOpen", false)
    }
}
