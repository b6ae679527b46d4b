import QtQuick
import Controls

// The face of the native saturation-brightness area: a shader paints the
// area at the control's hue, and the handle sits at the colour's HSV
// saturation (x) and value (y).
SaturationBrightnessPickerImpl {
    id: control

    implicitWidth: Math.max(background ? background.implicitWidth : 0, contentItem.implicitWidth)
    implicitHeight: Math.max(background ? background.implicitHeight : 0, contentItem.implicitHeight)

    background: null
    color: Qt.hsva(0.33, 1, 1, 1)

    contentItem: ShaderEffect {
        id: area
        readonly property real hue: control.hue
        readonly property real radius: 16
        readonly property size rectSize: Qt.size(width, height)
        readonly property color backgroundColor: "transparent"

        layer.enabled: true
        layer.smooth: true
        fragmentShader: "qrc:/qt/qml/Controls/resources/shaders/SaturationBrightness.frag.qsb"

        // The software renderer (headless runs, machines without OpenGL)
        // draws no shaders: the same area from two gradients there.
        Rectangle {
            anchors.fill: parent
            visible: area.GraphicsInfo.api === GraphicsInfo.Software
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "white" }
                GradientStop { position: 1; color: Qt.hsva(area.hue, 1, 1, 1) }
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: "black" }
                }
            }
        }
    }

    handle: ColorPickerHandle {
        picker: control
        handleColor: control.color
        x: control.leftPadding + control.saturationCorrected * control.availableWidth - width / 2
        y: control.topPadding + (1 - control.brightnessCorrected) * control.availableHeight - height / 2
    }
}
