import QtQuick
import PaperloomDesktop
import Network
import Core
import Pages
import "../bookshelf.js" as Shelf

// What the bookshelf page knows of the user's library, kept current: the one
// list of shelves (those this computer keeps, the library's, those made in an
// edit), the remote ids of the books on this computer, the categories and
// the local facets. It listens to the sync queues, the service's facets and
// the data store, reloads the page's models when the books change, and
// chooses at each point between the service and the books on this computer.
// What belongs to the page's navigation (going to the start, following the
// browsed shelf, showing an upload) it reports by a signal.
Item {
    id: known

    // ---- What the page hands it

    property BookshelfModel bookModel: null
    // Currently Reading and the books of what is browsed, which it reloads.
    property BookshelfModel readingModel: null
    property BookshelfModel browsedModel: null
    property UploadQueue uploadQueue: null
    property EditQueue editQueue: null
    property ShelvesSync shelvesSync: null
    property LibraryFacets libraryFacets: null
    property SeriesSync seriesSync: null
    property bool online: false
    property bool guest: false
    property bool browsing: false
    property var bookshelf: null
    property bool localShelfBrowsed: false

    // ---- What it keeps current

    property var shelves: []
    property var libraryShelves: []
    property var downloadedIds: []
    property var categories: []
    property var allCategories: []
    property var localFacets: null
    property bool hasBooks: false

    // ---- What the page does with it

    // The browsed shelf went, or it changed (or the library gave it its id).
    signal startRequested()
    signal shelfFollowed(var shelf)
    // A shelf made with Create Shelf is kept; a book uploaded or found in the
    // library.
    signal shelfAdded(int id)
    signal bookArrived(var book, int localId)
    // The page's own signals, which it emits as the Refresh Shelf, a book
    // on other shelves or a change of the books on this computer asks.
    signal refreshRequested()
    signal shelvesOfBooksChanged()
    signal localBooksChanged()
    // After a burst of book changes, once: the series' rows load again.
    signal seriesBooksChanged()

    // ---- Functions

    // The shelves merged anew; the browsed shelf followed.
    function updateShelves() {
        const merged = Shelf.mergeShelves(shelvesSync ? shelvesSync.shelves : [], libraryShelves,
                                          editQueue ? editQueue.localShelves : [])
        if (!Shelf.sameJson(merged, shelves))
            shelves = merged
        const followed = Shelf.followShelf(bookshelf, shelves, libraryShelves)
        if (followed.action === "start")
            startRequested()
        else if (followed.action === "show")
            shelfFollowed(followed.shelf)
    }

    // The title row's Refresh Shelf.
    function refresh() {
        if (guest) {
            refreshOffline()
            return
        }
        if (bookModel.offline)
            bookModel.offline = false
        else
            bookModel.resetAndRequestBooks()
        refreshRequested()
    }

    // The books on this computer changed while the page answers from them.
    function refreshOffline() {
        bookModel.refreshBooks()
        readingModel.refreshBooks()
        if (browsing)
            browsedModel.refreshBooks()
        DataStore.requestLocalFacets(DataStore.settings.userId)
        localBooksChanged()
    }

    function requestLocalBooks() {
        const userId = DataStore.settings.userId
        DataStore.requestDownloadedBookIds(userId)
        if (!online)
            DataStore.requestLocalFacets(userId)
    }

    function requestBookshelves() {
        if (libraryFacets)
            libraryFacets.requestBookshelves()
    }

    // As the page opens, after its sorts.
    function start() {
        if (!guest)
            requestBookshelves()
        requestLocalBooks()
    }

    // What the page's refreshRequested reloads.
    function reloadForRefresh() {
        requestBookshelves()
        readingModel.refreshBooks()
        if (browsing)
            browsedModel.resetAndRequestBooks()
    }

    // What the page's libraryShelvesChanged reloads.
    function reloadForShelves() {
        bookModel.refreshBooks()
        if (browsing)
            browsedModel.refreshBooks()
    }

    onOnlineChanged: {
        if (!online)
            DataStore.requestLocalFacets(DataStore.settings.userId)
    }

    // Many books changed at once give one series refresh.
    Timer {
        id: seriesRefresh

        interval: 100
        repeat: false
        onTriggered: {
            if (known.seriesSync)
                known.seriesSync.refresh()
            known.seriesBooksChanged()
        }
    }

    // Offline, a burst of book changes reloads the page once, after the last.
    Timer {
        id: offlineRefresh

        interval: 100
        repeat: false
        onTriggered: {
            if (!known.online)
                known.refreshOffline()
        }
    }

    Connections {
        target: known.bookModel

        function onPageLoaded() {
            known.hasBooks = known.bookModel.totalBooks > 0
        }
    }

    Connections {
        target: known.uploadQueue
        ignoreUnknownSignals: true

        function onUploaded(book, localId) {
            known.bookModel.refreshBooks()
            known.requestBookshelves()
            if (known.browsing)
                known.browsedModel.refreshBooks()
            known.bookArrived(book, localId)
        }

        function onFoundInLibrary(book, localId) {
            known.bookModel.refreshBooks()
            known.bookArrived(book, localId)
        }
    }

    Connections {
        target: known.editQueue
        ignoreUnknownSignals: true

        function onSaved(book, sent) {
            if (sent && typeof sent === "object" && sent.hasOwnProperty("bookshelves"))
                known.shelvesOfBooksChanged()
        }

        function onShelvesAdded() {
            known.requestBookshelves()
        }

        function onLocalShelvesChanged() {
            known.updateShelves()
        }
    }

    Connections {
        target: known.shelvesSync
        ignoreUnknownSignals: true

        function onShelvesChanged() {
            known.updateShelves()
        }

        function onAdded(id) {
            known.shelfAdded(id)
        }
    }

    Connections {
        target: known.libraryFacets
        ignoreUnknownSignals: true

        function onBookshelvesReady(bookshelves) {
            known.libraryShelves = Shelf.regularShelves(bookshelves)
            known.updateShelves()
        }

        function onCategoriesReady(categories) {
            known.categories = Shelf.namedByName(categories)
        }

        function onAllCategoriesReady(categories) {
            known.allCategories = Shelf.namedByName(categories)
        }
    }

    Connections {
        target: DataStore

        function onDownloadedBookIdsReady(userId, remoteIds) {
            if (userId !== DataStore.settings.userId)
                return
            known.downloadedIds = Array.from(remoteIds).sort((a, b) => a - b)
        }

        function onBookUpdatedInDb() {
            DataStore.requestDownloadedBookIds(DataStore.settings.userId)
            seriesRefresh.restart()
            if (!known.online) {
                offlineRefresh.restart()
                return
            }
            known.localBooksChanged()
            if (known.browsing && known.localShelfBrowsed)
                known.browsedModel.refreshBooks()
        }

        function onPendingUploadsReady(userId) {
            if (!known.online && userId === DataStore.settings.userId)
                offlineRefresh.restart()
        }

        function onLocalFacetsReady(userId, facets) {
            if (userId !== DataStore.settings.userId || known.online)
                return
            known.localFacets = facets
            known.libraryShelves = Shelf.regularShelves(facets ? facets.bookshelves : [])
            known.updateShelves()
            known.categories = Array.from(facets && facets.categories ? facets.categories : [])
        }
    }

    Connections {
        target: DataStore.settings

        function onUserIdChanged() {
            known.requestLocalBooks()
        }
    }
}
