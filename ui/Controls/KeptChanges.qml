pragma Singleton
import QtQml
import PaperloomDesktop

// The library's word on the changes the screen handed it, said once and
// where the change was made. A dialog that made a change waits for that
// word through a ChangeWaiter: the library's answer of the kind and
// subject it waits for goes to it alone (it closes once the change is
// kept, or shows the refusal and stays open). A refusal that no waiter
// asked for goes on as `notKeptElsewhere`, which the window says.
QtObject {
    id: root

    signal notKeptElsewhere(string what, string notice, var subject)

    property var _waiters: []

    function _hold(waiter) {
        if (_waiters.indexOf(waiter) < 0)
            _waiters = _waiters.concat([waiter])
    }
    function _release(waiter) {
        _waiters = _waiters.filter(w => w !== waiter)
    }
    function _waiterFor(what, subject) {
        for (const waiter of _waiters) {
            if (waiter.waitsFor(what, subject))
                return waiter
        }
        return null
    }

    readonly property Connections _store: Connections {
        target: DataStore
        ignoreUnknownSignals: true

        function onChangeKept(what, subject) {
            const waiter = root._waiterFor(what, subject)
            if (waiter)
                waiter._answered(true, "")
        }
        function onChangeNotKept(what, notice, subject) {
            const waiter = root._waiterFor(what, subject)
            if (waiter)
                waiter._answered(false, notice)
            else
                root.notKeptElsewhere(what, notice, subject)
        }
    }
}
