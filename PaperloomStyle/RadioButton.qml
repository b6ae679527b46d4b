import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Themes

// A disc with its label after it, drawn like the check box's box: faint while
// not chosen, the accent with a tick and a glow while chosen. The disc stays
// at the leading edge also without text.
T.RadioButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 0
    spacing: Theme.spacing.s

    font.family: Theme.typography.body.family
    font.pixelSize: Theme.typography.body.size
    font.weight: Theme.typography.body.weight

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    indicator: Rectangle {
        implicitWidth: Theme.size.checkBox
        implicitHeight: Theme.size.checkBox
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: width / 2
        color: control.checked ? ThemeScope.color.accent : ThemeScope.color.fieldFill
        border.width: control.checked ? 0 : 0.5
        border.color: Qt.alpha(ThemeScope.color.textMuted, 0.4)

        // Made only while it shows: a form can hold many unchosen buttons,
        // each with an effect that draws nothing.
        Repeater {
            model: control.checked ? 1 : 0
            RectangularShadow {
                objectName: "radioGlow"
                anchors.fill: parent
                z: -1
                radius: control.indicator.width / 2
                blur: 15
                color: Qt.alpha(ThemeScope.color.accent, 0.4)
            }
        }

        ColorImage {
            objectName: "radioTick"
            anchors.centerIn: parent
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/check.svg"
            sourceSize: Qt.size(9, 7)
            color: ThemeScope.color.textOnAccent
            visible: control.checked
        }

        Rectangle {
            objectName: "radioFocusRing"
            anchors.fill: parent
            anchors.margins: -Theme.size.focusRing
            z: -1
            radius: width / 2
            color: "transparent"
            border.width: Theme.size.focusRing
            border.color: ThemeScope.color.focusRing
            visible: control.visualFocus
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        // Labels can be names from outside: shown as written.
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? ThemeScope.color.text : ThemeScope.color.textMuted
        lineHeightMode: Text.FixedHeight
        lineHeight: Theme.typography.body.lineHeight
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
