import QtQuick
import QtQuick.Window
import QtTest
import Controls

TestCase {
    id: testCase
    name: "PageSlide"
    width: 400
    height: 300
    visible: true
    when: windowShown

    // A view of numbered pages that answers showRequested at once, later
    // (when the test calls answer()) or never, as `mode` says.
    Component {
        id: viewComponent
        Item {
            id: host
            width: 400
            height: 300
            property alias slide: slide
            property int page: 5
            property int origin: 5
            property int firstPage: 0
            property int lastPage: 9
            property string mode: "now"
            property var log: []
            property int pending: -1

            function note(what) { log = log.concat([what]) }
            function exists(p) { return p >= firstPage && p <= lastPage }
            function answer() {
                if (pending >= 0) { pending = -1; slide.shown() }
            }

            Rectangle {
                id: view
                anchors.fill: parent
                color: "#" + ((host.page * 2371) % 0xffffff).toString(16).padStart(6, "0")
                Text { anchors.centerIn: parent; text: host.page; font.pixelSize: 60 }
            }

            PageSlide {
                id: slide
                anchors.fill: parent
                view: view
                duration: 300
                drawTimeout: 400
                canTurn: side => host.exists((slide.sliding ? host.origin : host.page)
                                             + (side === "right" ? 1 : side === "left" ? -1 : 0))
                onStarted: { host.origin = host.page; host.note("started") }
                onShowRequested: side => {
                    host.note("show:" + side)
                    host.page = host.origin + (side === "right" ? 1 : side === "left" ? -1 : 0)
                    if (host.mode === "now")
                        slide.shown()
                    else
                        host.pending = 1
                }
                onFinished: host.note("finished")
            }
        }
    }

    function make(mode) {
        const host = createTemporaryObject(viewComponent, testCase, { mode: mode })
        waitForRendering(host)
        return host
    }

    function state(host) { return findChild(host.slide, "pageSlideState") }
    function ease(host) { return findChild(host.slide, "pageSlideEase") }

    function test_noPageOnThatSide() {
        const host = make("now")
        host.lastPage = 5
        host.slide.slide("right")
        compare(host.log, [])
        verify(!host.slide.sliding)
    }

    function test_turnAnsweredAtOnce() {
        const host = make("now")
        host.slide.slide("left")
        compare(host.log, ["started"])
        verify(host.slide.sliding)
        compare(state(host).phase, "capturing")
        verify(!findChild(host.slide, "pageSlideView").visible)
        verify(findChild(host.slide, "pageSlideStill").visible)
        tryCompare(state(host), "phase", "easing")
        compare(host.log, ["started", "show:left"])
        compare(ease(host).to, 400)
        compare(ease(host).duration, 300)
        tryCompare(host.slide, "sliding", false)
        compare(host.log, ["started", "show:left", "finished"])
        compare(host.page, 4)
        compare(findChild(host.slide, "pageSlideStill").sourceItem, null)
        verify(!findChild(host.slide, "pageSlideView").visible)
    }

    function test_turnAnsweredLate() {
        const host = make("late")
        host.slide.slide("right")
        tryCompare(state(host), "phase", "easing")
        tryVerify(() => !ease(host).running)
        // The ease has ended; the paper stands for the page until it is drawn.
        compare(state(host).offset, -400)
        verify(host.slide.sliding)
        compare(host.log, ["started", "show:right"])
        host.answer()
        compare(host.log, ["started", "show:right", "finished"])
        verify(!host.slide.sliding)
    }

    function test_turnNeverAnswered() {
        const host = make("never")
        host.slide.slide("right")
        tryCompare(state(host), "phase", "easing")
        tryVerify(() => !ease(host).running)
        verify(host.slide.sliding)
        // The draw time-out acts as shown().
        tryCompare(host.slide, "sliding", false, 2000)
        compare(host.log, ["started", "show:right", "finished"])
    }

    function test_chainedTurns() {
        const host = make("now")
        host.slide.slide("right")
        for (let i = 0; i < 3; ++i) {
            tryVerify(() => state(host).phase === "easing" && ease(host).running)
            host.slide.slide("right")
        }
        tryCompare(host.slide, "sliding", false, 3000)
        compare(host.log.filter(e => e === "started").length, 4)
        compare(host.log.filter(e => e === "finished").length, 1)
        compare(host.page, 9)
    }

    function test_chainToNothingRests() {
        const host = make("now")
        host.lastPage = 6
        host.slide.slide("right")
        tryVerify(() => state(host).phase === "easing" && ease(host).running)
        host.slide.slide("right")  // no page after 6: rests on 6
        tryCompare(host.slide, "sliding", false)
        compare(host.page, 6)
        compare(host.log.filter(e => e === "finished").length, 1)
    }

    function test_chainOnUndrawnPageShowsPaper() {
        const host = make("late")
        host.slide.slide("right")
        tryVerify(() => state(host).phase === "easing" && ease(host).running)
        host.slide.slide("right")
        verify(state(host).stillBlank)
        compare(state(host).phase, "easing")  // no capture of a page not drawn
        verify(!findChild(host.slide, "pageSlideStill").visible)
        tryCompare(host.slide, "sliding", false, 3000)
        compare(host.page, 7)
    }

    function test_queuedDuringCapture() {
        const host = make("now")
        host.slide.slide("right")
        host.slide.slide("left")
        host.slide.slide("right")
        compare(state(host).queued, "right")
        tryVerify(() => host.log.length === 6, 3000)
        compare(host.log, ["started", "show:right", "finished", "started", "show:right", "finished"])
        tryCompare(host.slide, "sliding", false)
        compare(host.page, 7)
    }

    function test_dragBothWaysThenLetGo() {
        const host = make("now")
        host.slide.beginDrag()
        verify(host.slide.dragging)
        verify(host.slide.provisional)
        host.slide.drag(-10)
        compare(host.log, ["started"])  // not turned before the capture
        tryCompare(state(host), "phase", "dragging")
        compare(host.log, ["started", "show:right"])
        host.slide.drag(10)
        compare(host.log, ["started", "show:right", "show:left"])
        host.slide.drag(0)
        compare(host.log.length, 3)
        host.slide.drag(-1000)
        compare(state(host).offset, -400)
        host.slide.drag(-200)  // half a page
        host.slide.release("right")
        verify(!host.slide.provisional)
        verify(!host.slide.dragging)
        compare(ease(host).duration, 150)
        tryCompare(host.slide, "sliding", false)
        compare(host.page, 6)
    }

    function test_letGoAtSeventyPercent() {
        const host = make("now")
        host.slide.beginDrag()
        tryCompare(state(host), "phase", "dragging")
        host.slide.drag(-280)
        host.slide.release("right")
        compare(ease(host).duration, 120)
        tryCompare(host.slide, "sliding", false)
    }

    function test_dragTowardsNoPageHolds() {
        const host = make("now")
        host.firstPage = 5
        host.slide.beginDrag()
        tryCompare(state(host), "phase", "dragging")
        host.slide.drag(50)
        compare(state(host).offset, 0)
        host.slide.release("left")
        tryCompare(host.slide, "sliding", false)
        compare(host.page, 5)
    }

    function test_letGoBack() {
        const host = make("now")
        host.slide.beginDrag()
        tryCompare(state(host), "phase", "dragging")
        host.slide.drag(-100)
        host.slide.release("")
        verify(host.slide.provisional)  // until it is back
        tryCompare(host.slide, "sliding", false)
        verify(!host.slide.provisional)
        compare(host.page, 5)
        compare(host.log, ["started", "show:right", "show:", "finished"])
    }

    function test_releaseBeforeCapture() {
        const host = make("now")
        host.slide.beginDrag()
        host.slide.drag(-150)
        host.slide.release("right")
        compare(state(host).phase, "capturing")
        compare(state(host).afterCapture, "easing")
        tryCompare(host.slide, "sliding", false)
        compare(host.page, 6)
    }

    function test_catchWhileEasing() {
        const host = make("now")
        host.slide.slide("right")
        tryVerify(() => state(host).phase === "easing" && ease(host).running && state(host).offset < -50)
        host.slide.beginDrag()
        compare(state(host).phase, "dragging")
        const caught = state(host).offset
        verify(!ease(host).running)
        host.slide.drag(20)
        compare(state(host).offset, caught + 20)
        host.slide.release("")
        tryCompare(host.slide, "sliding", false)
        compare(host.page, 5)
    }

    function test_sameEaseTargetNotRestarted() {
        const host = make("now")
        host.slide.slide("right")
        tryVerify(() => state(host).phase === "easing" && ease(host).running)
        const before = ease(host).duration
        wait(50)
        const offset = state(host).offset
        host.slide.shown()  // proceed again towards the same target
        verify(ease(host).running)
        compare(ease(host).duration, before)
        verify(state(host).offset <= offset)
        tryCompare(host.slide, "sliding", false)
    }

    function test_lateShownAfterFinishChangesNothing() {
        const host = make("now")
        host.slide.slide("right")
        tryCompare(host.slide, "sliding", false)
        host.slide.shown()
        host.slide.drag(10)
        host.slide.release("right")
        verify(!host.slide.sliding)
        compare(host.log.length, 3)
    }

    function test_noWindowTurnsAtOnce() {
        const host = createTemporaryObject(viewComponent, null, { mode: "now" })
        verify(host.Window.window === null)
        host.slide.slide("right")
        compare(host.log, ["started", "show:right", "finished"])
        compare(host.page, 6)
        verify(!host.slide.sliding)
    }

    // A window that draws no frames turns at once: no capture, no easing.
    Component {
        id: hiddenWindowComponent
        Window {
            width: 200
            height: 100
            visible: false
            property alias slide: slide
            property var log: []
            Item { id: hiddenView; anchors.fill: parent }
            PageSlide {
                id: slide
                width: 200
                height: 100
                view: hiddenView
                drawTimeout: 300
                onStarted: log = log.concat(["started"])
                onShowRequested: side => log = log.concat(["show:" + side])
                onFinished: log = log.concat(["finished"])
            }
        }
    }

    function test_hiddenWindowTurnsAtOnce() {
        const win = createTemporaryObject(hiddenWindowComponent, testCase)
        win.slide.slide("right")
        compare(win.log, ["started", "show:right"])
        compare(findChild(win.slide, "pageSlideState").offset, -200)
        win.slide.shown()
        compare(win.log, ["started", "show:right", "finished"])
        verify(!win.slide.sliding)
        // Never answered: the draw time-out ends it.
        win.slide.slide("left")
        compare(win.log.length, 5)
        tryCompare(win.slide, "sliding", false, 2000)
        compare(win.log[5], "finished")
    }
}
