import QtQuick
import Controls
import Themes

// The order in which an EPUB book's pages are read: the book's own (Auto, the
// empty text), left to right or right to left. A click reports; the owner
// writes `direction` back.
SettingsSection {
    id: root

    property string direction: ""

    signal directionSelected(string direction)

    sectionTitle: qsTr("Direction")

    content: Item {
        implicitHeight: options.implicitHeight + 2 * Theme.spacing.m

        SettingsSwitch {
            id: options
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: qsTr("Reading direction")
            // The direction names read the same in every language.
            options: [
                { text: qsTr("Auto"), value: "" },
                { text: "LTR", value: "ltr" },
                { text: "RTL", value: "rtl" }
            ]
            value: root.direction
            onSelected: value => root.directionSelected(String(value))
        }
    }
}
