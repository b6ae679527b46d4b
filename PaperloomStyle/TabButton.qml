import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Themes

// A tab: text in the caption font with an optional 20 px icon, always as wide
// as its content, the accent while current or hovered.
T.TabButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: 12
    spacing: 8

    icon.width: 20
    icon.height: 20
    icon.color: Color.transparent(control.hovered ? Theme.secondary : Theme.primary,
                                  control.checked || control.down || control.hovered ? 1.0 : 0.2)

    font.family: Theme.captionFontFamily
    font.pixelSize: 18
    font.bold: true

    width: implicitWidth

    // Plain text: a tab's text can be a name from outside.
    contentItem: PlainIconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        iconSource: control.icon.source
        iconWidth: control.icon.width
        iconHeight: control.icon.height
        iconColor: control.icon.color
        text: control.text
        font: control.font
        color: Color.transparent(enabled && (control.checked || control.hovered) ? Theme.primary : Theme.secondary,
                                 enabled ? 1.0 : 0.2)
    }
}
