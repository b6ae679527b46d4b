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
        if (typeof librariesPage !== "undefined" && librariesPage && librariesPage.item)
            librariesPage.item.openBookById(lendingBookId)
    }

    function addBooks() {
        addBooksDialog.open()
    }

    // Only while the shelf is the page on show: under an open book the
    // reader's own keys hold (its Find searches the book). Find is the page
    // top's, beside its search bar.
    Shortcut {
        objectName: "addBooksShortcut"
        sequences: [StandardKey.Open]
        enabled: root.visible
        onActivated: root.addBooks()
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

        // The header's picture: the profile is asked for as the page opens.
        Component.onCompleted: root._loadProfile()

        AppHeader {
            id: appHeader
            objectName: "appHeader"

            Layout.fillWidth: true

            onLogoClicked: root._showShelfPage()

            navigation: [
                AppHeader.NavItem {
                    objectName: "shelfNavItem"
                    text: qsTr("Shelf")
                    active: pages.currentIndex === pageType.bookShelf
                    onClicked: root._showShelfPage()
                },
                AppHeader.NavItem {
                    objectName: "librariesNavItem"
                    text: qsTr("Libraries")
                    active: pages.currentIndex === pageType.libraries
                    onClicked: {
                        if (librariesPage.item && pages.currentIndex === pageType.libraries) {
                            librariesPage.item.showList()
                            librariesPage.item.refresh()
                        }
                        pages.currentIndex = pageType.libraries
                    }
                }
            ]

            Style.Button {
                objectName: "addBooksButton"
                text: qsTr("Add Books")
                onClicked: root.addBooks()
            }

            Style.Button {
                objectName: "signInButton"
                variant: "outline"
                text: qsTr("Sign In")
                visible: root.guest
                onClicked: root.signInRequested()
            }

            Item {
                id: offlineIndicator
                objectName: "offlineIndicator"

                implicitWidth: Theme.size.icon
                implicitHeight: Theme.size.icon
                visible: !root.online && !root.guest

                Accessible.role: Accessible.Indicator
                Accessible.name: qsTr("Offline")

                ColorImage {
                    anchors.fill: parent
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/wifi-slash-solid-full.svg"
                    sourceSize.width: Theme.size.icon
                    sourceSize.height: Theme.size.icon
                    color: offlineIndicator.ThemeScope.color.textMuted
                }

                HoverHandler {
                    id: offlineHover
                }

                ToolTip.text: qsTr("Offline: showing the books on this computer. Refresh the shelf to go online.")
                ToolTip.delay: Theme.duration.slow
                ToolTip.visible: offlineHover.hovered
            }

            IconButton {
                id: userButton
                objectName: "userMenuButton"

                size: "normal"
                flat: true
                text: qsTr("User Menu")
                icon.source: userAvatar.ready ? "" : "qrc:/qt/qml/PaperloomStyle/resources/icons/circle-user-solid.svg"
                icon.width: Theme.size.avatar
                icon.height: Theme.size.avatar
                ToolTip.visible: false
                onClicked: userMenu.open()

                UserAvatar {
                    id: userAvatar
                    objectName: "userAvatar"
                    anchors.centerIn: parent
                    width: Theme.size.avatar
                    height: Theme.size.avatar
                    source: root.guest ? "" : DataStore.settings.avatarUrl
                }

                Style.Menu {
                    id: userMenu
                    objectName: "userMenu"

                    x: userButton.width - width
                    y: userButton.height + Theme.spacing.xxs

                    Style.MenuItem {
                        objectName: "settingsMenuItem"
                        text: qsTr("Settings")
                        onTriggered: pages.currentIndex = pageType.settings
                    }
                    Style.MenuItem {
                        objectName: root.guest ? "signInMenuItem" : "signOutMenuItem"
                        text: root.guest ? qsTr("Sign In") : qsTr("Sign Out")
                        onTriggered: {
                            if (root.guest) {
                                root.signInRequested()
                            } else {
                                console.debug("Sign Out clicked")
                                root.logoutRequested()
                            }
                        }
                    }
                }
            }
        }

        StackLayout {
            id: pages
            objectName: "pages"

            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: pageType.bookShelf

            onCurrentIndexChanged: {
                if (currentIndex === pageType.libraries)
                    root._makeLibrariesPage()
            }

            Item {
                id: bookShelfPage
                objectName: "bookShelfPage"
                clip: true

                ShelfSidebar {
                    id: sidebar
                    objectName: "shelfSidebar"

                    z: 1
                    compact: root._narrow
                    contentType: root.contentType
                    section: root.section
                    width: compact ? bookShelfPage.width : implicitWidth
                    height: compact ? implicitHeight : bookShelfPage.height

                    onContentTypeChosen: type => root.chooseContentType(type)
                    onSectionChosen: chosen => root._chooseSection(chosen)
                }

                Item {
                    id: shelfMain
                    objectName: "shelfMain"

                    anchors.fill: parent
                    anchors.leftMargin: sidebar.compact ? 0 : sidebar.width + Theme.spacing.xl - Theme.spacing.l
                    anchors.topMargin: sidebar.compact ? sidebar.height : 0
                    clip: sidebar.compact
                    visible: root.section === "shelf"

                    Accessible.role: Accessible.Pane
                    Accessible.name: qsTr("Shelf Pane")

                    // One rounded corner at the top left: a larger rounded
                    // rectangle clipped to the section, its other corners
                    // falling outside.
                    Item {
                        id: sectionBackground
                        objectName: "sectionBackground"

                        x: Theme.spacing.l
                        y: booksView.item ? booksView.item.sectionY : 0
                        width: shelfMain.width - x
                        height: Math.max(0, shelfMain.height - y)
                        clip: true

                        Rectangle {
                            width: parent.width + radius
                            height: parent.height + radius
                            radius: Theme.radius.section
                            color: sectionBackground.ThemeScope.color.surface
                        }
                    }

                    Loader {
                        id: booksView
                        objectName: "booksViewLoader"

                        anchors.fill: parent
                        sourceComponent: {
                            switch (Views.viewChoice(root.browsing, root.shelves.length, root._hasBooks,
                                                     root.showsGroups)) {
                            case "shelves": return shelvesComponent
                            case "groups": return groupsComponent
                            default: return gridComponent
                            }
                        }
                    }

                    DropArea {
                        id: dropArea
                        objectName: "bookDropArea"

                        property bool _books: false

                        anchors.fill: parent

                        onEntered: drag => {
                            if (!drag.hasUrls) {
                                drag.accepted = false
                                return
                            }
                            _books = Views.hasBookFile(drag.urls)
                            drag.accepted = true
                        }
                        onDropped: drop => {
                            if (!drop.hasUrls)
                                return
                            if (root.uploadQueue)
                                root.uploadQueue.add(drop.urls)
                            drop.acceptProposedAction()
                        }

                        Rectangle {
                            objectName: "dropOverlay"

                            anchors.fill: parent
                            anchors.margins: Theme.spacing.l
                            visible: dropArea.containsDrag
                            radius: Theme.radius.section
                            color: ThemeScope.color.accentSoft
                            border.width: Theme.size.border
                            border.color: ThemeScope.color.accentBorder

                            Style.Label {
                                objectName: "dropText"
                                anchors.centerIn: parent
                                width: parent.width - 2 * Theme.spacing.l
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                textStyle: Theme.typography.subheading
                                color: ThemeScope.color.accent
                                text: Views.dropText(dropArea._books)
                            }
                        }
                    }
                }

                SeriesPage {
                    id: seriesPage
                    objectName: "seriesPage"

                    x: shelfMain.x
                    y: shelfMain.y
                    width: shelfMain.width
                    height: shelfMain.height
                    visible: root.section === "series"
                    seriesSync: root.seriesSync
                    booksSearch: root.booksSearchRestApi
                    editQueue: root.editQueue
                    online: root.online
                    contentType: root.contentType
                    pageTop: root._pageTop
                    rowDelegate: seriesRowBook
                    gridDelegate: seriesGridBook
                    pendingUploads: root.online && root.uploadQueue ? root.uploadQueue.books : []
                    onBooksLoadFailed: root.booksLoadFailed()
                }

                HighlightsPage {
                    id: highlightsPage
                    objectName: "highlightsPage"

                    x: shelfMain.x
                    y: shelfMain.y
                    width: shelfMain.width
                    height: shelfMain.height
                    visible: root.section === "highlights"
                    active: visible
                    libraryHighlights: root.libraryHighlightsRestApi
                    booksSearch: root.booksSearchRestApi
                    online: root.online
                    guest: root.guest
                    contentType: root.contentType
                    pageTop: root._pageTop
                    bookDelegate: highlightsBook
                    onStartReadingAt: (localBookId, model, highlight) => root.startReadingAt(localBookId, model, highlight)
                    onNotify: text => root._notify(text)
                }

                ReviewsPage {
                    id: reviewsPage
                    objectName: "reviewsPage"

                    x: shelfMain.x
                    y: shelfMain.y
                    width: shelfMain.width
                    height: shelfMain.height
                    visible: root.section === "reviews"
                    active: visible
                    libraryReviews: root.libraryReviewsRestApi
                    reviewsSync: root.reviewsSync
                    booksSearch: root.booksSearchRestApi
                    online: root.online
                    guest: root.guest
                    contentType: root.contentType
                    pageTop: root._pageTop
                    downloadedIds: root.downloadedIds
                    bookDelegate: reviewsBook
                    onStartReadingAt: (localBookId, model, highlight) => root.startReadingAt(localBookId, model, null)
                    onNotify: text => root._notify(text)
                }
            }

            // Made the first time the stack shows it (_makeLibrariesPage),
            // then kept with the pages it has open.
            Loader {
                id: librariesPage

                active: false

                onLoaded: {
                    item.objectName = "librariesPage"
                    item.lendingLibraries = Qt.binding(() => root.lendingLibrariesRestApi)
                    item.lendingBooks = Qt.binding(() => root.lendingBooksRestApi)
                    item.booksSearch = Qt.binding(() => root.booksSearchRestApi)
                    item.guest = Qt.binding(() => root.guest)
                    item.active = Qt.binding(() => pages.currentIndex === pageType.libraries)
                    item.pageTop = Qt.binding(() => root._pageTop)
                    item.narrow = Qt.binding(() => root._narrow)
                    item.shelfBookDelegate = loanBook
                }

                Connections {
                    target: librariesPage.item
                    ignoreUnknownSignals: true

                    function onSignInRequested() { root.signInRequested() }
                    function onLoansChanged() { root.libraryShelvesChanged() }
                    function onNotify(text) { root._notify(text) }
                }
            }

            // The place of a store page that isn't built.
            Item {
                objectName: "storePage"
            }

            Flickable {
                id: settingsPage
                objectName: "settingsPage"

                readonly property real columnWidth: Views.settingsColumnWidth(width, Theme.spacing.l)

                clip: true
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: settingsContent.implicitHeight
                ScrollBar.vertical: Style.ScrollBar {}

                onVisibleChanged: {
                    if (visible)
                        root._loadProfile()
                }

                Column {
                    id: settingsContent
                    objectName: "settingsContent"

                    x: Theme.spacing.l
                    width: settingsPage.width - 2 * Theme.spacing.l
                    topPadding: Theme.spacing.xl
                    bottomPadding: Theme.spacing.xl
                    spacing: Theme.spacing.l

                    Style.Label {
                        objectName: "settingsTitle"
                        textStyle: Theme.typography.heading
                        color: ThemeScope.color.text
                        text: qsTr("Settings")
                    }

                    Row {
                        spacing: Theme.spacing.l

                        Column {
                            objectName: "settingsFirstColumn"
                            width: settingsPage.columnWidth
                            spacing: Theme.spacing.l

                            SettingsCard {
                                id: personalInformationCard
                                objectName: "personalInformationCard"

                                property bool failed: false
                                property bool offline: false

                                title: qsTr("Personal Information")
                                visible: !root.guest

                                PersonalInformation {
                                    id: personalInformation
                                    objectName: "personalInformation"
                                    Layout.fillWidth: true
                                    visible: profile !== null
                                    onSaveRequested: changes => {
                                        saving = true
                                        root.userProfileRestApi.save(changes)
                                    }
                                }

                                LoadingDots {
                                    objectName: "profileLoading"
                                    Layout.alignment: Qt.AlignHCenter
                                    visible: personalInformation.profile === null && !personalInformationCard.failed
                                }

                                ConnectionProblem {
                                    objectName: "profileProblem"
                                    Layout.fillWidth: true
                                    visible: personalInformation.profile === null && personalInformationCard.failed
                                    offline: personalInformationCard.offline
                                    detail: qsTr("Your profile needs an internet connection.")
                                    onRetryRequested: root._loadProfile()
                                }
                            }

                            AppearanceCard {
                                objectName: "guestAppearanceCard"
                                visible: root.guest
                                stacked: settingsPage.width < Theme.size.breakpointLg
                            }
                        }

                        Column {
                            objectName: "settingsSecondColumn"
                            width: settingsPage.columnWidth
                            spacing: Theme.spacing.l

                            AppearanceCard {
                                objectName: "appearanceCard"
                                visible: !root.guest
                                stacked: settingsPage.width < Theme.size.breakpointLg
                            }

                            SettingsCard {
                                id: aboutCard
                                objectName: "aboutCard"
                                title: qsTr("About")

                                Style.Label {
                                    objectName: "appVersion"
                                    Layout.fillWidth: true
                                    textStyle: Theme.typography.value
                                    color: ThemeScope.color.text
                                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                    textFormat: Text.PlainText
                                    text: AppCapabilities.displayName + " " + AppCapabilities.versionDescription
                                }

                                RowLayout {
                                    spacing: Theme.spacing.s

                                    Style.Label {
                                        textStyle: Theme.typography.value
                                        color: ThemeScope.color.text
                                        text: qsTr("Updates:")
                                    }

                                    MenuSelect {
                                        objectName: "updateChannelSelect"
                                        options: Views.channelOptions(DataStore.settings.updateCanaryKey)
                                        currentValue: DataStore.settings.updateChannel
                                        onChosen: value => {
                                            DataStore.settings.updateChannel = value
                                            root.updateChannelChosen()
                                        }
                                    }
                                }

                                Style.Label {
                                    objectName: "updateChannelNote"
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    textStyle: Theme.typography.caption
                                    color: ThemeScope.color.textMuted
                                    wrapMode: Text.WordWrap
                                    text: Views.channelNote(DataStore.settings.updateChannel,
                                                            root.canaryUpdatesUnavailable)
                                }

                                Style.Button {
                                    objectName: "checkForUpdatesButton"
                                    variant: "outline"
                                    text: qsTr("Check for updates")
                                    Accessible.name: qsTr("Check for updates button")
                                    onClicked: root.checkForUpdatesRequested()
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The stack's pages by index, as the main window numbers them.
    QtObject {
        id: pageType

        readonly property int bookShelf: 0
        readonly property int libraries: 1
        readonly property int store: 2
        readonly property int settings: 3
    }

    // ---- The views' own functions

    // The header's logo and its Shelf item: the bookshelf's start page,
    // whatever page or section showed.
    function _showShelfPage() {
        pages.currentIndex = pageType.bookShelf
        showStart()
    }

    function _chooseSection(chosen) {
        if (chosen === "shelf") {
            showStart()
            return
        }
        const already = section === chosen
        section = chosen
        if (chosen === "highlights" && already)
            highlightsPage.refresh()
        else if (chosen === "reviews" && already)
            reviewsPage.refresh()
        else if (chosen === "series") {
            seriesPage.showList()
            if (seriesSync)
                seriesSync.sync()
        }
    }

    // The libraries page is made within the change of the stack's index, so
    // that whoever set the index can use the page in its next statement. A
    // build without the page leaves the place empty.
    function _makeLibrariesPage() {
        if (librariesPage.active)
            return
        const url = Qt.resolvedUrl("LibrariesPage.qml")
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("The libraries page is not available:", component.errorString())
            librariesPage.active = true
            return
        }
        librariesPage.active = true
        librariesPage.setSource(url, {
            lendingLibraries: lendingLibrariesRestApi,
            lendingBooks: lendingBooksRestApi,
            booksSearch: booksSearchRestApi
        })
    }

    // Asks for the profile, unless there is no account or no profile object,
    // or the form holds changes that an answer would overwrite.
    function _loadProfile() {
        if (guest || !userProfileRestApi || personalInformation.changed)
            return
        personalInformationCard.failed = false
        userProfileRestApi.request()
    }

    function _showProfile(profile) {
        const url = profile && typeof profile.avatar_url === "string" ? profile.avatar_url : ""
        DataStore.settings.avatarUrl = url
        personalInformation.avatarGenerated = userProfileRestApi.generatedAvatar(url)
        personalInformation.profile = profile
    }

    Connections {
        target: root.userProfileRestApi

        function onReady(profile) {
            personalInformationCard.failed = false
            root._showProfile(profile)
        }
        function onRequestFailed(offline) {
            if (personalInformation.profile !== null)
                return
            personalInformationCard.offline = offline
            personalInformationCard.failed = true
        }
        function onSaved(profile) {
            personalInformation.saving = false
            root._showProfile(profile)
            personalInformation.message = qsTr("Your profile is updated.")
        }
        function onSaveFailed(errors) {
            personalInformation.saving = false
            personalInformation.errors = errors
        }
    }

    Connections {
        target: DataStore.settings

        function onUserIdChanged() {
            root._loadProfile()
        }
    }

    // ---- Settings cards

    component SettingsCard: Rectangle {
        id: card

        property string title
        default property alias content: cardColumn.data

        width: parent ? parent.width : implicitWidth
        implicitWidth: cardColumn.implicitWidth + 2 * Theme.spacing.l
        implicitHeight: cardColumn.implicitHeight + 2 * Theme.spacing.l
        radius: Theme.radius.section
        color: ThemeScope.color.surface

        ColumnLayout {
            id: cardColumn

            anchors.fill: parent
            anchors.margins: Theme.spacing.l
            spacing: Theme.spacing.m

            Style.Label {
                objectName: "settingsCardTitle"
                Layout.bottomMargin: Theme.spacing.l - Theme.spacing.m
                textStyle: Theme.typography.subheading
                color: card.ThemeScope.color.text
                text: card.title
            }
        }
    }

    component AppearanceCard: SettingsCard {
        id: appearanceCard

        property bool stacked: false

        title: qsTr("Appearance")

        AppearanceOptions {
            objectName: "appearanceOptions"
            Layout.fillWidth: true
            stacked: appearanceCard.stacked
            currentValue: DataStore.settings.appearance
            onChosen: value => DataStore.settings.appearance = value
        }
    }

    // ---- The page top: Currently Reading, the title row and the filters set

    component PageTop: Item {
        id: pageTop

        property real originX: 0
        property real pageWidth: width
        property real booksGap: Theme.spacing.l
        readonly property real sectionTop: titleRow.y + titleRow.height + Theme.spacing.xs
        readonly property bool showsReading: !root.browsing && readingBooks.totalBooks > 0
        readonly property bool _smartBrowsed: root.browsedSmartQuery !== ""
        readonly property real _fixedWidth: Views.fixedRowWidth({
            back: backButton.visible ? backButton.width : 0,
            create: createShelfButton.visible ? createShelfButton.width : 0,
            smart: smartShelfActions.visible ? smartShelfActions.width : 0,
            title: titleLabel.implicitWidth,
            refresh: refreshButton.width,
            sort: sortSelect.implicitWidth,
            search: searchField.implicitWidth
        }, titleRow.spacing)

        implicitHeight: sectionTop + (selectedFilters.visible ? selectedFilters.implicitHeight : 0) + booksGap

        ContinueReadingList {
            objectName: "continueReading"
            x: pageTop.originX + Theme.spacing.l
            y: root._pageTop
            width: pageTop.pageWidth - 2 * Theme.spacing.l
            height: Theme.size.readingStrip
            visible: pageTop.showsReading
            model: readingBooks
            delegate: readingCard
        }

        RowLayout {
            id: titleRow
            objectName: "titleRow"

            x: pageTop.originX + Theme.spacing.l
            y: root._pageTop - Theme.spacing.xs
               + (pageTop.showsReading ? Theme.size.readingStrip + Theme.size.readingStripGap : 0)
            width: pageTop.pageWidth - 2 * Theme.spacing.l
            height: Theme.size.shelfHeader
            spacing: Theme.spacing.m

            IconButton {
                id: backButton
                objectName: "backButton"
                text: qsTr("Back")
                icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-left-regular.svg"
                visible: root.browsing
                onClicked: {
                    if (root.group !== "")
                        root.showGroup("")
                    else
                        root.showStart()
                }
            }

            IconButton {
                id: createShelfButton
                objectName: "createShelfButton"
                text: qsTr("Create Shelf")
                icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
                visible: !root.browsing
                onClicked: root.createShelf()
            }

            Style.Label {
                id: titleLabel
                objectName: "bookshelfTitle"
                Layout.maximumWidth: root.browsing && root.bookshelf ? Theme.size.shelfTitle : Number.POSITIVE_INFINITY
                textStyle: Theme.typography.heading
                color: ThemeScope.color.text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                text: Views.title(root.browsing, root.group, root.bookshelf)
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            IconButton {
                id: smartShelfActions
                objectName: "smartShelfActions"
                text: qsTr("More actions")
                icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-ellipsis.svg"
                visible: root.browsing && !!root.bookshelf && root.bookshelf.smart === true
                onClicked: smartShelfMenu.openFor(root.bookshelf, smartShelfActions)
            }

            IconButton {
                id: refreshButton
                objectName: "refreshButton"
                text: qsTr("Refresh Shelf")
                icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/rotate-right-solid.svg"
                onClicked: root.refresh()

                RotationAnimator {
                    objectName: "refreshTurn"
                    target: refreshButton.contentItem
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    alwaysRunToEnd: true
                    running: (!!root.bookModel && root.bookModel.isFetching) || browsedBooks.isFetching
                }
            }

            ListTabs {
                id: listTabs
                objectName: "listTabs"
                Layout.fillWidth: true
                lists: root._lists
                currentValue: root.list
                compact: Views.compactTabs(titleRow.width, pageTop._fixedWidth, tabsWidth)
                indicatorOffset: (titleRow.height - height) / 2 + Theme.spacing.xs
                opacity: pageTop._smartBrowsed ? 0 : 1
                enabled: !pageTop._smartBrowsed
                onActivated: value => root.showList(value)
            }

            MenuSelect {
                id: sortSelect
                objectName: "sortSelect"
                options: Views.sortOptions(root._sortFields, root.searchText)
                currentValue: Views.sortField(root.sort)
                marker: Views.sortMarker(root.sort)
                onChosen: value => root.chooseSort(value)
            }

            // Each view of the page has its page top; only the one on show
            // has a search bar in sight, and takes the key.
            Shortcut {
                sequences: [StandardKey.Find]
                enabled: searchField.visible
                onActivated: searchField.focusField()
            }

            BookshelfSearch {
                id: searchField
                objectName: "bookshelfSearch"
                text: root.searchText
                filtered: root.filtered
                smartQueryActive: root.browsedSmartQuery !== ""
                onSearchRequested: text => root.search(text)
                onFiltersRequested: filterDialog.open()
                onSmartQueryRequested: smartQueryDialog.openQuery(root.browsedSmartQuery, root.browsedGroupBy)

                Connections {
                    target: root
                    function onSearchTextChanged() {
                        searchField.text = root.searchText
                    }
                }
            }
        }

        SelectedFilters {
            id: selectedFilters
            objectName: "selectedFilters"
            x: pageTop.originX + 2 * Theme.spacing.l
            y: pageTop.sectionTop
            width: pageTop.pageWidth - 3 * Theme.spacing.l
            visible: root.browsing && root.filtered
            filters: root.filters
            onRemoved: (kind, value) => root.removeFilter(kind, value)
            onRemovedAll: kind => root.removeFilters(kind)
        }
    }

    Component {
        id: readingCard

        ContinueReadingCard {
            id: card

            readonly property BookActions bookActions: BookActions {
                book: card
                model: readingBooks
            }

            isForExport: false
            uploads: !root.guest
        }
    }

    // ---- Shelves view: every book, then a row per shelf

    Component {
        id: shelvesComponent

        ListView {
            id: shelvesView
            objectName: "shelvesView"

            readonly property real sectionY: headerItem ? headerItem.y - contentY + headerItem.sectionTop : 0
            property bool _atTop: true

            Accessible.name: qsTr("Shelves")
            Accessible.role: Accessible.List
            // The rows are no list to move through: the arrows belong to the
            // row whose books have the keyboard, and a key a row leaves must
            // not move a current row that nothing draws.
            keyNavigationEnabled: false
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: Style.ScrollBar {}
            model: Views.shelfRows(root.contentType, root.shelves)

            onContentYChanged: _atTop = contentY - originY < 1
            onOriginYChanged: {
                if (_atTop)
                    contentY = originY
            }

            header: PageTop {
                width: shelvesView.width
                booksGap: 0
            }

            footer: Item {
                width: shelvesView.width
                height: Theme.spacing.l
            }

            delegate: Item {
                id: shelf

                required property var modelData
                required property int index

                readonly property bool allBooks: index === 0
                readonly property bool open: allBooks || root.openShelves[modelData.id] === true
                readonly property bool smart: modelData.smart === true
                readonly property bool local: !smart && modelData.id < 0
                readonly property int count: allBooks && root.bookModel ? root.bookModel.totalBooks : -1
                readonly property BookshelfModel books: shelfBooks

                width: shelvesView.width
                height: row.height

                BookshelfModel {
                    id: shelfBooks
                    objectName: "shelfBooks:" + shelf.modelData.name

                    booksSearch: root.booksSearchRestApi
                    offline: !root.online || shelf.local
                    pendingUploads: root.online && !shelf.local && root.uploadQueue ? root.uploadQueue.books : []
                    query: !shelf.allBooks && shelf.open
                           ? root._typed(Object.assign(root._shelfQuery(shelf.modelData),
                                                       { sort: root.homeSort, per_page: 30 }))
                           : null
                    onLoadFailed: root.booksLoadFailed()
                }

                Connections {
                    target: root

                    function onRefreshRequested() {
                        if (shelfBooks.query)
                            shelfBooks.resetAndRequestBooks()
                    }
                    function onLibraryShelvesChanged() {
                        if (shelfBooks.query)
                            shelfBooks.refreshBooks()
                    }
                    function onLocalBooksChanged() {
                        if (shelfBooks.query && shelfBooks.offline)
                            shelfBooks.refreshBooks()
                    }
                }

                Rectangle {
                    x: 2 * Theme.spacing.l
                    width: row.width
                    height: Theme.size.border
                    color: shelf.ThemeScope.color.separator
                    visible: shelf.index > 0
                }

                ShelfRow {
                    id: row
                    objectName: "shelfRow:" + shelf.modelData.name

                    x: 2 * Theme.spacing.l
                    width: shelf.width - 3 * Theme.spacing.l
                    title: shelf.modelData.name
                    count: shelf.count
                    expanded: shelf.open
                    collapsible: !shelf.allBooks
                    smart: shelf.smart
                    hasMenu: shelf.smart
                    model: shelf.allBooks ? root.bookModel : shelfBooks
                    delegate: ShelfBook {
                        isForExport: false
                        width: Theme.size.bookColumn
                        bookModel: shelf.allBooks ? root.bookModel : shelfBooks
                    }
                    footer: shelf.allBooks && root.contentType !== "article" ? addBooksFooter : null

                    onToggled: root.toggleShelf(shelf.modelData.id)
                    onKeyboardEntered: shelvesView.positionViewAtIndex(shelf.index, ListView.Contain)
                    onMenuRequested: button => smartShelfMenu.openFor(shelf.modelData, button)
                    onViewAllClicked: {
                        if (shelf.allBooks)
                            root.showList("")
                        else
                            root.showShelf(shelf.modelData)
                    }
                }

                Component {
                    id: addBooksFooter

                    Item {
                        width: Theme.spacing.l + tile.width
                        height: tile.height
                        visible: !!root.bookModel && row.view.count >= root.bookModel.totalBooks

                        AddBooksTile {
                            id: tile
                            objectName: "shelfAddBooksTile"
                            x: Theme.spacing.l
                            width: Theme.size.bookColumn
                            contentType: root.contentType
                            onClicked: root.addBooks()
                        }
                    }
                }
            }
        }
    }

    // ---- Groups view: a row per group of a grouped smart query

    Component {
        id: groupsComponent

        ListView {
            id: groupsView
            objectName: "groupsView"

            readonly property real sectionY: headerItem ? headerItem.y - contentY + headerItem.sectionTop : 0

            Accessible.name: qsTr("Groups")
            Accessible.role: Accessible.List
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: Style.ScrollBar {}
            model: browsedGroups.groups

            header: PageTop {
                width: groupsView.width
                booksGap: 0
            }

            footer: Item {
                width: groupsView.width
                height: (noGroups.visible ? noGroups.implicitHeight : 0) + Theme.spacing.l

                EmptyState {
                    id: noGroups
                    objectName: "noGroups"

                    readonly property var errorLines: root._smartQueryErrorLines(browsedGroups.smartQueryErrors)

                    x: 2 * Theme.spacing.l
                    width: groupsView.width - 4 * Theme.spacing.l
                    visible: !browsedGroups.loading && groupsView.count === 0
                    lines: errorLines ? errorLines
                                      : [root.contentType === "article" ? qsTr("No articles found.")
                                                                       : qsTr("No content found.")]

                    Style.Button {
                        objectName: "editSmartQueryButton"
                        visible: browsedGroups.smartQueryErrors.length > 0
                        text: Views.emptyButtons({ bookshelf: root.bookshelf }, true).editSmartQueryText
                        onClicked: root._editSmartQuery()
                    }
                }
            }

            delegate: Item {
                id: groupItem

                required property var modelData
                required property int index

                readonly property bool open: Views.groupOpen(root.openGroups, modelData.key, index)
                readonly property BookshelfModel books: groupBooks

                width: groupsView.width
                height: groupRow.height

                BookshelfModel {
                    id: groupBooks
                    objectName: "groupBooks:" + groupItem.modelData.key

                    booksSearch: root.booksSearchRestApi
                    offline: !root.online
                    query: groupItem.open ? Views.groupQuery(root.browsingQuery, groupItem.modelData.key) : null
                    onLoadFailed: root.booksLoadFailed()
                }

                Rectangle {
                    x: 2 * Theme.spacing.l
                    width: groupRow.width
                    height: Theme.size.border
                    color: groupItem.ThemeScope.color.separator
                    visible: groupItem.index > 0
                }

                ShelfRow {
                    id: groupRow
                    objectName: "groupRow:" + groupItem.modelData.key

                    x: 2 * Theme.spacing.l
                    width: groupItem.width - 3 * Theme.spacing.l
                    title: groupItem.modelData.key
                    count: groupItem.modelData.count
                    expanded: groupItem.open
                    model: groupBooks
                    delegate: ShelfBook {
                        isForExport: false
                        width: Theme.size.bookColumn
                        bookModel: groupBooks
                    }

                    onToggled: root.toggleGroup(groupItem.modelData.key, !groupItem.open)
                    onViewAllClicked: root.showGroup(groupItem.modelData.key)
                }
            }
        }
    }

    // ---- Books grid: a run of books in equal cells

    Component {
        id: gridComponent

        GridView {
            id: grid
            objectName: "booksView"

            readonly property int columnGap: Theme.spacing.l
            readonly property int rowGap: Theme.spacing.xxl
            readonly property var _cells: Views.gridCells(width - leftMargin, {
                columnGap: columnGap,
                rowGap: rowGap,
                bookColumn: Theme.size.bookColumn,
                coverAspect: Theme.size.coverAspect,
                authorGap: Theme.spacing.xs,
                authorLine: Theme.typography.bookAuthor.lineHeight,
                titleGap: Theme.spacing.xxs,
                titleLine: Theme.typography.bookTitle.lineHeight
            })
            readonly property int columnCount: _cells.columnCount
            readonly property int columnWidth: cellWidth - columnGap
            property bool keyboardNavigation: false
            // The grid or its current book has the focus, not a control of
            // its page top (which lies inside the view).
            readonly property bool _ownFocus: activeFocus && !_inHeader(Window.activeFocusItem)

            function _inHeader(item) {
                for (let it = item; it && it !== grid; it = it.parent) {
                    if (it === headerItem)
                        return true
                }
                return false
            }
            readonly property bool loaded: !model || !model.isFetching
            readonly property real sectionY: headerItem ? headerItem.y - contentY + headerItem.sectionTop : 0
            property bool _atTop: true
            property bool addsBooks: false
            readonly property var _failed: model ? model.failed : false
            readonly property var _smartQueryErrors: model && model.smartQueryErrors ? model.smartQueryErrors : []

            Accessible.name: qsTr("Shelf Grid View")
            model: root.browsing ? browsedBooks : root.bookModel
            leftMargin: Theme.spacing.l
            bottomMargin: Theme.spacing.l - rowGap
            cellWidth: _cells.cellWidth
            cellHeight: _cells.cellHeight
            boundsBehavior: Flickable.StopAtBounds
            // Focus by Tab and by a press (Qt 6.4 items have no focusPolicy).
            activeFocusOnTab: true

            ScrollBar.vertical: Style.ScrollBar {
                parent: grid.parent
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
            }

            // Delayed: the tile's row lays the view out again at once, which
            // can load books and change the count while the value is set.
            Binding on addsBooks {
                delayed: true
                value: {
                    const shown = grid.count
                    const total = grid.model ? grid.model.totalBooks : 0
                    return Views.addsBooks(shown, total, {
                        browsing: root.browsing,
                        list: root.list,
                        bookshelf: root.bookshelf,
                        searchText: root.searchText,
                        filtered: root.filtered,
                        browsedSmartQuery: root.browsedSmartQuery,
                        contentType: root.contentType
                    })
                }
            }

            onContentYChanged: _atTop = contentY - originY < 1
            onOriginYChanged: {
                if (_atTop)
                    contentY = originY
            }

            Keys.onPressed: event => {
                // Keys that the page top's controls leave pass through here
                // too: only the grid's own are the grid's.
                if (!grid._ownFocus) {
                    // Moving through the books is not for keys typed there.
                    event.accepted = Views.isNavigationKey(event.key)
                    return
                }
                grid.keyboardNavigation = true
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    if (grid.currentItem)
                        grid.currentItem.openDetails()
                    event.accepted = true
                } else {
                    event.accepted = false
                }
            }

            PointHandler {
                onActiveChanged: {
                    if (active) {
                        grid._pressed = true
                        grid.keyboardNavigation = false
                        grid.forceActiveFocus(Qt.MouseFocusReason)
                        grid._pressed = false
                    }
                }
            }

            // Reached by the keyboard (Tab, or Back-Tab), the current book
            // shows its ring at once. Left, the grid keeps its current book
            // as the one to come back to: a control of the page top that
            // had the keyboard last would otherwise take it on the next Tab
            // into the grid, and the books could not be reached again.
            property bool _pressed: false
            onActiveFocusChanged: {
                if (activeFocus) {
                    if (!_pressed) {
                        keyboardNavigation = true
                        _currentIntoView()
                    }
                } else if (currentItem) {
                    currentItem.focus = true
                }
            }

            // The keyboard starts at the first book in sight when the current
            // one is out of it (books added later push it down) or unset.
            function _currentIntoView() {
                if (count <= 0)
                    return
                const item = currentItem
                const top = Math.max(contentY, headerItem ? headerItem.y + headerItem.height : contentY)
                if (!item || item.y < top || item.y + item.height > contentY + height) {
                    for (let y = top + 1; y < contentY + height; y += cellHeight / 2) {
                        const index = indexAt(cellWidth / 2, y)
                        if (index >= 0) {
                            currentIndex = index
                            break
                        }
                    }
                    if (currentIndex < 0)
                        currentIndex = 0
                }
                positionViewAtIndex(currentIndex, GridView.Contain)
            }

            header: PageTop {
                width: grid.width - grid.leftMargin
                originX: -grid.leftMargin
                pageWidth: grid.width
            }

            delegate: ShelfBook {
                isForExport: false
                width: grid.cellWidth
                height: grid.cellHeight - grid.rowGap
                leftInset: grid.columnGap
                bookModel: grid.model
                keyboardFocused: grid._ownFocus && grid.keyboardNavigation && GridView.isCurrentItem
            }

            footer: Item {
                width: grid.width - grid.leftMargin
                height: (emptyState.visible ? emptyState.implicitHeight : 0)
                        + Views.footerGrowth(grid.addsBooks, grid.count, grid.columnCount, grid.cellHeight, grid.rowGap)

                EmptyState {
                    id: emptyState
                    objectName: "emptyShelf"

                    readonly property var _state: ({
                        browsing: root.browsing,
                        bookshelf: root.bookshelf,
                        contentType: root.contentType,
                        guest: root.guest,
                        online: root.online
                    })
                    readonly property bool welcomes: Views.welcomes(_state)
                    readonly property var _buttons: Views.emptyButtons(_state, grid._smartQueryErrors.length > 0)

                    x: grid.columnGap
                    width: grid.width - grid.leftMargin - 2 * Theme.spacing.l
                    visible: Views.emptyVisible(grid.count, grid.loaded, grid._failed, root.online)
                    lines: Views.emptyLines(_state, grid._smartQueryErrors.length > 0
                                                    ? root._smartQueryErrorLines(grid._smartQueryErrors) : null)

                    Style.Button {
                        objectName: "editSmartQueryButton"
                        visible: emptyState._buttons.editSmartQuery
                        text: emptyState._buttons.editSmartQueryText
                        onClicked: root._editSmartQuery()
                    }
                    Style.Button {
                        objectName: "emptyShelfAddBooksButton"
                        visible: emptyState._buttons.addBooks
                        text: qsTr("Add Books")
                        onClicked: root.addBooks()
                    }
                    Style.Button {
                        objectName: "emptyShelfSignInButton"
                        variant: "secondary"
                        visible: emptyState._buttons.signIn
                        text: qsTr("Sign In")
                        onClicked: root.signInRequested()
                    }
                    Style.Button {
                        objectName: "visitStoreButton"
                        visible: emptyState._buttons.visitStore
                        text: qsTr("Visit Store")
                        onClicked: Utils.openUrlInBrowser(Views.webPage(AppCapabilities.webUrl.toString(), "/books"))
                    }
                    Style.Button {
                        objectName: "browseLibrariesButton"
                        visible: emptyState._buttons.browseLibraries
                        text: qsTr("Browse Libraries")
                        onClicked: Utils.openUrlInBrowser(Views.webPage(AppCapabilities.webUrl.toString(), "/libraries"))
                    }
                }
            }

            AddBooksTile {
                objectName: "addBooksTile"

                readonly property var _place: Views.tilePlace(grid.count, grid.columnCount, grid.cellWidth,
                                                              grid.cellHeight, grid.columnGap)

                parent: grid.contentItem
                x: _place.x
                y: _place.y
                width: grid.columnWidth
                visible: grid.addsBooks
                contentType: root.contentType
                onClicked: root.addBooks()
            }
        }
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
        // Not a role of the books' models: a shelf's card is never an export.
        isForExport: false
        // The ring follows the keyboard focus of the row or grid that holds
        // the card (the bookshelf's own grid binds its own).
        keyboardFocused: (ListView.view !== null && ListView.view.activeFocus && ListView.isCurrentItem)
                         || (GridView.view !== null && GridView.view.activeFocus && GridView.isCurrentItem)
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
