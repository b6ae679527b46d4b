import QtQml
import PaperloomDesktop
import Network

// The names that highlights are filtered and tagged by, a page of at most
// `perPage` at a time for a name typed in part: the authors of the books with
// highlights ("authors"), the tags of the highlights and of their books
// ("tags") and the highlights' own tags ("highlightTags"). Online they are the
// service's; otherwise they come from the highlights kept on this computer,
// asked for once and then filtered and paged here until reset() says they may
// have changed. Several instances share one service object, so each takes only
// the answers to the pages it asked for itself.
QtObject {
    id: root

    required property LibraryHighlights libraryHighlights
    property bool online: false
    // What the highlights kept here offer: { categories, authors, tags,
    // highlightTags }; null until asked for and come, and after reset().
    property var localFacets: null
    readonly property int perPage: 25

    // Requests made while localFacets was null: { kind, name, page }.
    property var _waiting: []
    // Keys of the service's pages asked for and not answered yet.
    property var _asked: []

    signal namesFound(string kind, string name, int page, var names, int total)

    function _key(kind, name, page) {
        return kind + "\n" + name + "\n" + String(page)
    }

    function request(kind, name, page) {
        if (online) {
            _asked = _asked.concat([_key(kind, name, page)])
            if (kind === "authors")
                libraryHighlights.requestAuthors(name, page, perPage)
            else
                libraryHighlights.requestTags(name, page, perPage, kind === "tags")
            return
        }
        if (localFacets === null || localFacets === undefined) {
            // While requests wait, the facets are asked for only once.
            if (_waiting.length === 0)
                _askFacets()
            _waiting = _waiting.concat([{ kind: kind, name: name, page: page }])
            return
        }
        const all = Array.isArray(localFacets[kind]) ? localFacets[kind] : []
        const needle = String(name || "").toLowerCase()
        const kept = needle.length === 0
            ? all.slice()
            : all.filter(n => String(n).toLowerCase().indexOf(needle) !== -1)
        const from = Math.max(0, (page - 1) * perPage)
        namesFound(kind, name, page, kept.slice(from, Math.max(from, page * perPage)), kept.length)
    }

    // Asked once the database is open: it may still be opening when the
    // bookshelf starts offline.
    property var _readyHandler: null

    function _askFacets() {
        if (DataStore.ready) {
            DataStore.requestLocalHighlightFacets(DataStore.settings.userId)
            return
        }
        if (_readyHandler)
            return
        _readyHandler = function () {
            DataStore.readyChanged.disconnect(root._readyHandler)
            root._readyHandler = null
            root._askFacets()
        }
        DataStore.readyChanged.connect(_readyHandler)
    }

    Component.onDestruction: {
        if (_readyHandler)
            DataStore.readyChanged.disconnect(_readyHandler)
    }

    function reset() {
        localFacets = null
        _waiting = []
    }

    // Takes the key off the pages asked for; false when it was never there
    // (another instance's page).
    function _forget(kind, name, page) {
        const key = _key(kind, name, page)
        if (_asked.indexOf(key) === -1)
            return false
        _asked = _asked.filter(k => k !== key)
        return true
    }

    function _found(kind, name, page, names, total) {
        if (_forget(kind, name, page))
            namesFound(kind, name, page, names, total)
    }

    readonly property Connections _library: Connections {
        target: root.libraryHighlights

        function onAuthorsFound(name, page, names, total) {
            root._found("authors", name, page, names, total)
        }
        function onTagsFound(name, page, names, total, withBookTags) {
            root._found(withBookTags ? "tags" : "highlightTags", name, page, names, total)
        }
        // A page the service did not give is forgotten, so the same page
        // asked for again is answered when its answer comes.
        function onAuthorsFailed(name, page) {
            root._forget("authors", name, page)
        }
        function onTagsFailed(name, page, withBookTags) {
            root._forget(withBookTags ? "tags" : "highlightTags", name, page)
        }
    }

    readonly property Connections _store: Connections {
        target: DataStore

        function onLocalHighlightFacetsReady(userId, facets) {
            if (userId !== DataStore.settings.userId)
                return
            root.localFacets = facets
            const waiting = root._waiting
            root._waiting = []
            if (root.online)
                return
            for (const r of waiting)
                root.request(r.kind, r.name, r.page)
        }
    }
}
