import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Themes

// An on/off setting: its name, and the style's switch at the end of the row.
// It keeps no setting: the owner binds `checked` and writes the setting when
// `toggled` reports the user's turn.
RowLayout {
    id: root

    property alias text: label.text
    property alias checked: toggle.checked

    signal toggled(bool checked)

    Layout.fillWidth: true
    spacing: Theme.spacing.xs

    Label {
        id: label
        objectName: "settingsToggleLabel"
        Layout.fillWidth: true
        textStyle: Theme.typography.settingLabel
        color: root.ThemeScope.color.text
        wrapMode: Text.Wrap
    }

    Switch {
        id: toggle
        objectName: "settingsToggleSwitch"
        padding: 0
        Accessible.role: Accessible.CheckBox
        Accessible.name: label.text
        onToggled: root.toggled(toggle.checked)
    }
}
