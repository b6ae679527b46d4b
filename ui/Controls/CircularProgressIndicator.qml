import QtQuick
import QtQuick.Shapes
import Themes

// A small ring: an arc from 12 o'clock for the fraction done, or, busy, an
// arc that turns while it grows and shrinks. A square at the centre marks a
// task that can be stopped.
Shape {
    id: mainShape

    property bool busyIndicator: false
    property real progress: 0.0
    property bool showStopButton: true
    property color progressColor: Theme.primary
    property color trackColor: "transparent"

    width: 10
    height: 10
    anchors.centerIn: parent
    // This Qt has no curve renderer; smooth the arcs instead.
    antialiasing: true

    QtObject {
        id: d
        property real rotationDeg: -90
        property real sweepFraction: 0
        readonly property real stopRatio: 0.125
        readonly property real startRatio: 0.875
        readonly property bool running: mainShape.busyIndicator && mainShape.visible
    }

    ShapePath {
        fillColor: "transparent"
        strokeColor: mainShape.trackColor
        strokeWidth: progressPath.strokeWidth
        PathAngleArc {
            centerX: mainShape.width / 2
            centerY: mainShape.height / 2
            radiusX: mainShape.width / 2 - progressPath.strokeWidth / 2
            radiusY: mainShape.height / 2 - progressPath.strokeWidth / 2
            startAngle: 0
            sweepAngle: 360
        }
    }

    // The stop square: a 6 × 6 box, stroke included, at the centre. Drawn as
    // four lines inset by half the stroke; without the stop button the path
    // draws nothing (a zero-size path with round caps would leave a dot).
    ShapePath {
        id: stopPath
        objectName: "stopPath"
        readonly property real side: mainShape.showStopButton ? 6 : 0
        readonly property real inner: Math.max(0, side - strokeWidth)
        readonly property real left: (mainShape.width - side) / 2 + strokeWidth / 2
        readonly property real top: (mainShape.height - side) / 2 + strokeWidth / 2

        strokeColor: side > 0 ? progressPath.strokeColor : "transparent"
        fillColor: side > 0 ? strokeColor : "transparent"
        strokeWidth: progressPath.strokeWidth
        capStyle: progressPath.capStyle
        joinStyle: ShapePath.MiterJoin
        startX: left
        startY: top
        PathLine { x: stopPath.left + stopPath.inner; y: stopPath.top }
        PathLine { x: stopPath.left + stopPath.inner; y: stopPath.top + stopPath.inner }
        PathLine { x: stopPath.left; y: stopPath.top + stopPath.inner }
        PathLine { x: stopPath.left; y: stopPath.top }
    }

    ShapePath {
        id: progressPath
        objectName: "progressPath"
        fillColor: "transparent"
        strokeColor: mainShape.progressColor
        strokeWidth: 2
        capStyle: ShapePath.RoundCap
        PathAngleArc {
            id: arc
            centerX: mainShape.width / 2
            centerY: mainShape.height / 2
            radiusX: mainShape.width / 2 - progressPath.strokeWidth / 2
            radiusY: mainShape.height / 2 - progressPath.strokeWidth / 2
            startAngle: mainShape.busyIndicator ? d.rotationDeg : -90
            sweepAngle: mainShape.busyIndicator
                        ? 360 * Math.min(Math.max(d.sweepFraction, -d.startRatio), d.startRatio)
                        : 360 * mainShape.progress
        }
    }

    NumberAnimation {
        target: d
        property: "rotationDeg"
        from: -90
        to: 270
        duration: 1333
        easing.type: Easing.Linear
        loops: Animation.Infinite
        running: d.running
    }

    SequentialAnimation {
        loops: Animation.Infinite
        running: d.running
        NumberAnimation { target: d; property: "sweepFraction"; from: 0; to: d.stopRatio; duration: 100; easing.type: Easing.OutExpo }
        NumberAnimation { target: d; property: "sweepFraction"; from: d.stopRatio; to: d.startRatio; duration: 600; easing.type: Easing.Linear }
        NumberAnimation { target: d; property: "sweepFraction"; from: d.startRatio; to: 1; duration: 100; easing.type: Easing.InExpo }
        NumberAnimation { target: d; property: "sweepFraction"; from: -1; to: -d.startRatio; duration: 100; easing.type: Easing.InExpo }
        NumberAnimation { target: d; property: "sweepFraction"; from: -d.startRatio; to: -d.stopRatio; duration: 600; easing.type: Easing.Linear }
        NumberAnimation { target: d; property: "sweepFraction"; from: -d.stopRatio; to: 0; duration: 100; easing.type: Easing.OutExpo }
    }
}
