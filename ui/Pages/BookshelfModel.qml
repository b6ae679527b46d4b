import QtQml
import PaperloomDesktop
import Network

// The books of one search, a page at a time: from the service's search, passed
// through the local database so that every book comes with where it is on this
// computer, or from the local database alone while offline and for a shelf made
// on this computer (which the service doesn't have). The native model keeps the
// rows and the request chain; this part answers its page requests and takes
// only the answers of the chain it is on, since the search object and the
// store are shared with every other list and with the downloaded-books sync.
BookSearchModel {
    id: root

    required property BooksSearch booksSearch
    // The search's parameters; null asks for nothing and keeps the rows.
    property var query: ({})
    property bool offline: false
    readonly property bool failed: _failed
    readonly property var smartQueryErrors: _smartQueryErrors

    property bool _failed: false
    property var _smartQueryErrors: []
    // The service's page waiting for the database: {currentPage, booksPerPage,
    // totalBooks, requestChainId}.
    property var _page: null
    property string _loadedQuery: ""
    property bool _complete: false
    // The local search that waits for the database to open, if any.
    property var _readyHandler: null

    // A page of the current load was handed to the rows, an empty one included.
    signal pageLoaded()
    // The service's search failed; the rows already loaded stay.
    signal loadFailed()

    searchQuery: query ? query : ({})

    function _queryText(value) {
        return value === null || value === undefined ? "" : JSON.stringify(value)
    }

    function _currentQuery() {
        return query ? query : {}
    }

    // A shelf made on this computer has a negative id; a missing id counts as 0.
    function _isLocal() {
        if (offline)
            return true
        const shelf = query ? Number(query.bookshelf_id) : 0
        return shelf < 0
    }

    function _dropReadyHandler() {
        if (_readyHandler) {
            DataStore.readyChanged.disconnect(_readyHandler)
            _readyHandler = null
        }
    }

    function _searchLocally(page, chainId) {
        if (!DataStore.ready) {
            // The bookshelf can go offline as the program starts, before the
            // database is open: the search runs once it is. Only the latest
            // request can still be taken, so one waiting search is enough.
            _dropReadyHandler()
            const handler = function () {
                if (!DataStore.ready)
                    return
                root._dropReadyHandler()
                if (chainId === root.requestChainId)
                    root._searchLocally(page, chainId)
            }
            _readyHandler = handler
            DataStore.readyChanged.connect(handler)
            return
        }
        DataStore.searchLocalBooks(DataStore.settings.userId, _currentQuery(), page, chainId)
    }

    // A new load: a page of the old one that is still on its way through the
    // database must never count as loaded.
    function _reload() {
        _page = null
        _dropReadyHandler()
        resetAndRequestBooks()
    }

    onRequestNextPage: (page, chainId) => {
        _failed = false
        _smartQueryErrors = []
        const current = _currentQuery()
        const local = _isLocal()
        if (local && typeof current.smart_query === "string" && current.smart_query.length > 0) {
            // A query that doesn't read finds nothing locally; its errors say why.
            const errors = SmartQueries.errors(current.smart_query)
            if (errors.length > 0)
                _smartQueryErrors = errors
        }
        if (Array.isArray(current.ids) && current.ids.length === 0) {
            // The search takes an empty id list as no condition and would find
            // every book; no ids means no books.
            addBooksPage([], page, 0, 0, chainId)
            pageLoaded()
            return
        }
        if (local)
            _searchLocally(page, chainId)
        else
            booksSearch.requestPage(page, chainId, current)
    }

    onQueryChanged: {
        if (!_complete)
            return
        const text = _queryText(query)
        // A binding that builds a new but equal object costs no request.
        if (text === _loadedQuery)
            return
        _loadedQuery = text
        if (query !== null && query !== undefined)
            _reload()
    }

    onOfflineChanged: {
        if (_complete && query !== null && query !== undefined)
            _reload()
    }

    Component.onCompleted: {
        _complete = true
        _loadedQuery = _queryText(query)
        // A view that already asked for rows while the model was being made
        // started the load; asking again would load the first page twice.
        if (query !== null && query !== undefined && requestChainId === 0)
            fetchMore()
    }

    Component.onDestruction: _dropReadyHandler()

    property Connections _searchAnswers: Connections {
        target: root.booksSearch

        function onBooksReady(books, currentPage, booksPerPage, totalBooks, requestChainId) {
            if (root.requestChainId === 0 || requestChainId !== root.requestChainId)
                return
            root._page = {
                currentPage: currentPage,
                booksPerPage: booksPerPage,
                totalBooks: totalBooks,
                requestChainId: requestChainId
            }
            DataStore.storeBooksFromSearch(books, DataStore.settings.userId, requestChainId)
        }

        function onBooksRefused(requestChainId, errors) {
            if (root.requestChainId === 0 || requestChainId !== root.requestChainId)
                return
            root._smartQueryErrors = errors ? errors : []
            root.addBooksPage([], 1, 0, 0, requestChainId)
            root.pageLoaded()
        }

        function onBooksError(requestChainId) {
            if (root.requestChainId === 0 || requestChainId !== root.requestChainId)
                return
            root.stopFetchingBecauseOfNetworkErrors()
            root._failed = true
            root.loadFailed()
        }
    }

    property Connections _storeAnswers: Connections {
        target: DataStore

        function onBooksFromSearchReady(books, requestId) {
            const page = root._page
            if (!page || page.requestChainId !== requestId)
                return
            root._page = null
            if (requestId !== root.requestChainId)
                return
            root.addBooksPage(books, page.currentPage, page.booksPerPage, page.totalBooks, requestId)
            root.pageLoaded()
        }

        function onLocalBooksFound(books, page, perPage, total, requestId) {
            if (root.requestChainId === 0 || requestId !== root.requestChainId)
                return
            root.addBooksPage(books, page, perPage, total, requestId)
            root.pageLoaded()
        }
    }
}
