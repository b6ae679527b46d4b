import QtQuick
import QtQuick.Controls
import PaperloomStyle as Style
import PaperloomDesktop
import Controls
import Core
import Themes
import Pages
import "../bookshelfviews.js" as Views

// The books of a list, a shelf, a smart query or a group, a search or
// filters (or every book, when the start page has no shelves) in equal cells.
// Books load a page at a time as the last comes into view; on the start page
// with every book shown, the add-books tile follows them; with none, the
// empty state says why and offers what fits. The keyboard moves through the
// books and opens one's details.
GridView {
    id: grid
    objectName: "booksView"

    required property Component pageTop
    required property BookActions actions
    // What is browsed, as the empty state and the tile need it.
    property bool browsing: false
    property string list: ""
    property var bookshelf: null
    property string searchText: ""
    property bool filtered: false
    property string browsedSmartQuery: ""
    property string contentType: ""
    property bool guest: false
    property bool online: false
    // The lines that say why the smart query cannot be read; null while it can.
    property var errorLines: null

    signal editSmartQueryRequested()
    signal addBooksRequested()
    signal signInRequested()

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
    // The keyboard is on the books: the current book has it (or the grid
    // itself, as a press leaves it), not a control of the page top, the
    // tile or the empty state, which lie inside the view too.
    readonly property bool _booksFocus: activeFocus
        && (Window.activeFocusItem === grid || (!!currentItem && Window.activeFocusItem === currentItem))
    readonly property bool loaded: !model || !model.isFetching
    // The model has its answer to the search: until then no book is known
    // to be missing.
    readonly property bool answered: !model || model.serverTotal >= 0
    readonly property real sectionY: headerItem ? headerItem.y - contentY + headerItem.sectionTop : 0
    property bool _atTop: true
    property bool addsBooks: false
    readonly property var _failed: model ? model.failed : false
    readonly property var smartQueryErrors: model && model.smartQueryErrors ? model.smartQueryErrors : []

    Accessible.name: qsTr("Shelf Grid View")
    leftMargin: Theme.spacing.l
    bottomMargin: Theme.spacing.l - rowGap
    cellWidth: _cells.cellWidth
    cellHeight: _cells.cellHeight
    boundsBehavior: Flickable.StopAtBounds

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
                browsing: grid.browsing,
                list: grid.list,
                bookshelf: grid.bookshelf,
                searchText: grid.searchText,
                filtered: grid.filtered,
                browsedSmartQuery: grid.browsedSmartQuery,
                contentType: grid.contentType
            })
        }
    }

    onContentYChanged: _atTop = contentY - originY < 1
    onOriginYChanged: {
        if (_atTop)
            contentY = originY
    }

    Keys.onPressed: event => {
        // Keys that the page top's controls, the tile and the empty
        // state leave pass through here too: only the books' are the
        // grid's.
        if (!grid._booksFocus) {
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
    // had the keyboard last would otherwise take it on the next press
    // in the grid.
    property bool _pressed: false
    on_BooksFocusChanged: {
        if (_booksFocus && !_pressed) {
            keyboardNavigation = true
            _currentIntoView()
        }
    }
    // Not while the window itself lets go of the keyboard (another
    // program's window took it, as one does that books are dragged
    // from): the page top's control or the tile that had it must have it
    // back when the window does.
    onActiveFocusChanged: {
        if (!activeFocus && currentItem && Window.window && Window.window.active && Window.activeFocusItem !== null)
            currentItem.focus = true
    }

    // The keyboard starts at the first book in sight when the current
    // one is out of it (books added later push it down) or unset.
    function _currentIntoView() {
        if (count <= 0)
            return
        const item = currentItem
        const top = Math.max(contentY, headerItem ? headerItem.y + headerItem.height : contentY)
        if (!item || item.y < top || item.y + item.height > contentY + height) {
            // Whole in sight: a row cut by the view's top edge is passed.
            for (let y = top + 1; y < contentY + height; y += cellHeight / 2) {
                const index = indexAt(cellWidth / 2, y)
                const candidate = index >= 0 ? itemAtIndex(index) : null
                if (candidate && candidate.y >= top - 1) {
                    currentIndex = index
                    break
                }
            }
            if (currentIndex < 0)
                currentIndex = 0
        }
        positionViewAtIndex(currentIndex, GridView.Contain)
        // The book that took the keyboard out of sight gives it to the one
        // now current: the grid stays one stop of Tab.
        const focused = Window.activeFocusItem
        if (currentItem && focused !== currentItem && focused !== grid && focused && focused.parent === contentItem
                && focused !== addTile)
            Qt.callLater(grid._focusCurrent)
    }
    function _focusCurrent() {
        if (currentItem && activeFocus && Window.activeFocusItem !== currentItem)
            currentItem.forceActiveFocus(Qt.TabFocusReason)
    }

    header: pageTop

    // The books bring the keyboard into sight themselves (above).
    FocusInSight {
        view: grid
        leaves: item => !grid || item.parent === grid.contentItem || item === grid
    }

    // The page top spans the shelf area from its left edge, reaching over
    // the grid's left margin, so that its title row starts where the books
    // section does.
    Binding {
        target: grid.headerItem
        property: "originX"
        value: -grid.leftMargin
        when: grid.headerItem !== null
    }
    Binding {
        target: grid.headerItem
        property: "pageWidth"
        value: grid.width
        when: grid.headerItem !== null
    }

    // Tab goes through the content item's children in their order: the
    // tile comes after the current book, the one book that Tab stops on
    // (the page top puts itself first).
    onCurrentItemChanged: FocusOrder.putAfter(addTile, currentItem)

    delegate: ShelfBook {
        id: card

        required property int index

        // The grid is one stop of Tab, at its current book, after the page
        // top; the arrows move through the books. Asked of the grid itself:
        // a card the grid let go of while the window was resized can keep
        // saying it is current until it goes, and would be a stop too. Qt
        // refuses to take the stop from the card holding the keyboard (as
        // an arrow makes another book current, the keyboard follows only
        // after), and would leave it a stop for good: the card keeps it
        // while it has the keyboard, and gives it up as the keyboard goes.
        activeFocusOnTab: (GridView.isCurrentItem && grid.currentItem === card) || activeFocus
        // A book that the keyboard reaches otherwise (a dialog giving it
        // back) becomes the current one, where the arrows and Enter act.
        onActiveFocusChanged: {
            if (activeFocus && grid.currentItem !== card)
                grid.currentIndex = index
        }
        isForExport: false
        width: grid.cellWidth
        height: grid.cellHeight - grid.rowGap
        leftInset: grid.columnGap
        bookModel: grid.model
        actions: grid.actions
        keyboardFocused: grid._booksFocus && grid.keyboardNavigation && GridView.isCurrentItem
    }

    footer: Item {
        width: grid.width - grid.leftMargin
        height: (emptyState.visible ? emptyState.implicitHeight : 0)
                + Views.footerGrowth(grid.addsBooks, grid.count, grid.columnCount, grid.cellHeight, grid.rowGap)

        EmptyState {
            id: emptyState
            objectName: "emptyShelf"

            readonly property var _state: ({
                browsing: grid.browsing,
                list: grid.list,
                bookshelf: grid.bookshelf,
                searchText: grid.searchText,
                filtered: grid.filtered,
                browsedSmartQuery: grid.browsedSmartQuery,
                contentType: grid.contentType,
                guest: grid.guest,
                online: grid.online
            })
            readonly property bool welcomes: Views.welcomes(_state)
            readonly property var _buttons: Views.emptyButtons(_state, grid.smartQueryErrors.length > 0)

            x: grid.columnGap
            width: grid.width - grid.leftMargin - 2 * Theme.spacing.l
            visible: Views.emptyVisible(grid.count, grid.answered, grid._failed, grid.online)
            lines: Views.emptyLines(_state, grid.smartQueryErrors.length > 0 ? grid.errorLines : null)

            Style.Button {
                objectName: "editSmartQueryButton"
                visible: emptyState._buttons.editSmartQuery
                text: emptyState._buttons.editSmartQueryText
                onClicked: grid.editSmartQueryRequested()
            }
            Style.Button {
                objectName: "emptyShelfAddBooksButton"
                visible: emptyState._buttons.addBooks
                text: qsTr("Add Books")
                onClicked: grid.addBooksRequested()
            }
            Style.Button {
                objectName: "emptyShelfSignInButton"
                variant: "secondary"
                visible: emptyState._buttons.signIn
                text: qsTr("Sign In")
                onClicked: grid.signInRequested()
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
        id: addTile
        objectName: "addBooksTile"

        readonly property var _place: Views.tilePlace(grid.count, grid.columnCount, grid.cellWidth,
                                                      grid.cellHeight, grid.columnGap)

        parent: grid.contentItem
        x: _place.x
        y: _place.y
        width: grid.columnWidth
        visible: grid.addsBooks
        contentType: grid.contentType
        onClicked: grid.addBooksRequested()
        // Reached by Tab below the books in sight, it scrolls into sight.
        onVisualFocusChanged: {
            if (visualFocus)
                grid._intoSight(y, y + height)
        }
    }

    // Gives the keyboard to the card of the book of that local id, made the
    // current book and brought into sight with its ring; answers whether the
    // grid holds that book.
    function focusBook(localId) {
        const row = model && typeof model.rowForLocalId === "function" ? model.rowForLocalId(localId) : -1
        if (row < 0)
            return false
        _givingBook = true
        currentIndex = row
        positionViewAtIndex(row, GridView.Contain)
        keyboardNavigation = true
        if (currentItem)
            currentItem.forceActiveFocus(Qt.OtherFocusReason)
        else
            forceActiveFocus(Qt.OtherFocusReason)
        _givingBook = false
        return true
    }

    // The view gives the keyboard to its current book whenever its current
    // row changes, also as the rows move (the shelf fetched again, sorted by
    // reading, brings the book just read to the front): the current book
    // then takes it from the page top's control or the tile that held it,
    // Continue of a book in Currently Reading among them. That control has
    // it back. The card holding the keyboard is the current one (above), so
    // a move shifts the keyboard with its card, brought into sight where it
    // went; the arrows move from card to card, which is left alone.
    property Item _keyboardWas: null
    property int _keyboardWasReason: Qt.OtherFocusReason
    property int _shownRow: -1
    property bool _givingBook: false
    Connections {
        target: grid.Window.window
        function onActiveFocusItemChanged() { grid._keyboardMoved(grid.Window.activeFocusItem) }
    }
    function _keyboardMoved(focused) {
        const was = _keyboardWas
        const wasReason = _keyboardWasReason
        _keyboardWas = focused
        _keyboardWasReason = focused && focused.focusReason !== undefined ? focused.focusReason : Qt.OtherFocusReason
        // The row moved under the current book: its signal is yet to come.
        const rowMoved = currentIndex !== _shownRow
        if (!rowMoved || _givingBook || !_isCard(focused) || !was || _isCard(was) || was === grid || !_inGrid(was)
                || !was.visible || !was.enabled)
            return
        was.forceActiveFocus(wasReason)
    }
    function _isCard(item) {
        return !!item && item.parent === contentItem && item !== headerItem && item !== footerItem && item !== addTile
    }
    function _inGrid(item) {
        for (let it = item; it; it = it.parent) {
            if (it === grid)
                return true
        }
        return false
    }
    onCurrentIndexChanged: {
        _shownRow = currentIndex
        if (currentItem && currentItem.activeFocus)
            Qt.callLater(grid._keyboardIntoSight)
    }
    function _keyboardIntoSight() {
        if (currentItem && currentItem.activeFocus)
            positionViewAtIndex(currentIndex, GridView.Contain)
    }

    // Scrolls as little as it takes for the stretch of content from `top`
    // to `bottom` to show whole.
    function _intoSight(top, bottom) {
        const end = originY + contentHeight + bottomMargin - height
        if (bottom > contentY + height)
            contentY = Math.max(originY, Math.min(end, bottom + Theme.spacing.l - height))
        else if (top < contentY)
            contentY = Math.max(originY, top - Theme.spacing.l)
    }
}
