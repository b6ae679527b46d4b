import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Themes

// A horizontal slider that shows its value in a bubble above the handle
// while pressed and reports the value settled on once, when the press ends.
// `value` follows the drag live; finalValueChanged is the signal for work
// that is too costly to redo on every step.
Slider {
    id: control

    property bool useRelativeProgress: false
    readonly property QtObject _d: QtObject {
        // The value as a 32-bit integer (truncated toward zero, NaN as 0).
        property int value: control.value

        // Centres the bubble over the handle, then pushes its body back
        // inside the slider's span while the arrow keeps pointing at the
        // handle. The overhang is measured with the bubble where the last
        // placement left it.
        function calculatePositionOfElements() {
            let newX = 0.5 * (control.handle.width - valueBubble.width)
            const leftDeltaX = control.mapToGlobal(0, 0).x - valueBubble.mapToGlobal(0, 0).x
            if (leftDeltaX > 0) {
                newX += leftDeltaX
                arrow.anchors.horizontalCenterOffset = -leftDeltaX
            } else {
                const rightDeltaX = control.mapToGlobal(control.width, 0).x
                                  - valueBubble.mapToGlobal(valueBubble.width, 0).x
                if (rightDeltaX < 0) {
                    newX += rightDeltaX
                    arrow.anchors.horizontalCenterOffset = -rightDeltaX
                } else {
                    arrow.anchors.horizontalCenterOffset = 0
                }
            }
            valueBubble.x = newX
        }
    }

    signal finalValueChanged(value: int)

    stepSize: 1
    valueText: {
        if (useRelativeProgress) {
            const d = (to === 0 || isNaN(to)) ? 1 : to
            return qsTr("%1 %").arg(Math.round(100 * value / d))
        }
        return qsTr("page %1 of %2").arg(Math.floor(value)).arg(Math.floor(to))
    }
    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Delayed slider")

    onPressedChanged: {
        console.debug("pressesd changed: pressed:", pressed, "    _d.value: ", _d.value)
        if (!pressed)
            finalValueChanged(_d.value)
        else
            _d.calculatePositionOfElements()
    }

    Component.onCompleted: _d.calculatePositionOfElements()

    Item {
        id: valueBubble
        objectName: "valueBubble"
        parent: control.handle
        width: bubbleText.width + 2 * Theme.spacing.xs
        height: bubbleText.height + 2 * Theme.spacing.xxs
        visible: control.pressed
        x: 0.5 * (control.handle.width - width)
        y: -height - 2 * Theme.size.sliderArrow

        Connections {
            target: control
            function onValueChanged() { control._d.calculatePositionOfElements() }
        }

        Behavior on visible {
            NumberAnimation {
                target: valueBubble
                property: "opacity"
                from: 0
                to: 1
                duration: 200
            }
        }

        Rectangle {
            anchors.fill: parent
            color: ThemeScope.color.accent
            radius: Theme.radius.popover

            Shape {
                id: arrow
                objectName: "valueArrow"
                width: Theme.size.sliderArrow
                height: Theme.size.sliderArrow
                anchors.top: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.horizontalCenterOffset: 0
                onVisibleChanged: {
                    if (visible)
                        control._d.calculatePositionOfElements()
                }

                ShapePath {
                    fillColor: arrow.ThemeScope.color.accent
                    strokeColor: "transparent"
                    startX: 0
                    startY: 0
                    PathLine { x: Theme.size.sliderArrow; y: 0 }
                    PathLine { x: Theme.size.sliderArrow / 2; y: Theme.size.sliderArrow }
                    PathLine { x: 0; y: 0 }
                }
            }
        }

        Label {
            id: bubbleText
            objectName: "bubbleText"
            anchors.centerIn: parent
            textStyle: Theme.typography.sliderValue
            color: ThemeScope.color.textOnAccent
            text: {
                if (control.useRelativeProgress) {
                    const d = (control.to === 0 || isNaN(control.to)) ? 1 : control.to
                    return (100 * control.value / d).toFixed(1) + "%"
                }
                return "%1 / %2".arg(Math.floor(control.value)).arg(Math.floor(control.to))
            }
            onTextChanged: control._d.calculatePositionOfElements()
        }
    }
}
