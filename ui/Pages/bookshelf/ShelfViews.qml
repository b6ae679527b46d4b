import QtQuick
import Network
import Pages

// The three views of books the shelf area shows, as components the page hands
// to its sections, each headed by the page top: the start page's rows, a
// grouped smart query's rows and the grid. It hands each view and its page
// top what they show of the page's state and reports what the user chose; the
// page decides what that does.
//
// In:  the page's state (what is browsed, its sort, search and filters, the
//      shelves and groups open), its models (bookModel, readingBooks,
//      browsedBooks, browsedGroups), actions, booksSearch, online, guest,
//      pendingUploads, contentTop; resetBooks(), refreshBooks() and
//      localBooksChanged(), heard by the shelves' rows.
// Out: shelvesView, groupsView, booksGrid; errorLines(errors); the requests
//      below.
QtObject {
    id: views

    // ---- What the page hands them

    property BookActions actions: null
    // Every book, as the start page shows it, and the page's own models.
    property BookshelfModel bookModel: null
    property BookshelfModel readingBooks: null
    property BookshelfModel browsedBooks: null
    property BookshelfGroups browsedGroups: null

    property bool browsing: false
    property string list: ""
    property var bookshelf: null
    property string group: ""
    property string browsedSmartQuery: ""
    property var browsingQuery: null
    property var lists: []
    property var sortFields: []
    property string sort: ""
    property string homeSort: ""
    property string searchText: ""
    property bool filtered: false
    property var filters: ({})
    property var shelves: []
    property var openShelves: ({})
    property var openGroups: ({})
    property string contentType: ""
    property BooksSearch booksSearch: null
    property bool online: false
    property bool guest: false
    // The books added here that the service does not have yet.
    property var pendingUploads: []
    // Where the page's content starts under the header.
    property real contentTop: 0

    // ---- What the views report

    signal backRequested()
    signal createShelfRequested()
    signal smartShelfMenuRequested(var shelf, Item button)
    signal refreshClicked()
    signal listChosen(string value)
    signal sortChosen(string field)
    signal searchRequested(string text)
    signal filtersRequested()
    signal smartQueryRequested()
    signal filterRemoved(string kind, var value)
    signal filtersRemoved(string kind)
    signal booksLoadFailed()
    signal shelfToggled(var id)
    signal shelfChosen(var shelf)
    signal allBooksRequested()
    signal groupToggled(var key, bool open)
    signal groupChosen(var key)
    signal editSmartQueryRequested()
    signal addBooksRequested()
    signal signInRequested()

    // Said by the page, heard by the open shelves of the start page: load
    // anew from the first page, load the first page again keeping the rows,
    // or (for the shelves answered from this computer) the books here changed.
    signal resetBooks()
    signal refreshBooks()
    signal localBooksChanged()

    // What a view says of a smart query that cannot be read, or null.
    function errorLines(errors) {
        if (!errors || errors.length === 0)
            return null
        return [qsTr("This smart query can't be read."), SmartQueryText.errorIn(errors[0], browsedSmartQuery)]
    }

    // ---- The views

    readonly property Component pageTop: Component {
        PageTop {
            browsing: views.browsing
            group: views.group
            bookshelf: views.bookshelf
            browsedSmartQuery: views.browsedSmartQuery
            lists: views.lists
            list: views.list
            sortFields: views.sortFields
            sort: views.sort
            searchText: views.searchText
            filtered: views.filtered
            filters: views.filters
            contentTop: views.contentTop
            refreshing: (!!views.bookModel && views.bookModel.isFetching)
                        || (!!views.browsedBooks && views.browsedBooks.isFetching)
            guest: views.guest
            currentlyReading: views.readingBooks
            actions: views.actions

            onBackRequested: views.backRequested()
            onCreateShelfRequested: views.createShelfRequested()
            onSmartShelfMenuRequested: (shelf, button) => views.smartShelfMenuRequested(shelf, button)
            onRefreshClicked: views.refreshClicked()
            onListChosen: value => views.listChosen(value)
            onSortChosen: field => views.sortChosen(field)
            onSearchRequested: text => views.searchRequested(text)
            onFiltersRequested: views.filtersRequested()
            onSmartQueryRequested: views.smartQueryRequested()
            onFilterRemoved: (kind, value) => views.filterRemoved(kind, value)
            onFiltersRemoved: kind => views.filtersRemoved(kind)
        }
    }

    readonly property Component shelvesView: Component {
        ShelvesView {
            id: shelvesList

            pageTop: views.pageTop
            actions: views.actions
            bookModel: views.bookModel
            shelves: views.shelves
            openShelves: views.openShelves
            contentType: views.contentType
            homeSort: views.homeSort
            booksSearch: views.booksSearch
            online: views.online
            pendingUploads: views.pendingUploads

            onBooksLoadFailed: views.booksLoadFailed()
            onShelfToggled: id => views.shelfToggled(id)
            onSmartShelfMenuRequested: (shelf, button) => views.smartShelfMenuRequested(shelf, button)
            onAllBooksRequested: views.allBooksRequested()
            onShelfChosen: shelf => views.shelfChosen(shelf)
            onAddBooksRequested: views.addBooksRequested()

            Connections {
                target: views

                function onResetBooks() { shelvesList.resetBooks() }
                function onRefreshBooks() { shelvesList.refreshBooks() }
                function onLocalBooksChanged() { shelvesList.localBooksChanged() }
            }
        }
    }

    readonly property Component groupsView: Component {
        GroupsView {
            pageTop: views.pageTop
            actions: views.actions
            groups: views.browsedGroups
            errorLines: views.errorLines(views.browsedGroups.smartQueryErrors)
            openGroups: views.openGroups
            browsingQuery: views.browsingQuery
            bookshelf: views.bookshelf
            contentType: views.contentType
            booksSearch: views.booksSearch
            online: views.online

            onBooksLoadFailed: views.booksLoadFailed()
            onGroupToggled: (key, open) => views.groupToggled(key, open)
            onGroupChosen: key => views.groupChosen(key)
            onEditSmartQueryRequested: views.editSmartQueryRequested()
        }
    }

    readonly property Component booksGrid: Component {
        BooksGrid {
            id: grid

            pageTop: views.pageTop
            actions: views.actions
            model: views.browsing ? views.browsedBooks : views.bookModel
            browsing: views.browsing
            list: views.list
            bookshelf: views.bookshelf
            searchText: views.searchText
            filtered: views.filtered
            browsedSmartQuery: views.browsedSmartQuery
            contentType: views.contentType
            guest: views.guest
            online: views.online
            errorLines: views.errorLines(grid.smartQueryErrors)

            onEditSmartQueryRequested: views.editSmartQueryRequested()
            onAddBooksRequested: views.addBooksRequested()
            onSignInRequested: views.signInRequested()
        }
    }
}
