import QtQuick
import QtQuick.Shapes

// An open two-page spread in a frame, 32 × 24, drawn at the item's top-left
// corner whatever the item's size (neither scaled nor clipped). The pages and
// digits keep their own colours; only the frame follows `frameColor`.
// EvenSpreadsPath and OddSpreadsPath differ only in their two digits.
Item {
    id: root

    property alias frameColor: frame.fillColor
    // One closed outline each, in the item's pixel coordinates.
    property string leftDigit
    property string rightDigit

    implicitWidth: 32
    implicitHeight: 24

    Shape {
        x: 0
        y: 0
        width: 32
        height: 24
        antialiasing: true

        ShapePath {
            id: frame
            strokeColor: "transparent"
            fillColor: "#9f9993"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 2 0 H 30 C 31.10457 0 32 0.89543 32 2 V 22 C 32 23.10457 31.10457 24 30 24 H 2 C 0.89543 24 0 23.10457 0 22 V 2 C 0 0.89543 0.89543 0 2 0 Z" }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffcf5df"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 7 4 H 13 C 14.10457 4 15 4.89543 15 6 V 18 C 15 19.10457 14.10457 20 13 20 H 7 C 5.89543 20 5 19.10457 5 18 V 6 C 5 4.89543 5.89543 4 7 4 Z" }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#fffcf5df"
            fillRule: ShapePath.WindingFill
            PathSvg { path: "M 19 4 H 25 C 26.10457 4 27 4.89543 27 6 V 18 C 27 19.10457 26.10457 20 25 20 H 19 C 17.89543 20 17 19.10457 17 18 V 6 C 17 4.89543 17.89543 4 19 4 Z" }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff684432"
            fillRule: ShapePath.WindingFill
            PathSvg { path: root.leftDigit }
        }
        ShapePath {
            strokeColor: "transparent"
            fillColor: "#ff684432"
            fillRule: ShapePath.WindingFill
            PathSvg { path: root.rightDigit }
        }
    }
}
