import QtQuick
import QtQuick.Controls
import Themes

// The style's button in the sign-in-with look: accent text on the surface,
// a full pill. Without a title it is a circle around its icon, which keeps
// its own colours.
Button {
    id: control

    backgroundColor: ThemeScope.color.surface
    textColor: ThemeScope.color.accentReadable
    leftPadding: text !== "" ? Theme.size.controlPadding : Theme.spacing.s
    rightPadding: text !== "" ? Theme.size.controlPadding : Theme.spacing.s
    spacing: Theme.spacing.s
}
