import QtQuick
import Controls

// Recognises a swipe across a book's page: one finger (and the mouse where
// the owner accepts it), or a precision touchpad's two fingers. It reports
// the side of the page to turn to: `swiped("right")` for a swipe to the
// left, which uncovers the page on the right. With `following`, the page
// follows the finger: `dragStarted()`, `dragged(dx)`, then `swiped(side)` or
// `dragCancelled()` as it lifts.
//
// Lies over the reader view and draws nothing. Touches are only watched, so
// taps, long presses and selection handles stay the page's. A move is
// decided once, when it first goes past a tap's slack; the touchpad's events
// of a swipe are consumed, every other one goes on to the view.
Item {
    id: root

    property real minDistance: 60
    property real minVelocity: 400
    property int maxHold: 400
    property bool following: false
    property int acceptedDevices: PointerDevice.TouchScreen
    property var canSwipe: function (side) { return true }
    property var clock: function () { return Date.now() }
    readonly property bool dragging: d.dragging

    signal swiped(string side)
    signal dragStarted()
    signal dragged(real dx)
    signal dragCancelled()

    // One phased wheel event of a touchpad; answers whether the swipe takes it.
    function touchpadScroll(dx, dy, phase) {
        return d.touchpadScroll(dx, dy, phase)
    }

    onEnabledChanged: {
        if (!enabled)
            d.cancel()
    }
    onFollowingChanged: {
        if (!following)
            d.cancel()
    }

    QtObject {
        id: d

        property int fingers: 0
        property var first: null
        property bool pinched: false
        property point pressedAt: Qt.point(0, 0)
        property point movedTo: Qt.point(0, 0)
        property real pressTime: 0
        property bool told: false
        property bool swiping: false
        property real setOffX: 0
        property bool dragging: false
        property var recent: []
        property bool padScrolling: false
        property bool padLifted: false
        property real padDx: 0
        property real padDy: 0
        readonly property real slack: Qt.styleHints.startDragDistance

        function sideOf(dx) {
            return dx < 0 ? "right" : "left"
        }

        function note(x) {
            const now = root.clock()
            const kept = recent.filter(s => now - s.t <= 100)
            kept.push({ t: now, x: x })
            recent = kept
        }

        function velocity() {
            const now = root.clock()
            const samples = recent.filter(s => now - s.t <= 100)
            if (samples.length < 2)
                return 0
            const last = samples[samples.length - 1]
            const elapsed = last.t - samples[0].t
            return elapsed >= 8 ? 1000 * (last.x - samples[0].x) / elapsed : 0
        }

        function tell(dx, dy) {
            told = true
            swiping = Math.abs(dx) > 2 * Math.abs(dy) && !!root.canSwipe(sideOf(dx))
            if (swiping && root.following) {
                dragging = true
                root.dragStarted()
            }
            return swiping
        }

        function outcome(dx, dy, v) {
            if (Math.abs(dx) <= 2 * Math.abs(dy))
                return ""
            const side = sideOf(dx)
            const turns = Math.abs(v) >= root.minVelocity ? (v < 0) === (dx < 0)
                                                          : Math.abs(dx) >= root.minDistance
            return turns && root.canSwipe(side) ? side : ""
        }

        function finish(side) {
            const wasDragging = dragging
            dragging = false
            swiping = false
            if (side !== "")
                root.swiped(side)
            else if (wasDragging)
                root.dragCancelled()
        }

        function cancel() {
            swiping = false
            padScrolling = false
            if (dragging) {
                dragging = false
                root.dragCancelled()
            }
        }

        function press(handler) {
            fingers += 1
            if (fingers > 1) {
                pinched = true
                cancel()
                return
            }
            first = handler
            pinched = false
            pressedAt = handler.point.position
            movedTo = handler.point.position
            pressTime = root.clock()
            told = false
            swiping = false
            recent = []
            note(handler.point.position.x)
        }

        function move(handler) {
            if (handler !== first || pinched)
                return
            const at = handler.point.position
            movedTo = at
            note(at.x)
            const dx = at.x - pressedAt.x
            const dy = at.y - pressedAt.y
            if (!told && Math.sqrt(dx * dx + dy * dy) > slack) {
                if (root.clock() - pressTime <= root.maxHold && tell(dx, dy))
                    setOffX = at.x
                else
                    told = true
            }
            if (dragging)
                root.dragged(at.x - setOffX)
        }

        function release(handler) {
            fingers = Math.max(0, fingers - 1)
            if (handler !== first)
                return
            first = null
            if (!swiping || pinched) {
                cancel()
                return
            }
            finish(outcome(movedTo.x - pressedAt.x, movedTo.y - pressedAt.y, velocity()))
        }

        function touchpadScroll(dx, dy, phase) {
            switch (phase) {
            case Qt.ScrollBegin:
                cancel()
                padScrolling = true
                padLifted = false
                padDx = 0
                padDy = 0
                told = false
                recent = []
                note(0)
                return false
            case Qt.ScrollUpdate:
                if (!padScrolling || padLifted)
                    return false
                padDx += dx
                padDy += dy
                note(padDx)
                if (!told && Math.sqrt(padDx * padDx + padDy * padDy) > slack && tell(padDx, padDy))
                    setOffX = padDx
                if (dragging)
                    root.dragged(padDx - setOffX)
                return swiping
            case Qt.ScrollMomentum:
                if (!padScrolling)
                    return false
                if (!padLifted) {
                    padLifted = true
                    if (swiping) {
                        finish(outcome(padDx, padDy, velocity()))
                        // The rest of the coasting belongs to the swipe.
                        swiping = true
                    }
                }
                return swiping
            case Qt.ScrollEnd: {
                const taken = swiping
                if (padScrolling && !padLifted && swiping)
                    finish(outcome(padDx, padDy, velocity()))
                padScrolling = false
                swiping = false
                return taken
            }
            default:
                return false
            }
        }
    }

    PointHandler {
        id: fingerA
        acceptedDevices: root.acceptedDevices
        onActiveChanged: active ? d.press(fingerA) : d.release(fingerA)
        onPointChanged: {
            if (active)
                d.move(fingerA)
        }
    }

    PointHandler {
        id: fingerB
        acceptedDevices: root.acceptedDevices
        onActiveChanged: active ? d.press(fingerB) : d.release(fingerB)
        onPointChanged: {
            if (active)
                d.move(fingerB)
        }
    }

    TouchpadScrollArea {
        id: touchpad
        anchors.fill: parent
        onScrolled: (dx, dy, phase) => touchpad.taken = root.touchpadScroll(dx, dy, phase)
    }
}
