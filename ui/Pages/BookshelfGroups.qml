import QtQml
import PaperloomDesktop
import Network

// The groups into which a grouped smart query divides the books: from the
// service while online, from the books on this computer offline or for a
// shelf made here. Only the answer to the latest request is taken; ids start
// far above the 32-bit range and away from the book models' ids, so they are
// kept as reals, never ints.
QtObject {
    id: root

    required property BooksSearch booksSearch
    property var query: null
    property bool offline: false
    property var groups: []
    property bool loading: false
    property bool failed: false
    property var smartQueryErrors: []

    property real _requestId: 0
    property string _loadedQuery: ""
    property real _nextRequestId: 1000000000000 + Math.floor(Math.random() * 1000000000)
    // The local request that waits for the database to open, if any.
    property var _waiting: null

    function reload() {
        failed = false
        smartQueryErrors = []
        _waiting = null
        if (!query) {
            groups = []
            loading = false
            return
        }
        loading = true
        _requestId = _nextRequestId
        _nextRequestId = _nextRequestId + 1
        const shelf = query.bookshelf_id === undefined || query.bookshelf_id === null ? 0 : query.bookshelf_id
        if (offline || shelf < 0) {
            const text = query.smart_query
            if (typeof text === "string" && text !== "") {
                const errors = SmartQueries.errors(text)
                if (errors.length > 0) {
                    smartQueryErrors = errors
                    groups = []
                    loading = false
                    return
                }
            }
            _requestLocal({ query: query, requestId: _requestId })
        } else {
            booksSearch.requestGroups(query, _requestId)
        }
    }

    // The database answers nothing before it is open; such a request goes
    // out once it is.
    function _requestLocal(request) {
        if (!DataStore.ready) {
            _waiting = request
            return
        }
        DataStore.requestLocalGroups(DataStore.settings.userId, request.query, request.requestId)
    }

    onQueryChanged: {
        const text = query ? JSON.stringify(query) : ""
        if (text !== _loadedQuery) {
            _loadedQuery = text
            reload()
        }
    }
    onOfflineChanged: reload()

    property Connections _searchAnswers: Connections {
        target: root.booksSearch
        function onGroupsReady(requestId, groups) {
            if (Number(requestId) !== root._requestId)
                return
            root.groups = groups
            root.loading = false
        }
        function onGroupsFailed(requestId, code, errors) {
            if (Number(requestId) !== root._requestId)
                return
            root.groups = []
            root.loading = false
            root.failed = true
            root.smartQueryErrors = code === "invalid_smart_query" ? (errors || []) : []
        }
    }

    property Connections _localAnswers: Connections {
        target: DataStore
        function onLocalGroupsFound(groups, requestId) {
            if (Number(requestId) !== root._requestId)
                return
            root.groups = groups
            root.loading = false
        }
        function onReadyChanged() {
            if (DataStore.ready && root._waiting) {
                const request = root._waiting
                root._waiting = null
                if (request.requestId === root._requestId)
                    root._requestLocal(request)
            }
        }
    }
}
