import QtQml
import Network

// The bookmarks of a book on the service. Every answer repeats its request's
// user, book and key or id.
ApiObject {
    signal bookmarksReceived(int userId, int bookId, var bookmarks)
    signal bookmarksNotReceived(int userId, int bookId)
    signal bookmarkCreated(int userId, int bookId, string key, var bookmark)
    signal bookmarkNotCreated(int userId, int bookId, string key)
    signal bookmarkDeleted(int userId, int bookId, int id)
    signal bookmarkNotDeleted(int userId, int bookId, int id)

    function requestBookmarks(userId, bookId) {
        call("GET", ["books", bookId, "bookmarks"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                bookmarksReceived(userId, bookId, r.body.items)
            else
                bookmarksNotReceived(userId, bookId)
        })
    }

    function createBookmark(userId, bookId, key, bookmark) {
        call("POST", ["books", bookId, "bookmarks"], undefined, bookmark, function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                bookmarkCreated(userId, bookId, key, r.body)
            else
                bookmarkNotCreated(userId, bookId, key)
        })
    }

    function deleteBookmark(userId, bookId, id) {
        call("DELETE", ["books", bookId, "bookmarks", id], undefined, undefined, function (r) {
            if (r.ok || r.code === "http_404")
                bookmarkDeleted(userId, bookId, id)
            else
                bookmarkNotDeleted(userId, bookId, id)
        })
    }
}
