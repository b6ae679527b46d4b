import QtQml
import Network

// The reader's highlights on the service: new ones sent, edits, removals,
// and the changes since a time for a set of books. Every answer carries the
// local highlight id it was asked for and the user it was asked as.
ApiObject {
    signal highlightSynced(int localHighlightId, int userId, var highlight, var sent)
    signal highlightEditRefused(int localHighlightId, int userId, var sent)
    signal highlightSyncFailed(int localHighlightId, int userId, string code, string message)
    signal highlightRemoved(int localHighlightId, int userId)
    signal highlightNotRemoved(int localHighlightId, int userId)
    signal changesReceived(var requestId, int userId, var changes, string nextSince)
    signal changesFailed(var requestId)

    // `highlights`: local id -> highlight to create on the service;
    // `idsToRemoveRemotely`: local id -> remote id to delete there.
    function syncHighlights(highlights, idsToRemoveRemotely) {
        const user = userId
        for (const e of entries(highlights)) {
            const localId = Number(e.key)
            const sent = e.value
            call("POST", ["highlights"], undefined, sent, function (r) {
                if (r.ok && r.body && r.body.id !== undefined)
                    highlightSynced(localId, user, r.body, sent)
                else
                    highlightSyncFailed(localId, user, r.code, r.message)
            })
        }
        for (const e of entries(idsToRemoveRemotely))
            _remove(user, Number(e.key), Number(e.value))
    }

    function updateHighlightRemotely(localHighlightId, remoteHighlightId, changes) {
        const user = userId
        call("PATCH", ["highlights", remoteHighlightId], undefined, changes, function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                highlightSynced(localHighlightId, user, r.body, changes)
            else if (r.code !== "")
                highlightEditRefused(localHighlightId, user, changes)
            else
                highlightSyncFailed(localHighlightId, user, r.code, r.message)
        })
    }

    function deleteHighlightEntry(localHighlightId, remoteHighlightId) {
        _remove(userId, localHighlightId, remoteHighlightId)
    }

    function _remove(user, localId, remoteId) {
        call("DELETE", ["highlights", remoteId], undefined, undefined, function (r) {
            if (r.ok || r.code === "http_404")
                highlightRemoved(localId, user)
            else
                highlightNotRemoved(localId, user)
        })
    }

    // The highlights of the books `remoteIds` changed since `since` (all of
    // them when empty); `changes` is a highlightChanges value.
    function requestChanges(requestId, remoteIds, since) {
        const user = userId
        call("POST", ["highlights", "changes"], undefined, { book_ids: Array.from(remoteIds || []), since: since || "" },
             function (r) {
            if (r.ok && r.body && Array.isArray(r.body.changes) && typeof r.body.next_since === "string")
                changesReceived(requestId, user, highlightChanges(r.body.changes), r.body.next_since)
            else
                changesFailed(requestId)
        })
    }
}
