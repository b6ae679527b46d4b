import QtQml

// One change a dialog handed to the library, waited for: `wait(kinds,
// subject)` as the change goes, then `kept()` once the library has kept
// it, or `notKept(notice)` with the plain words of its refusal (kept in
// `notice` until the next wait). An answer is for this change when it is
// of one of `kinds` and every id of `subject` that the answer names has
// the value given here. Nothing is waited for once `stop()` is called or
// the waiter goes.
QtObject {
    id: waiter

    readonly property bool waiting: _kinds.length > 0
    property string notice: ""

    signal kept()
    signal notKept(string notice)

    property var _kinds: []
    property var _subject: ({})

    function wait(kinds, subject) {
        notice = ""
        _kinds = Array.from(kinds)
        _subject = subject || {}
        KeptChanges._hold(waiter)
    }

    function stop() {
        _kinds = []
        KeptChanges._release(waiter)
    }

    function waitsFor(what, subject) {
        if (_kinds.indexOf(what) < 0)
            return false
        const answered = subject || {}
        for (const key of Object.keys(_subject)) {
            const value = answered[key]
            if (value !== undefined && value !== null && String(value) !== String(_subject[key]))
                return false
        }
        return true
    }

    function _answered(done, words) {
        stop()
        if (done) {
            kept()
        } else {
            notice = words
            notKept(words)
        }
    }

    Component.onDestruction: {
        if (waiting)
            KeptChanges._release(waiter)
    }
}
