import QtQuick
import QtQuick.Templates as T

// The round, two-ringed marker of the chosen point on the colour picker's
// area and hue bar. Both rings follow the state of the control it marks:
// blue under keyboard focus, darker while pressed.
Rectangle {
    id: handle

    required property T.Control picker
    property alias innerRingRadius: innerRing.radius
    property alias handleColor: innerRing.color
    property alias handleBorderColor: innerRing.border.color
    property alias borderWidth: innerRing.border.width

    implicitWidth: 24
    implicitHeight: implicitWidth
    radius: implicitWidth / 2
    color: "transparent"
    border.width: 1
    border.color: picker.visualFocus ? "#0066ff" : (picker.pressed ? "#36383a" : "#454647")

    Rectangle {
        id: innerRing
        anchors.centerIn: parent
        radius: 11
        width: radius * 2
        height: width
        color: "transparent"
        border.width: 1
        border.color: handle.picker.visualFocus ? "#0066ff" : (handle.picker.pressed ? "#86888a" : "#959697")
    }
}
