import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../pdfdocview.js" as Doc

// The PDF settings of the reader view: the settings sheet against the
// view's right edge while the panels say it is open, what it shows of the
// table, what its choices change in the table or write to the stored
// settings, and the layout read from the stored settings once, as the view
// is made.
//
// Interface:
// - `restore()`: the table laid out as the stored settings say;
// - `twoColumns`: one page a row (false), two (true) or as wide as the
//   view allows (null), as chosen;
// - `zoomInRequested()`, `zoomOutRequested()` (out).
Loader {
    id: settingsLoader

    required property PdfTableView tableView
    required property ReaderPanels panels
    property string colorScheme: ""
    property string pageAnimation: "slide"
    property var twoColumns: false

    signal zoomInRequested()
    signal zoomOutRequested()

    // The PDF layout, once: the stored object over the defaults. Each
    // step that changes the table writes the value back through its
    // change handler.
    function restore() {
        const combined = DataStore.settings.combinedPdfSettings()
        const view = tableView
        view.isOddSpread = Doc.restoredSpreadsOdd(combined)
        twoColumns = Doc.restoredTwoColumns(combined)
        view.renderScale = typeof combined["scale"] === "number" ? combined["scale"] : 1
        view.verticalScrollingEnabled = combined["scrolling_view"] !== false
        view.zoomMode = DataStore.settings.scaleModeFromString(Doc.restoredScaleMode(combined))
    }

    // The sheet put away and still fading out: kept until it has.
    property bool _fading: false

    objectName: "settingsLoader"
    active: panels.settingsOpen || _fading
    asynchronous: false
    width: Theme.size.settingsSheet
    sourceComponent: PdfSettingsPopup {}
    onLoaded: {
        item.width = width
        item.height = height
        item.open()
    }

    Binding { target: settingsLoader.item; property: "width"; value: settingsLoader.width; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "height"; value: settingsLoader.height; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "isOddSpread"; value: settingsLoader.tableView.isOddSpread; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "twoColumns"; value: settingsLoader.twoColumns; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "showsTwoPages"; value: settingsLoader.tableView.isTwoColumns; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "verticalScrollingEnabled"; value: settingsLoader.tableView.verticalScrollingEnabled; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "zoomMode"; value: settingsLoader.tableView.zoomMode; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "colorScheme"; value: settingsLoader.colorScheme; when: settingsLoader.item !== null }
    Binding { target: settingsLoader.item; property: "pageAnimation"; value: settingsLoader.pageAnimation; when: settingsLoader.item !== null }

    Connections {
        target: settingsLoader.item
        // Only a sheet that closes itself fades out; one put away by the
        // reader goes at once.
        function onClosing() {
            settingsLoader._fading = settingsLoader.panels.settingsOpen
            settingsLoader.panels.close("settings")
        }
        function onClosed() {
            settingsLoader._fading = false
            settingsLoader.panels.close("settings")
        }
        function onZoomIn() { settingsLoader.zoomInRequested() }
        function onZoomOut() { settingsLoader.zoomOutRequested() }
        function onColorSchemeChosen(name) { DataStore.settings.updatePdfColorScheme(name) }
        function onPageAnimationChosen(animation) {
            DataStore.settings.updatePdfSettingsWithEntries({ "page_animation": animation })
        }
        function onIsOddSpreadChanged() {
            settingsLoader.tableView.isOddSpread = settingsLoader.item.isOddSpread
        }
        function onTwoColumnsChanged() {
            const value = settingsLoader.item.twoColumns
            if (value === settingsLoader.twoColumns)
                return
            settingsLoader.twoColumns = value
            DataStore.settings.updatePdfSettingsWithEntries({ "two_columns": settingsLoader.twoColumns })
        }
        function onVerticalScrollingEnabledChanged() {
            settingsLoader.tableView.verticalScrollingEnabled = settingsLoader.item.verticalScrollingEnabled
        }
        function onZoomModeChanged() {
            settingsLoader.tableView.zoomMode = settingsLoader.item.zoomMode
        }
    }
}
