import QtQuick
import PaperloomDesktop

import "DocViewMath.js" as M

// The reader's styles in the page: colours, direction and the text
// settings as CSS properties of every chapter, what a chapter takes at its
// start, and the stored settings of the book's kind read into the view
// (zoom, scrolling, columns) at the opening or when a preset is chosen.
//
// Interface: `colorCssProps()`, `textCssProps()`, `applyColors()`,
// `applyTextSettings()`, `applyReaderSettings()`, `applyPreset(key)`,
// `chapterStartProperties()`. It asks the view through `zoomRead(percent,
// fixedMode)` (fixedMode -1 for a reflowable book) to take the stored
// zoom, `textToFlow()` before the text flows anew, and `layoutWanted()`
// when a preset leaves the text as it was.
QtObject {
    id: styles

    required property var controller
    property int localId: -1
    property bool pageUp: false
    property bool scrolledByBook: false
    property var readingTheme: ({})
    property var textSettings: ({})
    property var defaultReaderSettings: ({})
    property int zoomPercent: 100

    readonly property var offeredFonts: ["Default", "Audrey", "Bookerly", "OpenDyslexic", "Open Sans", "PT Sans",
                                          "PT Serif", "Source Sans Pro", "Volkhov", "Liberation Mono", "Lora",
                                          "Noticia Text", "Noto Serif", "Montserrat"]

    // The text settings as they reach the page: the chapters flow anew
    // when they change, and take the colours when the theme does.
    readonly property string textCssKey: JSON.stringify(textCssProps())
    onTextCssKeyChanged: applyTextSettings()
    onReadingThemeChanged: applyColors()

    signal zoomRead(int percent, int fixedMode)
    signal textToFlow()
    signal layoutWanted()

    function colorCssProps() { return M.colorCssProps(readingTheme, controller.isFixedLayout) }
    function directionCssProps() { return M.directionCssProps(controller.isFixedLayout, controller.isRtl) }
    function textCssProps() {
        return M.textCssProps(textSettings, controller.isFixedLayout, offeredFonts)
    }
    function applyColors() {
        if (!pageUp)
            return
        controller.postJsJob("", "setPropertiesForFrames(" + JSON.stringify({ cssProps: colorCssProps() })
                             + ");", function () {})
    }
    function applyTextSettings() {
        if (!pageUp || controller.isFixedLayout)
            return
        // The chapters flow anew as soon as the settings reach them: the
        // text in view is taken first.
        textToFlow()
        controller.postJsJob("", "setTextPropertiesForFrames(" + JSON.stringify({ cssProps: textCssProps() })
                             + ");", function () {})
    }
    function applyReaderSettings() {
        const settings = controller.isFixedLayout ? DataStore.settings.combinedEpubFixedSettings()
                                                  : DataStore.settings.combinedEpubReflowableSettings()
        const percent = M.percentOfScale(settings["scale"], M.minPercentFor(controller.isFixedLayout))
        let mode = -1
        if (controller.isFixedLayout) {
            const name = settings["scale_mode"]
            mode = DataStore.settings.scaleModeFromString(typeof name === "string" ? name : "")
        }
        zoomRead(percent, mode)
        controller.isVerticalScrollingEnabled = M.opensScrolled(DataStore.settings.scrollingMode(localId),
                                                                scrolledByBook, settings["scrolling_view"])
        const columns = settings["two_columns"]
        controller.twoColumns = columns === true || columns === false ? columns : null
    }
    function applyPreset(key) {
        const presets = DataStore.settings.readerPresets
        let preset = ({})
        for (let i = 0; presets && i < presets.length; ++i) {
            if (key !== "" && DataStore.settings.readerPresetKey(presets[i]) === key) {
                preset = presets[i]
                break
            }
        }
        const before = JSON.stringify(textCssProps())
        DataStore.settings.updateEpubSettingsWithEntries(
            DataStore.settings.readerPresetEntries(defaultReaderSettings, preset),
            controller.isFixedLayout)
        applyReaderSettings()
        if (JSON.stringify(textCssProps()) === before)
            layoutWanted()
    }
    function chapterStartProperties() {
        const flags = {
            isVerticalScrollingEnabled: controller.isVerticalScrollingEnabled,
            isReflowableLayoutPaginatedMode: controller.isReflowableLayoutPaginatedMode,
            isFixedLayout: controller.isFixedLayout,
            isRtl: controller.isRtl,
            scrollsPerDocument: controller.scrollsPerDocument
        }
        controller.postJsJob("", "setVerticalScrollingEnabled(" + JSON.stringify(flags) + ");",
                             function () {
            console.log("setVerticalScrollingEnabled called in initChapterProperties")
        })
        const css = {
            "--PLM__scrollMode": controller.isVerticalScrollingEnabled ? "paperloom-scroll-on"
                                                                        : "paperloom-scroll-off",
            "--PLM__userVerticalMargin": "0",
            "--PLM__scale": controller.isFixedLayout ? "1" : String(zoomPercent / 100),
            "--PLM__textSelectionMode": "paperloom-text-selection-enabled",
            "--PLM__screenWidth": controller.textColumnWidth + "px",
            "--PLM__pageWidth": controller.zoomAdjustedWidth + "px",
            "--PLM__screenHeight": controller.zoomAdjustedHeight + "px"
        }
        return {
            isReflowableLayoutPaginatedMode: controller.isReflowableLayoutPaginatedMode,
            cssProps: Object.assign(css, colorCssProps(), directionCssProps(), textCssProps())
        }
    }
}
