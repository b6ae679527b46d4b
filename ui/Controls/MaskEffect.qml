import QtQuick

// Draws `source` through the alpha of `maskSource` (both items or layers of
// the same extent, the mask stretched over the source). Only the mask's alpha
// counts. Stands in for a masking multi-effect, which this Qt lacks; the
// threshold and spread mean what they mean there.
ShaderEffect {
    property var source
    property var maskSource
    property real maskThresholdMin: 0
    property real maskSpreadAtMin: 0

    fragmentShader: "qrc:/qt/qml/Controls/resources/shaders/Mask.frag.qsb"
}
