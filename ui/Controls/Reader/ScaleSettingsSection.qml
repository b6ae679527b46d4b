import QtQuick
import PaperloomDesktop
import Controls
import Themes

// How the pages of a PDF or a fixed-layout book are scaled. The values are
// the settings' zoom types; zoomed by hand (Off) chooses no option. A click
// reports; the owner writes `zoomMode` back.
SettingsSection {
    id: root

    property int zoomMode: Settings.Auto

    signal zoomModeSelected(int zoomMode)

    sectionTitle: qsTr("Scale")

    content: Item {
        implicitHeight: options.implicitHeight + 2 * Theme.spacing.m

        SettingsSwitch {
            id: options
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: qsTr("Scale")
            options: [
                { text: qsTr("Page Fit"), value: Settings.Page_Fit },
                { text: qsTr("Width Fill"), value: Settings.Fill_Width },
                { text: qsTr("Auto"), value: Settings.Auto }
            ]
            value: root.zoomMode
            onSelected: value => root.zoomModeSelected(value)
        }
    }
}
