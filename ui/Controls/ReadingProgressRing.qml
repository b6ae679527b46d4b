import QtQuick
import QtQuick.Shapes
import Themes

// How far a book is read, as a ring: a faint track and an arc from twelve
// o'clock, clockwise. The arc shows the progress rounded up to a whole
// percent and never under 1 %, so a book just opened still shows a sliver;
// it fills in over a second when the ring is made and on every later change.
Item {
    id: root

    property real progress: 0
    property color color: ThemeScope.color.success

    readonly property real _shown: Math.max(1, Math.min(100, Math.ceil(progress)))
    readonly property real _radius: width / 2 - Math.round(Theme.size.progressStroke / 2)
    property real _filled: 0

    implicitWidth: Theme.size.progressRing
    implicitHeight: Theme.size.progressRing

    // Declared at rest and bound once complete, so the first fill animates too.
    Component.onCompleted: _filled = Qt.binding(() => root._shown)

    Behavior on _filled {
        NumberAnimation { duration: 1000; easing.type: Easing.OutCubic }
    }

    Shape {
        anchors.fill: parent
        // This Qt has no curve renderer: smooth the arcs instead.
        antialiasing: true

        ShapePath {
            fillColor: "transparent"
            strokeColor: root.ThemeScope.color.progressTrack
            strokeWidth: Theme.size.progressStroke
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root._radius
                radiusY: radiusX
                startAngle: 0
                sweepAngle: 360
            }
        }

        ShapePath {
            fillColor: "transparent"
            strokeColor: root.color
            strokeWidth: Theme.size.progressStroke
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.width / 2
                centerY: root.height / 2
                radiusX: root._radius
                radiusY: radiusX
                startAngle: -90
                sweepAngle: 360 * root._filled / 100
            }
        }
    }
}
