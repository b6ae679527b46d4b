import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// The comic's settings as the view follows them, and the settings sheet:
// whether it scrolls, slides its spreads, lays two pages side by side and
// pairs them from the first page or the second; and while the settings are
// open, the sheet the host hands in (a fixed-layout book's), sized against
// the view's right edge, shown the comic's settings and storing each choice
// at once.
//
// Interface:
// - `scrolling`, `slides`, `twoColumns`, `oddSpreads` (out);
// - `zoomInRequested()`, `zoomOutRequested()`: the sheet's zoom buttons.
Item {
    id: viewSettings

    required property ReaderPanels panels
    // The comic settings, as the view merges them, and what the view makes
    // of them.
    required property var settings
    required property string colorScheme
    required property var readingTheme
    required property string readingDirection
    required property string pageAnimation
    required property int zoomMode
    required property bool showsSpreads
    // The book's local id, by which its direction is kept.
    required property int localId
    property Component sheet: null

    readonly property bool scrolling: !!settings["scrolling_view"]
    readonly property bool slides: !scrolling && pageAnimation !== "none"
    readonly property var twoColumns: typeof settings["two_columns"] === "boolean" ? settings["two_columns"] : null
    readonly property bool oddSpreads: settings["spreads"] === "odd"

    signal zoomInRequested()
    signal zoomOutRequested()

    Loader {
        id: settingsLoader
        objectName: "settingsLoader"
        // The sheet put away and still fading out: kept until it has.
        property bool fading: false
        active: (viewSettings.panels.settingsOpen || fading) && viewSettings.sheet !== null
        asynchronous: false
        width: Theme.size.settingsSheet
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: viewSettings.panels.top
        anchors.bottom: parent.bottom
        sourceComponent: viewSettings.sheet
        onLoaded: {
            item.width = width
            item.height = height
            if (item.open)
                item.open()
        }

        // The view's values are pushed in by Binding elements rather than
        // bound on the sheet: its own controls write these properties, and
        // the links must outlive those writes. Pushing a value the sheet
        // already has changes nothing, so opening the sheet stores nothing.
        Binding { target: settingsLoader.item; property: "width"; value: settingsLoader.width }
        Binding { target: settingsLoader.item; property: "height"; value: settingsLoader.height }
        // A comic's settings are those of a fixed-layout book and are no preset.
        Binding { target: settingsLoader.item; property: "isFixedLayout"; value: true }
        Binding { target: settingsLoader.item; property: "showsPresets"; value: false }
        Binding { target: settingsLoader.item; property: "isVerticalScrollingEnabled"; value: viewSettings.scrolling }
        Binding { target: settingsLoader.item; property: "twoColumns"; value: viewSettings.twoColumns }
        Binding { target: settingsLoader.item; property: "showsSpreads"; value: viewSettings.showsSpreads }
        Binding { target: settingsLoader.item; property: "isOddSpread"; value: viewSettings.oddSpreads }
        Binding { target: settingsLoader.item; property: "zoomMode"; value: viewSettings.zoomMode }
        Binding { target: settingsLoader.item; property: "colorScheme"; value: viewSettings.colorScheme }
        Binding { target: settingsLoader.item; property: "readingTheme"; value: viewSettings.readingTheme }
        Binding { target: settingsLoader.item; property: "readingDirection"; value: viewSettings.readingDirection }
        Binding { target: settingsLoader.item; property: "pageAnimation"; value: viewSettings.pageAnimation }

        // Each choice is stored at once; the view follows through its
        // settings. A value equal to the view's own is not stored again.
        Connections {
            target: settingsLoader.item
            ignoreUnknownSignals: true

            // Only a sheet that closes itself fades out; one put away by
            // the reader goes at once.
            function onClosing() {
                settingsLoader.fading = viewSettings.panels.settingsOpen
                viewSettings.panels.close("settings")
            }
            function onClosed() {
                settingsLoader.fading = false
                viewSettings.panels.close("settings")
            }
            function onZoomIn() { viewSettings.zoomInRequested() }
            function onZoomOut() { viewSettings.zoomOutRequested() }
            function onColorSchemeChosen(name) {
                DataStore.settings.updateComicSettingsWithEntries({ "color_scheme": name })
            }
            // Kept by the book's local id, where the view reads it: books
            // added from this computer all share the remote id -1.
            function onReadingDirectionChosen(direction) {
                DataStore.settings.setReadingDirection(viewSettings.localId, direction)
            }
            function onPageAnimationChosen(animation) {
                DataStore.settings.updateComicSettingsWithEntries({ "page_animation": animation })
            }
            function onZoomModeChanged() {
                const mode = settingsLoader.item.zoomMode
                if (mode !== viewSettings.zoomMode)
                    DataStore.settings.updateComicZoomMode(mode)
            }
            function onIsVerticalScrollingEnabledChanged() {
                const scrolling = settingsLoader.item.isVerticalScrollingEnabled
                if (scrolling !== viewSettings.scrolling)
                    DataStore.settings.updateComicSettingsWithEntries({ "scrolling_view": scrolling })
            }
            function onTwoColumnsChanged() {
                const twoColumns = settingsLoader.item.twoColumns
                if (twoColumns !== viewSettings.twoColumns)
                    DataStore.settings.updateComicSettingsWithEntries({ "two_columns": twoColumns })
            }
            function onIsOddSpreadChanged() {
                const odd = settingsLoader.item.isOddSpread
                if (odd !== viewSettings.oddSpreads)
                    DataStore.settings.updateComicSettingsWithEntries({ "spreads": odd ? "odd" : "even" })
            }
        }
    }
}
