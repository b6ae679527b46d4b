import QtQuick
import Controls
import PaperloomDesktop
import Themes

// The EPUB view's settings sheet: loaded while the reader panels say the
// settings are open, fed the view's state and stored settings, and turning
// each choice into a settings update or a request back to the view. The
// view keeps its zoom mode, scrolling and columns as its own state; those
// come back as the *Chosen signals for the view to apply. A sheet never
// outlives the open settings, and it is closed before it is unloaded so
// that whatever it still holds back (a custom colour within its pause) is
// passed on first.
Loader {
    id: root

    required property ReaderPanels panels
    required property int localId
    property bool navigationInProgress: false
    property bool isFixedLayout: false
    property int zoomMode: Settings.Page_Fit
    property bool isVerticalScrollingEnabled: false
    property var twoColumns: null
    property string colorScheme: ""
    property var readingTheme: Theme.readingTheme("", {})
    property string readingDirection: ""
    property string pageAnimation: "slide"
    property var textSettings: ({})
    // The stored settings of the book's kind over their defaults.
    property var combinedReaderSettings: ({})
    property var defaultReaderSettings: ({})

    signal zoomInRequested()
    signal zoomOutRequested()
    signal presetRequested(string key)
    signal zoomModeChosen(int mode)
    signal verticalScrollingChosen(bool enabled)
    signal twoColumnsChosen(var twoColumns)

    objectName: "settingsLoader"
    active: false
    asynchronous: false
    width: Theme.size.settingsSheet
    sourceComponent: EpubReaderSettingsPopup {}

    // The sheet put away and still fading out: kept until it has.
    property bool _fading: false

    Component.onCompleted: active = panels.settingsOpen

    onLoaded: {
        item.width = width
        item.height = height
        item.open()
    }

    Connections {
        target: root.panels

        function onSettingsOpenChanged() {
            if (!root.panels.settingsOpen && root.item && !root._fading)
                root.item.close()
            root.active = root.panels.settingsOpen || root._fading
        }
    }

    // Pushed in by Binding elements rather than bound on the sheet: its own
    // controls write some of these, and the links must outlive those writes.
    Binding { target: root.item; property: "width"; value: root.width }
    Binding { target: root.item; property: "height"; value: root.height }
    Binding { target: root.item; property: "enabled"; value: !root.navigationInProgress }
    Binding { target: root.item; property: "isVerticalScrollingEnabled"; value: root.isVerticalScrollingEnabled }
    Binding { target: root.item; property: "twoColumns"; value: root.twoColumns }
    Binding { target: root.item; property: "isFixedLayout"; value: root.isFixedLayout }
    Binding { target: root.item; property: "zoomMode"; value: root.zoomMode }
    Binding { target: root.item; property: "colorScheme"; value: root.colorScheme }
    Binding { target: root.item; property: "readingTheme"; value: root.readingTheme }
    Binding { target: root.item; property: "readingDirection"; value: root.readingDirection }
    Binding { target: root.item; property: "pageAnimation"; value: root.pageAnimation }
    Binding { target: root.item; property: "textSettings"; value: root.textSettings }
    Binding { target: root.item; property: "readerSettings"; value: root.combinedReaderSettings }
    Binding { target: root.item; property: "defaultReaderSettings"; value: root.defaultReaderSettings }

    Connections {
        target: root.item
        ignoreUnknownSignals: true

        // Only a sheet that closes itself fades out; one put away by the
        // reader goes at once.
        function onClosing() {
            root._fading = root.panels.settingsOpen
            root.panels.close("settings")
        }
        function onClosed() {
            root._fading = false
            root.panels.close("settings")
            root.active = root.panels.settingsOpen
        }
        function onZoomIn() { root.zoomInRequested() }
        function onZoomOut() { root.zoomOutRequested() }
        function onColorSchemeChosen(name) { DataStore.settings.updateEpubColorScheme(name, root.isFixedLayout) }
        function onCustomColorChosen(name, value) { DataStore.settings.updateEpubCustomColor(name, value) }
        // Kept by the book's local id, where the view reads it: books added
        // from this computer all share the remote id -1.
        function onReadingDirectionChosen(direction) {
            DataStore.settings.setReadingDirection(root.localId, direction)
        }
        function onPageAnimationChosen(animation) {
            DataStore.settings.updateEpubSettingsWithEntries({ "page_animation": animation }, root.isFixedLayout)
        }
        // Text settings belong to reflowable books whatever kind is open.
        function onTextSettingsChosen(entries) { DataStore.settings.updateEpubReflowableSettingsWithEntries(entries) }
        function onPresetChosen(key) { root.presetRequested(key) }
        function onPresetSaved(name, selectedKey) {
            const key = DataStore.settings.saveReaderPreset(name, selectedKey, root.combinedReaderSettings)
            if (key !== "")
                DataStore.settings.updateEpubSettingsWithEntries({ "preset": key }, root.isFixedLayout)
        }
        // A value the view pushed in is its own already and goes nowhere.
        function onZoomModeChanged() {
            const mode = root.item.zoomMode
            if (mode !== root.zoomMode)
                root.zoomModeChosen(mode)
        }
        function onIsVerticalScrollingEnabledChanged() {
            const scrolling = root.item.isVerticalScrollingEnabled
            if (scrolling !== root.isVerticalScrollingEnabled)
                root.verticalScrollingChosen(scrolling)
        }
        function onTwoColumnsChanged() {
            const chosen = root.item.twoColumns
            const columns = chosen === true || chosen === false ? chosen : null
            const current = root.twoColumns === true || root.twoColumns === false ? root.twoColumns : null
            if (columns === current)
                return
            root.twoColumnsChosen(columns)
            DataStore.settings.updateEpubColumnMode(columns, root.isFixedLayout)
        }
    }
}
