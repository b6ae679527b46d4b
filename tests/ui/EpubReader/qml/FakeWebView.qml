import QtQuick

// A stand-in for the reader page's web view: answers runJavaScript from a
// table of (function name, answer) pairs on a later turn, and keeps every
// script it was given, chapter jobs decoded into their frame and script.
Item {
    id: view
    width: 1000
    height: 700
    property real zoomFactor: 1
    // [{ match: "functionName(", answer: value or function (job) }]
    property var answers: []
    property var jobs: []
    property bool hold: false
    property var held: []

    function decode(script) {
        const head = "(function (name, script, guarded, marker)"
        if (script.indexOf(head) !== 0)
            return { frame: "", script: script }
        const at = script.lastIndexOf("})(")
        const args = JSON.parse("[" + script.substring(at + 3, script.length - 1) + "]")
        return { frame: args[0], script: args[1] }
    }

    function runJavaScript(script, worldId, callback) {
        const job = decode(script)
        job.world = worldId
        jobs.push(job)
        let result = undefined
        for (let i = 0; i < answers.length; ++i) {
            if (job.script.indexOf(answers[i].match) !== -1) {
                result = typeof answers[i].answer === "function" ? answers[i].answer(job) : answers[i].answer
                break
            }
        }
        held.push({ callback: callback, result: result })
        if (!hold)
            answerTimer.start()
    }

    // Answers the oldest job still waiting.
    function release() {
        const next = held.shift()
        if (next.result === undefined)
            next.callback()
        else
            next.callback(next.result)
    }

    function scriptsOf(fn) {
        return jobs.filter(job => job.script.indexOf(fn + "(") !== -1)
    }

    // The arguments of the first call of fn in a job's script.
    function argsOf(job, fn) {
        const start = job.script.indexOf(fn + "(") + fn.length + 1
        const end = job.script.indexOf(");", start)
        return JSON.parse("[" + job.script.substring(start, end) + "]")
    }

    Timer {
        id: answerTimer
        interval: 1
        repeat: true
        onTriggered: {
            if (view.held.length === 0 || view.hold) {
                stop()
                return
            }
            view.release()
        }
    }
}
