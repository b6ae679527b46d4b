import QtQml
import PaperloomDesktop
import Network

// Edits of book details, kept in the local database first and saved to the
// service while the bookshelf reaches it: saves of different books side by
// side, never two of one book. The service's answer is what the book has
// then; edits made meanwhile stay on top and are saved next, and a refused
// edit is taken back. A shelf made in an edit belongs to this computer until
// the service has made it; the edits that name it wait for that, as do those
// naming a series made here (the series sync makes those).
QtObject {
    id: root

    required property BookEdits edits
    property bool online: true
    // The shelves made in edits and not the service's yet, as the database
    // last listed them for the current user: { id (below 0), name, count,
    // articleCount }.
    property var localShelves: []

    // The saves under way by remote id: { book, sent, userId }.
    property var _saving: ({})
    // The entry of localShelves being made on the service.
    property var _making: null
    // A shelf request got no answer: no more of them until start().
    property bool _shelvesHeld: false
    property var _readyHandler: null

    signal saved(var book, var sent)
    signal refused(var book, string message)
    signal shelvesAdded()
    signal shelfRefused(string name)

    property LoggingCategory _log: LoggingCategory {
        name: "paperloom.sync.edits"
    }

    function start() {
        _shelvesHeld = false
        const userId = DataStore.settings.userId
        DataStore.requestLocalShelves(userId)
        DataStore.requestBookChangesForSync(userId)
    }

    function edit(book, changes) {
        DataStore.editBook(book.local_id, changes)
    }

    function _hasLocalShelf(changes) {
        const shelves = changes && Array.isArray(changes.bookshelves) ? changes.bookshelves : []
        for (let i = 0; i < shelves.length; ++i) {
            if (shelves[i] && Number(shelves[i].id) < 0)
                return true
        }
        const series = changes && Array.isArray(changes.series) ? changes.series : []
        for (let j = 0; j < series.length; ++j) {
            if (series[j] && Number(series[j].id) < 0)
                return true
        }
        return false
    }

    function _makeShelves() {
        if (!online || _shelvesHeld || _making !== null || localShelves.length === 0)
            return
        _making = localShelves[0]
        edits.addMissingItems(_making.id, { bookshelves: [{ name: _making.name }] })
    }

    function _takeSave(remoteId) {
        const key = String(remoteId)
        if (!_saving.hasOwnProperty(key))
            return null
        const entry = _saving[key]
        delete _saving[key]
        return entry
    }

    // The shelf being made is answered: taken off, or null when the answer
    // is not for it.
    function _takeMaking(requestId) {
        if (_making === null || requestId !== _making.id)
            return null
        const making = _making
        _making = null
        return making
    }

    function _shelfRefused(making) {
        DataStore.replaceShelf(DataStore.settings.userId, making.id, {})
        shelfRefused(making.name)
    }

    onOnlineChanged: {
        if (online)
            start()
    }

    Component.onCompleted: {
        if (DataStore.ready) {
            DataStore.requestLocalShelves(DataStore.settings.userId)
            return
        }
        _readyHandler = function () {
            if (!DataStore.ready)
                return
            DataStore.readyChanged.disconnect(root._readyHandler)
            root._readyHandler = null
            DataStore.requestLocalShelves(DataStore.settings.userId)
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
            // Nothing of the previous user's runs on: an answer still on its
            // way finds no save or shelf to belong to and is dropped; that
            // user's edits stay kept and go when the user is back.
            root.localShelves = []
            root._saving = {}
            root._making = null
            root._shelvesHeld = false
            if (!DataStore.ready)
                return
            const userId = DataStore.settings.userId
            DataStore.requestLocalShelves(userId)
            if (root.online)
                DataStore.requestBookChangesForSync(userId)
        }
    }

    readonly property Connections _database: Connections {
        target: DataStore

        function onBookChangesForSyncFound(userId, book, changes) {
            if (userId !== DataStore.settings.userId || !root.online)
                return
            const remoteId = Number(book.remote_id)
            if (!(remoteId > 0))
                return
            const key = String(remoteId)
            if (root._saving.hasOwnProperty(key))
                return
            if (root._hasLocalShelf(changes))
                return
            root._saving[key] = { book: book, sent: changes, userId: userId }
            root.edits.save(remoteId, changes)
        }

        function onLocalShelvesReady(userId, shelves) {
            if (userId !== DataStore.settings.userId)
                return
            root.localShelves = shelves
            root._makeShelves()
        }
    }

    readonly property Connections _edits: Connections {
        target: root.edits

        function onSaved(remoteId, book) {
            const entry = root._takeSave(remoteId)
            if (!entry)
                return
            // Stored for the user the save was made for.
            DataStore.storeEditedBook(entry.userId, book, entry.sent)
            root.saved(book, entry.sent)
        }

        function onFailed(remoteId, code, message) {
            const entry = root._takeSave(remoteId)
            if (!entry)
                return
            if (code === "") {
                console.warn(root._log, "Saving a book's edit got no answer; trying again as the bookshelf syncs")
                return
            }
            DataStore.dropBookChanges(entry.book.local_id, entry.sent)
            root.refused(entry.book, message)
        }

        function onMissingItemsAdded(requestId, changes) {
            const making = root._takeMaking(requestId)
            if (!making)
                return
            const shelves = changes && Array.isArray(changes.bookshelves) ? changes.bookshelves : []
            if (shelves.length === 0) {
                root._shelfRefused(making)
                return
            }
            const shelf = shelves[0]
            if (!shelf || !(Number(shelf.id) > 0)) {
                root._shelvesHeld = true
                return
            }
            DataStore.replaceShelf(DataStore.settings.userId, making.id, shelf)
            root.shelvesAdded()
        }

        function onMissingItemsFailed(requestId, code, message) {
            const making = root._takeMaking(requestId)
            if (!making)
                return
            if (code === "") {
                // No answer: the shelf stays here and is asked for again at
                // the next start().
                console.warn(root._log, "Making a shelf on the service got no answer; trying again as the bookshelf syncs")
                root._shelvesHeld = true
                return
            }
            root._shelfRefused(making)
        }
    }
}
