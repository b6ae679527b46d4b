import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import PaperloomStyle as Style
import PaperloomDesktop
import Network
import Controls
import Core
import Themes
import "bookshelf.js" as Shelf
import "bookshelfviews.js" as Views

// The main window's first page: the user's library beside the sidebar, or
// the series, highlights, reviews, libraries or settings. The page keeps what
// is browsed (a list, a shelf, a smart query or one of its groups, a search,
// filters) and turns it into the book search's parameters; its models answer
// them from the service, or from the books on this computer while offline
// and without an account.
//
// This file holds that state and puts the page's parts together, handing
// each what it shows and routing what it reports: the header
// (bookshelf/ShelfAppHeader), the stack under it with the sidebar, the
// shelf area, the sections and the cards they take (bookshelf/ShelfSections),
// the page's models (bookshelf/ShelfModels), the three views of books headed
// by the page top (bookshelf/ShelfViews, with PageTop, ShelvesView,
// GroupsView, BooksGrid), the shelves and facets kept current
// (bookshelf/ShelvesAndFacets), the actions on a book and the cards that
// carry them (bookshelf/BookActions, BookCardActions, ShelfBook), the
// settings (bookshelf/SettingsPage) and the dialogs (bookshelf/ShelfDialogs),
// whose choices go to the sync queues, which keep every change on this
// computer first. The add-books dialog is the page's own.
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

    property alias shelves: shelvesAndFacets.shelves
    readonly property var regularShelves: shelves.filter(s => s.smart !== true)
    property alias downloadedIds: shelvesAndFacets.downloadedIds
    property alias categories: shelvesAndFacets.categories
    property alias allCategories: shelvesAndFacets.allCategories
    property alias _localFacets: shelvesAndFacets.localFacets

    // ---- Page flags

    property alias _hasBooks: shelvesAndFacets.hasBooks
    property bool _reading: false
    // The book being given back and the lent book being borrowed again.
    property alias _returning: bookActions.returning
    property alias _borrowing: bookActions.borrowing

    // ---- Derived from the state

    // The model goes before the page as the window closes.
    readonly property bool online: !!bookModel && !bookModel.offline
    readonly property bool guest: DataStore.settings.guest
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
    // The books added here that the service does not have yet.
    readonly property var _pendingUploads: online && uploadQueue ? uploadQueue.books : []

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
    readonly property alias _bookDelegates: sectionStack.bookDelegates

    // ---- Navigation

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

    function showGroup(key) { group = key }

    function _clearSmartQuery() {
        smartQuery = ""
        smartGroupBy = ""
        group = ""
        openGroups = {}
    }

    function search(text) {
        searchText = String(text ?? "").trim()
        searchSort = ""
        browsing = true
        searchFound.expect(models.browsedBooks.requestChainId)
    }

    function applyFilters(newFilters) {
        filters = newFilters
        browsing = true
    }

    function removeFilter(kind, value) { filters = Shelf.removeFilter(filters, kind, value) }
    function removeFilters(kind) { filters = Shelf.removeFilters(filters, kind) }

    function showStart() {
        section = "shelf"
        // The series section lives in the page's stack once it is made.
        if (sectionStack)
            sectionStack.showSeriesList()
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

    function toggleGroup(key, open) {
        const copy = Object.assign({}, openGroups)
        copy[key] = open
        openGroups = copy
    }

    function toggleShelf(id) {
        const copy = Object.assign({}, openShelves)
        copy[id] = !copy[id]
        openShelves = copy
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

    function _updateHomeQuery() { bookModel.query = _typed({ sort: homeSort }) }

    // ---- Rules of bookshelf.js, by the names the page's callers use

    function _noFilters() { return Shelf.noFilters() }
    function _shelfQuery(shelf) { return Shelf.shelfQuery(shelf) }
    function _typed(query) { return Shelf.typed(query, contentType) }

    // The title row's Refresh Shelf (bookshelf/ShelvesAndFacets carries it out).
    function refresh() { shelvesAndFacets.refresh() }

    // ---- Book actions (bookshelf/BookActions carries them out)

    function _notify(text) {
        if (uploadQueue && typeof uploadQueue.notify === "function")
            uploadQueue.notify(text)
    }

    function editBook(book, model) {
        dialogs.editBook(book.remoteId > 0 ? model.metadataForRemoteId(book.remoteId)
                                           : model.metadataForLocalId(book.localId))
    }

    function returnBook(book) { bookActions.returnBook(book) }
    function borrowAgain(lendingBookId) { bookActions.borrowAgain(lendingBookId) }
    function deleteBook(book) { bookActions.deleteBook(book) }
    function downloadBook(book) { bookActions.downloadBook(book) }
    function cancelOrRemoveFromDevice(book) { bookActions.cancelOrRemoveFromDevice(book) }

    function openInLibrary(lendingBookId) {
        if (sectionStack)
            sectionStack.openLibraryBook(lendingBookId)
    }

    function _reviewBook(book) {
        if (sectionStack)
            sectionStack.reviewBook(book)
    }

    // ---- The add-books dialog (the page's own, below)

    function addBooks() { addBooksDialog.open() }
    function _showUploaded(book, localId) { addBooksDialog.uploaded(book, localId) }

    // Only while the shelf is the page on show: under an open book the
    // reader's own keys hold (its Find searches the book). Find is the page
    // top's, beside its search bar.
    Shortcut {
        objectName: "addBooksShortcut"
        sequences: [StandardKey.Open]
        enabled: root.visible
        onActivated: root.addBooks()
    }

    // ---- Dialogs (bookshelf/ShelfDialogs holds them)

    function createShelf() { dialogs.createShelf() }

    function editSmartShelf(shelf) {
        _editedShelfId = shelf.id
        dialogs.editSmartShelf(shelf)
    }

    function _editSmartQuery() {
        if (Shelf.isSmart(bookshelf))
            editSmartShelf(bookshelf)
        else
            dialogs.openSmartQuery(browsedSmartQuery, browsedGroupBy)
    }

    // What the views say of a smart query that cannot be read.
    function _smartQueryErrorLines(errors) { return views.errorLines(errors) }

    function _seriesRequested(title, page) { dialogs.addSeries(title, page) }

    function _saveSmartShelf(name, query, groupBy) {
        const record = { name: name, smart_query: query, group_by: groupBy || "" }
        if (dialogs.editingSmartShelf)
            shelvesSync.change(_editedShelfId, record)
        else
            shelvesSync.add(record)
    }

    function _showAddedShelf(id) {
        const entry = shelves.find(s => s.id === id && s.hasOwnProperty("local_id"))
        if (!entry)
            return
        showShelf(entry)
        // The control that made the shelf has gone with the page it was
        // on: the keyboard goes to the new shelf's page, once the dialog
        // that made it has given the keyboard up.
        _keyboardToShelfPage = true
        Qt.callLater(_placeKeyboardOnShelfPage)
    }

    property bool _keyboardToShelfPage: false
    function _placeKeyboardOnShelfPage() {
        if (!_keyboardToShelfPage)
            return
        const window = root.Window.window
        if (!window || _inPopup(window.activeFocusItem))
            return
        _keyboardToShelfPage = false
        const view = sectionStack.currentBooksView
        const top = view ? view.headerItem : null
        if (top && typeof top.takeKeyboard === "function")
            top.takeKeyboard()
    }
    // As the window first shows the page (come from signing in or going on
    // without an account) it gives the keyboard to the page as a whole,
    // which a screen reader cannot name. The page hands it on to the first
    // control Tab reaches, outside any view of books (one moves the keyboard
    // to its current book as its books change), and without a ring: no key
    // brought it there. Only until anything of the page has had the
    // keyboard; from then on the page gives it back itself (a book left, a
    // popup closed).
    property bool _keyboardWasHere: false
    // Come back from the sign-in window that the header's Sign In opened:
    // the keyboard goes back to that Sign In rather than to the first control.
    property bool keyboardToSignIn: false
    onActiveFocusChanged: {
        if (activeFocus && !_keyboardWasHere)
            Qt.callLater(_keyboardFromPageItself)
    }
    function _keyboardFromPageItself() {
        const window = root.Window.window
        if (_keyboardWasHere || !window || window.activeFocusItem !== root || !root.visible)
            return
        _keyboardWasHere = true
        const signIn = appHeader.signInButton
        if (keyboardToSignIn && signIn && signIn.visible && signIn.enabled) {
            signIn.forceActiveFocus(Qt.OtherFocusReason)
            _signInToTell = true
            Qt.callLater(_tellSignIn)
            return
        }
        const first = root.nextItemInFocusChain(true)
        if (first && first !== root && _holds(first))
            first.forceActiveFocus(Qt.OtherFocusReason)
    }
    // A screen reader hears nothing of the keys given to a window not yet
    // active: Sign In is told again once the window is.
    property bool _signInToTell: false
    function _tellSignIn() {
        const window = root.Window.window
        if (!_signInToTell || !window || !window.active)
            return
        _signInToTell = false
        if (window.activeFocusItem === appHeader.signInButton)
            AccessibleFocus.moveTo(appHeader.signInButton)
    }
    function _inPopup(item) {
        const overlay = root.Overlay.overlay
        for (let it = item; it; it = it.parent) {
            if (it === overlay)
                return true
        }
        return false
    }

    onHomeSortChanged: _updateHomeQuery()
    onContentTypeChanged: _updateHomeQuery()

    // The start page's shelves hear them after the page's models.
    onRefreshRequested: {
        shelvesAndFacets.reloadForRefresh()
        views.resetBooks()
    }
    onLibraryShelvesChanged: {
        shelvesAndFacets.reloadForShelves()
        views.refreshBooks()
    }
    onLocalBooksChanged: views.localBooksChanged()

    // What had the keyboard on the page last, and how it came there: a
    // book left gives it back to the card or control it was opened from
    // (the window would give it to the page as a whole, which shows nothing).
    // Popups over the page give it back themselves as they close.
    property Item _keyboardHere: null
    property int _keyboardReason: Qt.OtherFocusReason

    Connections {
        target: root.Window.window
        function onActiveChanged() {
            if (root && root._signInToTell)
                Qt.callLater(root._tellSignIn)
        }
        function onActiveFocusItemChanged() {
            if (!root)
                return
            root._noteKeyboard()
            if (root._signInToTell)
                Qt.callLater(root._tellSignIn)
            if (root._keyboardToShelfPage)
                Qt.callLater(root._placeKeyboardOnShelfPage)
        }
    }

    function _holds(item) {
        for (let it = item ? item.parent : null; it; it = it.parent) {
            if (it === root)
                return true
        }
        return false
    }
    function _noteKeyboard() {
        const window = root.Window.window
        const item = window ? window.activeFocusItem : null
        if (!root.visible || !_holds(item))
            return
        _keyboardHere = item
        _keyboardWasHere = true
        const reason = item.focusReason
        _keyboardReason = reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason
                          || reason === Qt.ShortcutFocusReason ? reason : Qt.OtherFocusReason
    }
    // A book left gives the keyboard to its card, however the book was
    // opened (a click on the card gives the keyboard to nothing of it):
    // where the card was, or where the book shows now when that part of the
    // page was made anew meanwhile.
    function _giveKeyboardToBookLeft() {
        const id = bookActions.readBook
        if (id <= 0)
            return false
        const card = bookActions.readFrom
        const holders = [card && card.localId === id ? bookActions.holderOf(card) : null, bookActions.readFromHolder,
                         sectionStack.currentBooksView]
        for (const holder of holders) {
            if (holder && typeof holder.focusBook === "function" && holder.visible && _holds(holder)
                    && holder.focusBook(id))
                return true
        }
        return false
    }
    function _giveKeyboardBack() {
        if (_giveKeyboardToBookLeft())
            return
        const window = root.Window.window
        const item = _keyboardHere
        if (!window || !item || !item.visible || !item.enabled || item.Window.window !== window)
            return
        // Something of the page took it meanwhile: that stays.
        if (_holds(window.activeFocusItem) && window.activeFocusItem !== item)
            return
        item.forceActiveFocus(_keyboardReason)
    }

    // The shelf area waits for the start page's books and Currently Reading
    // to come before it first shows: one arriving after the other would
    // show the shelf empty for a moment, or move what it shows down by the
    // strip's height. A service slow to answer holds it back a moment only.
    property bool _booksShown: false
    readonly property bool _firstAnswers: Views.answered(bookModel) && Views.answered(models.readingBooks)
    on_FirstAnswersChanged: {
        if (_firstAnswers)
            _booksShown = true
    }
    Timer {
        interval: 1500
        running: !root._booksShown
        onTriggered: root._booksShown = true
    }

    StackView.onDeactivated: _reading = true
    StackView.onActivated: {
        if (!_reading)
            return
        _reading = false
        _giveKeyboardBack()
        bookActions.readFrom = null
        bookActions.readFromHolder = null
        bookActions.readBook = -1
        models.readingBooks.refreshBooks()
        if (sectionStack)
            sectionStack.refreshHighlights()
    }

    Component.onCompleted: {
        if (_firstAnswers)
            _booksShown = true
        sorts = Shelf.loadSorts(_lists, _sortFields, value => DataStore.settings.bookshelfSort(value))
        shelvesAndFacets.start()
    }

    // ==== The page's views: the application header over the section stack.

    ColumnLayout {
        id: pageColumn

        anchors.fill: parent
        spacing: 0

        // The header's picture: the profile is asked for as the page opens.
        Component.onCompleted: sectionStack.loadProfile()

        ShelfAppHeader {
            id: appHeader

            Layout.fillWidth: true
            guest: root.guest
            // Offline only while the service cannot be reached: a refusal
            // is an answer, and the shelf that shows the books on this
            // computer after one is not a lost connection. While the shelf
            // still shows what the service gave before, a request that finds
            // no network says so too.
            online: AppCapabilities.isOnline
            shelfShown: sectionStack.currentIndex === sectionStack.bookShelfIndex
            librariesShown: sectionStack.currentIndex === sectionStack.librariesIndex

            onShelfRequested: root._showShelfPage()
            onLibrariesRequested: root._showLibrariesPage()
            onAddBooksRequested: root.addBooks()
            onSettingsRequested: sectionStack.showSettings()
            onSignInRequested: root.signInRequested()
            onSignOutRequested: root.logoutRequested()
        }

        ShelfSections {
            id: sectionStack

            Layout.fillWidth: true
            Layout.fillHeight: true
            shelvesView: views.shelvesView
            groupsView: views.groupsView
            booksGrid: views.booksGrid
            view: Views.viewChoice(root.browsing, root.shelves.length, root._hasBooks, root.showsGroups)
            booksShown: root._booksShown
            actions: bookActions
            section: root.section
            contentType: root.contentType
            online: root.online
            guest: root.guest
            narrow: root._narrow
            pageTop: root._pageTop
            pendingUploads: root._pendingUploads
            downloadedIds: root.downloadedIds
            booksSearch: root.booksSearchRestApi
            seriesSync: root.seriesSync
            editQueue: root.editQueue
            libraryHighlights: root.libraryHighlightsRestApi
            libraryReviews: root.libraryReviewsRestApi
            reviewsSync: root.reviewsSync
            lendingLibraries: root.lendingLibrariesRestApi
            lendingBooks: root.lendingBooksRestApi
            userProfile: root.userProfileRestApi
            canaryUpdatesUnavailable: root.canaryUpdatesUnavailable

            onContentTypeChosen: type => root.chooseContentType(type)
            onSectionChosen: chosen => root._chooseSection(chosen)
            onFilesDropped: urls => {
                if (root.uploadQueue)
                    root.uploadQueue.add(urls)
            }
            onBooksLoadFailed: root.booksLoadFailed()
            onStartReadingAt: (localBookId, model, highlight) => root.startReadingAt(localBookId, model, highlight)
            onNotify: text => root._notify(text)
            onSignInRequested: root.signInRequested()
            onLoansChanged: root.libraryShelvesChanged()
            onCheckForUpdatesRequested: root.checkForUpdatesRequested()
            onUpdateChannelChosen: root.updateChannelChosen()
        }
    }

    // The header's logo and its Shelf item: the bookshelf's start page,
    // whatever page or section showed.
    function _showShelfPage() {
        sectionStack.currentIndex = sectionStack.bookShelfIndex
        showStart()
    }

    // The header's Libraries item: again on the libraries page, its list
    // of libraries anew.
    function _showLibrariesPage() {
        sectionStack.showLibraries()
    }

    function _chooseSection(chosen) {
        if (chosen === "shelf") {
            showStart()
            return
        }
        const already = section === chosen
        section = chosen
        if (chosen === "highlights" && already)
            sectionStack.refreshHighlights()
        else if (chosen === "reviews" && already)
            sectionStack.refreshReviews()
        else if (chosen === "series") {
            sectionStack.showSeriesList()
            if (seriesSync)
                seriesSync.sync()
        }
    }

    // ==== The page's models and the views of books, each headed by the page top

    ShelfModels {
        id: models

        booksSearch: root.booksSearchRestApi
        online: root.online
        pendingUploads: root._pendingUploads
        contentType: root.contentType
        browsing: root.browsing
        browsingQuery: root.browsingQuery
        showsGroups: root.showsGroups

        onBooksLoadFailed: root.booksLoadFailed()
    }

    // What a search of the shelf found is said once its first page is in:
    // how many books the shelf shows for it. A search asked again with the
    // same words starts no new load and is answered from what shows.
    Announcement {
        id: searchFound
        objectName: "shelfSearchFoundSaid"

        property bool awaited: false
        property real chainBefore: 0

        function expect(chain) {
            awaited = true
            chainBefore = chain
            Qt.callLater(searchFound._sayIfShown)
        }
        function _sayIfShown() {
            const books = models.browsedBooks
            if (awaited && books.requestChainId === chainBefore && !books.isFetching)
                sayOnce()
        }
        function sayOnce() {
            const books = models.browsedBooks
            if (!awaited || books.isFetching || books.serverTotal < 0)
                return
            awaited = false
            const count = books.totalBooks
            say(count === 0 ? qsTr("No books") : count === 1 ? qsTr("1 book") : qsTr("%1 books").arg(count))
        }

        Connections {
            target: models.browsedBooks
            function onPageLoaded() {
                searchFound.sayOnce()
            }
            function onLoadFailed() {
                searchFound.awaited = false
            }
        }
    }

    ShelfViews {
        id: views

        actions: bookActions
        bookModel: root.bookModel
        readingBooks: models.readingBooks
        browsedBooks: models.browsedBooks
        browsedGroups: models.browsedGroups
        browsing: root.browsing
        list: root.list
        bookshelf: root.bookshelf
        group: root.group
        browsedSmartQuery: root.browsedSmartQuery
        browsingQuery: root.browsingQuery
        lists: root._lists
        sortFields: root._sortFields
        sort: root.sort
        homeSort: root.homeSort
        searchText: root.searchText
        filtered: root.filtered
        filters: root.filters
        shelves: root.shelves
        openShelves: root.openShelves
        openGroups: root.openGroups
        contentType: root.contentType
        booksSearch: root.booksSearchRestApi
        online: root.online
        guest: root.guest
        pendingUploads: root._pendingUploads
        contentTop: root._pageTop

        onBackRequested: {
            if (root.group !== "")
                root.showGroup("")
            else
                root.showStart()
        }
        onCreateShelfRequested: root.createShelf()
        onSmartShelfMenuRequested: (shelf, button) => dialogs.openSmartShelfMenu(shelf, button)
        onRefreshClicked: root.refresh()
        onListChosen: value => root.showList(value)
        onSortChosen: field => root.chooseSort(field)
        onSearchRequested: text => root.search(text)
        onFiltersRequested: dialogs.openFilters()
        onSmartQueryRequested: dialogs.openSmartQuery(root.browsedSmartQuery, root.browsedGroupBy)
        onFilterRemoved: (kind, value) => root.removeFilter(kind, value)
        onFiltersRemoved: kind => root.removeFilters(kind)
        onBooksLoadFailed: root.booksLoadFailed()
        onShelfToggled: id => root.toggleShelf(id)
        onShelfChosen: shelf => root.showShelf(shelf)
        onAllBooksRequested: root.showList("")
        onGroupToggled: (key, open) => root.toggleGroup(key, open)
        onGroupChosen: key => root.showGroup(key)
        onEditSmartQueryRequested: root._editSmartQuery()
        onAddBooksRequested: root.addBooks()
        onSignInRequested: root.signInRequested()
    }

    // ==== The shelves, the facets and the reloading of the models

    ShelvesAndFacets {
        id: shelvesAndFacets

        bookModel: root.bookModel
        readingModel: models.readingBooks
        browsedModel: models.browsedBooks
        uploadQueue: root.uploadQueue
        editQueue: root.editQueue
        shelvesSync: root.shelvesSync
        libraryFacets: root.libraryFacetsRestApi
        seriesSync: root.seriesSync
        online: root.online
        guest: root.guest
        browsing: root.browsing
        bookshelf: root.bookshelf
        localShelfBrowsed: root._localShelfBrowsed

        onStartRequested: root.showStart()
        onShelfFollowed: shelf => root.bookshelf = shelf
        onShelfAdded: id => root._showAddedShelf(id)
        onBookArrived: (book, localId) => root._showUploaded(book, localId)
        onRefreshRequested: root.refreshRequested()
        onShelvesOfBooksChanged: root.libraryShelvesChanged()
        onLocalBooksChanged: root.localBooksChanged()
        onSeriesBooksChanged: {
            if (sectionStack)
                sectionStack.seriesBooksChanged()
        }
    }

    // ==== The actions on a book, the dialogs and menus

    BookActions {
        id: bookActions

        booksSearch: root.booksSearchRestApi
        libraryBooks: root.libraryBooksRestApi
        lendingBooks: root.lendingBooksRestApi
        uploadQueue: root.uploadQueue

        onReadRequested: (localBookId, model) => root.startReading(localBookId, model)
        onEditRequested: (book, model) => root.editBook(book, model)
        onReviewRequested: book => root._reviewBook(book)
        onUploadsRequested: root.addBooks()
        onLibraryBookRequested: lendingBookId => root.openInLibrary(lendingBookId)
        onNotify: text => root._notify(text)
        onLibraryShelvesChanged: root.libraryShelvesChanged()
    }

    // The page's own resource, where whoever holds the page finds it.
    AddBooksDialog {
        id: addBooksDialog

        books: root.guest || !root.uploadQueue ? [] : root.uploadQueue.books
        uploading: root.uploadQueue && root.uploadQueue.uploads ? root.uploadQueue.uploads.current : -1
        progress: root.uploadQueue ? root.uploadQueue.progress : -1
        waitReasons: root.uploadQueue ? root.uploadQueue.waitReasons : ({})

        // Files chosen here, until the dialog closes: once a book of them
        // is on the shelf, the dialog has done what it was opened for and
        // goes, giving the keyboard back to what opened it (left open, the
        // keyboard stays on Select Files, where a second Enter would choose
        // again). Files that are all refused keep it open beside the notice;
        // an account's books stay listed in it while they upload.
        property bool closesWhenAdded: false

        onFilesChosen: urls => {
            closesWhenAdded = root.guest
            root.uploadQueue.add(urls)
        }
        onClosed: closesWhenAdded = false
        onRetryRequested: localId => root.uploadQueue.retry(localId)
        onRemoveRequested: localId => root.uploadQueue.remove(localId)
    }

    Connections {
        target: DataStore
        enabled: addBooksDialog.closesWhenAdded

        function onBookFileAdded(book) {
            addBooksDialog.close()
        }
    }

    ShelfDialogs {
        id: dialogs

        regularShelves: root.regularShelves
        categories: root.categories
        allCategories: root.allCategories
        filters: root.filters
        contentType: root.contentType
        online: root.online
        libraryFacets: root.libraryFacetsRestApi
        localFacets: root._localFacets
        seriesSync: root.seriesSync

        onBookEdited: (book, changes) => root.editQueue.edit(book, changes)
        onSmartQueryApplied: (query, groupBy) => root.applySmartQuery(query, groupBy)
        onSmartShelfSaved: (name, query, groupBy) => root._saveSmartShelf(name, query, groupBy)
        onEditSmartShelfRequested: shelf => root.editSmartShelf(shelf)
        onSmartShelfDeleted: shelf => {
            if (root.shelvesSync)
                root.shelvesSync.remove(shelf.id)
        }
        onShelfCreated: name => root.shelvesSync.add({ name: name })
        onFiltersApplied: filters => root.applyFilters(filters)
    }
}
