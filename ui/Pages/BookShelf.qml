import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import PaperloomStyle as Style
import PaperloomDesktop
import Network
import Controls
import Themes
import "bookshelf.js" as Shelf

// The main window's first page: the user's library beside the sidebar, or
// the series, highlights, reviews, libraries or settings. The page keeps what
// is browsed (a list, a shelf, a smart query or one of its groups, a search,
// filters) and turns it into the book search's parameters; its models answer
// them from the service, or from the books on this computer while offline
// and without an account. It carries out the actions on a book wherever the
// book shows, and wires the dialogs to the sync queues, which keep every
// change on this computer first.
Rectangle {
    id: root

    color: ThemeScope.color.background

    // ---- What the main window hands the page

    required property BookshelfModel bookModel
    property BooksSearch booksSearchRestApi: null
    property LibraryBooks libraryBooksRestApi: null
    property LibraryFacets libraryFacetsRestApi: null
    property UploadQueue uploadQueue: null
    property UserProfile userProfileRestApi: null
    property EditQueue editQueue: null
    property SeriesSync seriesSync: null
    property ShelvesSync shelvesSync: null
    property LibraryHighlights libraryHighlightsRestApi: null
    property LibraryReviews libraryReviewsRestApi: null
    property LendingLibraries lendingLibrariesRestApi: null
    property LendingBooks lendingBooksRestApi: null
    property ReviewsSync reviewsSync: null
    property bool canaryUpdatesUnavailable: false

    // ---- Signals to the main window

    signal logoutRequested()
    signal signInRequested()
    signal startReading(int localBookId, BookSearchModel model)
    signal startReadingAt(int localBookId, BookSearchModel model, var highlight)
    signal checkForUpdatesRequested()
    signal updateChannelChosen()
    signal booksLoadFailed()
    signal refreshRequested()
    signal localBooksChanged()
    signal libraryShelvesChanged()

    // ---- What is browsed

    property bool browsing: false
    property string list: ""
    property var bookshelf: null
    property string smartQuery: ""
    property string smartGroupBy: ""
    property string group: ""
    property var openGroups: ({})
    property string searchText: ""
    property var filters: _noFilters()
    property string contentType: DataStore.settings.bookshelfContentType()
    property string section: "shelf"
    property var sorts: ({})
    property string searchSort: ""
    property var openShelves: ({})
    property int _editedShelfId: 0

    // ---- Shelves and facets

    property var shelves: []
    readonly property var regularShelves: shelves.filter(s => s.smart !== true)
    property var _libraryShelves: []
    property var downloadedIds: []
    property var categories: []
    property var allCategories: []
    property var _localFacets: null

    // ---- Page flags

    property bool _hasBooks: false
    property bool _reading: false
    property int _returning: 0
    property int _borrowing: 0
    // Books asked to be deleted from the library, by remote id: what this
    // computer forgets of each once the service confirms ({ localId,
    // metadata, title }).
    property var _deleting: ({})

    // ---- Derived from the state

    // The model goes before the page as the window closes.
    readonly property bool online: !!bookModel && !bookModel.offline
    readonly property bool guest: DataStore.settings.guest
    readonly property string _defaultSort: Shelf.defaultSort
    readonly property string sort: Shelf.currentSort(searchText, searchSort, sorts, list)
    readonly property string homeSort: Shelf.currentSort("", "", sorts, "")
    readonly property string browsedSmartQuery: Shelf.browsedSmartQuery(bookshelf, smartQuery)
    readonly property string browsedGroupBy: Shelf.browsedGroupBy(bookshelf, smartQuery, smartGroupBy)
    readonly property bool showsGroups: browsing && browsedGroupBy !== "" && group === ""
    readonly property bool filtered: Shelf.filtered(filters)
    readonly property var browsingQuery: Shelf.browsingQuery({
        list: list,
        bookshelf: bookshelf,
        smartQuery: smartQuery,
        smartGroupBy: smartGroupBy,
        group: group,
        searchText: searchText,
        sort: sort,
        filters: filters,
        contentType: contentType,
        downloadedIds: downloadedIds
    })
    readonly property bool _localShelfBrowsed: Shelf.isLocalShelf(bookshelf)
    readonly property bool _narrow: width < Theme.size.sidebarBreakpoint
    readonly property real _pageTop: _narrow ? Theme.spacing.l - Theme.spacing.xs : Theme.spacing.xl

    // The sort menu's fields in its order, each with the direction it starts in.
    readonly property var _sortFields: [
        { value: "relevance", text: qsTr("Relevance"), direction: "desc" },
        { value: "added_at", text: qsTr("Date"), direction: "desc" },
        { value: "last_read_at", text: qsTr("Last Read"), direction: "desc" },
        { value: "author", text: qsTr("Author"), direction: "asc" },
        { value: "title", text: qsTr("Title"), direction: "asc" },
        { value: "reading_progress", text: qsTr("Progress"), direction: "desc" },
        { value: "file_size", text: qsTr("File Size"), direction: "desc" },
        { value: "published_at", text: qsTr("Publication Time"), direction: "desc" }
    ]

    // The list tabs in their order; "" is every book.
    readonly property var _lists: [
        { value: "", text: qsTr("All") },
        { value: "downloaded", text: qsTr("Downloaded") },
        { value: "favorites", text: qsTr("Favorites") },
        { value: "planned_to_read", text: qsTr("Plan to Read") },
        { value: "completed", text: qsTr("Completed") }
    ]

    // The page's book cards by name, for whoever holds the page but not its ids.
    readonly property var _bookDelegates: ({
        seriesRowBook: seriesRowBook,
        highlightsBook: highlightsBook,
        loanBook: loanBook,
        reviewsBook: reviewsBook,
        seriesGridBook: seriesGridBook
    })

    // ---- Navigation

    function _noFilters() {
        return Shelf.noFilters()
    }

    function showList(name) {
        list = name
        _clearSmartQuery()
        searchText = ""
        searchSort = ""
        filters = _noFilters()
        browsing = true
    }

    function showShelf(shelf) {
        list = ""
        _clearSmartQuery()
        bookshelf = shelf
        browsing = true
    }

    function applySmartQuery(query, groupBy) {
        list = ""
        bookshelf = null
        group = ""
        openGroups = {}
        smartQuery = query
        smartGroupBy = groupBy
        browsing = true
    }

    function showGroup(key) {
        group = key
    }

    function _clearSmartQuery() {
        smartQuery = ""
        smartGroupBy = ""
        group = ""
        openGroups = {}
    }

    function createShelf() {
        newShelfDialog.open()
    }

    function editSmartShelf(shelf) {
        _editedShelfId = shelf.id
        smartQueryDialog.openEdit(shelf)
    }

    function search(text) {
        searchText = String(text ?? "").trim()
        searchSort = ""
        browsing = true
    }

    function applyFilters(newFilters) {
        filters = newFilters
        browsing = true
    }

    function showStart() {
        section = "shelf"
        // The series section lives in the page's stack once it is made.
        if (typeof seriesPage !== "undefined" && seriesPage)
            seriesPage.showList()
        browsing = false
        list = ""
        _clearSmartQuery()
        bookshelf = null
        searchText = ""
        searchSort = ""
        filters = _noFilters()
    }

    function chooseContentType(type) {
        contentType = type
        DataStore.settings.setBookshelfContentType(type)
        showStart()
    }

    function _shelfQuery(shelf) {
        return Shelf.shelfQuery(shelf)
    }

    function toggleGroup(key, open) {
        const copy = Object.assign({}, openGroups)
        copy[key] = open
        openGroups = copy
    }

    function _smartQueryErrorLines(errors) {
        if (!errors || errors.length === 0)
            return null
        return [qsTr("This smart query can't be read."), SmartQueryText.errorIn(errors[0], browsedSmartQuery)]
    }

    function _editSmartQuery() {
        if (Shelf.isSmart(bookshelf))
            editSmartShelf(bookshelf)
        else
            smartQueryDialog.openQuery(browsedSmartQuery, browsedGroupBy)
    }

    function _typed(query) {
        return Shelf.typed(query, contentType)
    }

    function chooseSort(field) {
        const next = Shelf.chooseSort({ sort: sort, searchText: searchText, list: list, sorts: sorts },
                                      field, _sortFields)
        if (!next)
            return
        if (next.searchSort !== null) {
            searchSort = next.searchSort
            return
        }
        sorts = next.sorts
        DataStore.settings.setBookshelfSort(next.store.list, next.store.sort)
    }

    function removeFilter(kind, value) {
        filters = Shelf.removeFilter(filters, kind, value)
    }

    function removeFilters(kind) {
        filters = Shelf.removeFilters(filters, kind)
    }

    function toggleShelf(id) {
        const copy = Object.assign({}, openShelves)
        copy[id] = !copy[id]
        openShelves = copy
    }

    function _byName(a, b) {
        return Shelf.byName(a, b)
    }

    function _updateHomeQuery() {
        bookModel.query = _typed({ sort: homeSort })
    }

    // ---- Shelves, refresh and local facets

    function _updateShelves() {
        const merged = Shelf.mergeShelves(shelvesSync ? shelvesSync.shelves : [], _libraryShelves,
                                          editQueue ? editQueue.localShelves : [])
        if (!Shelf.sameJson(merged, shelves))
            shelves = merged
        const followed = Shelf.followShelf(bookshelf, shelves, _libraryShelves)
        if (followed.action === "start")
            showStart()
        else if (followed.action === "show")
            bookshelf = followed.shelf
    }

    function refresh() {
        if (guest) {
            _refreshOffline()
            return
        }
        if (bookModel.offline)
            bookModel.offline = false
        else
            bookModel.resetAndRequestBooks()
        refreshRequested()
    }

    function _refreshOffline() {
        bookModel.refreshBooks()
        readingBooks.refreshBooks()
        if (browsing)
            browsedBooks.refreshBooks()
        DataStore.requestLocalFacets(DataStore.settings.userId)
        localBooksChanged()
    }

    // asker: the dialog that asked, when known. A dialog asks for its first
    // page as it opens, before it shows, and the answer must reach it then.
    function _addLocalNames(kind, name, page, asker) {
        const answer = Shelf.localNamesPage(_localFacets, kind, name, page)
        if (asker === editDialog)
            editDialog.addTags(name, page, answer.names, answer.total)
        else if (asker)
            asker.addNames(kind, name, page, answer.names, answer.total)
        else if (editDialog.visible)
            editDialog.addTags(name, page, answer.names, answer.total)
        else if (smartQueryDialog.visible)
            smartQueryDialog.addNames(kind, name, page, answer.names, answer.total)
        else if (filterDialog.visible)
            filterDialog.addNames(kind, name, page, answer.names, answer.total)
    }

    function _requestLocalBooks() {
        const userId = DataStore.settings.userId
        DataStore.requestDownloadedBookIds(userId)
        if (!online)
            DataStore.requestLocalFacets(userId)
    }

    function _requestBookshelves() {
        if (libraryFacetsRestApi)
            libraryFacetsRestApi.requestBookshelves()
    }

    function _regular(list) {
        return Array.from(list || []).filter(s => s && s.smart !== true)
                                     .map(s => ({ id: s.id, name: String(s.name ?? "") }))
    }

    function _named(list) {
        return Array.from(list || []).map(c => ({ id: c.id, name: String(c.name ?? "") })).sort(_byName)
    }

    // ---- Book actions

    function _notify(text) {
        if (uploadQueue && typeof uploadQueue.notify === "function")
            uploadQueue.notify(text)
    }

    function editBook(book, model) {
        editDialog.book = book.remoteId > 0 ? model.metadataForRemoteId(book.remoteId)
                                            : model.metadataForLocalId(book.localId)
        editDialog.open()
    }

    function _showUploaded(book, localId) {
        addBooksDialog.uploaded(book, localId)
    }

    function returnBook(book) {
        _returning = book.remoteId
        lendingBooksRestApi.returnBook(book.remoteId)
    }

    function borrowAgain(lendingBookId) {
        _borrowing = lendingBookId
        lendingBooksRestApi.borrow(lendingBookId)
    }

    function openInLibrary(lendingBookId) {
        // The libraries page is the stack's page MainWindow.PageType.Libraries.
        if (typeof pages !== "undefined" && pages)
            pages.currentIndex = 1
        if (typeof librariesPage !== "undefined" && librariesPage)
            librariesPage.openBookById(lendingBookId)
    }

    function addBooks() {
        addBooksDialog.open()
    }

    // A book not uploaded yet is only on this computer: the upload queue
    // removes it. A book of the library stays on this computer until the
    // service confirms the deletion; refused or offline, it stays for good.
    function deleteBook(book) {
        if (book.remoteId <= 0) {
            uploadQueue.remove(book.localId)
            return
        }
        const remoteId = book.remoteId
        const deleting = Object.assign({}, _deleting)
        deleting[remoteId] = {
            localId: book.localId,
            metadata: BookCatalog.metadataForRemoteId(remoteId),
            title: book.title
        }
        _deleting = deleting
        booksSearchRestApi.deleteBook(remoteId)
        if (libraryBooksRestApi)
            libraryBooksRestApi.cancelDownload(remoteId)
    }

    function _takeDeleting(remoteId) {
        const entry = _deleting[remoteId]
        if (entry === undefined)
            return null
        const deleting = Object.assign({}, _deleting)
        delete deleting[remoteId]
        _deleting = deleting
        return entry
    }

    function downloadBook(book) {
        libraryBooksRestApi.downloadBook(book.remoteId, book.title, book.contentType)
    }

    function cancelOrRemoveFromDevice(book) {
        if (libraryBooksRestApi)
            libraryBooksRestApi.cancelDownload(book.remoteId)
        if (book.isDownloaded)
            DataStore.removeLocalBookPath(book.localId, BookCatalog.metadataForRemoteId(book.remoteId))
    }

    // ---- Dialogs

    function _seriesRequested(title, page) {
        const answer = Shelf.seriesPage(seriesSync ? seriesSync.series : [], title, page,
                                        (a, b) => TitleCollator.compare(a, b))
        editDialog.addSeries(title, page, answer.items, answer.total)
    }

    function _namesRequested(kind, name, page, asker) {
        if (!online)
            _addLocalNames(kind, name, page, asker)
        else if (!libraryFacetsRestApi)
            return
        else if (kind === "authors")
            libraryFacetsRestApi.requestAuthors(name, page, Shelf.namesPerPage)
        else
            libraryFacetsRestApi.requestTags(name, page, Shelf.namesPerPage)
    }

    function _saveSmartShelf(name, query, groupBy) {
        const record = { name: name, smart_query: query, group_by: groupBy || "" }
        if (smartQueryDialog.mode === "edit")
            shelvesSync.change(_editedShelfId, record)
        else
            shelvesSync.add(record)
    }

    function _showAddedShelf(id) {
        const entry = shelves.find(s => s.id === id && s.hasOwnProperty("local_id"))
        if (entry)
            showShelf(entry)
    }

    onHomeSortChanged: _updateHomeQuery()
    onContentTypeChanged: _updateHomeQuery()

    onOnlineChanged: {
        if (!online)
            DataStore.requestLocalFacets(DataStore.settings.userId)
    }

    onRefreshRequested: {
        _requestBookshelves()
        readingBooks.refreshBooks()
        if (browsing)
            browsedBooks.resetAndRequestBooks()
    }

    onLibraryShelvesChanged: {
        bookModel.refreshBooks()
        if (browsing)
            browsedBooks.refreshBooks()
    }

    StackView.onDeactivated: _reading = true
    StackView.onActivated: {
        if (!_reading)
            return
        _reading = false
        readingBooks.refreshBooks()
        if (typeof highlightsPage !== "undefined" && highlightsPage)
            highlightsPage.refresh()
    }

    Component.onCompleted: {
        sorts = Shelf.loadSorts(_lists, _sortFields, value => DataStore.settings.bookshelfSort(value))
        if (!guest)
            _requestBookshelves()
        _requestLocalBooks()
    }

    // ==== The page's views: the application header over the section stack.

    ColumnLayout {
        id: pageColumn

        anchors.fill: parent
        spacing: 0
    }

    // ==== Models

    // Currently Reading: one page of the ten books read last.
    BookshelfModel {
        id: readingBooks

        booksSearch: root.booksSearchRestApi
        offline: !root.online
        maximumPages: 1
        query: root._typed({ list: "currently_reading", sort: "last_read_at-desc", per_page: 10 })
        pendingUploads: root.online && root.uploadQueue ? root.uploadQueue.books : []
    }

    // The books of what is browsed. A shelf made on this computer is answered
    // by the database, online too.
    BookshelfModel {
        id: browsedBooks

        readonly property bool localShelf: query ? Number(query.bookshelf_id ?? 0) < 0 : false

        booksSearch: root.booksSearchRestApi
        offline: !root.online || localShelf
        query: root.browsing ? root.browsingQuery : null
        pendingUploads: root.online && !localShelf && root.uploadQueue ? root.uploadQueue.books : []

        onLoadFailed: root.booksLoadFailed()
    }

    // The groups of a grouped smart query, asked for only while they show.
    BookshelfGroups {
        id: browsedGroups

        booksSearch: root.booksSearchRestApi
        offline: !root.online
        query: root.showsGroups ? root.browsingQuery : null
    }

    // ==== Timers

    // Many books changed at once give one series refresh.
    Timer {
        id: seriesRefresh

        interval: 100
        repeat: false
        onTriggered: {
            if (root.seriesSync)
                root.seriesSync.refresh()
            if (typeof seriesPage !== "undefined" && seriesPage)
                seriesPage.localBooksChanged()
        }
    }

    // Offline, a burst of book changes reloads the page once, after the last.
    Timer {
        id: offlineRefresh

        interval: 100
        repeat: false
        onTriggered: {
            if (!root.online)
                root._refreshOffline()
        }
    }

    // ==== Connections

    Connections {
        target: root.bookModel

        function onPageLoaded() {
            root._hasBooks = root.bookModel.totalBooks > 0
        }
    }

    Connections {
        target: root.uploadQueue
        ignoreUnknownSignals: true

        function onUploaded(book, localId) {
            root.bookModel.refreshBooks()
            root._requestBookshelves()
            if (root.browsing)
                browsedBooks.refreshBooks()
            root._showUploaded(book, localId)
        }

        function onFoundInLibrary(book, localId) {
            root.bookModel.refreshBooks()
            root._showUploaded(book, localId)
        }
    }

    Connections {
        target: root.editQueue
        ignoreUnknownSignals: true

        function onSaved(book, sent) {
            if (sent && typeof sent === "object" && sent.hasOwnProperty("bookshelves"))
                root.libraryShelvesChanged()
        }

        function onShelvesAdded() {
            root._requestBookshelves()
        }

        function onLocalShelvesChanged() {
            root._updateShelves()
        }
    }

    Connections {
        target: root.shelvesSync
        ignoreUnknownSignals: true

        function onShelvesChanged() {
            root._updateShelves()
        }

        function onAdded(id) {
            root._showAddedShelf(id)
        }
    }

    Connections {
        target: root.libraryFacetsRestApi
        ignoreUnknownSignals: true

        function onBookshelvesReady(bookshelves) {
            root._libraryShelves = root._regular(bookshelves)
            root._updateShelves()
        }

        function onCategoriesReady(categories) {
            root.categories = root._named(categories)
        }

        function onAllCategoriesReady(categories) {
            root.allCategories = root._named(categories)
        }

        function onAuthorsReady(name, page, names, total) {
            if (smartQueryDialog.visible)
                smartQueryDialog.addNames("authors", name, page, names, total)
            else
                filterDialog.addNames("authors", name, page, names, total)
        }

        function onTagsReady(name, page, names, total) {
            if (editDialog.visible)
                editDialog.addTags(name, page, names, total)
            else if (smartQueryDialog.visible)
                smartQueryDialog.addNames("tags", name, page, names, total)
            else
                filterDialog.addNames("tags", name, page, names, total)
        }
    }

    Connections {
        target: DataStore

        function onDownloadedBookIdsReady(userId, remoteIds) {
            if (userId !== DataStore.settings.userId)
                return
            root.downloadedIds = Array.from(remoteIds).sort((a, b) => a - b)
        }

        function onBookUpdatedInDb() {
            DataStore.requestDownloadedBookIds(DataStore.settings.userId)
            seriesRefresh.restart()
            if (!root.online) {
                offlineRefresh.restart()
                return
            }
            root.localBooksChanged()
            if (root.browsing && root._localShelfBrowsed)
                browsedBooks.refreshBooks()
        }

        function onPendingUploadsReady(userId) {
            if (!root.online && userId === DataStore.settings.userId)
                offlineRefresh.restart()
        }

        function onLocalFacetsReady(userId, facets) {
            if (userId !== DataStore.settings.userId || root.online)
                return
            root._localFacets = facets
            root._libraryShelves = root._regular(facets ? facets.bookshelves : [])
            root._updateShelves()
            root.categories = Array.from(facets && facets.categories ? facets.categories : [])
        }
    }

    Connections {
        target: DataStore.settings

        function onUserIdChanged() {
            // Deletions asked for by another account are not this user's.
            root._deleting = {}
            root._requestLocalBooks()
        }
    }

    Connections {
        target: root.booksSearchRestApi
        ignoreUnknownSignals: true

        function onBookDeleted(remoteBookId) {
            const entry = root._takeDeleting(remoteBookId)
            if (entry)
                DataStore.removeLocalBookPath(entry.localId, entry.metadata, true)
        }

        function onBookNotDeleted(remoteBookId, code, message) {
            const entry = root._takeDeleting(remoteBookId)
            if (!entry)
                return
            root._notify(message
                         ? Shelf.fill(qsTr("“%1” couldn't be deleted: %2"), [entry.title, message])
                         : Shelf.fill(qsTr("“%1” couldn't be deleted. Try again in a moment."), [entry.title]))
        }
    }

    // Only the answers for the book the page gives back or borrows count:
    // the libraries page asks the same object for its own.
    Connections {
        target: root.lendingBooksRestApi
        ignoreUnknownSignals: true

        function onReturned(bookshelfBookId, book) {
            if (root._returning === 0 || bookshelfBookId !== root._returning)
                return
            root._returning = 0
            root.libraryShelvesChanged()
            root._notify(Shelf.fill(qsTr("“%1” is returned."), [book && book.title ? book.title : ""]))
        }

        function onNotReturned(bookshelfBookId, message, offline) {
            if (root._returning === 0 || bookshelfBookId !== root._returning)
                return
            root._returning = 0
            root._notify(offline ? qsTr("You're offline. Check your connection and try again.")
                                 : message ? message
                                           : qsTr("The book couldn't be returned. Try again in a moment."))
        }

        function onBorrowed(id, book) {
            if (root._borrowing === 0 || id !== root._borrowing)
                return
            root._borrowing = 0
            root.libraryShelvesChanged()
            root._notify(Shelf.fill(qsTr("“%1” is on your shelf."), [book && book.title ? book.title : ""]))
        }

        function onNotBorrowed(id, message, offline) {
            if (root._borrowing === 0 || id !== root._borrowing)
                return
            root._borrowing = 0
            root._notify(offline ? qsTr("You're offline. Check your connection and try again.")
                                 : message ? message
                                           : qsTr("The book couldn't be borrowed. Try again in a moment."))
            root.libraryShelvesChanged()
        }
    }

    // ==== Dialogs and menus

    AddBooksDialog {
        id: addBooksDialog

        books: root.guest || !root.uploadQueue ? [] : root.uploadQueue.books
        uploading: root.uploadQueue && root.uploadQueue.uploads ? root.uploadQueue.uploads.current : -1
        progress: root.uploadQueue ? root.uploadQueue.progress : -1

        onFilesChosen: urls => root.uploadQueue.add(urls)
        onRetryRequested: localId => root.uploadQueue.retry(localId)
        onRemoveRequested: localId => root.uploadQueue.remove(localId)
    }

    EditBookDialog {
        id: editDialog
        objectName: "editBookDialog"

        shelves: root.regularShelves
        categories: root.online ? root.allCategories : root.categories

        onAboutToShow: {
            if (root.online && root.libraryFacetsRestApi)
                root.libraryFacetsRestApi.requestAllCategories()
        }
        onTagsRequested: (name, page) => {
            if (!root.online)
                root._addLocalNames("tags", name, page, editDialog)
            else if (root.libraryFacetsRestApi)
                root.libraryFacetsRestApi.requestTags(name, page, Shelf.namesPerPage)
        }
        onSeriesRequested: (title, page) => root._seriesRequested(title, page)
        onConfirmed: changes => root.editQueue.edit(editDialog.book, changes)
    }

    SmartQueryDialog {
        id: smartQueryDialog
        objectName: "smartQueryDialog"

        names: ({
            shelves: root.regularShelves.map(s => s.name),
            categories: (root.allCategories.length > 0 ? root.allCategories : root.categories).map(c => c.name),
            series: root.seriesSync ? Array.from(root.seriesSync.series || []).map(s => s.title) : [],
            friend_lists: Array.from(DataStore.settings.friendLists || []).map(l => l.name)
        })

        onAboutToShow: {
            if (root.online && root.libraryFacetsRestApi)
                root.libraryFacetsRestApi.requestCategories()
        }
        onNamesRequested: (kind, name, page) => root._namesRequested(kind, name, page, smartQueryDialog)
        onApplied: (query, groupBy) => root.applySmartQuery(query, groupBy)
        onSaved: (name, query, groupBy) => root._saveSmartShelf(name, query, groupBy)
    }

    Style.Menu {
        id: smartShelfMenu
        objectName: "smartShelfMenu"

        // The shelf the menu was last opened for.
        property var shelf: null

        function openFor(shelf, button) {
            smartShelfMenu.shelf = shelf
            popup(button, button.width - implicitWidth, button.height)
        }

        Style.MenuItem {
            objectName: "editSmartShelfMenuItem"
            actionIconName: "icon-edit-solid"
            text: qsTr("Edit")
            onClicked: root.editSmartShelf(smartShelfMenu.shelf)
        }

        Style.MenuItem {
            objectName: "deleteSmartShelfMenuItem"
            actionIconName: "icon-trash-alt-solid"
            text: qsTr("Delete")
            onClicked: {
                deleteSmartShelfDialog.shelf = smartShelfMenu.shelf
                deleteSmartShelfDialog.open()
            }
        }
    }

    // The question is rich text: the shelf's name goes in escaped, so that a
    // name made of markup shows as the text it is.
    ConfirmationDialog {
        id: deleteSmartShelfDialog
        objectName: "deleteSmartShelfDialog"

        property var shelf: null

        title: qsTr("Delete Shelf")
        mainText: qsTr("Are you sure you want to delete \"%1\" shelf?")
                      .arg(escaped(shelf && shelf.name ? shelf.name : ""))

        onAccepted: {
            if (shelf && root.shelvesSync)
                root.shelvesSync.remove(shelf.id)
        }
    }

    NewShelfDialog {
        id: newShelfDialog
        objectName: "newShelfDialog"

        onCreated: name => root.shelvesSync.add({ name: name })
        onSmartShelfChosen: smartQueryDialog.openCreate()
    }

    FilterDialog {
        id: filterDialog
        objectName: "filterDialog"

        filters: root.filters
        categories: root.categories
        typeShown: root.contentType === ""

        onAboutToShow: {
            if (root.online && root.libraryFacetsRestApi)
                root.libraryFacetsRestApi.requestCategories()
        }
        onNamesRequested: (kind, name, page) => root._namesRequested(kind, name, page, filterDialog)
        onApplied: filters => root.applyFilters(filters)
    }

    // ==== One book's actions and the shelf's book card

    // Connects one book card's signals to the page's actions, and keeps the
    // card's upload, download and borrowing state bound to the page's queues.
    component BookActions: QtObject {
        id: actions

        required property BookItem book
        required property BookSearchModel model

        readonly property Connections _requests: Connections {
            target: actions.book

            function onDeleteBook() { root.deleteBook(actions.book) }
            function onDownloadBook() { root.downloadBook(actions.book) }
            function onCancelOrRemoveFromDevice() { root.cancelOrRemoveFromDevice(actions.book) }
            function onStartReading() { root.startReading(actions.book.localId, actions.model) }
            function onRetryUpload() { root.uploadQueue.retry(actions.book.localId) }
            function onCancelUpload() { root.uploadQueue.cancel(actions.book.localId) }
            function onEditBook() { root.editBook(actions.book, actions.model) }
            function onReviewBook() {
                if (typeof reviewsPage !== "undefined" && reviewsPage)
                    reviewsPage.reviewBook(actions.book.localId, actions.book.remoteId,
                                           actions.book.path !== "", actions.book.title)
            }
            function onShowUploads() { root.addBooks() }
            function onReturnBook() { root.returnBook(actions.book) }
            function onOpenInLibrary(lendingBookId) { root.openInLibrary(lendingBookId) }
            function onBorrowAgain(lendingBookId) { root.borrowAgain(lendingBookId) }
        }

        readonly property Binding _uploading: Binding {
            target: actions.book
            property: "uploading"
            value: actions.book.remoteId <= 0 && !!root.uploadQueue && !!root.uploadQueue.uploads
                   && root.uploadQueue.uploads.current === actions.book.localId
        }

        readonly property Binding _uploadProgress: Binding {
            target: actions.book
            property: "uploadProgress"
            value: actions.book.uploading && root.uploadQueue ? root.uploadQueue.progress : -1
        }

        readonly property Binding _borrowing: Binding {
            target: actions.book
            property: "borrowing"
            value: root._borrowing > 0
                   && root._borrowing === Number(actions.book.loanSource && actions.book.loanSource.book_id
                                                 ? actions.book.loanSource.book_id : 0)
        }

        readonly property Binding _downloading: Binding {
            target: actions.book
            property: "downloading"
            value: actions.book.remoteId > 0 && !!root.libraryBooksRestApi
                   && Array.from(root.libraryBooksRestApi.downloads || []).indexOf(actions.book.remoteId) >= 0
        }

        readonly property Connections _downloadState: Connections {
            target: actions.book

            function onDownloadingChanged() {
                if (!actions.book.downloading)
                    actions.book.progressBytes = -1
            }
        }

        readonly property Connections _download: Connections {
            target: root.libraryBooksRestApi
            ignoreUnknownSignals: true

            function onDownloadProgress(remoteId, bytesReceived, bytesTotal) {
                if (remoteId !== actions.book.remoteId)
                    return
                actions.book.progressBytes = bytesReceived
                if (bytesTotal > 0)
                    actions.book.downloadSize = bytesTotal
            }

            function onFinished(remoteId) {
                if (remoteId === actions.book.remoteId)
                    actions.book.progressBytes = -1
            }
        }
    }

    // A book as the bookshelf shows it, its actions the page's.
    component ShelfBook: BookSearchDelegate {
        id: shelfBook

        required property BookSearchModel bookModel
        readonly property BookActions bookActions: BookActions {
            book: shelfBook
            model: shelfBook.bookModel
        }

        uploads: !DataStore.settings.guest
    }

    // ==== The book cards the sections take

    Component {
        id: seriesRowBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: ListView.view ? ListView.view.model : null
        }
    }

    Component {
        id: highlightsBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: highlightsPage.bookModel
        }
    }

    Component {
        id: loanBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: ListView.view ? ListView.view.model : null
        }
    }

    Component {
        id: reviewsBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: reviewsPage.bookModel
        }
    }

    Component {
        id: seriesGridBook

        ShelfBook {
            width: GridView.view ? GridView.view.cellWidth : Theme.size.bookColumn
            height: GridView.view ? GridView.view.cellHeight - Theme.spacing.xxl : implicitHeight
            leftInset: Theme.spacing.l
            bookModel: GridView.view ? GridView.view.model : null
        }
    }
}
