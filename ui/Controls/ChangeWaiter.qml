import QtQml

// One change a dialog handed to the library, waited for: the holder that
// handed it registers the waiter with the library's answers (KeptChanges
// of Pages) as the change goes, then `kept()` follows once the library has
// kept it, or `notKept(notice)` with the plain words of its refusal (kept
// in `notice` until the next wait). An answer is for this change when it
// is of one of the kinds waited for and every id of the subject that the
// answer names has the value given. `stop()` waits no more.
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
    }

    function stop() {
        _kinds = []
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

    function answer(done, words) {
        stop()
        if (done) {
            kept()
        } else {
            notice = words
            notKept(words)
        }
    }
}
