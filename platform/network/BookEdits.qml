import QtQml
import Network

// Edits of a book's details in the user's library.
ApiObject {
    signal saved(int remoteId, var book)
    signal failed(int remoteId, string code, string message)
    signal missingItemsAdded(var requestId, var changes)
    signal missingItemsFailed(var requestId, string code, string message)

    // A cover chosen on this computer goes as the picture itself.
    function save(remoteId, changes) {
        call("PATCH", ["books", remoteId], undefined, forService(changes), function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                saved(remoteId, r.body)
            else
                failed(remoteId, r.code, r.message)
        })
    }

    // Makes the series, shelves and other named items an edit refers to that
    // the service doesn't have yet; answers the changes with their ids.
    function addMissingItems(requestId, changes) {
        call("POST", ["books", "missing-items"], undefined, changes, function (r) {
            if (r.ok && r.body && typeof r.body === "object")
                missingItemsAdded(requestId, r.body)
            else
                missingItemsFailed(requestId, r.code, r.message)
        })
    }
}
