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

    // The creations on their way, and the latest ones answered, by user and
    // local id; each value tells the highlight from a later one that took
    // its local id. A highlight is offered for creation by more than one
    // step (the link of its book just uploaded, the merge of its book's
    // changes, its making): it is created once, and what changed here
    // meanwhile goes as an edit once the answer gave it the service's id.
    property var _creating: ({})
    property var _created: ({})
    property var _createdOrder: []
    readonly property int _createdKept: 500

    // Answers about another user are not stored here: what was kept of
    // that user's creations no longer tells what the service has.
    onUserIdChanged: {
        _creating = {}
        _created = {}
        _createdOrder = []
    }

    function _creationKey(user, localId) {
        return user + ":" + localId
    }

    // What never changes of a highlight: when it was made and where.
    function _identity(highlight) {
        const h = highlight || {}
        return JSON.stringify([h.added_at, h.book_id, h.start_x, h.start_y, h.chapter_index, h.start_offset,
                               h.quote_text])
    }

    function _rememberCreated(key, identity) {
        if (!_created.hasOwnProperty(key))
            _createdOrder.push(key)
        _created[key] = identity
        while (_createdOrder.length > _createdKept)
            delete _created[_createdOrder.shift()]
    }

    // `highlights`: local id -> highlight to create on the service;
    // `idsToRemoveRemotely`: local id -> remote id to delete there. A
    // highlight whose creation is on its way or answered already is not
    // sent again: that answer is the one that links it here. The picture of
    // an area highlighted goes as the picture itself; the answers carry
    // what the caller gave as `sent`.
    function syncHighlights(highlights, idsToRemoveRemotely) {
        const user = userId
        for (const e of entries(highlights)) {
            const localId = Number(e.key)
            const sent = e.value
            const key = _creationKey(user, localId)
            const identity = _identity(sent)
            if (_creating[key] === identity || _created[key] === identity) {
                console.debug("Highlight", localId, "is being created or was created already; not sent again")
                continue
            }
            _creating[key] = identity
            call("POST", ["highlights"], undefined, forService(sent), function (r) {
                if (_creating[key] === identity)
                    delete _creating[key]
                if (r.ok && r.body && r.body.id !== undefined) {
                    _rememberCreated(key, identity)
                    highlightSynced(localId, user, r.body, sent)
                } else {
                    highlightSyncFailed(localId, user, r.code, r.message)
                }
            })
        }
        for (const e of entries(idsToRemoveRemotely))
            _remove(user, Number(e.key), Number(e.value))
    }

    function updateHighlightRemotely(localHighlightId, remoteHighlightId, changes) {
        const user = userId
        call("PATCH", ["highlights", remoteHighlightId], undefined, forService(changes), function (r) {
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
