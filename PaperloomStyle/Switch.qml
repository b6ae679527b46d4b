pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Themes

// An on/off toggle: the label leads and a 32 × 16 pill trails, its handle
// keeping 2 px from either end. Outline, handle and text are the scope's
// accent when on and its grey when off, so that a reading theme that re-inks
// them for its paper re-inks every switch; the pill is filled with the
// scope's surface.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    font.pixelSize: Theme.baseFontSize

    padding: 6
    spacing: 6

    indicator: PaddedRectangle {
        implicitWidth: 32
        implicitHeight: 16
        x: control.text ? (!control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 8
        leftPadding: 0
        rightPadding: 0
        padding: (height - 16) / 2
        color: control.ThemeScope.color.surface
        border.width: 1
        border.color: control.checked ? control.ThemeScope.color.accent : control.ThemeScope.color.disabled

        Rectangle {
            x: Math.max(2, Math.min(parent.width - width, control.visualPosition * parent.width - (width / 2)) - 2)
            y: (parent.height - height) / 2
            width: 12
            height: 12
            radius: 12
            color: control.checked ? control.ThemeScope.color.accent : control.ThemeScope.color.disabled
            border.width: control.visualFocus ? 2 : 0
            border.color: control.palette.highlight

            Behavior on x {
                enabled: !control.down
                SmoothedAnimation { velocity: 200 }
            }
        }
    }

    contentItem: CheckLabel {
        leftPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        font: control.font
        renderTypeQuality: Text.HighRenderTypeQuality
        text: control.text
        // Labels can be names from outside: shown as written.
        textFormat: Text.PlainText
        color: control.checked ? control.ThemeScope.color.accent : control.ThemeScope.color.disabled
    }
}
