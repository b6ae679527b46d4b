import QtQml
import Network

// The user's shelves and smart shelves on the service.
ApiObject {
    signal listed(int userId, var shelves, string askedAt)
    signal listFailed(int userId)
    signal saved(int userId, var localId, var shelf, var sent)
    signal notSaved(int userId, var localId, string code, string message, var errors)
    signal removed(int userId, var localId)
    signal notRemoved(int userId, var localId, string code, string message)

    function requestAll(userId) {
        const askedAt = now()
        call("GET", ["shelves"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                listed(userId, r.body.items, askedAt)
            else
                listFailed(userId)
        })
    }

    function _answer(userId, localId, shelf) {
        return function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                saved(userId, localId, r.body, shelf)
            else
                notSaved(userId, localId, r.code, r.message, Array.isArray(r.errors) ? r.errors : [])
        }
    }

    function create(userId, localId, shelf) {
        call("POST", ["shelves"], undefined, shelf, _answer(userId, localId, shelf))
    }

    function update(userId, localId, remoteId, shelf) {
        call("PATCH", ["shelves", remoteId], undefined, shelf, _answer(userId, localId, shelf))
    }

    function remove(userId, localId, remoteId) {
        call("DELETE", ["shelves", remoteId], undefined, undefined, function (r) {
            if (r.ok || r.code === "http_404")
                removed(userId, localId)
            else
                notRemoved(userId, localId, r.code, r.message)
        })
    }
}
