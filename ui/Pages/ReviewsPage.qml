import QtQuick
import QtQuick.Layouts
import PaperloomStyle
import PaperloomDesktop
import Network
import Controls
import Themes

// The user's reviews beside the bookshelf's sidebar: a title row with a sort
// and a search, then one card per review with its book, a page at a time as
// the user asks for more. Online they are the service's, those written here
// and not uploaded yet first; offline (and for a guest) those kept here. The
// review of a book on this computer, or of one not uploaded yet, is kept in
// the database and sent by the reviews sync; any other goes to the service
// at once, and a refusal reloads the list and is told.
Item {
    id: root

    required property LibraryReviews libraryReviews
    // The reviews sync of the main window: syncBooks(remoteIds), sendPending().
    required property QtObject reviewsSync
    required property BooksSearch booksSearch
    property bool online: true
    property bool guest: false
    property string contentType: ""
    property real pageTop: Theme.spacing.xl
    property bool active: false
    // The remote ids of the books on this computer.
    property var downloadedIds: []
    property Component bookDelegate: null
    readonly property alias bookModel: openedBook

    property string searchText: ""
    // The kept sort, read once as the page is made.
    property string sort: _keptSort()
    property string searchSort: ""

    readonly property var _sortFields: [
        { value: "relevance", text: qsTr("Relevance"), direction: "desc" },
        { value: "added_at", text: qsTr("Date Added"), direction: "desc" },
        { value: "author", text: qsTr("Author"), direction: "asc" },
        { value: "title", text: qsTr("Title"), direction: "asc" },
        { value: "rating", text: qsTr("Rating"), direction: "desc" }
    ]
    readonly property string _sort: searchText !== "" ? (searchSort !== "" ? searchSort : "relevance-desc") : sort
    readonly property var _query: {
        const q = { query: searchText, sort: _sort }
        if (contentType !== "")
            q.types = [contentType]
        return q
    }

    // The book being opened: { local, bookRemoteId }.
    property var _opening: null
    // Books whose review this page sent itself, by remote book id.
    property var _saving: ({})
    // Reviews this page deleted on the service itself, by remote id.
    property var _removing: ({})
    // The review being opened from a book's details: { target, title }.
    property var _reviewing: null
    // Positive and growing; the reviews sync's ids are negative.
    property real _reviewRequestId: 0
    // What waits for the database to open, each with its own handler.
    property var _readyHandlers: []

    signal startReadingAt(int localBookId, BookSearchModel model, var highlight)
    signal notify(string text)

    // At most one reload per turn of the event loop.
    function refresh() {
        Qt.callLater(root._refreshNow)
    }

    function _refreshNow() {
        if (active)
            reviews.load(_query)
    }

    function _keptSort() {
        const kept = DataStore.settings.bookshelfSort("reviews")
        return kept ? kept : "added_at-desc"
    }

    function chooseSort(field) {
        const parts = _sort.split("-")
        const current = parts[0]
        const direction = parts.length > 1 ? parts[1] : ""
        let next
        if (field === current && field !== "relevance") {
            next = field + "-" + (direction === "asc" ? "desc" : "asc")
        } else {
            const known = _sortFields.find(f => f.value === field)
            next = field + "-" + (known ? known.direction : "desc")
        }
        if (searchText !== "") {
            searchSort = next
            return
        }
        sort = next
        DataStore.settings.setBookshelfSort("reviews", sort)
    }

    function open(bookLocalId, bookRemoteId, onComputer) {
        if (!onComputer && (!online || bookRemoteId <= 0))
            return
        _opening = { local: onComputer, bookRemoteId: bookRemoteId }
        if (onComputer)
            _find({ local_ids: [bookLocalId], per_page: 1 }, true)
        else
            _find({ ids: [bookRemoteId], per_page: 1 }, false)
    }

    function reviewBook(bookLocalId, bookRemoteId, onComputer, title) {
        if (!onComputer && (bookRemoteId <= 0 || !online))
            return
        const target = {
            localBookId: -1, remoteId: -1, bookLocalId: bookLocalId, bookRemoteId: bookRemoteId,
            bookOnComputer: onComputer, addedAt: ""
        }
        _reviewing = { target: target, title: title }
        _reviewRequestId = _reviewRequestId + 1
        const userId = DataStore.settings.userId
        const requestId = _reviewRequestId
        if (online && bookRemoteId > 0)
            libraryReviews.searchBooks(requestId, userId, [bookRemoteId])
        else
            _whenReady(() => DataStore.requestBookReview(userId, bookLocalId, requestId))
    }

    function _whenReady(action) {
        if (DataStore.ready) {
            action()
            return
        }
        const handler = function () {
            DataStore.readyChanged.disconnect(handler)
            root._readyHandlers = root._readyHandlers.filter(h => h !== handler)
            root._whenReady(action)
        }
        _readyHandlers = _readyHandlers.concat([handler])
        DataStore.readyChanged.connect(handler)
    }

    function _syncKept() {
        if (active && online)
            reviewsSync.syncBooks(Array.from(downloadedIds || []))
    }

    function _find(query, local) {
        openedBook.query = null
        openedBook.offline = local
        openedBook.query = query
    }

    function _edit(target, title, text, rating) {
        reviewDialog.target = target
        reviewDialog.bookTitle = title
        reviewDialog.text = text
        reviewDialog.rating = rating
        reviewDialog.active = true
    }

    function _keptBookId(target) {
        if (target.localBookId > 0)
            return target.localBookId
        if (target.bookLocalId > 0 && (target.bookOnComputer || target.bookRemoteId <= 0))
            return target.bookLocalId
        return -1
    }

    function _with(map, key, on) {
        const copy = Object.assign({}, map)
        if (on)
            copy[key] = true
        else
            delete copy[key]
        return copy
    }

    function _save(target, text, rating) {
        const fields = { text: text !== "" ? text : null, rating: rating > 0 ? rating : null }
        const kept = _keptBookId(target)
        const shown = kept > 0 ? Object.assign({ local_book_id: kept }, fields) : fields
        reviews.updateReview(target.localBookId, target.remoteId, shown)
        if (kept > 0) {
            const review = Object.assign({}, fields)
            if (target.remoteId > 0) {
                review.id = target.remoteId
                review.added_at = target.addedAt
            }
            DataStore.saveReview(kept, review)
            if (reviewDialog.waiter)
                KeptChanges.wait(reviewDialog.waiter, ["review"], { localBookId: kept })
            if (online)
                reviewsSync.sendPending()
            if (target.remoteId <= 0)
                refresh()
        } else if (target.bookRemoteId > 0) {
            _saving = _with(_saving, String(target.bookRemoteId), true)
            libraryReviews.save(DataStore.settings.userId, target.bookRemoteId, fields)
        }
    }

    function _delete(target) {
        reviews.removeReview(target.localBookId, target.remoteId)
        const kept = _keptBookId(target)
        if (kept > 0) {
            DataStore.removeReview(kept, target.remoteId)
            if (online)
                reviewsSync.sendPending()
        } else if (target.remoteId > 0) {
            _removing = _with(_removing, String(target.remoteId), true)
            libraryReviews.remove(DataStore.settings.userId, target.remoteId)
        }
    }

    // Loading, then the kept reviews' sync, once per turn of the event loop
    // whatever changed in it.
    function _shown() {
        refresh()
        Qt.callLater(root._syncKept)
    }

    onSearchTextChanged: searchSort = ""
    on_QueryChanged: refresh()
    onActiveChanged: _shown()
    onOnlineChanged: _shown()
    Component.onCompleted: _shown()
    Component.onDestruction: {
        for (const h of _readyHandlers)
            DataStore.readyChanged.disconnect(h)
    }

    BookshelfModel {
        id: openedBook
        booksSearch: root.booksSearch
        offline: true
        query: null

        onPageLoaded: {
            const opening = root._opening
            if (!opening)
                return
            const found = openedBook.rowCount() > 0
            if (opening.local && found) {
                root._opening = null
                const localId = openedBook.data(openedBook.index(0, 0), BookSearchModel.LocalIdRole)
                root.startReadingAt(localId, openedBook, null)
            } else if (opening.local) {
                if (root.online && opening.bookRemoteId > 0) {
                    root._opening = { local: false, bookRemoteId: opening.bookRemoteId }
                    root._find({ ids: [opening.bookRemoteId], per_page: 1 }, false)
                } else {
                    root._opening = null
                }
            } else {
                root._opening = null
                const card = found ? detailsBook.itemAt(0) : null
                if (card && card instanceof BookItem)
                    card.openDetails()
            }
        }
        onLoadFailed: root._opening = null
    }

    Item {
        width: 0
        height: 0
        clip: true

        Repeater {
            id: detailsBook
            model: root.bookDelegate ? openedBook : null
            delegate: root.bookDelegate
        }
    }

    RowLayout {
        id: titleRow
        x: Theme.spacing.l
        y: root.pageTop - Theme.spacing.xs
        width: root.width - 2 * Theme.spacing.l
        height: Theme.size.shelfHeader
        spacing: Theme.spacing.m

        Label {
            objectName: "reviewsTitle"
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth)
            textStyle: Theme.typography.heading
            color: root.ThemeScope.color.text
            elide: Text.ElideRight
            text: qsTr("Reviews")
            Accessible.role: Accessible.Heading
        }

        Item {
            Layout.fillWidth: true
        }

        MenuSelect {
            objectName: "reviewsSortSelect"
            options: root._sortFields.filter(f => f.value !== "relevance" || root.searchText !== "")
                                     .map(f => ({ value: f.value, text: f.text }))
            currentValue: root._sort.split("-")[0]
            marker: root._sort.endsWith("-asc") ? "\u00a0\u2191" : "\u00a0\u2193"
            onChosen: value => root.chooseSort(value)
        }

        BookshelfSearch {
            objectName: "reviewsSearch"
            filtersShown: false
            placeholderText: qsTr("Find a review...")
            // Smart queries search books, not these lists.
            smartQueryShown: false
            onSearchRequested: text => root.searchText = text.trim()
        }
    }

    LibraryReviewsModel {
        id: reviews

        onPageRequested: (page, requestId, query) => {
            if (root.online) {
                root.libraryReviews.search(requestId, page, query)
            } else {
                root._whenReady(() => DataStore.searchLocalReviews(DataStore.settings.userId, query, page, requestId))
            }
        }
    }

    ListView {
        id: reviewsView
        objectName: "reviewsView"
        x: Theme.spacing.l
        y: titleRow.y + titleRow.height + Theme.spacing.xs
        width: root.width - x
        height: Math.max(0, root.height - y)
        clip: true
        spacing: Theme.spacing.m
        bottomMargin: Theme.spacing.l
        boundsBehavior: Flickable.StopAtBounds
        model: reviews
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Reviews")

        ScrollBar.vertical: ScrollBar {}

        footer: Item {
            width: reviewsView.width - Theme.spacing.l
            height: loadMore.visible ? loadMore.height + Theme.spacing.m
                                     : (reviews.isFetching && reviewsView.count === 0 ? Theme.size.shelfHeader : 0)

            LoadingDots {
                anchors.centerIn: parent
                visible: reviews.isFetching && reviewsView.count === 0
            }

            Button {
                id: loadMore
                objectName: "reviewsLoadMore"
                anchors.horizontalCenter: parent.horizontalCenter
                y: Theme.spacing.m
                size: "small"
                leftPadding: Theme.size.loadMorePadding
                rightPadding: Theme.size.loadMorePadding
                text: qsTr("Load More")
                loading: reviews.isFetching
                visible: reviews.hasMore && reviewsView.count > 0
                onClicked: reviews.loadMore()
            }
        }

        delegate: ReviewCard {
            id: card

            required property int index
            required property int localBookId
            required property int remoteId
            required property var review
            required property int bookLocalId
            required property int bookRemoteId
            required property bool bookOnComputer
            readonly property var target: ({
                localBookId: localBookId,
                remoteId: remoteId,
                bookLocalId: bookLocalId,
                bookRemoteId: bookRemoteId,
                bookOnComputer: bookOnComputer,
                addedAt: review && review.added_at ? String(review.added_at) : ""
            })

            objectName: "review:" + index
            width: reviewsView.width - Theme.spacing.l

            onOpenRequested: root.open(card.bookLocalId, card.bookRemoteId, card.bookOnComputer)
            onEditRequested: root._edit(card.target, card.bookTitle, card.text, card.rating)
            onDeleteRequested: {
                deleteDialog.target = card.target
                deleteDialog.open()
            }
        }

        EmptyState {
            objectName: "noReviews"
            parent: reviewsView.contentItem
            y: reviewsView.headerItem ? reviewsView.headerItem.y + reviewsView.headerItem.height : 0
            width: reviewsView.width - Theme.spacing.l
            visible: reviewsView.count === 0 && reviews.loaded && !reviews.isFetching
            lines: [
                root.searchText !== "" ? qsTr("No reviews found.")
                    : (root.online || root.guest ? qsTr("No reviews at the moment.")
                                                  : qsTr("No reviews available offline."))
            ]
        }
    }

    ReviewDialog {
        id: reviewDialog
        property var target: null

        onSubmitted: (text, rating) => {
            if (target)
                root._save(target, text, rating)
        }
    }

    ConfirmationDialog {
        id: deleteDialog
        objectName: "deleteReviewDialog"
        property var target: null
        title: qsTr("Delete Review")
        mainText: qsTr("Are you sure you want to delete the review?")

        onAccepted: {
            if (target)
                root._delete(target)
        }
    }

    Connections {
        target: root.libraryReviews

        function onFound(requestId, found, page, perPage, total) {
            DataStore.storeReviewsFromSearch(DataStore.settings.userId, found, reviews.query,
                                             page, perPage, total, requestId)
        }
        function onSearchFailed(requestId) {
            reviews.pageFailed(requestId)
        }
        function onBooksReviewsFound(requestId, userId, bookIds, found) {
            if (requestId !== root._reviewRequestId || !root._reviewing)
                return
            DataStore.storeBooksReviews(userId, Array.from(bookIds), found, requestId)
        }
        function onBooksReviewsFailed(requestId, userId) {
            if (requestId !== root._reviewRequestId || !root._reviewing)
                return
            const target = root._reviewing.target
            if (target.bookOnComputer && target.bookLocalId > 0) {
                root._whenReady(() => DataStore.requestBookReview(userId, target.bookLocalId, requestId))
            } else {
                root._reviewing = null
                root.notify(qsTr("The review couldn't be opened. Try again when you're online."))
            }
        }
        function onSaved(userId, bookId, review, fields) {
            const key = String(bookId)
            if (!root._saving[key])
                return
            root._saving = root._with(root._saving, key, false)
            if (userId === DataStore.settings.userId)
                root.refresh()
        }
        function onNotSaved(userId, bookId, fields, refused) {
            const key = String(bookId)
            if (!root._saving[key])
                return
            root._saving = root._with(root._saving, key, false)
            if (userId !== DataStore.settings.userId)
                return
            root.refresh()
            root.notify(qsTr("The review wasn't saved. Try again when you're online."))
        }
        function onRemoved(userId, id) {
            root._removing = root._with(root._removing, String(id), false)
        }
        function onNotRemoved(userId, id) {
            const key = String(id)
            if (!root._removing[key])
                return
            root._removing = root._with(root._removing, key, false)
            if (userId !== DataStore.settings.userId)
                return
            root.refresh()
            root.notify(qsTr("The review wasn't deleted. Try again when you're online."))
        }
    }

    Connections {
        target: DataStore

        // A review the library did not keep (or did not remove) is not
        // shown as kept: the list goes back to what the library holds.
        function onChangeNotKept(what) {
            if (what === "review" || what === "review removal")
                root.refresh()
        }
        function onReviewsPageReady(found, page, perPage, total, requestId) {
            reviews.addPage(found, page, perPage, total, requestId)
        }
        function onBooksReviewsReady(userId, requestId, found) {
            if (requestId !== root._reviewRequestId || !root._reviewing || userId !== DataStore.settings.userId)
                return
            const reviewing = root._reviewing
            root._reviewing = null
            const review = found && found.length > 0 ? found[0] : null
            const target = Object.assign({}, reviewing.target)
            if (review) {
                target.localBookId = review.local_book_id !== undefined && review.local_book_id !== null
                                     ? review.local_book_id : -1
                target.remoteId = review.id !== undefined && review.id !== null ? review.id : -1
                target.addedAt = review.added_at ? String(review.added_at) : ""
            }
            root._edit(target, reviewing.title,
                       review && review.text ? String(review.text) : "",
                       review && review.rating ? Number(review.rating) : 0)
        }
    }
}
