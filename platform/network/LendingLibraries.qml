import QtQml
import Network

// The libraries readers borrow from: listing, joining, leaving, their book
// lists, categories and filter names. Every answer repeats its request's key.
ApiObject {
    signal found(var requestId, var libraries, int page, int perPage, int total)
    signal searchFailed(var requestId, bool offline)
    signal joined(string slug)
    signal notJoined(string slug, bool offline)
    signal left(string slug)
    signal notLeft(string slug, bool offline)
    signal bookListsFound(var requestId, var lists, int page, int perPage, int total)
    signal bookListsFailed(var requestId, bool offline)
    signal categoriesReady(string slug, var categories)
    signal categoriesFailed(string slug, bool offline)
    signal namesReady(string slug, string kind, string name, int page, var names, int total)
    signal namesFailed(string slug, string kind, string name, int page, bool offline)

    function _list(r) { return r.ok && r.body && Array.isArray(r.body.items) }

    function search(requestId, page, query) {
        call("POST", ["lending", "libraries", "search"], undefined, { page: page, query: query || {} }, function (r) {
            if (_list(r))
                found(requestId, r.body.items, r.body.page, r.body.per_page, r.body.total)
            else
                searchFailed(requestId, r.offline)
        })
    }

    function join(slug) {
        call("POST", ["lending", "libraries", slug, "membership"], undefined, {}, function (r) {
            if (r.ok)
                joined(slug)
            else
                notJoined(slug, r.offline)
        })
    }

    function leave(slug) {
        call("DELETE", ["lending", "libraries", slug, "membership"], undefined, undefined, function (r) {
            if (r.ok)
                left(slug)
            else
                notLeft(slug, r.offline)
        })
    }

    function searchBookLists(requestId, page, query) {
        call("POST", ["lending", "book-lists", "search"], undefined, { page: page, query: query || {} }, function (r) {
            if (_list(r))
                bookListsFound(requestId, r.body.items, r.body.page, r.body.per_page, r.body.total)
            else
                bookListsFailed(requestId, r.offline)
        })
    }

    function requestCategories(slug) {
        call("GET", ["lending", "libraries", slug, "categories"], undefined, undefined, function (r) {
            if (_list(r))
                categoriesReady(slug, r.body.items)
            else
                categoriesFailed(slug, r.offline)
        })
    }

    function requestNames(slug, kind, name, page, perPage) {
        if (kind !== "authors" && kind !== "tags") {
            Qt.callLater(namesFailed, slug, kind, name, page, false)
            return
        }
        call("GET", ["lending", "libraries", slug, kind], { name: name, page: page, per_page: perPage }, undefined,
             function (r) {
            if (_list(r))
                namesReady(slug, kind, name, page, r.body.items, r.body.total)
            else
                namesFailed(slug, kind, name, page, r.offline)
        })
    }
}
