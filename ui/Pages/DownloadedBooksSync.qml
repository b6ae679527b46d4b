import QtQml
import PaperloomDesktop
import Network

// Keeps the books on this computer as the user's library on the service has
// them. The books that no search has found for a day (or that were stored with
// fewer fields than a search gives now) are searched for again by their ids,
// one search after another; the database keeps what is found, a book that is
// not found is gone from the library and leaves this computer, and the
// highlights and reviews of the books found are synced next.
QtObject {
    id: root

    required property BooksSearch booksSearch
    required property QtObject highlightsSync
    property QtObject reviewsSync: null
    readonly property bool running: _remaining !== null

    // The ids still to search for; null while no sync runs.
    property var _remaining: null
    property bool _asked: false
    property var _searching: []
    // Counts down from -1 and is never reset, so that no list of the bookshelf
    // (whose ids are positive) takes these answers, nor a later run an earlier
    // one's.
    property real _requestId: 0
    // A search of this run is under way and its answer not yet taken.
    property bool _awaiting: false
    // Every call of a run is for the user it started with.
    property int _userId: 0
    property var _readyHandler: null
    readonly property int _perSearch: 100
    readonly property real _maximumAge: 86400000

    property LoggingCategory _log: LoggingCategory {
        name: "paperloom.bookshelf.sync"
    }

    function start() {
        if (running)
            return
        _userId = DataStore.settings.userId
        _remaining = []
        _asked = true
        if (!DataStore.ready) {
            const handler = function () {
                if (!DataStore.ready)
                    return
                root._dropReadyHandler()
                if (root._asked)
                    root._askDatabase()
            }
            _readyHandler = handler
            DataStore.readyChanged.connect(handler)
            return
        }
        _askDatabase()
    }

    function _askDatabase() {
        DataStore.requestBooksToSync(_userId, Date.now() - _maximumAge)
    }

    function _dropReadyHandler() {
        if (_readyHandler) {
            DataStore.readyChanged.disconnect(_readyHandler)
            _readyHandler = null
        }
    }

    function _finish() {
        _dropReadyHandler()
        _remaining = null
        _asked = false
        _awaiting = false
        _searching = []
    }

    function _searchNext() {
        if (_remaining.length === 0) {
            _finish()
            return
        }
        _searching = _remaining.slice(0, _perSearch)
        _remaining = _remaining.slice(_perSearch)
        _requestId -= 1
        _awaiting = true
        booksSearch.requestPage(1, _requestId, { ids: _searching, per_page: _perSearch })
    }

    function _isOwnSearch(requestChainId) {
        return _awaiting && requestChainId === _requestId
    }

    function _failed() {
        console.warn(_log, "Syncing the books on this computer failed; trying again when the bookshelf loads")
        _finish()
    }

    Component.onDestruction: _dropReadyHandler()

    property Connections _userChanges: Connections {
        target: DataStore.settings

        // Another account's books must never be stored under, or removed
        // from, this one: the run ends and its later answers are dropped.
        function onUserIdChanged() {
            if (root.running && DataStore.settings.userId !== root._userId) {
                console.info(root._log, "The user changed; the sync of the books on this computer stops")
                root._finish()
            }
        }
    }

    property Connections _storeAnswers: Connections {
        target: DataStore

        function onBooksToSyncReady(userId, remoteIds) {
            if (!root._asked || userId !== root._userId)
                return
            root._asked = false
            const ids = []
            for (let i = 0; i < remoteIds.length; ++i)
                ids.push(remoteIds[i])
            console.info(root._log, "Syncing the books on this computer not found for a day or missing fields:",
                         ids.length)
            root._remaining = ids
            root._searchNext()
        }
    }

    property Connections _searchAnswers: Connections {
        target: root.booksSearch

        function onBooksReady(books, currentPage, booksPerPage, totalBooks, requestChainId) {
            if (!root._isOwnSearch(requestChainId))
                return
            root._awaiting = false
            const found = []
            for (let i = 0; i < books.length; ++i) {
                const id = Number(books[i].id)
                if (id > 0)
                    found.push(id)
            }
            DataStore.storeBooksFromSearch(books, root._userId, requestChainId)
            if (totalBooks <= books.length) {
                DataStore.removeBooksNotFound(root._userId, root._searching, found)
            } else {
                // Only a whole answer tells which books are gone; a book the
                // service has but didn't send must not lose its file.
                console.warn(root._log, "The search answered", books.length, "of", totalBooks,
                             "books; no book leaves this computer")
            }
            root.highlightsSync.syncBooks(found)
            if (root.reviewsSync)
                root.reviewsSync.syncBooks(found)
            root._searchNext()
        }

        function onBooksRefused(requestChainId, errors) {
            if (root._isOwnSearch(requestChainId))
                root._failed()
        }

        function onBooksError(requestChainId) {
            if (root._isOwnSearch(requestChainId))
                root._failed()
        }
    }
}
