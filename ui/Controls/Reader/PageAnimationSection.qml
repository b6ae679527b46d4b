import QtQuick
import Controls
import Themes

// How a book's pages turn: sliding across or at once. Anything but "none"
// shows as Slide. A click reports; the owner writes `animation` back.
SettingsSection {
    id: root

    property string animation: "slide"

    signal animationSelected(string animation)

    sectionTitle: qsTr("Page Animation")

    content: Item {
        implicitHeight: options.implicitHeight + 2 * Theme.spacing.m

        SettingsSwitch {
            id: options
            objectName: "pageAnimationOptions"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: qsTr("Page animation")
            options: [
                { text: qsTr("None"), value: "none" },
                { text: qsTr("Slide"), value: "slide" }
            ]
            value: root.animation === "none" ? "none" : "slide"
            onSelected: value => root.animationSelected(String(value))
        }
    }
}
