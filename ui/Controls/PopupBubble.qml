import QtQuick
import QtQuick.Templates as T
import Themes

// A tool tip as a rounded, slightly translucent accent bubble that fades in
// 24 px above its parent, centred over it. Its colours are fixed: the same on
// every page and under every reading theme.
T.ToolTip {
    id: control

    ThemeScope.popover: true

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 24

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    margins: 12
    padding: 8
    horizontalPadding: padding + 8

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; easing.type: Easing.OutQuad; duration: 500 }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; easing.type: Easing.InQuad; duration: 500 }
    }

    contentItem: Text {
        text: control.text
        font.pixelSize: Theme.baseFontSize
        color: Theme.buttonTextColor
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: control.text
    }

    background: Rectangle {
        color: Theme.primary
        radius: 6
        opacity: 0.9
        border.width: 1
        border.color: Theme.borderAccentColor
    }
}
