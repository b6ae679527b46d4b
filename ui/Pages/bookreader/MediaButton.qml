import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import PaperloomStyle
import Themes

// The small square buttons beside Play.
AbstractButton {
    id: mediaButton
    property url iconSource
    width: Theme.size.mediaButton
    height: Theme.size.mediaButton
    padding: 0
    background: Rectangle {
        radius: Theme.radius.tool
        color: mediaButton.hovered || mediaButton.pressed
               ? mediaButton.ThemeScope.color.accentHover : mediaButton.ThemeScope.color.accentSoft
    }
    contentItem: Item {
        ColorImage {
            objectName: "mediaButtonIcon"
            anchors.centerIn: parent
            width: Theme.size.mediaIcon
            height: Theme.size.mediaIcon
            sourceSize: Qt.size(Theme.size.mediaIcon, Theme.size.mediaIcon)
            source: mediaButton.iconSource
            color: mediaButton.ThemeScope.color.iconOnAccentSoft
        }
    }
}
