pragma Singleton
import QtQml
import PaperloomDesktop

// The library's word on the changes the screen handed it, said once and
// where the change was made. A dialog that made a change waits for that
// word through its ChangeWaiter, handed here with `wait`: the library's
// answer of the kind and subject it waits for goes to it alone (it closes
// once the change is kept, or shows the refusal and stays open). A
// refusal that no waiter asked for goes on as `notKeptElsewhere`, which
// the window says: once for one refusal, however many of the library's
// jobs it touched (a sync's received changes kept by several, a bookmark
// and its mark for sending), each of which answers with the same words.
QtObject {
    id: root

    signal notKeptElsewhere(string what, string notice, var subject)

    // How long the same words from further jobs belong to the refusal
    // already passed on: the jobs one refusal touched answer together, a
    // fraction of a second apart.
    readonly property int sameRefusalMs: 2000
    // The words passed on, each with when it was.
    property var _passedOn: ({})

    function _passOn(what, notice, subject) {
        const now = Date.now()
        const at = _passedOn[notice]
        if (at !== undefined && now - at >= 0 && now - at < sameRefusalMs)
            return
        const passed = {}
        for (const words of Object.keys(_passedOn)) {
            if (now - _passedOn[words] < sameRefusalMs)
                passed[words] = _passedOn[words]
        }
        passed[notice] = now
        _passedOn = passed
        notKeptElsewhere(what, notice, subject)
    }

    // The waiters handed here; one gone or done waiting is passed over and
    // dropped at the next answer.
    property var _waiters: []

    function wait(waiter, kinds, subject) {
        waiter.wait(kinds, subject)
        _waiters = _waiters.filter(w => w && w !== waiter && w.waiting).concat([waiter])
    }

    function _answer(done, what, notice, subject) {
        _waiters = _waiters.filter(w => w && w.waiting)
        const waiter = _waiters.find(w => w.waitsFor(what, subject))
        if (!waiter)
            return false
        _waiters = _waiters.filter(w => w !== waiter)
        waiter.answer(done, notice)
        return true
    }

    readonly property Connections _store: Connections {
        target: DataStore

        function onChangeKept(what, subject) {
            root._answer(true, what, "", subject)
        }
        function onChangeNotKept(what, notice, subject) {
            if (!root._answer(false, what, notice, subject))
                root._passOn(what, notice, subject)
        }
    }
}
