import QtQml
import Network

// The user's series on the service.
ApiObject {
    signal listed(int userId, var series, string askedAt)
    signal listFailed(int userId)
    signal created(int userId, var id, var series, string title)
    signal notCreated(int userId, var id, string code)
    signal renamed(int userId, var series, string title)
    signal notRenamed(int userId, int id, string title, string code, string message)
    signal removed(int userId, int id)
    signal notRemoved(int userId, int id, string code, string message)

    function requestAll(userId) {
        const askedAt = now()
        call("GET", ["series"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                listed(userId, r.body.items, askedAt)
            else
                listFailed(userId)
        })
    }

    // Only the series' own fields go: the id that names it on this computer
    // is not the service's.
    function _created(series) {
        const body = {}
        for (const key of ["title", "creation_token", "added_at", "updated_at"]) {
            if (series && series[key] !== undefined)
                body[key] = series[key]
        }
        return body
    }

    function create(userId, id, series) {
        call("POST", ["series"], undefined, _created(series), function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                created(userId, id, r.body, series ? (series.title || "") : "")
            else
                notCreated(userId, id, r.code)
        })
    }

    function rename(userId, remoteId, title) {
        call("PATCH", ["series", remoteId], undefined, { title: title }, function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                renamed(userId, r.body, title)
            else
                notRenamed(userId, remoteId, title, r.code, r.message)
        })
    }

    function remove(userId, remoteId) {
        call("DELETE", ["series", remoteId], undefined, undefined, function (r) {
            // A series the service no longer has is gone all the same.
            if (r.ok || r.code === "http_404")
                removed(userId, remoteId)
            else
                notRemoved(userId, remoteId, r.code, r.message)
        })
    }
}
