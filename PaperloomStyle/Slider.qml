import QtQuick
import QtQuick.Templates as T
import Themes

// A 15 px accent thumb with a glow on a 5 px track, filled with the accent up
// to the value. The thumb travels inside the track: flush with its start at
// the minimum and with its end at the maximum.
T.Slider {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitHandleWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitHandleHeight + topPadding + bottomPadding)

    padding: 0

    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Slider")
    // Qt Quick's accessibility reads a slider's range from properties of
    // these names, which the controls' slider calls `from` and `to`:
    // without them every slider told a screen reader a range of 0 to 0.
    readonly property real minimumValue: Math.min(control.from, control.to)
    readonly property real maximumValue: Math.max(control.from, control.to)
    // What the value means, in words ("13 %", "page 9 of 14"), where the
    // control gives it: this Qt's bridge hands a screen reader no value text,
    // so it is told as the slider's description, kept current.
    property string valueText: ""
    Accessible.description: valueText

    handle: Item {
        implicitWidth: Theme.size.sliderThumb
        implicitHeight: Theme.size.sliderThumb
        x: control.leftPadding + (control.horizontal ? control.visualPosition * (control.availableWidth - width)
                                                     : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2
                                                    : control.visualPosition * (control.availableHeight - height))

        RectangularShadow {
            objectName: "sliderGlow"
            anchors.fill: parent
            visible: control.enabled
            radius: width / 2
            blur: Theme.size.glowBlur
            color: ThemeScope.color.accentGlow
        }

        Rectangle {
            objectName: "sliderFocusRing"
            anchors.fill: parent
            anchors.margins: -Theme.size.focusRing
            radius: width / 2
            color: ThemeScope.color.focusRing
            visible: control.visualFocus
        }

        Rectangle {
            objectName: "sliderThumb"
            anchors.fill: parent
            radius: width / 2
            color: control.enabled ? ThemeScope.color.accent : ThemeScope.color.disabledFill
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    background: Item {
        x: control.leftPadding + (control.horizontal ? 0 : (control.availableWidth - width) / 2)
        y: control.topPadding + (control.horizontal ? (control.availableHeight - height) / 2 : 0)
        implicitWidth: control.horizontal ? 200 : Theme.size.sliderThumb
        implicitHeight: control.horizontal ? Theme.size.sliderThumb : 200
        width: control.horizontal ? control.availableWidth : implicitWidth
        height: control.horizontal ? implicitHeight : control.availableHeight

        Rectangle {
            id: track
            anchors.centerIn: parent
            width: control.horizontal ? parent.width : Theme.size.sliderTrack
            height: control.horizontal ? Theme.size.sliderTrack : parent.height
            radius: Theme.size.sliderTrack / 2
            color: ThemeScope.color.border
            // Turned about its centre, a mirrored track fills from the right.
            scale: control.horizontal && control.mirrored ? -1 : 1

            Rectangle {
                objectName: "sliderFill"
                x: 0
                y: control.horizontal ? 0 : control.visualPosition * track.height
                width: control.horizontal ? control.position * track.width : track.width
                height: control.horizontal ? track.height : control.position * track.height
                radius: track.radius
                color: control.enabled ? ThemeScope.color.accent : ThemeScope.color.disabledFill
            }
        }
    }
}
