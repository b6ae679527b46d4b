import QtQml
import Network

// Uploads of books added on this computer: one file at a time, one upload per
// local id, nothing more about an upload once it is cancelled. An upload
// first announces the book; the service answers that it has the file already
// (a duplicate) or where to send it, and the file follows.
ApiObject {
    id: root

    // The local id of the book being uploaded, -1 for none.
    property int current: -1

    signal progress(int localId, real sent, real total)
    signal uploaded(int localId, var book, bool duplicate, var sent)
    signal failed(int localId, string code, string message)
    // Every upload held was let go of by cancelAll() (a new session's token,
    // another user): none of them is answered, and whoever handed them over
    // hands over again what still waits.
    signal allCanceled()

    property var _queue: []      // [{ localId, book }], waiting in order
    property var _handle: 0

    function upload(localId, book) {
        if (localId === current)
            return
        const waiting = _queue.findIndex(e => e.localId === localId)
        if (waiting >= 0)
            _queue[waiting].book = book
        else
            _queue.push({ localId: localId, book: book })
        Qt.callLater(_next)
    }

    function update(localId, book) {
        const waiting = _queue.findIndex(e => e.localId === localId)
        if (waiting >= 0)
            _queue[waiting].book = book
    }

    function cancel(localId) {
        _queue = _queue.filter(e => e.localId !== localId)
        if (localId === current) {
            abort(_handle)
            _handle = 0
            current = -1
            Qt.callLater(_next)
        }
    }

    function cancelAll() {
        _queue = []
        if (current !== -1) {
            abort(_handle)
            _handle = 0
            current = -1
        }
        allCanceled()
    }

    // What a book record holds of this computer alone: its file, its ids and
    // upload state here, its edits not confirmed yet (already laid over the
    // record, and naming the files of the covers they replaced) and the
    // count of its highlights here.
    readonly property var _localKeys: ["path", "local_id", "remote_id", "upload", "local_changes", "highlights_count"]

    function _announcement(book) {
        const sent = {}
        for (const key in book) {
            if (!_localKeys.includes(key))
                sent[key] = book[key]
        }
        // The service keeps the upload's token on the book it makes, so that
        // a search answered before the upload's own answer still names the
        // book as the one added here.
        const token = book.upload && typeof book.upload.creation_token === "string" ? book.upload.creation_token : ""
        if (token !== "")
            sent.creation_token = token
        return sent
    }

    function _next() {
        if (current !== -1 || _queue.length === 0)
            return
        const entry = _queue.shift()
        const localId = entry.localId
        const book = entry.book || {}
        const sent = _announcement(book)
        current = localId
        const token = typeof sent.creation_token === "string" ? sent.creation_token : ""
        if (book.upload && book.upload.announced === true && token !== "")
            _ask(localId, book, sent, token)
        else
            _announce(localId, book, sent)
    }

    // The service was told of this upload before and its answer never came:
    // it may have made the book all the same. Its list of the user's books
    // says, by the upload's token: a book made from it finishes the upload,
    // none sends it as a new one. A list that does not come leaves the
    // upload without an answer again; a list refused sends it, since the
    // announcement carries the token the service knows it by.
    function _ask(localId, book, sent, token) {
        const query = { creation_tokens: [token], per_page: 20 }
        _handle = call("POST", ["books", "search"], undefined, { page: 1, query: query }, function (r) {
            if (current !== localId)
                return
            if (!r.ok && (r.code === "" || r.code === undefined)) {
                _finish(localId, function () { root.failed(localId, "", r.message) })
                return
            }
            const items = r.ok && r.body && Array.isArray(r.body.items) ? r.body.items : []
            const made = items.find(item => item && item.creation_token === token && Number(item.id) > 0)
            if (made)
                _finish(localId, function () { root.uploaded(localId, made, false, {}) })
            else
                _announce(localId, book, sent)
        })
    }

    function _announce(localId, book, sent) {
        const path = String(book.path || "")
        const fileName = path.substring(path.lastIndexOf("/") + 1)
        // The cover kept here goes as the picture itself.
        _handle = call("POST", ["uploads"], undefined, { book: forService(sent), file_name: fileName }, function (r) {
            if (current !== localId)
                return
            if (!r.ok || !r.body) {
                _finish(localId, function () { root.failed(localId, r.code, r.message) })
            } else if (r.body.duplicate && r.body.book) {
                _finish(localId, function () { root.uploaded(localId, r.body.book, true, sent) })
            } else if (r.body.upload_id !== undefined) {
                _handle = uploadFile("PUT", ["uploads", r.body.upload_id, "file"], path,
                    function (done, total) { if (current === localId) root.progress(localId, done, total) },
                    function (f) {
                        if (current !== localId)
                            return
                        if (f.ok && f.body && f.body.book)
                            _finish(localId, function () { root.uploaded(localId, f.body.book, false, sent) })
                        else
                            _finish(localId, function () { root.failed(localId, f.code, f.ok ? "" : f.message) })
                    })
            } else {
                _finish(localId, function () { root.failed(localId, "", r.message) })
            }
        })
    }

    function _finish(localId, report) {
        _handle = 0
        current = -1
        report()
        Qt.callLater(_next)
    }
}
