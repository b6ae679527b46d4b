import QtQuick
import QtQuick.Layouts
import PaperloomDesktop
import Network
import Controls
import Core
import Themes
import Pages
import PaperloomStyle as Style

// The stack under the application header, numbered as the main window's
// page types: the bookshelf (the sidebar beside the section it chose: the
// shelf area with its view of books, or the series, highlights or reviews),
// the libraries page, the place of the store and the settings; the pages of
// the sections, of the libraries and a guest's settings are made the first
// time they show. It also holds the book cards the sections take, each
// carrying the page's actions on a book. The shelf area shows the view of
// books the page chose, from the components the page hands it.
StackLayout {
    id: pages
    objectName: "pages"

    // ---- What the page hands it

    // The views of books and which of them shows ("shelves", "groups" or
    // the grid).
    property Component shelvesView: null
    property Component groupsView: null
    property Component booksGrid: null
    property string view: ""
    // Whether the shelf area shows what it holds: held back at first until
    // the books to show have come, so that it never shows the empty shelf
    // or a page top that moves down as Currently Reading arrives.
    property bool booksShown: true

    property BookActions actions: null
    property string section: "shelf"
    property string contentType: ""
    property bool online: false
    property bool guest: false
    property bool narrow: false
    property real pageTop: 0
    property var pendingUploads: []
    property var downloadedIds: []
    property BooksSearch booksSearch: null
    property SeriesSync seriesSync: null
    property EditQueue editQueue: null
    property LibraryHighlights libraryHighlights: null
    property LibraryReviews libraryReviews: null
    property ReviewsSync reviewsSync: null
    property LendingLibraries lendingLibraries: null
    property LendingBooks lendingBooks: null
    property UserProfile userProfile: null
    property bool canaryUpdatesUnavailable: false

    // ---- What it gives back

    // The stack's pages by index, as the main window numbers them.
    readonly property int bookShelfIndex: 0
    readonly property int librariesIndex: 1
    readonly property int storeIndex: 2
    readonly property int settingsIndex: 3

    // The view of books the shelf area shows (the start page's rows, a
    // smart query's groups or the grid), while it is made.
    readonly property Item currentBooksView: booksView.item

    // The book cards by name, for whoever holds the page but not its ids.
    readonly property var bookDelegates: ({
        seriesRowBook: seriesRowBook,
        highlightsBook: highlightsBook,
        loanBook: loanBook,
        reviewsBook: reviewsBook,
        seriesGridBook: seriesGridBook
    })

    signal contentTypeChosen(string type)
    signal sectionChosen(string chosen)
    signal filesDropped(var urls)
    signal booksLoadFailed()
    signal startReadingAt(int localBookId, BookSearchModel model, var highlight)
    signal notify(string text)
    signal signInRequested()
    signal loansChanged()
    signal checkForUpdatesRequested()
    signal updateChannelChosen()

    // ---- Functions

    // A section's page not made yet has nothing to show again or to reload:
    // it starts on its list and loads what it shows as it is made.
    function showSeriesList() {
        if (seriesPage.item)
            seriesPage.item.showList()
    }

    function seriesBooksChanged() {
        if (seriesPage.item)
            seriesPage.item.localBooksChanged()
    }

    function refreshHighlights() {
        if (highlightsPage.item)
            highlightsPage.item.refresh()
    }

    function refreshReviews() {
        if (reviewsPage.item)
            reviewsPage.item.refresh()
    }

    function reviewBook(book) {
        reviewsPage.active = true
        reviewsPage.item.reviewBook(book.localId, book.remoteId, book.path !== "", book.title)
    }

    // The profile gives the header its picture, so an account's settings
    // page is made as the shelf opens; a guest's, which has no profile to
    // ask for, the first time it shows.
    function loadProfile() {
        if (!guest && userProfile)
            settingsPage.active = true
        if (settingsPage.item)
            settingsPage.item.loadProfile()
    }

    // The settings, the keys on their first control: chosen from the user
    // menu, the page is heard as it shows, and the menu leaves the keys
    // there rather than on its button. By the keys, with the control's ring.
    function showSettings() {
        currentIndex = settingsIndex
        const page = settingsPage.item
        if (!page || !page.visible)
            return
        const first = page.nextItemInFocusChain(true)
        for (let at = first; at; at = at.parent) {
            if (at === page) {
                first.forceActiveFocus(Style.PopupKeys.lastInputByKeys() ? Qt.TabFocusReason : Qt.OtherFocusReason)
                return
            }
        }
    }

    // Again on the libraries page, its list of libraries anew.
    function showLibraries() {
        if (librariesPage.item && currentIndex === librariesIndex) {
            librariesPage.item.showList()
            librariesPage.item.refresh()
        }
        currentIndex = librariesIndex
    }

    function openLibraryBook(lendingBookId) {
        currentIndex = librariesIndex
        if (librariesPage.item)
            librariesPage.item.openBookById(lendingBookId)
    }

    // The libraries page is made within the change of the stack's index, so
    // that whoever set the index can use the page in its next statement. A
    // build without the page leaves the place empty.
    function _makeLibrariesPage() {
        if (librariesPage.active)
            return
        const url = Qt.resolvedUrl("../LibrariesPage.qml")
        const component = Qt.createComponent(url)
        if (component.status !== Component.Ready) {
            console.warn("The libraries page is not available:", component.errorString())
            librariesPage.active = true
            return
        }
        librariesPage.active = true
        librariesPage.setSource(url, {
            lendingLibraries: lendingLibraries,
            lendingBooks: lendingBooks,
            booksSearch: booksSearch
        })
    }

    currentIndex: bookShelfIndex

    onCurrentIndexChanged: {
        if (currentIndex === librariesIndex)
            _makeLibrariesPage()
        else if (currentIndex === settingsIndex)
            settingsPage.active = true
    }

    Item {
        id: bookShelfPage
        objectName: "bookShelfPage"
        clip: true

        ShelfSidebar {
            id: sidebar
            objectName: "shelfSidebar"

            z: 1
            compact: pages.narrow
            contentType: pages.contentType
            section: pages.section
            width: compact ? bookShelfPage.width : implicitWidth
            height: compact ? implicitHeight : bookShelfPage.height

            onContentTypeChosen: type => pages.contentTypeChosen(type)
            onSectionChosen: chosen => pages.sectionChosen(chosen)
        }

        Item {
            id: shelfMain
            objectName: "shelfMain"

            anchors.fill: parent
            anchors.leftMargin: sidebar.compact ? 0 : sidebar.width + Theme.spacing.xl - Theme.spacing.l
            anchors.topMargin: sidebar.compact ? sidebar.height : 0
            clip: sidebar.compact
            visible: pages.section === "shelf"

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
                opacity: pages.booksShown ? 1 : 0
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
                opacity: pages.booksShown ? 1 : 0
                sourceComponent: {
                    switch (pages.view) {
                    case "shelves": return pages.shelvesView
                    case "groups": return pages.groupsView
                    default: return pages.booksGrid
                    }
                }
            }

            BookDropArea {
                anchors.fill: parent
                onFilesDropped: urls => pages.filesDropped(urls)
            }
        }

        // The series, highlights and reviews lie over the shelf area; each
        // page is made the first time its section shows and kept from then
        // on, so that a shelf opened only to read a book never builds them.
        SectionPage {
            id: seriesPage
            area: shelfMain
            shown: pages.section === "series"
            sourceComponent: SeriesPage {
                objectName: "seriesPage"
                seriesSync: pages.seriesSync
                booksSearch: pages.booksSearch
                editQueue: pages.editQueue
                online: pages.online
                contentType: pages.contentType
                pageTop: pages.pageTop
                rowDelegate: seriesRowBook
                gridDelegate: seriesGridBook
                pendingUploads: pages.pendingUploads
                onBooksLoadFailed: pages.booksLoadFailed()
            }
        }

        SectionPage {
            id: highlightsPage
            area: shelfMain
            shown: pages.section === "highlights"
            sourceComponent: HighlightsPage {
                objectName: "highlightsPage"
                active: visible
                libraryHighlights: pages.libraryHighlights
                booksSearch: pages.booksSearch
                online: pages.online
                guest: pages.guest
                contentType: pages.contentType
                pageTop: pages.pageTop
                bookDelegate: highlightsBook
                onStartReadingAt: (localBookId, model, highlight) => pages.startReadingAt(localBookId, model, highlight)
                onNotify: text => pages.notify(text)
            }
        }

        SectionPage {
            id: reviewsPage
            area: shelfMain
            shown: pages.section === "reviews"
            sourceComponent: ReviewsPage {
                objectName: "reviewsPage"
                active: visible
                libraryReviews: pages.libraryReviews
                reviewsSync: pages.reviewsSync
                booksSearch: pages.booksSearch
                online: pages.online
                guest: pages.guest
                contentType: pages.contentType
                pageTop: pages.pageTop
                downloadedIds: pages.downloadedIds
                bookDelegate: reviewsBook
                onStartReadingAt: (localBookId, model, highlight) => pages.startReadingAt(localBookId, model, null)
                onNotify: text => pages.notify(text)
            }
        }
    }

    // Made the first time the stack shows it (_makeLibrariesPage), then kept
    // with the pages it has open.
    Loader {
        id: librariesPage

        active: false

        onLoaded: {
            item.objectName = "librariesPage"
            item.lendingLibraries = Qt.binding(() => pages.lendingLibraries)
            item.lendingBooks = Qt.binding(() => pages.lendingBooks)
            item.booksSearch = Qt.binding(() => pages.booksSearch)
            item.guest = Qt.binding(() => pages.guest)
            item.active = Qt.binding(() => pages.currentIndex === pages.librariesIndex)
            item.pageTop = Qt.binding(() => pages.pageTop)
            item.narrow = Qt.binding(() => pages.narrow)
            item.shelfBookDelegate = loanBook
        }

        Connections {
            target: librariesPage.item
            ignoreUnknownSignals: true

            function onSignInRequested() { pages.signInRequested() }
            function onLoansChanged() { pages.loansChanged() }
            function onNotify(text) { pages.notify(text) }
        }
    }

    // The place of a store page that isn't built.
    Item {
        objectName: "storePage"
    }

    Loader {
        id: settingsPage

        active: false
        sourceComponent: SettingsPage {
            guest: pages.guest
            userProfile: pages.userProfile
            canaryUpdatesUnavailable: pages.canaryUpdatesUnavailable

            onCheckForUpdatesRequested: pages.checkForUpdatesRequested()
            onUpdateChannelChosen: pages.updateChannelChosen()
        }

        // A user signed in while the page was never made: it is made now
        // if the profile is there to ask for (once made, it asks itself).
        Connections {
            target: DataStore.settings
            enabled: !settingsPage.item

            function onUserIdChanged() {
                pages.loadProfile()
            }
        }
    }

    // A section's page over the shelf area, shown while its section is
    // chosen; made the first time it shows (or is asked for), then kept.
    component SectionPage: Loader {
        // The shelf area it lies over, and whether its section is chosen.
        required property Item area
        property bool shown: false

        x: area.x
        y: area.y
        width: area.width
        height: area.height
        visible: shown
        active: false
        onVisibleChanged: if (visible) active = true
        Component.onCompleted: if (visible) active = true
    }

    // ---- The book cards the sections take

    Component {
        id: seriesRowBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: ListView.view ? ListView.view.model : null
            actions: pages.actions
        }
    }

    Component {
        id: highlightsBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: highlightsPage.bookModel
            actions: pages.actions
        }
    }

    Component {
        id: loanBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: ListView.view ? ListView.view.model : null
            actions: pages.actions
        }
    }

    Component {
        id: reviewsBook

        ShelfBook {
            width: Theme.size.bookColumn
            bookModel: reviewsPage.bookModel
            actions: pages.actions
        }
    }

    Component {
        id: seriesGridBook

        ShelfBook {
            width: GridView.view ? GridView.view.cellWidth : Theme.size.bookColumn
            height: GridView.view ? GridView.view.cellHeight - Theme.spacing.xxl : implicitHeight
            leftInset: Theme.spacing.l
            bookModel: GridView.view ? GridView.view.model : null
            actions: pages.actions
        }
    }
}
