import QtQuick

// One text style: a family, a pixel size, a fixed line height and a weight.
// Montserrat carries its weight on the variable font's `wght` axis, every
// other family through the font weight; the derived properties say how a font
// must be set to show the style. The fonts shipped here are static weights
// (this Qt has no variable axes), so text items apply `weight` through
// `font.weight`; `fontWeight` and `variableAxes` stay the values a Qt with
// variable axes would apply.
QtObject {
    required property string family
    required property int size
    required property int lineHeight
    required property int weight

    readonly property bool variableWeight: family === "Montserrat"
    readonly property int fontWeight: variableWeight ? Font.Normal : weight
    readonly property var variableAxes: variableWeight ? ({ "wght": weight }) : ({})
}
