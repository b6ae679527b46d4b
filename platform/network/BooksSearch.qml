import QtQml
import Network

// The user's books on the service: pages of a search, groups of a grouped
// smart query, and deleting a book from the library.
ApiObject {
    signal booksReady(var books, int currentPage, int booksPerPage, int totalBooks, var requestChainId)
    signal booksRefused(var requestChainId, var errors)
    signal booksError(var requestChainId)
    signal groupsReady(var requestId, var groups)
    signal groupsFailed(var requestId, string code, var errors)
    signal bookDeleted(int remoteBookId)
    signal bookNotDeleted(int remoteBookId, string code, string message)

    function requestPage(page, requestChainId, query) {
        call("POST", ["books", "search"], undefined, { page: page, query: query || {} }, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                booksReady(r.body.items, r.body.page, r.body.per_page, r.body.total, requestChainId)
            else if (r.code === "invalid_smart_query")
                booksRefused(requestChainId, r.errors || [])
            else
                booksError(requestChainId)
        })
    }

    function requestGroups(query, requestId) {
        call("POST", ["books", "groups"], undefined, { query: query || {} }, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.groups))
                groupsReady(requestId, r.body.groups)
            else
                groupsFailed(requestId, r.code, r.code === "invalid_smart_query" ? (r.errors || []) : [])
        })
    }

    function deleteBook(remoteId) {
        call("DELETE", ["books", remoteId], undefined, undefined, function (r) {
            if (r.ok || r.code === "http_404")
                bookDeleted(remoteId)
            else
                bookNotDeleted(remoteId, r.code, r.message)
        })
    }
}
