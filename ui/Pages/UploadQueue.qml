import QtQml
import PaperloomDesktop
import Network

// The books added on this computer that the service doesn't have yet, and
// their uploads. The database keeps each book's upload state; the uploads
// object sends one file at a time. A book waiting is handed over once each
// time it comes to wait, and told about again only when its record changed,
// so a burst of lists (an import of many files lists every book after each
// one) costs a few calls per book, not one per book per list.
QtObject {
    id: root

    required property BookUploads uploads
    property bool online: true
    // The current user's books not uploaded yet, the first added first.
    property var books: []
    // How much of the file being uploaded is sent, 0 to 1; -1 before any.
    property real progress: -1
    // Why each waiting book that is not on its way waits, by local id (as
    // text): "queued" (handed over, behind the one uploading), "shelf" (its
    // shelf or series is not the account's yet), "offline"; "" when nothing
    // holds it (retry() hands it over).
    readonly property var waitReasons: {
        root._handedRevision
        const current = root.uploads ? root.uploads.current : -1
        const reasons = {}
        for (let i = 0; i < books.length; ++i) {
            const book = books[i]
            const upload = book.upload || {}
            if (upload.status !== "waiting" || book.local_id === current)
                continue
            reasons[String(book.local_id)] = !online ? "offline"
                : _onLocalShelf(book) ? "shelf"
                : _isHanded(book.local_id) ? "queued" : ""
        }
        return reasons
    }

    // The next hand-over also tries again the uploads that got no answer.
    property bool _retryFailed: false
    // The uploads object let go of everything it held (cancelAll(), as a new
    // session's token comes): nothing is handed over until the next start(),
    // which comes once the service has answered for the user now signed in,
    // so that no book goes under the token of a user it does not belong to.
    property bool _heldUntilStart: false
    // The books the uploads object holds, by local id: the record as last
    // handed over or updated, as text.
    property var _handed: ({})
    // Counts the changes of `_handed`, which is changed in place.
    property int _handedRevision: 0
    // The latest list not taken yet; a burst is taken once.
    property var _pending: null
    // The books the user added from this computer since the current user
    // came, by local id; the others came along (a guest's library taken
    // into the account, books added in an earlier run).
    property var _added: ({})
    property var _readyHandler: null
    // The books whose upload the service was told of in this run and has
    // not refused since, by local id: their state says so ("announced"),
    // however stale the list a change of it starts from. Before such an
    // upload goes again the uploads object asks the service what became of
    // it, since its answer may be all that was lost.
    property var _announced: ({})

    // A book file the user added on this computer is in the library now.
    signal added(var book)
    signal notAdded(string fileName, string reason)
    signal uploaded(var book, int localId)
    signal foundInLibrary(var book, int localId)
    signal refused(var book, string message)

    function start() {
        _retryFailed = true
        _heldUntilStart = false
        DataStore.requestPendingUploads(DataStore.settings.userId)
    }

    function add(urls) {
        DataStore.addBookFiles(DataStore.settings.userId, urls)
    }

    function retry(localId) {
        const book = _book(localId)
        if (!book)
            return
        _setUpload(book, { status: "waiting" })
        if (!_onLocalShelf(book))
            _hand(book)
    }

    function cancel(localId) {
        _release(localId)
        const book = _book(localId)
        if (book)
            _setUpload(book, { status: "canceled" })
    }

    function remove(localId) {
        _release(localId)
        const book = _book(localId)
        DataStore.removeLocalBookPath(localId, book ? book : {})
    }

    // Whether the user added the book of `localId` from this computer while
    // the current user is signed in, and its upload has not ended yet: what
    // becomes of its upload is news to the user, while the books that came
    // along upload quietly.
    function wasAdded(localId) {
        return _added.hasOwnProperty(String(localId))
    }

    function _book(localId) {
        for (let i = 0; i < books.length; ++i) {
            if (books[i].local_id === localId)
                return books[i]
        }
        return null
    }

    function _setUpload(book, changes) {
        const upload = Object.assign({}, book.upload || {}, changes)
        if (_announced.hasOwnProperty(String(book.local_id)) && changes.announced === undefined)
            upload.announced = true
        const error = changes.error
        if (!error || (typeof error === "object" && Object.keys(error).length === 0))
            delete upload.error
        DataStore.setUploadState(book.local_id, upload)
    }

    function _onLocalShelf(book) {
        const shelves = Array.isArray(book.bookshelves) ? book.bookshelves : []
        for (let i = 0; i < shelves.length; ++i) {
            if (shelves[i] && Number(shelves[i].id) < 0)
                return true
        }
        const series = Array.isArray(book.series) ? book.series : []
        for (let j = 0; j < series.length; ++j) {
            if (series[j] && Number(series[j].id) < 0)
                return true
        }
        return false
    }

    // What the upload sends of a book; its upload state is not part of it.
    function _recordText(book) {
        const copy = Object.assign({}, book)
        delete copy.upload
        return JSON.stringify(copy)
    }

    function _isHanded(localId) {
        return _handed.hasOwnProperty(String(localId))
    }

    function _hand(book) {
        _handed[String(book.local_id)] = _recordText(book)
        ++_handedRevision
        uploads.upload(book.local_id, _withKnownUpload(book))
    }

    // The book with what this run knows of its upload laid over its state
    // as last listed.
    function _withKnownUpload(book) {
        if (!_announced.hasOwnProperty(String(book.local_id)) || (book.upload && book.upload.announced === true))
            return book
        const copy = Object.assign({}, book)
        copy.upload = Object.assign({}, book.upload || {}, { announced: true })
        return copy
    }

    function _release(localId) {
        delete _handed[String(localId)]
        ++_handedRevision
        uploads.cancel(localId)
    }

    function _uploadWaiting() {
        if (!online || _heldUntilStart)
            return
        const retryFailed = _retryFailed
        _retryFailed = false
        for (let i = 0; i < books.length; ++i) {
            const book = books[i]
            const upload = book.upload || {}
            const code = upload.error && upload.error.code ? String(upload.error.code) : ""
            const goes = upload.status === "waiting" || (retryFailed && upload.status === "failed" && code === "")
            if (!goes || _onLocalShelf(book))
                continue
            if (upload.status === "failed")
                _setUpload(book, { status: "waiting" })
            if (!_isHanded(book.local_id))
                _hand(book)
        }
    }

    function _takeList() {
        const list = _pending
        _pending = null
        if (list === null)
            return
        const ids = {}
        for (let i = 0; i < list.length; ++i)
            ids[String(list[i].local_id)] = true
        // Gone from the list (uploaded, removed, found in the library): the
        // uploads object lets go of it.
        for (const key in _handed) {
            if (!ids.hasOwnProperty(key))
                _release(Number(key))
        }
        books = list
        for (let j = 0; j < list.length; ++j) {
            const book = list[j]
            const key = String(book.local_id)
            if (!_handed.hasOwnProperty(key))
                continue
            const status = book.upload ? book.upload.status : undefined
            if (status !== "waiting") {
                // Failed or canceled: the uploads object has let go of it,
                // and it is handed over again when it waits again.
                if (uploads.current !== book.local_id)
                    _release(book.local_id)
                else
                    delete _handed[key]
                ++_handedRevision
                continue
            }
            if (_onLocalShelf(book)) {
                // It waits for its shelf or series, unless it is on its way.
                if (uploads.current !== book.local_id)
                    _release(book.local_id)
                continue
            }
            const text = _recordText(book)
            if (text !== _handed[key]) {
                _handed[key] = text
                uploads.update(book.local_id, _withKnownUpload(book))
            }
        }
        _uploadWaiting()
    }

    onOnlineChanged: {
        if (online) {
            _retryFailed = true
            _uploadWaiting()
        }
    }

    Component.onCompleted: {
        if (DataStore.ready) {
            DataStore.requestPendingUploads(DataStore.settings.userId)
            return
        }
        _readyHandler = function () {
            if (!DataStore.ready)
                return
            DataStore.readyChanged.disconnect(root._readyHandler)
            root._readyHandler = null
            DataStore.requestPendingUploads(DataStore.settings.userId)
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
            // The previous user's uploads stop before the new user's books
            // are listed; they stay waiting in the database for that user.
            root.books = []
            root._pending = null
            root._handed = {}
            ++root._handedRevision
            root._added = {}
            root._announced = {}
            root.uploads.cancelAll()
            root.progress = -1
            if (DataStore.ready)
                DataStore.requestPendingUploads(DataStore.settings.userId)
        }
    }

    readonly property Connections _database: Connections {
        target: DataStore

        function onPendingUploadsReady(userId, books) {
            if (userId !== DataStore.settings.userId)
                return
            const first = root._pending === null
            root._pending = Array.from(books)
            if (first)
                Qt.callLater(root._takeList)
        }

        function onBookFileAdded(book) {
            if (book && Number(book.local_id) > 0) {
                root._added[String(book.local_id)] = true
                root.added(book)
            }
        }

        function onBookFileNotAdded(fileName, reason) {
            root.notAdded(fileName, reason)
        }
    }

    readonly property Connections _uploads: Connections {
        target: root.uploads

        // The service is told of the book now: from here on its answer may
        // be lost while the service goes on with the upload.
        function onCurrentChanged() {
            root.progress = -1
            const localId = root.uploads.current
            if (localId === -1)
                return
            const book = root._book(localId)
            const known = root._announced.hasOwnProperty(String(localId))
            root._announced[String(localId)] = true
            if (book && !known && !(book.upload && book.upload.announced === true))
                root._setUpload(book, { status: "waiting" })
        }

        // None of what was handed over is held or answered any more: it is
        // handed over again, as a book that waits, once start() comes (a
        // book's upload cut so would else wait for ever, marked as handed).
        function onAllCanceled() {
            root._handed = {}
            ++root._handedRevision
            root._heldUntilStart = true
        }

        function onProgress(localId, sent, total) {
            if (total > 0)
                root.progress = sent / total
        }

        // A book answered stays marked as handed over until the database
        // lists it without it (linked) or with its new state (failed): a
        // list on its way meanwhile must not hand it over again.
        function onUploaded(localId, book, duplicate, sent) {
            DataStore.linkUploadedBook(localId, book, sent)
            if (duplicate)
                root.foundInLibrary(book, localId)
            else
                root.uploaded(book, localId)
            delete root._added[String(localId)]
        }

        function onFailed(localId, code, message) {
            const book = root._book(localId)
            if (!book)
                return
            // A refusal is an answer: the service made nothing of it.
            if (code !== "")
                delete root._announced[String(localId)]
            root._setUpload(book, code !== "" ? { status: "failed", error: { code: code, message: message }, announced: false }
                                              : { status: "failed", error: { code: code, message: message } })
            if (code !== "")
                root.refused(book, message)
        }
    }
}
