pragma Singleton
import QtQml
import PaperloomDesktop

// The library's word on the changes the screen handed it, said once and
// where the change was made. A dialog that made a change waits for that
// word through its ChangeWaiter, handed here with `wait`: the library's
// answer of the kind and subject it waits for goes to it alone (it closes
// once the change is kept, or shows the refusal and stays open). A
// refusal that no waiter asked for goes on as `notKeptElsewhere`, which
// the window says.
QtObject {
    id: root

    signal notKeptElsewhere(string what, string notice, var subject)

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
                root.notKeptElsewhere(what, notice, subject)
        }
    }
}
