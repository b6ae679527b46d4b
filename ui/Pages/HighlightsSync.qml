import QtQml
import PaperloomDesktop
import Network

// Takes the service's changes of the highlights of the books on this computer
// into the local database, in requests of at most 100 books, one after
// another, a book being opened first. The database merges each answer and
// remembers up to when each book is synced; what was made here is sent from
// there, not by this queue. A failed request drops the books waiting until the
// next call.
QtObject {
    id: root

    required property Highlights highlights

    // The groups waiting, in the order asked: { ids, since }.
    property var _groups: []
    // The group being asked about; null while no request is out.
    property var _current: null
    property real _requestId: 0
    // The database answers awaited: ask id -> whether it was for a book
    // being opened.
    property var _asked: ({})
    property real _askId: 0
    readonly property int _perRequest: 100

    property LoggingCategory _log: LoggingCategory {
        name: "paperloom.sync.highlights"
    }

    function syncBooks(remoteIds) {
        const ids = Array.from(remoteIds || [])
        if (ids.length === 0)
            return
        _ask(ids, false, false)
    }

    function syncBook(remoteId) {
        if (!(remoteId > 0))
            return
        _ask([remoteId], true, false)
    }

    function syncPending() {
        _ask([], false, true)
    }

    function _ask(remoteIds, first, pendingOnly) {
        _askId += 1
        const askId = _askId
        _asked[String(askId)] = first
        if (!DataStore.ready) {
            const handler = function () {
                DataStore.readyChanged.disconnect(handler)
                DataStore.requestHighlightsToSync(DataStore.settings.userId, remoteIds, askId, pendingOnly)
            }
            DataStore.readyChanged.connect(handler)
            return
        }
        DataStore.requestHighlightsToSync(DataStore.settings.userId, remoteIds, askId, pendingOnly)
    }

    function _grouped(books) {
        const never = []
        const synced = []
        for (let i = 0; i < books.length; ++i) {
            const book = books[i]
            if (!book.since)
                never.push(book)
            else
                synced.push({ book: book, time: Date.parse(book.since) })
        }
        synced.sort((a, b) => {
            const ta = isNaN(a.time) ? -Infinity : a.time
            const tb = isNaN(b.time) ? -Infinity : b.time
            return ta === tb ? 0 : (ta < tb ? -1 : 1)
        })
        const groups = []
        for (let n = 0; n < never.length; n += _perRequest)
            groups.push({ ids: never.slice(n, n + _perRequest).map(b => b.book_id), since: "" })
        for (let s = 0; s < synced.length; s += _perRequest) {
            const part = synced.slice(s, s + _perRequest)
            // The earliest of the group, so that no book misses a change.
            groups.push({ ids: part.map(e => e.book.book_id), since: part[0].book.since })
        }
        return groups
    }

    function _next() {
        if (_current !== null || _groups.length === 0)
            return
        _current = _groups[0]
        _groups = _groups.slice(1)
        _requestId += 1
        highlights.requestChanges(_requestId, _current.ids, _current.since)
    }

    readonly property Connections _user: Connections {
        target: DataStore.settings

        // The previous user's books are not asked about for the new one;
        // the request out ends with its answer, which names the user it was
        // asked as and is not stored as the new one's.
        function onUserIdChanged() {
            root._groups = []
        }
    }

    readonly property Connections _database: Connections {
        target: DataStore

        function onHighlightsToSyncReady(userId, requestId, books) {
            const key = String(requestId)
            if (!root._asked.hasOwnProperty(key))
                return
            const first = root._asked[key]
            delete root._asked[key]
            if (userId !== DataStore.settings.userId)
                return
            const list = Array.from(books)
            if (first) {
                const moved = {}
                for (let i = 0; i < list.length; ++i)
                    moved[list[i].book_id] = true
                const kept = []
                for (let g = 0; g < root._groups.length; ++g) {
                    const group = root._groups[g]
                    const ids = group.ids.filter(id => !moved[id])
                    if (ids.length > 0)
                        kept.push({ ids: ids, since: group.since })
                }
                root._groups = root._grouped(list).concat(kept)
            } else {
                const known = {}
                const groups = root._current ? root._groups.concat([root._current]) : root._groups
                for (let g = 0; g < groups.length; ++g) {
                    for (let i = 0; i < groups[g].ids.length; ++i)
                        known[groups[g].ids[i]] = true
                }
                const fresh = list.filter(book => !known[book.book_id])
                root._groups = root._groups.concat(root._grouped(fresh))
            }
            root._next()
        }
    }

    readonly property Connections _service: Connections {
        target: root.highlights

        function onChangesReceived(requestId, userId, changes, nextSince) {
            if (requestId !== root._requestId || root._current === null)
                return
            const group = root._current
            root._current = null
            if (userId === DataStore.settings.userId)
                DataStore.storeHighlightChanges(userId, group.ids, group.since, changes, nextSince)
            root._next()
        }

        function onChangesFailed(requestId) {
            if (requestId !== root._requestId || root._current === null)
                return
            console.warn(root._log,
                         "Syncing highlights failed; trying again as the app starts, with the books' next sync or as a book opens")
            root._current = null
            root._groups = []
        }
    }
}
