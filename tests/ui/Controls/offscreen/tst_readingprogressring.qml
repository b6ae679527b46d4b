import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "ReadingProgressRing"
    width: 200
    height: 200
    visible: true
    when: windowShown

    Component {
        id: ringComponent
        ReadingProgressRing {}
    }

    function test_shown_data() {
        return [
            { tag: "0", progress: 0, shown: 1 },
            { tag: "negative", progress: -1, shown: 1 },
            { tag: "0.01", progress: 0.01, shown: 1 },
            { tag: "37.2", progress: 37.2, shown: 38 },
            { tag: "40", progress: 40, shown: 40 },
            { tag: "99.01", progress: 99.01, shown: 100 },
            { tag: "99.5", progress: 99.5, shown: 100 },
            { tag: "100", progress: 100, shown: 100 },
            { tag: "250", progress: 250, shown: 100 },
        ]
    }
    function test_shown(data) {
        const ring = createTemporaryObject(ringComponent, testCase, { progress: data.progress })
        compare(ring._shown, data.shown)
        compare(ring.children[0].data[1].pathElements[0].radiusX, 10)
    }

    function test_radius_data() {
        return [
            { tag: "implicit", width: 24, radius: 10 },
            { tag: "48", width: 48, radius: 22 },
        ]
    }
    function test_radius(data) {
        const ring = createTemporaryObject(ringComponent, testCase, { width: data.width })
        compare(ring._radius, data.radius)
    }

    function test_defaults() {
        const ring = createTemporaryObject(ringComponent, testCase)
        compare(ring.implicitWidth, 24)
        compare(ring.implicitHeight, 24)
        compare(ring.color, Theme.color.success)
    }

    // Fills in from empty when made, and every later change animates from
    // wherever the arc stands.
    function test_fillsIn() {
        const ring = createTemporaryObject(ringComponent, testCase, { progress: 50 })
        verify(ring._filled < 50)
        tryVerify(() => ring._filled > 0)
        const arc = ring.children[0].data[1].pathElements[0]
        compare(arc.startAngle, -90)
        tryVerify(() => arc.sweepAngle > 90)
        ring.progress = 80
        verify(ring._filled < 80)
        tryCompare(ring, "_filled", 80, 3000)
        // A change that keeps the rounded value changes nothing. The arc
        // animation may stop a hair short of its target.
        fuzzyCompare(arc.sweepAngle, 288, 0.001)
        ring.progress = 79.2
        compare(ring._shown, 80)
        compare(ring._filled, 80)
    }
}
