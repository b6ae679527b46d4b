import QtQml
import PaperloomDesktop
import Network

// The user's series, run as the shelves are: kept in the local database first
// (made, renamed and deleted at once, offline too), sent to the service one
// change at a time while the bookshelf reaches it, a sync run taking the
// service's list first. A series made here is the service's once the service
// has made it; the database then moves its books to the service's id.
QtObject {
    id: root

    required property LibrarySeries library
    property bool online: true
    // The current user's series as the database listed them last.
    property var series: []

    property string _doing: ""
    property string _next: ""
    property var _queue: []
    property var _sending: null
    readonly property int _userId: DataStore.settings.userId
    property var _readyHandler: null
    // The ids of the series made on this computer that the database has
    // listed so far, and whether it has listed any yet: a series that comes
    // later was made during the session (by a book added from this computer
    // in a series the user had not, say) and goes at once, since its books'
    // uploads wait for it; those listed first go with the session's sync.
    property var _madeHere: ({})
    property bool _listed: false

    signal added(int id)
    signal linked(int id, int remoteId)
    signal renameRefused(string title, string message)

    property LoggingCategory _log: LoggingCategory {
        name: "paperloom.sync.series"
    }

    function add(title) {
        DataStore.addSeries(DataStore.settings.userId, title)
        push()
    }

    function rename(id, title) {
        DataStore.renameSeries(DataStore.settings.userId, id, title)
        push()
    }

    function remove(id) {
        DataStore.deleteSeries(DataStore.settings.userId, id)
        push()
    }

    function refresh() {
        DataStore.requestSeries(DataStore.settings.userId)
    }

    function titleTaken(title, id) {
        const wanted = String(title).trim().toLowerCase()
        for (let i = 0; i < series.length; ++i) {
            if (series[i].id !== id && String(series[i].title).toLowerCase() === wanted)
                return true
        }
        return false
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
            if (_next !== "sync")
                _next = what
            return
        }
        _doing = what
        if (what === "sync")
            library.requestAll(_userId)
        else
            DataStore.requestSeriesForSync(_userId)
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
            library.remove(_userId, _sending.remote_id)
        else if (_sending.remote_id > 0)
            library.rename(_userId, _sending.remote_id, _sending.title)
        else
            library.create(_userId, _sending.id, _sending)
    }

    // Takes the database's list; a series made here since the last list is
    // sent now.
    function _takeList(list) {
        const known = _madeHere
        const now = {}
        let fresh = false
        for (let i = 0; i < list.length; ++i) {
            const id = Number(list[i].id)
            if (!(id < 0))
                continue
            now[String(id)] = true
            if (!known.hasOwnProperty(String(id)))
                fresh = true
        }
        _madeHere = now
        const first = !_listed
        _listed = true
        series = list
        if (fresh && !first)
            push()
    }

    function _moment(askedAt) {
        const parsed = Date.parse(askedAt)
        if (!isNaN(parsed))
            return parsed
        const number = Number(askedAt)
        return isNaN(number) ? Date.now() : number
    }

    // A creation is named by the series' id here, a rename or a removal by
    // the service's id.
    function _isCreating(userId, id) {
        return userId === _userId && _sending !== null && !_sending.deleted && !(_sending.remote_id > 0)
                && _sending.id === id
    }

    function _isSendingRemote(userId, remoteId) {
        return userId === _userId && _sending !== null && _sending.remote_id > 0 && _sending.remote_id === remoteId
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
            root.series = []
            root._madeHere = {}
            root._listed = false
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

        function onSeriesReady(userId, series) {
            if (userId === root._userId)
                root._takeList(series)
        }

        function onSeriesAdded(userId, id) {
            if (userId === root._userId)
                root.added(id)
        }

        function onSeriesLinked(userId, id, remoteId) {
            if (userId === root._userId)
                root.linked(id, remoteId)
        }

        function onSeriesForSyncFound(userId, series) {
            if (userId !== root._userId || root._doing === "")
                return
            root._queue = Array.from(series)
            root._sendNext()
        }
    }

    readonly property Connections _library: Connections {
        target: root.library

        function onListed(userId, series, askedAt) {
            if (userId !== root._userId || root._doing !== "sync")
                return
            DataStore.storeLibrarySeries(userId, series, root._moment(askedAt))
            DataStore.requestSeriesForSync(userId)
        }

        function onListFailed(userId) {
            if (userId === root._userId && root._doing === "sync") {
                console.warn(root._log, "The service's series could not be listed; the changes wait for the next sync")
                root._done()
            }
        }

        function onCreated(userId, id, series, title) {
            if (!root._isCreating(userId, id))
                return
            DataStore.storeCreatedSeries(userId, id, series, title)
            root._sendNext()
        }

        function onNotCreated(userId, id, code) {
            if (!root._isCreating(userId, id))
                return
            // Refused: the series stays waiting to be made, and a later list
            // that holds its title links it. No answer: the next run tries.
            if (code === "")
                root._done()
            else
                root._sendNext()
        }

        function onRenamed(userId, series, title) {
            if (!series || !root._isSendingRemote(userId, series.id) || root._sending.deleted)
                return
            DataStore.storeRenamedSeries(userId, series, title)
            root._sendNext()
        }

        function onNotRenamed(userId, id, title, code, message) {
            if (!root._isSendingRemote(userId, id) || root._sending.deleted)
                return
            if (code === "") {
                root._done()
                return
            }
            if (code === "http_404") {
                DataStore.forgetSeries(userId, id)
            } else {
                DataStore.dropSeriesRename(userId, id)
                root.renameRefused(title, message)
            }
            root._sendNext()
        }

        function onRemoved(userId, id) {
            if (!root._isSendingRemote(userId, id) || !root._sending.deleted)
                return
            DataStore.forgetSeries(userId, id)
            root._sendNext()
        }

        function onNotRemoved(userId, id, code, message) {
            if (!root._isSendingRemote(userId, id) || !root._sending.deleted)
                return
            // No answer ends the run; a refusal is passed over like a refused
            // creation, the deletion waiting for a later run.
            if (code === "")
                root._done()
            else
                root._sendNext()
        }
    }
}
