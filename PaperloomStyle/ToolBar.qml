import QtQuick
import QtQuick.Templates as T
import Themes

// A bar at least 40 high on the surface of its colour scope.
T.ToolBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    background: Rectangle {
        implicitHeight: 40
        color: ThemeScope.color.surface
    }
}
