import QtQuick
import QtTest
import Controls

TestCase {
    id: testCase
    name: "PageSwipe"
    width: 600
    height: 400
    visible: true
    when: windowShown

    property real now: 1000

    Component {
        id: swipeComponent
        PageSwipe {
            id: swipe
            width: 600
            height: 400
            clock: () => testCase.now
            property var log: []
            property var allowed: ({ left: true, right: true })
            canSwipe: side => allowed[side]
            onSwiped: side => log = log.concat(["swiped:" + side])
            onDragStarted: log = log.concat(["dragStarted"])
            onDragged: dx => log = log.concat(["dragged:" + Math.round(dx)])
            onDragCancelled: log = log.concat(["cancelled"])
        }
    }

    function make(props) {
        const swipe = createTemporaryObject(swipeComponent, testCase, props || {})
        waitForRendering(swipe)
        return swipe
    }

    readonly property real slack: Qt.styleHints.startDragDistance

    // One finger along `path`: [x, y, ms after the previous point]; the
    // first point is the press, the last the release.
    function finger(swipe, path) {
        const seq = touchEvent(swipe)
        now += path[0][2]
        seq.press(0, swipe, path[0][0], path[0][1]).commit()
        for (let i = 1; i < path.length - 1; ++i) {
            now += path[i][2]
            seq.move(0, swipe, path[i][0], path[i][1]).commit()
        }
        const last = path[path.length - 1]
        now += last[2]
        seq.release(0, swipe, last[0], last[1]).commit()
    }

    function test_tapEmitsNothing() {
        const swipe = make()
        finger(swipe, [[300, 200, 0], [302, 201, 20], [302, 201, 20]])
        compare(swipe.log, [])
    }

    function test_swipeLeftTurnsRight() {
        const swipe = make()
        finger(swipe, [[300, 200, 0], [280, 200, 10], [200, 200, 200], [200, 200, 150]])
        compare(swipe.log, ["swiped:right"])
    }

    function test_followingDrag() {
        const swipe = make({ following: true })
        finger(swipe, [[300, 200, 0], [320, 200, 10], [380, 200, 200], [380, 200, 150]])
        compare(swipe.log, ["dragStarted", "dragged:0", "dragged:60", "swiped:left"])
        verify(!swipe.dragging)
    }

    function test_holdThresholds_data() {
        return [
            { tag: "at the limit", hold: 400, swipes: true },
            { tag: "held too long", hold: 401, swipes: false },
        ]
    }

    function test_holdThresholds(data) {
        const swipe = make()
        finger(swipe, [[300, 200, 0], [300 - slack - 1, 200, data.hold], [150, 200, 20], [150, 200, 200]])
        compare(swipe.log, data.swipes ? ["swiped:right"] : [])
    }

    function test_angle_data() {
        return [
            { tag: "exactly twice as far across", dx: -24, dy: 12, swipes: false },
            { tag: "just more across", dx: -25, dy: 12, swipes: true },
        ]
    }

    function test_angle(data) {
        const swipe = make()
        // The deciding move keeps the ratio; the rest goes straight across.
        finger(swipe, [[300, 200, 0], [300 + data.dx, 200 + data.dy, 10],
                       [300 + data.dx - 100, 200 + data.dy, 10], [300 + data.dx - 100, 200 + data.dy, 300]])
        compare(swipe.log, data.swipes ? ["swiped:right"] : [])
    }

    function test_distanceWithoutFlick_data() {
        return [
            { tag: "at minDistance", dx: 60, turns: true },
            { tag: "just below", dx: 59, turns: false },
        ]
    }

    function test_distanceWithoutFlick(data) {
        const swipe = make({ following: true })
        // Rests 200 ms before lifting: no velocity, the distance decides.
        finger(swipe, [[100, 200, 0], [100 + slack + 1, 200, 10], [100 + data.dx, 200, 10], [100 + data.dx, 200, 200]])
        compare(swipe.log[swipe.log.length - 1], data.turns ? "swiped:left" : "cancelled")
    }

    function test_shortFastFlickTurns() {
        const swipe = make()
        finger(swipe, [[300, 200, 0], [285, 200, 10], [270, 200, 20], [270, 200, 5]])
        compare(swipe.log, ["swiped:right"])  // 30 px, at 1000 px/s
    }

    function test_flickBackDoesNotTurn() {
        const swipe = make({ following: true })
        finger(swipe, [[400, 200, 0], [380, 200, 10], [200, 200, 300], [230, 200, 250], [260, 200, 20], [260, 200, 5]])
        compare(swipe.log[swipe.log.length - 1], "cancelled")
        verify(swipe.log.indexOf("swiped:right") < 0)
    }

    function test_sideRefusedStaysNoSwipe() {
        const swipe = make({ allowed: { left: true, right: false } })
        finger(swipe, [[300, 200, 0], [280, 200, 10], [150, 200, 10], [150, 200, 200]])
        compare(swipe.log, [])
    }

    function test_refusedAtReleaseGoesBack() {
        const swipe = make({ following: true })
        const seq = touchEvent(swipe)
        seq.press(0, swipe, 300, 200).commit()
        now += 10
        seq.move(0, swipe, 280, 200).commit()
        now += 10
        seq.move(0, swipe, 150, 200).commit()
        swipe.allowed = { left: true, right: false }
        now += 200
        seq.release(0, swipe, 150, 200).commit()
        compare(swipe.log[swipe.log.length - 1], "cancelled")
    }

    function test_secondFingerCancels() {
        const swipe = make({ following: true })
        const seq = touchEvent(swipe)
        seq.press(0, swipe, 300, 200).commit()
        now += 10
        seq.move(0, swipe, 280, 200).commit()
        compare(swipe.log, ["dragStarted", "dragged:0"])
        seq.stationary(0).press(1, swipe, 100, 100).commit()
        compare(swipe.log[swipe.log.length - 1], "cancelled")
        const settled = swipe.log.length
        now += 10
        seq.move(0, swipe, 100, 200).move(1, swipe, 50, 100).commit()
        seq.release(0, swipe, 100, 200).release(1, swipe, 50, 100).commit()
        compare(swipe.log.length, settled)
        verify(!swipe.dragging)
    }

    function test_disablingCancels() {
        const swipe = make({ following: true })
        const seq = touchEvent(swipe)
        seq.press(0, swipe, 300, 200).commit()
        now += 10
        seq.move(0, swipe, 280, 200).commit()
        swipe.enabled = false
        compare(swipe.log, ["dragStarted", "dragged:0", "cancelled"])
        seq.release(0, swipe, 100, 200).commit()
        compare(swipe.log.length, 3)
    }

    function test_touchpadSwipe() {
        const swipe = make({ following: true })
        verify(!swipe.touchpadScroll(0, 0, Qt.ScrollBegin))
        now += 10
        verify(!swipe.touchpadScroll(-3, 0, Qt.ScrollUpdate))  // not yet decided
        now += 10
        verify(swipe.touchpadScroll(-slack, 0, Qt.ScrollUpdate))
        compare(swipe.log, ["dragStarted", "dragged:0"])
        now += 200
        verify(swipe.touchpadScroll(-60, 0, Qt.ScrollUpdate))
        now += 200
        verify(swipe.touchpadScroll(-5, 0, Qt.ScrollMomentum))
        compare(swipe.log[swipe.log.length - 1], "swiped:right")
        verify(swipe.touchpadScroll(-5, 0, Qt.ScrollMomentum))
        verify(swipe.touchpadScroll(0, 0, Qt.ScrollEnd))
        verify(!swipe.touchpadScroll(0, 0, Qt.ScrollEnd))
        compare(swipe.log.filter(e => e.startsWith("swiped")).length, 1)
    }

    function test_touchpadDownThePageGoesOn() {
        const swipe = make()
        verify(!swipe.touchpadScroll(0, 0, Qt.ScrollBegin))
        verify(!swipe.touchpadScroll(1, 30, Qt.ScrollUpdate))
        verify(!swipe.touchpadScroll(-80, 0, Qt.ScrollUpdate))
        verify(!swipe.touchpadScroll(0, 5, Qt.ScrollMomentum))
        verify(!swipe.touchpadScroll(0, 0, Qt.ScrollEnd))
        compare(swipe.log, [])
    }

    function test_touchpadLiftWithoutCoasting() {
        const swipe = make()
        swipe.touchpadScroll(0, 0, Qt.ScrollBegin)
        now += 10
        verify(swipe.touchpadScroll(80, 0, Qt.ScrollUpdate))
        compare(swipe.log, [])
        now += 200
        verify(swipe.touchpadScroll(0, 0, Qt.ScrollEnd))
        compare(swipe.log, ["swiped:left"])
    }

    function test_touchpadBeginCancelsFingerDrag() {
        const swipe = make({ following: true })
        const seq = touchEvent(swipe)
        seq.press(0, swipe, 300, 200).commit()
        now += 10
        seq.move(0, swipe, 280, 200).commit()
        swipe.touchpadScroll(0, 0, Qt.ScrollBegin)
        compare(swipe.log, ["dragStarted", "dragged:0", "cancelled"])
        seq.release(0, swipe, 100, 200).commit()
        compare(swipe.log.length, 3)
    }

    function test_mouseWheelNeverTaken() {
        const swipe = make()
        verify(!swipe.touchpadScroll(-100, 0, Qt.NoScrollPhase))
        compare(swipe.log, [])
    }

    function test_mouseWhenAccepted() {
        const swipe = make({ acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Mouse })
        mousePress(swipe, 300, 200)
        now += 10
        mouseMove(swipe, 280, 200)
        now += 10
        mouseMove(swipe, 200, 200)
        now += 200
        mouseRelease(swipe, 200, 200)
        compare(swipe.log, ["swiped:right"])
    }
}
