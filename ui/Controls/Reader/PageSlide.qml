import QtQuick

// Turns a reader view's page by sliding it across. Laid over the view with
// the same geometry: at rest it draws nothing and lets everything through;
// while it slides it draws a still picture of the page it started from and
// the live view, turned at once to the neighbouring page (`showRequested`),
// side by side at `offset`, with the paper colour standing in for a page the
// view has not drawn yet (`shown()` tells it has).
//
// A finger can hold the page (`beginDrag`, `drag`, `release`); a turn asked
// for while another eases on puts that page in place at once and slides on
// from it, so that turns keep pace with a key held down.
//
// Sides are the screen's: "left", "right", or "" for the page itself.
Item {
    id: root

    required property Item view
    property color paper: "white"
    property int duration: 300
    property int drawTimeout: 1500
    property var canTurn: function (side) { return true }

    readonly property bool sliding: d.phase !== ""
    readonly property bool dragging: d.phase === "dragging"
                                     || (d.phase === "capturing" && d.afterCapture === "dragging")
    readonly property bool provisional: d.provisional

    signal showRequested(string side)
    signal started()
    signal finished()

    clip: true

    // The view has drawn the page it was last asked to show.
    function shown() {
        drawTimer.stop()
        d.drawn = true
        d.proceed()
    }

    function slide(side) {
        if (d.phase === "easing" && d.goal !== "") {
            d.chain(side)
            return
        }
        if (d.phase !== "") {
            d.queued = side
            return
        }
        if (!root.canTurn(side))
            return
        d.start("easing", side)
    }

    function beginDrag() {
        d.provisional = true
        if (d.phase === "") {
            d.start("dragging", "")
        } else if (d.phase === "capturing") {
            d.afterCapture = "dragging"
        } else {
            d.stopEase()
            d.phase = "dragging"
            d.goal = ""
        }
        d.dragFrom = d.offset
    }

    function drag(dx) {
        if (!root.dragging)
            return
        let to = Math.max(-root.width, Math.min(root.width, d.dragFrom + dx))
        if ((to < 0 && !root.canTurn("right")) || (to > 0 && !root.canTurn("left")))
            to = 0
        d.offset = to
        d.proceed()
    }

    function release(side) {
        if (!root.dragging)
            return
        d.goal = side !== "" && root.canTurn(side) ? side : ""
        if (d.goal !== "")
            d.provisional = false
        if (d.phase === "capturing") {
            d.afterCapture = "easing"
            return
        }
        d.phase = "easing"
        d.proceed()
    }

    QtObject {
        id: d
        objectName: "pageSlideState"

        property string phase: ""
        property string afterCapture: ""
        property real offset: 0
        property string shownSide: ""
        property bool drawn: true
        property string goal: ""
        property real dragFrom: 0
        property bool stillBlank: false
        property string queued: ""
        property bool provisional: false
        // Set while the ease is stopped on purpose, which is no end of it.
        property bool stopping: false
        // A frame has been synchronised since the picture was asked for. A
        // frame already on its way when it was asked for (a threaded render
        // loop draws one while the scene goes on) does not hold the picture.
        property bool syncedSinceCapture: false

        readonly property string uncovered: offset < 0 ? "right" : offset > 0 ? "left" : shownSide

        // A window that draws no frames (none, hidden, minimised) would hold a
        // capture and an ease for ever: there a turn goes at once.
        function presenting() {
            const w = root.Window.window
            return !!w && w.visible && w.visibility !== Window.Minimized && w.visibility !== Window.Hidden
        }

        function start(next, goalSide) {
            phase = "capturing"
            afterCapture = next
            offset = 0
            shownSide = ""
            goal = goalSide
            queued = ""
            drawn = true
            stillBlank = false
            root.started()
            if (phase === "capturing")
                capture()
        }

        function capture() {
            if (!presenting()) {
                captured()
                return
            }
            syncedSinceCapture = false
            still.scheduleUpdate()
            captureTimer.restart()
        }

        function captured() {
            if (phase !== "capturing")
                return
            captureTimer.stop()
            phase = afterCapture
            proceed()
        }

        function show(side) {
            shownSide = side
            drawn = false
            drawTimer.restart()
            root.showRequested(side)
        }

        function proceed() {
            if (phase === "dragging") {
                if (uncovered !== shownSide)
                    show(uncovered)
                return
            }
            if (phase !== "easing")
                return
            if (goal !== "") {
                const aim = goal
                if (shownSide !== aim) {
                    show(aim)
                    // The owner may have answered at once, and the turn may
                    // have ended (or moved on) inside that answer.
                    if (phase !== "easing" || goal !== aim)
                        return
                }
                easeTo(aim === "right" ? -root.width : root.width)
                return
            }
            if (Math.abs(offset) > 0.5) {
                easeTo(0)
            } else if (shownSide !== "") {
                offset = 0
                show("")
            } else if (drawn) {
                finish()
            }
        }

        function stopEase() {
            stopping = true
            ease.stop()
            stopping = false
        }

        function easeTo(target) {
            if (ease.running && ease.to === target)
                return
            if (Math.abs(offset - target) < 0.5 || !presenting()) {
                stopEase()
                offset = target
                eased()
                return
            }
            stopEase()
            const share = Math.abs(target - offset) / Math.max(1, root.width)
            ease.from = offset
            ease.to = target
            ease.duration = Math.trunc(root.duration * Math.min(1, Math.max(0.4, share)))
            ease.start()
        }

        function eased() {
            if (phase !== "easing")
                return
            if (goal === "")
                proceed()
            else if (drawn)
                finish()
        }

        function finish() {
            stopEase()
            drawTimer.stop()
            captureTimer.stop()
            phase = ""
            shownSide = ""
            offset = 0
            drawn = true
            stillBlank = false
            provisional = false
            root.finished()
            const next = queued
            queued = ""
            if (next !== "")
                root.slide(next)
        }

        function chain(side) {
            stopEase()
            offset = 0
            shownSide = ""
            goal = ""
            stillBlank = !drawn
            root.started()
            if (!drawn)
                drawTimer.restart()
            if (root.canTurn(side))
                goal = side
            if (goal !== "" && !stillBlank) {
                phase = "capturing"
                afterCapture = "easing"
                capture()
                return
            }
            phase = "easing"
            proceed()
        }
    }

    NumberAnimation {
        id: ease
        objectName: "pageSlideEase"
        target: d
        property: "offset"
        easing.type: Easing.OutCubic
        onFinished: {
            if (!d.stopping)
                d.eased()
        }
    }

    Timer {
        id: drawTimer
        objectName: "pageSlideDrawTimer"
        interval: root.drawTimeout
        onTriggered: root.shown()
    }

    // The picture is taken as the next frame is drawn; a frame that never
    // comes (a window that stopped drawing) must not hold the turn.
    Timer {
        id: captureTimer
        objectName: "pageSlideCaptureTimer"
        interval: 100
        onTriggered: d.captured()
    }

    Connections {
        target: root.Window.window
        enabled: d.phase === "capturing"
        function onAfterSynchronizing() { d.syncedSinceCapture = true }
        function onFrameSwapped() {
            if (d.syncedSinceCapture)
                d.captured()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: root.paper
        visible: d.phase !== ""
    }

    // A press or the wheel must not land on the hidden view, on a page that
    // is not where it is drawn.
    MouseArea {
        anchors.fill: parent
        enabled: d.phase !== ""
        acceptedButtons: Qt.AllButtons
        hoverEnabled: false
        onWheel: wheel => wheel.accepted = true
    }

    Item {
        id: liveHolder
        objectName: "pageSlideView"
        width: root.width
        height: root.height
        y: 0
        x: d.shownSide === "right" ? d.offset + root.width
         : d.shownSide === "left" ? d.offset - root.width
         : d.offset
        visible: d.phase === "dragging" || d.phase === "easing"

        ShaderEffectSource {
            anchors.fill: parent
            sourceItem: liveHolder.visible ? root.view : null
            live: true
            hideSource: true
            visible: d.drawn
        }

        Rectangle {
            anchors.fill: parent
            color: root.paper
            visible: !d.drawn
        }
    }

    ShaderEffectSource {
        id: still
        objectName: "pageSlideStill"
        width: root.width
        height: root.height
        y: 0
        x: d.offset
        sourceItem: d.phase !== "" ? root.view : null
        live: false
        hideSource: false
        visible: d.phase !== "" && !d.stillBlank
    }
}
