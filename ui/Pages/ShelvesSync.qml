import QtQml
import PaperloomDesktop
import Network

// The user's shelves, smart and regular. Every change is kept in the local
// database first, so the bookshelf has it at once and offline too; while the
// bookshelf reaches the service, a run sends the changes one at a time. A
// sync run takes the service's list first, a push only sends. One request is
// with the service at a time, and one further run is remembered while busy.
QtObject {
    id: root

    required property LibraryShelves library
    property bool online: true
    // The current user's shelves as the database listed them last.
    property var shelves: []

    // The run under way: "sync", "push" or "" when idle.
    property string _doing: ""
    // The run asked for while busy, started when the current one ends.
    property string _next: ""
    property var _queue: []
    property var _sending: null
    readonly property int _userId: DataStore.settings.userId
    property var _readyHandler: null

    signal added(int id)
    signal refused(string name, bool smart, string message, var errors)

    property LoggingCategory _log: LoggingCategory {
        name: "paperloom.sync.shelves"
    }

    function add(shelf) {
        DataStore.addShelf(DataStore.settings.userId, shelf)
        push()
    }

    function change(id, shelf) {
        DataStore.changeShelf(DataStore.settings.userId, id, shelf)
        push()
    }

    function remove(id) {
        DataStore.deleteShelf(DataStore.settings.userId, id)
        push()
    }

    function shelf(id) {
        for (let i = 0; i < shelves.length; ++i) {
            if (shelves[i].id === id)
                return shelves[i]
        }
        return null
    }

    function refresh() {
        DataStore.requestShelves(DataStore.settings.userId)
    }

    function sync() {
        _start("sync")
    }

    function push() {
        _start("push")
    }

    function _start(what) {
        if (!online || _userId <= 0)
            return
        if (_doing !== "") {
            // A sync covers a push; a push never replaces a remembered sync.
            if (_next !== "sync")
                _next = what
            return
        }
        _doing = what
        if (what === "sync")
            library.requestAll(_userId)
        else
            DataStore.requestShelvesForSync(_userId)
    }

    function _done() {
        _doing = ""
        _queue = []
        _sending = null
        const next = _next
        _next = ""
        if (next !== "")
            _start(next)
    }

    function _sendNext() {
        if (!online || _queue.length === 0) {
            _done()
            return
        }
        _sending = _queue[0]
        _queue = _queue.slice(1)
        if (_sending.deleted)
            library.remove(_userId, _sending.local_id, _sending.remote_id)
        else if (_sending.remote_id > 0)
            library.update(_userId, _sending.local_id, _sending.remote_id, _sending)
        else
            library.create(_userId, _sending.local_id, _sending)
    }

    // When the list was asked for, in milliseconds: the service object gives
    // it as ISO 8601 text.
    function _moment(askedAt) {
        const parsed = Date.parse(askedAt)
        if (!isNaN(parsed))
            return parsed
        const number = Number(askedAt)
        return isNaN(number) ? Date.now() : number
    }

    function _isSending(userId, localId) {
        return userId === _userId && _sending !== null && _sending.local_id === localId
    }

    onOnlineChanged: {
        if (online)
            sync()
    }

    Component.onCompleted: {
        if (DataStore.ready) {
            refresh()
            return
        }
        _readyHandler = function () {
            if (!DataStore.ready)
                return
            DataStore.readyChanged.disconnect(root._readyHandler)
            root._readyHandler = null
            root.refresh()
        }
        DataStore.readyChanged.connect(_readyHandler)
    }

    Component.onDestruction: {
        if (_readyHandler)
            DataStore.readyChanged.disconnect(_readyHandler)
    }

    readonly property Connections _user: Connections {
        target: DataStore.settings

        function onUserIdChanged() {
            // The previous user's run is forgotten; its late answers name
            // that user and are dropped.
            root.shelves = []
            root._doing = ""
            root._next = ""
            root._queue = []
            root._sending = null
            if (DataStore.ready)
                root.refresh()
        }
    }

    readonly property Connections _database: Connections {
        target: DataStore

        function onShelvesReady(userId, shelves) {
            if (userId === root._userId)
                root.shelves = shelves
        }

        function onShelfAdded(userId, id) {
            if (userId === root._userId)
                root.added(id)
        }

        function onShelvesForSyncFound(userId, shelves) {
            if (userId !== root._userId || root._doing === "")
                return
            root._queue = Array.from(shelves)
            root._sendNext()
        }
    }

    readonly property Connections _library: Connections {
        target: root.library

        function onListed(userId, shelves, askedAt) {
            if (userId !== root._userId || root._doing !== "sync")
                return
            DataStore.storeLibraryShelves(userId, shelves, root._moment(askedAt))
            DataStore.requestShelvesForSync(userId)
        }

        function onListFailed(userId) {
            if (userId === root._userId && root._doing === "sync") {
                console.warn(root._log, "The service's shelves could not be listed; the changes wait for the next sync")
                root._done()
            }
        }

        function onSaved(userId, localId, shelf, sent) {
            if (!root._isSending(userId, localId))
                return
            DataStore.storeSavedShelf(userId, localId, shelf, sent)
            root._sendNext()
        }

        function onNotSaved(userId, localId, code, message, errors) {
            if (!root._isSending(userId, localId))
                return
            if (code === "") {
                root._done()
                return
            }
            if (code === "http_404") {
                DataStore.forgetShelf(userId, localId)
            } else {
                const change = root._sending
                DataStore.dropShelfChange(userId, localId)
                root.refused(change.name, change.smart === true, message, errors ? errors : [])
            }
            root._sendNext()
        }

        function onRemoved(userId, localId) {
            if (!root._isSending(userId, localId))
                return
            DataStore.forgetShelf(userId, localId)
            root._sendNext()
        }

        function onNotRemoved(userId, localId, code, message) {
            if (!root._isSending(userId, localId))
                return
            if (code === "") {
                // No answer: the deletion waits for the next run.
                root._done()
                return
            }
            // Refused: the shelf comes back as the service has it, and the
            // run goes on rather than stopping at this deletion for good.
            const change = root._sending
            DataStore.dropShelfChange(userId, localId)
            root.refused(change.name, change.smart === true, message, [])
            root._sendNext()
        }
    }
}
