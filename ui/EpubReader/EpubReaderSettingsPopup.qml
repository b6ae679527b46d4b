import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import PaperloomDesktop
import Themes
import "settingssteps.js" as Steps

// The reader's settings for a book: what the view binds in is shown, and
// every choice goes out as a signal (or a change of one of the properties
// the controls write) for the view to store. It keeps no setting of its own.
// A fixed-layout book (and a comic, hosted the same way) gets no text
// controls and gets the scale instead; `showsPresets` false leaves out the
// preset choice for readers whose settings are not presets.
SettingsSheet {
    id: root

    property bool isFixedLayout: false
    property int zoomMode: Settings.Page_Fit
    property alias isVerticalScrollingEnabled: scrollingToggle.checked
    property alias twoColumns: columnsOption.twoColumns
    property bool showsSpreads: false
    property bool isOddSpread: false
    property bool showsPresets: true
    property string colorScheme: ""
    property var readingTheme: Theme.readingTheme("white", {})
    property string readingDirection: ""
    property string pageAnimation: "slide"
    property var textSettings: ({})
    property var readerSettings: ({})
    property var defaultReaderSettings: ({})

    readonly property real lineHeightStep: Steps.lineHeightStep
    readonly property real minLineHeight: Steps.minLineHeight
    readonly property real maxLineHeight: Steps.maxLineHeight
    readonly property real paragraphSpacingStep: Steps.paragraphSpacingStep
    readonly property real maxParagraphSpacing: Steps.maxParagraphSpacing
    readonly property int maxHorizontalMargin: Steps.maxHorizontalMargin

    // A custom colour is passed on once the picker has rested this long, and
    // at once when the picker or the sheet closes, so that dragging through
    // the picker does not store every colour passed over.
    readonly property int customColorPause: 300

    signal zoomIn()
    signal zoomOut()
    signal colorSchemeChosen(string name)
    signal customColorChosen(string name, string value)
    signal readingDirectionChosen(string direction)
    signal pageAnimationChosen(string animation)
    signal textSettingsChosen(var entries)
    signal presetChosen(string key)
    signal presetSaved(string name, string selectedKey)

    function stepLineHeight(steps) {
        const value = Steps.lineHeightAfter(root.textSettings, steps)
        if (value !== null)
            root.textSettingsChosen({ "line_height": value })
    }

    function stepParagraphSpacing(steps) {
        const value = Steps.paragraphSpacingAfter(root.textSettings, steps)
        if (value !== null)
            root.textSettingsChosen({ "paragraph_spacing": value })
    }

    function stepHorizontalMargin(steps) {
        root.textSettingsChosen({ "horizontal_margin": Steps.horizontalMarginAfter(root.textSettings, steps) })
    }

    objectName: "epubReaderSettingsPopup"

    onAboutToHide: d.flushCustomColors()
    Component.onDestruction: d.flushCustomColors()

    QtObject {
        id: d

        // Colours changed in a picker and not yet passed on, by name.
        property var pendingColors: ({})

        function customColorChanged(name, value) {
            const pending = Object.assign({}, d.pendingColors)
            pending[name] = value
            d.pendingColors = pending
            customColorTimer.restart()
        }

        function flushCustomColors() {
            customColorTimer.stop()
            const pending = d.pendingColors
            d.pendingColors = {}
            for (const name in pending)
                root.customColorChosen(name, pending[name])
        }
    }

    Timer {
        id: customColorTimer
        interval: root.customColorPause
        onTriggered: d.flushCustomColors()
    }

    FontPicker {
        id: fontPicker
        visible: !root.isFixedLayout
        Layout.bottomMargin: Theme.spacing.l
        currentValue: Steps.fontFamilyOf(root.textSettings)
        onChosen: value => root.textSettingsChosen({ "font_family": value })
    }

    ColorSchemeSelect {
        objectName: "colorSchemes"
        Layout.bottomMargin: Theme.spacing.l
        currentValue: root.colorScheme
        onChosen: name => root.colorSchemeChosen(name)
    }

    SettingsZoomRow {
        objectName: "textSizeRow"
        onZoomOut: root.zoomOut()
        onZoomIn: root.zoomIn()
    }

    SettingsRow {
        objectName: "lineHeightRow"
        visible: !root.isFixedLayout

        Item { Layout.fillWidth: true }
        SettingsIconButton {
            objectName: "lineHeightDecrease"
            iconName: "text-dense"
            text: qsTr("Decrease line spacing")
            onClicked: root.stepLineHeight(-1)
        }
        Item { Layout.fillWidth: true }
        SettingsIconButton {
            objectName: "lineHeightIncrease"
            iconName: "text-sparse"
            text: qsTr("Increase line spacing")
            onClicked: root.stepLineHeight(1)
        }
        Item { Layout.fillWidth: true }
    }

    SettingsRow {
        objectName: "columnsRow"
        // A scrolled reflowable book has no columns; a fixed-layout book's
        // spreads become rows while scrolling, so there it stays a choice.
        enabled: root.isFixedLayout || !root.isVerticalScrollingEnabled

        ReaderSettingTextColumnsOption {
            id: columnsOption
            objectName: "columnsOption"
            Layout.fillWidth: true
            canBeUnset: true
        }
    }

    SettingsToggle {
        objectName: "publisherDefaults"
        visible: !root.isFixedLayout
        Layout.topMargin: Theme.spacing.l
        text: qsTr("Publisher\u2019s Defaults")
        checked: Steps.publisherDefaults(root.textSettings)
        onToggled: checked => root.textSettingsChosen({ "disable_styles": !checked })
    }

    SettingsToggle {
        id: scrollingToggle
        objectName: "verticalScrolling"
        Layout.topMargin: Theme.spacing.l
        text: qsTr("Vertical Scrolling")
    }

    // Made only where presets apply: making it asks for the account's presets.
    Loader {
        id: presetLoader
        objectName: "presetLoader"
        active: root.showsPresets
        visible: active
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        sourceComponent: PresetSelect {
            settings: root.readerSettings
            defaults: root.defaultReaderSettings
            onPresetChosen: key => root.presetChosen(key)
            onOrganizeRequested: organizer.open()
        }
    }

    OrganizePresets {
        id: organizer
        onSaved: (name, selectedKey) => root.presetSaved(name, selectedKey)
        onDeleted: key => DataStore.settings.deleteReaderPreset(key)
    }

    Rectangle {
        objectName: "sectionsDivider"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        implicitHeight: Theme.size.border
        color: root.ThemeScope.color.border
    }

    PageAnimationSection {
        objectName: "pageAnimationSection"
        animation: root.pageAnimation
        onAnimationSelected: animation => root.pageAnimationChosen(animation)
    }

    SpreadsSection {
        objectName: "spreadsSection"
        visible: root.showsSpreads
        isOddSpread: root.isOddSpread
        onOddSpreadSelected: odd => root.isOddSpread = odd
    }

    ScaleSettingsSection {
        objectName: "scaleSection"
        visible: root.isFixedLayout
        zoomMode: root.zoomMode
        onZoomModeSelected: zoomMode => root.zoomMode = zoomMode
    }

    ReadingDirectionSection {
        objectName: "directionSection"
        direction: root.readingDirection
        onDirectionSelected: direction => root.readingDirectionChosen(direction)
    }

    TextAlignmentSection {
        objectName: "alignmentSection"
        visible: !root.isFixedLayout
        alignment: Steps.alignmentOf(root.textSettings)
        onAlignmentSelected: alignment => root.textSettingsChosen({ "text_alignment": Steps.alignmentEntry(alignment) })
    }

    CustomColorsSection {
        objectName: "colorsSection"
        visible: !root.isFixedLayout
        theme: root.readingTheme
        onColorChosen: (name, value) => d.customColorChanged(name, value)
        onPickerClosed: d.flushCustomColors()
    }

    MarginSection {
        objectName: "marginSection"
        visible: !root.isFixedLayout
        onDecreased: root.stepHorizontalMargin(-1)
        onIncreased: root.stepHorizontalMargin(1)
    }

    ParagraphSpacingSection {
        objectName: "paragraphSpacingSection"
        visible: !root.isFixedLayout
        overridden: Steps.paragraphSpacingOverridden(root.textSettings)
        onOverrideToggled: overridden => root.textSettingsChosen({ "paragraph_spacing": overridden ? 0 : null })
        onDecreased: root.stepParagraphSpacing(-1)
        onIncreased: root.stepParagraphSpacing(1)
    }
}
