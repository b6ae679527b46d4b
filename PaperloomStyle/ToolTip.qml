import QtQuick
import QtQuick.Templates as T
import Themes

// A small box in the popover colours with one line of label text (wrapped
// when the window is too narrow), centred 8 px below the item it explains,
// fading in and out. Also the shared tip behind the attached ToolTip.
T.ToolTip {
    id: control

    ThemeScope.popover: true

    x: parent ? Math.round((parent.width - implicitWidth) / 2) : 0
    y: parent ? parent.height + Theme.spacing.xs : 0

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    margins: Theme.spacing.xs
    padding: Theme.size.tooltipPadding

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutQuad; duration: Theme.duration.fast }
    }

    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; easing.type: Easing.InQuad; duration: Theme.duration.fast }
    }

    contentItem: Label {
        text: control.text
        textStyle: Theme.typography.label
        color: control.ThemeScope.color.text
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        radius: Theme.radius.popover
        color: control.ThemeScope.color.surface

        RectangularShadow {
            anchors.fill: parent
            z: -1
            blur: 10
            radius: parent.radius
            color: control.ThemeScope.color.shadow
        }
    }
}
