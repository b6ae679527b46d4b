import QtQuick
import QtQuick.Controls
import PaperloomStyle as Style
import Network
import Controls
import Themes
import Pages
import "../bookshelf.js" as Shelf
import "../bookshelfviews.js" as Views

// The start page: a row of every book, then a row per shelf. A shelf's row
// loads its books only while it is open; every book's row is the page's own
// model and always open.
ListView {
    id: shelvesView
    objectName: "shelvesView"

    required property Component pageTop
    required property BookActions actions
    // Every book, as the start page shows it.
    property BookshelfModel bookModel: null
    property var shelves: []
    property var openShelves: ({})
    property string contentType: ""
    property string homeSort: ""
    property BooksSearch booksSearch: null
    property bool online: false
    // The books added here that the service does not have yet.
    property var pendingUploads: []

    readonly property real sectionY: headerItem ? headerItem.y - contentY + headerItem.sectionTop : 0
    property bool _atTop: true

    signal booksLoadFailed()
    signal shelfToggled(var id)
    signal smartShelfMenuRequested(var shelf, Item button)
    signal allBooksRequested()
    signal shelfChosen(var shelf)
    signal addBooksRequested()

    // Said by the page, heard by every open shelf: load anew from the first
    // page, load the first page again keeping the rows, or (for the shelves
    // answered from this computer) the books here changed.
    signal resetBooks()
    signal refreshBooks()
    signal localBooksChanged()

    // Gives the keyboard to the card of the book of that local id in the
    // first open row that holds it; answers whether one does.
    function focusBook(localId) {
        for (let i = 0; i < count; ++i) {
            const shelf = itemAtIndex(i)
            if (shelf && shelf.focusBook(localId)) {
                positionViewAtIndex(i, ListView.Contain)
                return true
            }
        }
        return false
    }

    Accessible.name: qsTr("Shelves")
    Accessible.role: Accessible.List
    // The rows are no list to move through: the arrows belong to the
    // row whose books have the keyboard, and a key a row leaves must
    // not move a current row that nothing draws.
    keyNavigationEnabled: false
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: Style.ScrollBar {}
    model: Views.shelfRows(contentType, shelves)

    onContentYChanged: _atTop = contentY - originY < 1
    onOriginYChanged: {
        if (_atTop)
            contentY = originY
    }

    header: pageTop

    FocusInSight {
        view: shelvesView
    }

    // The rows begin with their own space; the page top adds none.
    Binding {
        target: shelvesView.headerItem
        property: "booksGap"
        value: 0
        when: shelvesView.headerItem !== null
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
        readonly property bool open: allBooks || shelvesView.openShelves[modelData.id] === true
        readonly property bool smart: modelData.smart === true
        readonly property bool local: !smart && modelData.id < 0
        readonly property int count: allBooks && shelvesView.bookModel ? shelvesView.bookModel.totalBooks : -1
        readonly property BookshelfModel books: shelfBooks

        width: shelvesView.width
        height: row.height

        function focusBook(localId) { return row.focusBook(localId) }

        BookshelfModel {
            id: shelfBooks
            objectName: "shelfBooks:" + shelf.modelData.name

            booksSearch: shelvesView.booksSearch
            offline: !shelvesView.online || shelf.local
            pendingUploads: shelf.local ? [] : shelvesView.pendingUploads
            query: !shelf.allBooks && shelf.open
                   ? Shelf.typed(Object.assign(Shelf.shelfQuery(shelf.modelData),
                                               { sort: shelvesView.homeSort, per_page: 30 }),
                                 shelvesView.contentType)
                   : null
            onLoadFailed: shelvesView.booksLoadFailed()
        }

        Connections {
            target: shelvesView

            function onResetBooks() {
                if (shelfBooks.query)
                    shelfBooks.resetAndRequestBooks()
            }
            function onRefreshBooks() {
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
            model: shelf.allBooks ? shelvesView.bookModel : shelfBooks
            delegate: ShelfBook {
                isForExport: false
                width: Theme.size.bookColumn
                bookModel: shelf.allBooks ? shelvesView.bookModel : shelfBooks
                actions: shelvesView.actions
            }
            footer: shelf.allBooks && shelvesView.contentType !== "article" ? addBooksFooter : null

            onToggled: shelvesView.shelfToggled(shelf.modelData.id)
            onKeyboardEntered: shelvesView.positionViewAtIndex(shelf.index, ListView.Contain)
            // A row grows as it opens, over a few frames: while the keyboard
            // is in it, it is kept in view whole as it grows.
            onHeightChanged: {
                if (keyboardInside)
                    shelvesView.positionViewAtIndex(shelf.index, ListView.Contain)
            }
            onMenuRequested: button => shelvesView.smartShelfMenuRequested(shelf.modelData, button)
            onViewAllClicked: {
                if (shelf.allBooks)
                    shelvesView.allBooksRequested()
                else
                    shelvesView.shelfChosen(shelf.modelData)
            }
        }

        Component {
            id: addBooksFooter

            Item {
                // Whether the keys are on the tile: the card before it then
                // lets its ring go.
                readonly property bool keysInside: tile.activeFocus

                width: Theme.spacing.l + tile.width
                height: tile.height
                visible: !!shelvesView.bookModel && row.view.count >= shelvesView.bookModel.totalBooks

                AddBooksTile {
                    id: tile
                    objectName: "shelfAddBooksTile"
                    x: Theme.spacing.l
                    width: Theme.size.bookColumn
                    contentType: shelvesView.contentType
                    onClicked: shelvesView.addBooksRequested()
                    // Back to the row's books, as Tab came.
                    Keys.onBacktabPressed: event => { event.accepted = row.backIntoBooks() }
                    // Reached by Tab after the books of a full row, past its
                    // right edge: the row scrolls to its end to show it.
                    onActiveFocusChanged: {
                        if (activeFocus)
                            row.view.positionViewAtEnd()
                    }
                }
            }
        }
    }
}
