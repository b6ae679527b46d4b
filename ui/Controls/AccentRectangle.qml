import QtQuick
import Themes

// The faintly tinted panel of the sign-in window, rounded at its top-left
// corner only. This Qt has no per-corner radii: the fill is a larger rounded
// rectangle clipped to the panel, its other three corners lying outside.
Rectangle {
    id: root

    color: "transparent"
    implicitWidth: 656
    implicitHeight: 726

    Item {
        anchors.fill: parent
        clip: true

        Rectangle {
            objectName: "accentFill"
            width: root.width + radius
            height: root.height + radius
            radius: Theme.radius.panel
            color: root.ThemeScope.color.tint
        }
    }
}
