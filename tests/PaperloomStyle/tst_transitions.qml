import QtQuick
import QtQuick.Controls
import QtTest

// The entrance and exit of the style's popups, observed as they run: start
// values, end values, which property finishes first and that both ease out.
TestCase {
    id: testCase
    name: "PopupTransitions"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component { id: popupComponent; Popup { width: 100; height: 100 } }
    Component { id: dialogComponent; Dialog { width: 200; height: 150 } }
    Component { id: toolTipComponent; ToolTip { text: "tip" } }

    Component {
        id: recorderComponent
        QtObject {
            property var target
            property var samples: []
            property real start: Date.now()
            readonly property Connections connections: Connections {
                target: recorder.target
                function onScaleChanged() { recorder.record() }
                function onOpacityChanged() { recorder.record() }
            }
            id: recorder
            function record() {
                // What the template puts back after hiding is no part of the run.
                if (!target.visible)
                    return
                samples.push({ t: Date.now() - start, scale: target.scale, opacity: target.opacity })
            }
            function lastChange(property, value) {
                let last = 0
                for (const s of samples) {
                    if (Math.abs(s[property] - value) > 1e-6)
                        last = s.t
                }
                return last
            }
            // The share of the way done at the sample nearest half of the
            // run's time: above a half for out-easing, below for in-easing.
            function shareAtHalfTime(property, from, to) {
                const end = lastChange(property, to)
                const begin = samples[0].t
                let best = samples[0]
                for (const s of samples) {
                    if (Math.abs(s.t - (begin + end) / 2) < Math.abs(best.t - (begin + end) / 2))
                        best = s
                }
                const timeShare = (best.t - begin) / (end - begin)
                return { time: timeShare, value: (best[property] - from) / (to - from) }
            }
        }
    }

    function run(popup, closing, scaled) {
        if (closing) {
            popup.open()
            tryCompare(popup, "opened", true)
        }
        const recorder = createTemporaryObject(recorderComponent, testCase, { target: popup })
        if (closing)
            popup.close()
        else
            popup.open()
        const first = { scale: popup.scale, opacity: popup.opacity }
        if (closing)
            tryCompare(popup, "visible", false, 2000)
        else
            tryCompare(popup, "opened", true, 2000)
        wait(50)
        return { first: first, recorder: recorder }
    }

    function test_transitions_data() {
        return [
            { tag: "popup enter", component: popupComponent, closing: false, scaled: true },
            { tag: "popup exit", component: popupComponent, closing: true, scaled: true },
            { tag: "dialog enter", component: dialogComponent, closing: false, scaled: true },
            { tag: "dialog exit", component: dialogComponent, closing: true, scaled: true },
            { tag: "tool tip enter", component: toolTipComponent, closing: false, scaled: false },
            { tag: "tool tip exit", component: toolTipComponent, closing: true, scaled: false },
        ]
    }

    // One observed run: the list of what it got wrong, empty when right.
    function observe(data) {
        const problems = []
        const check = (ok, text) => { if (!ok) problems.push(text) }
        const popup = createTemporaryObject(data.component, testCase)
        const result = run(popup, data.closing, data.scaled)
        const r = result.recorder
        check(r.samples.length > 2, "the transition animated")
        const opacityFrom = data.closing ? 1 : 0
        const opacityTo = data.closing ? 0 : 1
        // Each starts from its own start value.
        check(result.first.opacity === opacityFrom, `opacity started at ${result.first.opacity}`)
        if (problems.length > 0)
            return problems
        const opacityEnd = r.lastChange("opacity", opacityTo)
        if (data.scaled) {
            const scaleFrom = data.closing ? 1 : 0.9
            const scaleTo = data.closing ? 0.9 : 1
            check(Math.abs(result.first.scale - scaleFrom) < 1e-9, `scale started at ${result.first.scale}`)
            const scaleEnd = r.lastChange("scale", scaleTo)
            // Scale runs 220 ms and opacity 150 ms, started together.
            check(scaleEnd >= 150, `scale ended at ${scaleEnd}`)
            check(opacityEnd <= scaleEnd, `opacity ${opacityEnd} after scale ${scaleEnd}`)
            // Out-easing, in and out alike: ahead of the clock.
            const share = r.shareAtHalfTime("scale", scaleFrom, scaleTo)
            check(share.value >= share.time, `scale ${share.value} of the way at ${share.time} of the time`)
        } else {
            check(popup.scale === 1, `tip scaled to ${popup.scale}`)
            check(opacityEnd >= 50 && opacityEnd < 400, `opacity ended at ${opacityEnd}`)
            // The tip eases out as it shows and in as it hides.
            const share = r.shareAtHalfTime("opacity", opacityFrom, opacityTo)
            if (data.closing)
                check(share.value <= share.time, `hiding: ${share.value} of the way at ${share.time} of the time`)
            else
                check(share.value >= share.time, `showing: ${share.value} of the way at ${share.time} of the time`)
        }
        return problems
    }

    // The runs are watched on the wall clock, which a loaded machine can
    // stall for longer than a whole transition; a stalled run says nothing
    // about the style, so a run is tried up to three times and the case
    // fails when none of them is right.
    function test_transitions(data) {
        let problems = []
        for (let attempt = 0; attempt < 3; ++attempt) {
            problems = observe(data)
            if (problems.length === 0)
                return
        }
        fail(problems.join("; "))
    }
}
