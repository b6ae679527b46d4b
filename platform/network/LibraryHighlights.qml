import QtQml
import Network

// The highlights page's view of the user's highlights on the service: search,
// colours, facets, and edits and removals made on that page.
ApiObject {
    signal found(var requestId, var found, int page, int perPage, int total)
    signal searchFailed(var requestId)
    signal colorsFound(int userId, var colors)
    signal colorsFailed(int userId)
    signal categoriesFound(var categories)
    signal categoriesFailed()
    signal authorsFound(string name, int page, var names, int total)
    signal authorsFailed(string name, int page)
    signal tagsFound(string name, int page, var names, int total, bool withBookTags)
    signal tagsFailed(string name, int page, bool withBookTags)
    signal updated(int userId, int id, var highlight)
    signal notUpdated(int userId, int id, var changes)
    signal removed(int userId, int id)
    signal notRemoved(int userId, int id)

    function _list(r) { return r.ok && r.body && Array.isArray(r.body.items) }

    function search(requestId, page, query) {
        call("POST", ["highlights", "search"], undefined, { page: page, query: query || {} }, function (r) {
            if (_list(r))
                found(requestId, r.body.items, r.body.page, r.body.per_page, r.body.total)
            else
                searchFailed(requestId)
        })
    }

    function requestColors(userId) {
        call("GET", ["highlight-colors"], undefined, undefined, function (r) {
            if (_list(r))
                colorsFound(userId, r.body.items)
            else
                colorsFailed(userId)
        })
    }

    function requestCategories() {
        call("GET", ["highlights", "categories"], undefined, undefined, function (r) {
            if (_list(r))
                categoriesFound(r.body.items)
            else
                categoriesFailed()
        })
    }

    function requestAuthors(name, page, perPage) {
        call("GET", ["highlights", "authors"], { name: name, page: page, per_page: perPage }, undefined, function (r) {
            if (_list(r))
                authorsFound(name, page, r.body.items, r.body.total)
            else
                authorsFailed(name, page)
        })
    }

    function requestTags(name, page, perPage, withBookTags) {
        call("GET", ["highlights", "tags"], { name: name, page: page, per_page: perPage, with_book_tags: !!withBookTags },
             undefined, function (r) {
            if (_list(r))
                tagsFound(name, page, r.body.items, r.body.total, withBookTags)
            else
                tagsFailed(name, page, withBookTags)
        })
    }

    function update(userId, remoteId, changes) {
        call("PATCH", ["highlights", remoteId], undefined, forService(changes), function (r) {
            if (r.ok)
                updated(userId, remoteId, r.body)
            else
                notUpdated(userId, remoteId, changes)
        })
    }

    function remove(userId, remoteId) {
        call("DELETE", ["highlights", remoteId], undefined, undefined, function (r) {
            if (r.ok || r.code === "http_404")
                removed(userId, remoteId)
            else
                notRemoved(userId, remoteId)
        })
    }
}
