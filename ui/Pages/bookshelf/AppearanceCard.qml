import QtQuick
import QtQuick.Layouts
import PaperloomDesktop
import Controls

// The appearance (light, dark or the system's), kept in the settings.
SettingsCard {
    id: appearanceCard

    property bool stacked: false

    title: qsTr("Appearance")

    AppearanceOptions {
        objectName: "appearanceOptions"
        Layout.fillWidth: true
        stacked: appearanceCard.stacked
        currentValue: DataStore.settings.appearance
        onChosen: value => DataStore.settings.appearance = value
    }
}
