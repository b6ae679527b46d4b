import QtQuick
import QtQuick.Controls
import Themes

// A bare 16 px icon, chosen by name among the style's icons, for the small
// actions beside highlights, reviews and settings.
Button {
    id: control

    property string actionIconName: ""

    // No face of its own; only a keyboard focus shows, as a ring round the
    // icon (a page-turn arrow is a tall strip with its icon in the middle).
    background: Item {
        Rectangle {
            objectName: "focusRing"
            anchors.centerIn: parent
            width: control.icon.width + 2 * Theme.size.focusRing + 2 * Theme.spacing.xxs
            height: control.icon.height + 2 * Theme.size.focusRing + 2 * Theme.spacing.xxs
            radius: Theme.radius.small + Theme.size.focusRing
            color: "transparent"
            border.width: Theme.size.focusRing
            border.color: control.ThemeScope.color.focusRing
            visible: control.visualFocus
        }
    }
    width: 16
    height: 16
    leftPadding: 0
    rightPadding: 0
    icon.width: 16
    icon.height: 16
    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/%1.svg".arg(actionIconName)

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Details action button")
}
