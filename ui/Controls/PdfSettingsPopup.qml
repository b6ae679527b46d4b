import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import PaperloomDesktop
import Themes

// The settings of a PDF book: colour scheme, zoom, one page or two, vertical
// scrolling, and in sections the page animation, the spreads and the scale
// mode. It stores nothing: a choice is either a request signal (the sheet
// shows the new value once its host writes it back) or a change of one of its
// own properties, which its host picks up from the change notification.
SettingsSheet {
    id: root

    property bool isOddSpread: true
    property alias twoColumns: textColumnsOption.twoColumns
    property bool showsTwoPages: false
    property int zoomMode: Settings.Auto
    property alias verticalScrollingEnabled: verticalScrollingSwitch.checked
    property string colorScheme: ""
    property string pageAnimation: "slide"

    signal zoomIn()
    signal zoomOut()
    signal colorSchemeChosen(string name)
    signal pageAnimationChosen(string animation)

    ColorSchemeSelect {
        id: colorSchemeSelect
        objectName: "colorSchemeSelect"
        Layout.bottomMargin: Theme.spacing.l
        currentValue: root.colorScheme
        onChosen: name => root.colorSchemeChosen(name)
    }

    SettingsZoomRow {
        id: zoomRow
        objectName: "zoomRow"
        onZoomIn: root.zoomIn()
        onZoomOut: root.zoomOut()
    }

    SettingsRow {
        objectName: "columnsRow"
        ReaderSettingTextColumnsOption {
            id: textColumnsOption
            objectName: "textColumnsOption"
            Layout.fillWidth: true
            canBeUnset: true
        }
    }

    RowLayout {
        objectName: "verticalScrollingRow"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        spacing: Theme.spacing.xs

        Label {
            objectName: "verticalScrollingLabel"
            Layout.fillWidth: true
            text: qsTr("Vertical Scrolling")
            textStyle: Theme.typography.settingLabel
            color: root.ThemeScope.color.text
            elide: Text.ElideRight
        }
        Switch {
            id: verticalScrollingSwitch
            objectName: "verticalScrollingSwitch"
            padding: 0
            Accessible.role: Accessible.CheckBox
            Accessible.name: qsTr("Vertical Scrolling")
        }
    }

    Rectangle {
        objectName: "settingsSeparator"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        implicitHeight: Theme.size.border
        color: root.ThemeScope.color.border
    }

    PageAnimationSection {
        objectName: "pageAnimationSection"
        animation: root.pageAnimation === "none" ? "none" : "slide"
        onAnimationSelected: animation => root.pageAnimationChosen(animation)
    }

    // Pairing pages means something only while two show side by side; away,
    // it takes no room, and it comes back closed.
    Loader {
        id: spreadsLoader
        objectName: "spreadsLoader"
        Layout.fillWidth: true
        active: root.showsTwoPages
        visible: active
        sourceComponent: SpreadsSection {
            objectName: "spreadsSection"
            isOddSpread: root.isOddSpread
            onOddSpreadSelected: odd => root.isOddSpread = odd
        }
    }

    ScaleSettingsSection {
        objectName: "scaleSection"
        zoomMode: root.zoomMode
        onZoomModeSelected: mode => root.zoomMode = mode
    }
}
