import QtQml
import Network

// The user's reviews on the service.
ApiObject {
    signal found(var requestId, var found, int page, int perPage, int total)
    signal searchFailed(var requestId)
    signal booksReviewsFound(var requestId, int userId, var bookIds, var reviews)
    signal booksReviewsFailed(var requestId, int userId)
    signal saved(int userId, int bookId, var review, var fields)
    signal notSaved(int userId, int bookId, var fields, bool refused)
    signal removed(int userId, int id)
    signal notRemoved(int userId, int id, string code, string message)

    function search(requestId, page, query) {
        call("POST", ["reviews", "search"], undefined, { page: page, query: query || {} }, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                found(requestId, r.body.items, r.body.page, r.body.per_page, r.body.total)
            else
                searchFailed(requestId)
        })
    }

    function searchBooks(requestId, userId, remoteIds) {
        const ids = Array.from(remoteIds || [])
        call("POST", ["reviews", "search"], undefined, { page: 1, query: { book_ids: ids, per_page: Math.max(ids.length, 1) } },
             function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                booksReviewsFound(requestId, userId, ids, r.body.items)
            else
                booksReviewsFailed(requestId, userId)
        })
    }

    function save(userId, bookId, fields) {
        call("PUT", ["books", bookId, "review"], undefined, fields, function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                saved(userId, bookId, r.body, fields)
            else
                notSaved(userId, bookId, fields, r.code !== "")
        })
    }

    function remove(userId, remoteId) {
        call("DELETE", ["reviews", remoteId], undefined, undefined, function (r) {
            if (r.ok || r.code === "http_404")
                removed(userId, remoteId)
            else
                notRemoved(userId, remoteId, r.code, r.message)
        })
    }
}
