pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import Themes

// A circular box with its label after it: a faint fill while unchecked (white
// and half see-through on a book cover, `white`), the accent with a tick, or a
// short bar while partly checked, and an accent glow while not unchecked.
T.CheckBox {
    id: control

    property bool white: false

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    padding: 0
    spacing: Theme.spacing.s

    font.family: Theme.typography.body.family
    font.pixelSize: Theme.typography.body.size
    // The fonts ship as static weights: the style's weight goes to the font.
    font.weight: Theme.typography.body.weight

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    indicator: Rectangle {
        implicitWidth: Theme.size.checkBox
        implicitHeight: Theme.size.checkBox
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: width / 2
        color: control.checkState !== Qt.Unchecked ? ThemeScope.color.accent
             : control.white ? ThemeScope.color.coverCheck
             : ThemeScope.color.fieldFill
        border.width: control.checkState === Qt.Unchecked ? 0.5 : 0
        border.color: control.white ? ThemeScope.color.coverCheckBorder
                                    : Qt.alpha(ThemeScope.color.textMuted, 0.4)

        // The glow is an effect: made only while it shows, since lists of
        // option rows hold many unchecked boxes. A Repeater rather than a
        // Loader: this Qt's Loader refuses the file's bound components.
        Repeater {
            model: control.checkState !== Qt.Unchecked ? 1 : 0
            RectangularShadow {
                objectName: "checkGlow"
                anchors.fill: parent
                z: -1
                radius: control.indicator.width / 2
                blur: 15
                color: Qt.alpha(ThemeScope.color.accent, 0.4)
            }
        }

        ColorImage {
            objectName: "checkTick"
            anchors.centerIn: parent
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/check.svg"
            sourceSize: Qt.size(9, 7)
            color: ThemeScope.color.textOnAccent
            visible: control.checkState === Qt.Checked
        }

        Rectangle {
            objectName: "checkPartial"
            anchors.centerIn: parent
            width: parent.width / 2
            height: Theme.size.border * 2
            radius: height / 2
            color: ThemeScope.color.textOnAccent
            visible: control.checkState === Qt.PartiallyChecked
        }

        Rectangle {
            objectName: "checkFocusRing"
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
