import QtQuick
import QtQuick.Layouts
import Controls
import Themes

// The margins either side of a reflowable book's text: a minus and a plus
// either side of a small picture of a page. It only signals; the owner takes
// the steps and keeps them within bounds.
SettingsSection {
    id: root

    signal decreased()
    signal increased()

    sectionTitle: qsTr("Margins")

    content: Item {
        implicitHeight: row.implicitHeight + 2 * Theme.spacing.m

        RowLayout {
            id: row
            anchors.centerIn: parent
            spacing: Theme.spacing.xs

            SettingsIconButton {
                objectName: "marginDecrease"
                iconName: "minus-small"
                iconSize: Theme.size.marginButtonIcon
                padding: 2 * Theme.size.border
                Layout.margins: -2 * Theme.size.border
                text: qsTr("Decrease margin")
                onClicked: root.decreased()
            }

            // Drawn in its own colours in every theme.
            Image {
                objectName: "marginPicture"
                Layout.preferredWidth: Theme.size.settingIcon
                Layout.preferredHeight: Theme.size.settingIcon
                sourceSize: Qt.size(Theme.size.settingIcon, Theme.size.settingIcon)
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/horizontal-margin.svg"
            }

            SettingsIconButton {
                objectName: "marginIncrease"
                iconName: "plus-small"
                iconSize: Theme.size.marginButtonIcon
                padding: 2 * Theme.size.border
                Layout.margins: -2 * Theme.size.border
                text: qsTr("Increase margin")
                onClicked: root.increased()
            }
        }
    }
}
