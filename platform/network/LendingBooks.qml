import QtQml
import Network

// The books of the lending libraries and the user's loans.
ApiObject {
    signal found(var requestId, var books, int page, int perPage, int total)
    signal searchFailed(var requestId, bool offline)
    signal bookFound(var id, var book)
    signal bookFailed(var id, bool offline, bool missing)
    signal borrowChecked(var id, bool canBorrow, string message)
    signal borrowCheckFailed(var id, bool offline)
    signal borrowed(var id, var lent)
    signal notBorrowed(var id, string message, bool offline)
    signal returned(var bookshelfBookId, var book)
    signal notReturned(var bookshelfBookId, string message, bool offline)
    signal relatedFound(var id, var books)
    signal relatedFailed(var id, bool offline)

    function _message(r) { return r.offline || r.code === "" ? "" : r.message }

    function search(requestId, page, query) {
        call("POST", ["lending", "books", "search"], undefined, { page: page, query: query || {} }, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                found(requestId, r.body.items, r.body.page, r.body.per_page, r.body.total)
            else
                searchFailed(requestId, r.offline)
        })
    }

    function requestBook(id) {
        call("GET", ["lending", "books", id], undefined, undefined, function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                bookFound(id, r.body)
            else
                bookFailed(id, r.offline, r.code === "http_404")
        })
    }

    function checkBorrow(id) {
        call("GET", ["lending", "books", id, "availability"], undefined, undefined, function (r) {
            if (r.ok && r.body && r.body.can_borrow !== undefined)
                borrowChecked(id, !!r.body.can_borrow, r.body.message || "")
            else
                borrowCheckFailed(id, r.offline)
        })
    }

    function borrow(id) {
        call("POST", ["lending", "books", id, "loans"], undefined, {}, function (r) {
            if (r.ok && r.body && r.body.bookshelf_book_id !== undefined)
                borrowed(id, r.body)
            else
                notBorrowed(id, _message(r), r.offline)
        })
    }

    function returnBook(bookshelfBookId) {
        call("DELETE", ["lending", "loans", bookshelfBookId], undefined, undefined, function (r) {
            if (r.ok)
                returned(bookshelfBookId, r.body || {})
            else
                notReturned(bookshelfBookId, _message(r), r.offline)
        })
    }

    function requestRelated(id) {
        call("GET", ["lending", "books", id, "related"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                relatedFound(id, r.body.items)
            else
                relatedFailed(id, r.offline)
        })
    }
}
