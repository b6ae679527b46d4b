import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import Network
import PaperloomDesktop
import Themes

// A library's page (`bookList` null): its disclaimer, its lists in rows and
// all its books, the newest first, as Load More asks; or one of its lists'
// pages: the list's books as the grid scrolls. A search text or filters show
// what they find instead. Every request carries a key its answer repeats, and
// this page takes only the answers to its own requests.
Item {
    id: root

    // The LibrariesPage this page is in; untyped, as that type holds this one.
    required property var section
    required property LendingLibraries lendingLibraries
    required property LendingBooks lendingBooks
    property bool guest: false
    property real pageTop: Theme.spacing.xl
    property bool narrow: false
    property var library: null
    property var bookList: null

    property string searchText: ""
    property var filters: ({ types: [], categories: [], authors: [], tags: [] })
    property string sort: bookList ? "" : "created_at-desc"
    property string searchSort: "relevance"
    readonly property bool joined: section ? section.joined(library) : false
    readonly property bool filtered: _length(filters, "categories") + _length(filters, "authors")
                                     + _length(filters, "tags") > 0
    readonly property bool searching: searchText !== "" || filtered
    readonly property string shownSort: searching ? searchSort : sort

    property var lists: null
    property bool listsFailed: false
    property bool listsOffline: false
    // Up to 16 digits: held as a real, as an int would cut it.
    property real _listsRequest: 0
    property var categories: []

    readonly property bool failed: (books.failed && books.count === 0) || listsFailed
    readonly property bool offline: (books.failed && books.offline) || (listsFailed && listsOffline)
    readonly property var query: _buildQuery(bookList, library, searchText, shownSort, filters)
    readonly property var _sortFields: [
        { value: "relevance", text: qsTr("Relevance"), direction: "" },
        { value: "", text: qsTr("List Order"), direction: "" },
        { value: "created_at", text: qsTr("Date Added"), direction: "desc" },
        { value: "rating", text: qsTr("Rating"), direction: "desc" },
        { value: "title", text: qsTr("Title"), direction: "asc" }
    ]
    readonly property string _slug: library && library.slug ? String(library.slug) : ""
    property bool _complete: false

    readonly property alias booksModel: books
    readonly property alias booksView: grid

    function _length(record, key) {
        return record && Array.isArray(record[key]) ? record[key].length : 0
    }

    function _buildQuery(list, lib, text, shown, chosen) {
        const q = {}
        if (list)
            q.book_list_id = list.id
        else
            q.library = lib && lib.slug ? String(lib.slug) : ""
        if (text !== "")
            q.query = text
        if (shown !== "" && shown !== "relevance")
            q.sort = shown
        if (_length(chosen, "categories") > 0)
            q.category_ids = chosen.categories.map(c => c.id)
        if (_length(chosen, "authors") > 0)
            q.authors = chosen.authors.slice()
        if (_length(chosen, "tags") > 0)
            q.tags = chosen.tags.slice()
        return q
    }

    function chooseSort(field) {
        const parts = root.shownSort.split("-")
        const currentField = parts[0]
        const currentDirection = parts.length > 1 ? parts[1] : ""
        const entry = root._sortFields.find(f => f.value === field)
        if (!entry)
            return
        let next
        if (entry.direction === "")
            next = field
        else if (field === currentField)
            next = field + "-" + (currentDirection === "asc" ? "desc" : "asc")
        else
            next = field + "-" + entry.direction
        if (root.searching)
            root.searchSort = next
        else
            root.sort = next
    }

    function search(text) {
        root.searchText = String(text ?? "").trim()
        root.searchSort = "relevance"
    }

    function removeFilter(kind, value) {
        const next = Object.assign({}, root.filters)
        const entries = Array.isArray(next[kind]) ? next[kind] : []
        if (kind === "categories")
            next[kind] = entries.filter(c => !(c && value && c.id === value.id))
        else
            next[kind] = entries.filter(name => name !== value)
        root.filters = next
    }

    function removeFilters(kind) {
        const next = Object.assign({}, root.filters)
        next[kind] = []
        root.filters = next
    }

    function refresh() {
        if (!root.bookList)
            _loadLists()
        books.refresh()
    }

    function _loadLists() {
        root.listsFailed = false
        root._listsRequest = Date.now() * 1000 + Math.floor(Math.random() * 1000)
        root.lendingLibraries.searchBookLists(root._listsRequest, 1, { library: root._slug })
    }

    function _openFilters() {
        if (root.categories.length === 0)
            root.lendingLibraries.requestCategories(root._slug)
        filterDialog.open()
    }

    onQueryChanged: {
        grid.scrolled = false
        if (!root._complete)
            return
        books.clear()
        books.load(root.query)
    }

    Component.onCompleted: {
        root._complete = true
        if (!root.bookList)
            _loadLists()
        books.load(root.query)
    }

    LendingBooksModel {
        id: books
        loadsMoreAsAsked: !root.bookList && !root.searching
        onPageRequested: (page, requestId, query) => root.lendingBooks.search(requestId, page, query)
    }

    Connections {
        target: root.lendingBooks
        function onFound(requestId, found, page, perPage, total) {
            books.addPage(found, page, perPage, total, requestId)
        }
        function onSearchFailed(requestId, offline) {
            books.pageFailed(requestId, offline)
        }
    }

    Connections {
        target: root.lendingLibraries
        function onBookListsFound(requestId, found, page, perPage, total) {
            if (requestId === root._listsRequest)
                root.lists = found
        }
        function onBookListsFailed(requestId, offline) {
            if (requestId !== root._listsRequest)
                return
            root.listsFailed = true
            root.listsOffline = offline
        }
        function onCategoriesReady(slug, found) {
            if (slug !== root._slug)
                return
            root.categories = (found || []).map(c => ({ id: c.id, name: c.name }))
        }
        function onNamesReady(slug, kind, name, page, names, total) {
            if (slug === root._slug && filterDialog.visible)
                filterDialog.addNames(kind, name, page, names, total)
        }
    }

    Connections {
        target: root.section
        function onMembershipsChanged() {
            if (root.library && root.library.type !== "public" && !root.joined)
                root.section.showList()
        }
    }

    LibrarySidebar {
        id: sidebar
        objectName: "librarySidebar"
        z: 1
        width: implicitWidth
        height: root.height
        visible: !root.narrow
        section: root.section
        library: root.library
    }

    Item {
        id: main
        anchors.fill: parent
        anchors.leftMargin: root.narrow ? 0 : sidebar.width + Theme.spacing.xl - Theme.spacing.l

        RowLayout {
            id: titleRow
            x: Theme.spacing.l
            y: root.pageTop - Theme.spacing.xs
            width: main.width - 2 * Theme.spacing.l
            height: Theme.size.shelfHeader
            spacing: Theme.spacing.m

            IconButton {
                objectName: "backButton"
                text: qsTr("Back")
                icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-left-regular.svg"
                onClicked: root.section.back()
            }
            Label {
                id: title
                objectName: "libraryTitle"
                Layout.fillWidth: true
                Layout.maximumWidth: Math.ceil(implicitWidth)
                textStyle: Theme.typography.heading
                color: ThemeScope.color.text
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.bookList && root.bookList.name ? String(root.bookList.name)
                    : root.library && root.library.name ? String(root.library.name) : ""
            }
            Button {
                objectName: "titleJoinButton"
                size: "small"
                visible: root.narrow && !root.joined && !!root.library && root.library.can_join === true
                text: qsTr("Join Library")
                onClicked: root.section.join(root.library, null)
            }
            IconButton {
                id: actionsButton
                objectName: "libraryActionsButton"
                flat: true
                visible: root.narrow && root.joined
                text: qsTr("More actions")
                icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-ellipsis.svg"
                onClicked: actionsMenu.popup(actionsButton, 0, actionsButton.height)

                Menu {
                    id: actionsMenu
                    MenuItem {
                        objectName: "leaveLibraryMenuItem"
                        text: qsTr("Leave Library")
                        onClicked: root.section.leave(root.library)
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            MenuSelect {
                objectName: "librarySortSelect"
                options: root._sortFields.filter(f => (root.searching || f.value !== "relevance")
                                                      && (root.bookList || f.value !== ""))
                currentValue: root.shownSort.split("-")[0]
                marker: root.shownSort.endsWith("-asc") ? "\u00a0\u2191"
                      : root.shownSort.endsWith("-desc") ? "\u00a0\u2193" : ""
                onChosen: value => root.chooseSort(value)
            }
            BookshelfSearch {
                objectName: "librarySearch"
                placeholderText: qsTr("Find a book...")
                filtered: root.filtered
                onSearchRequested: text => root.search(text)
                onFiltersRequested: root._openFilters()
            }
        }

        Notice {
            id: disclaimer
            objectName: "libraryDisclaimer"
            x: Theme.spacing.l
            y: titleRow.y + titleRow.height + Theme.spacing.xs
            width: main.width - 2 * Theme.spacing.l
            visible: !root.bookList && !root.searching && !root.failed && !!root.library
                     && !!root.library.disclaimer
            text: root.library && root.library.disclaimer ? String(root.library.disclaimer) : ""
        }

        Item {
            id: content
            x: Theme.spacing.l
            y: disclaimer.visible ? disclaimer.y + disclaimer.height + Theme.spacing.m
                                  : titleRow.y + titleRow.height + Theme.spacing.xs
            width: main.width - Theme.spacing.l
            height: Math.max(0, main.height - y)
            clip: true

            // Only the top-left corner is rounded.
            Rectangle {
                width: parent.width + Theme.radius.section
                height: parent.height + Theme.radius.section
                radius: Theme.radius.section
                color: ThemeScope.color.surface
            }

            GridView {
                id: grid
                objectName: "libraryBooksView"

                readonly property int columnGap: Theme.spacing.l
                readonly property int rowGap: Theme.spacing.xxl
                readonly property int columnCount: Math.max(1, Math.floor((width - columnGap)
                                                                          / (Theme.size.bookColumn + columnGap)))
                readonly property int columnWidth: cellWidth - columnGap
                property bool scrolled: false

                function toTop() {
                    grid.contentY = grid.originY - grid.topMargin
                }

                anchors.fill: parent
                visible: !root.failed
                model: books
                cellWidth: Math.floor((width - columnGap) / columnCount)
                cellHeight: Math.floor((cellWidth - columnGap) * Theme.size.coverAspect + 0.5) + Theme.spacing.xs
                            + Theme.typography.bookAuthor.lineHeight + Theme.spacing.xxs
                            + 2 * Theme.typography.bookTitle.lineHeight + rowGap
                topMargin: root.filtered || (!root.bookList && !root.searching && (root.lists || []).length > 0)
                           ? 0 : Theme.spacing.l
                bottomMargin: Theme.spacing.l
                boundsBehavior: Flickable.StopAtBounds
                activeFocusOnTab: true
                keyNavigationEnabled: true
                Accessible.role: Accessible.List
                Accessible.name: title.text

                onMovementStarted: grid.scrolled = true
                ScrollBar.vertical: ScrollBar {
                    onPressedChanged: if (pressed) grid.scrolled = true
                }

                delegate: Item {
                    id: cell
                    required property int index
                    required property var book
                    required property string title
                    required property string authorName
                    required property string coverUrl
                    required property string blurhash

                    width: grid.cellWidth
                    height: grid.cellHeight

                    LendingBookItem {
                        objectName: "book:" + cell.title
                        width: cell.width
                        gap: grid.columnGap
                        title: cell.title
                        authorName: cell.authorName
                        coverUrl: cell.coverUrl
                        blurhash: cell.blurhash
                        focus: cell.GridView.isCurrentItem
                        onClicked: root.section.openBook(cell.book, root.library)
                    }
                }

                // Positioners rather than layouts: the rows come and go with
                // the lists, and a layout must never hold an item that has
                // gone.
                header: Column {
                    id: header
                    readonly property bool showsLists: !root.bookList && !root.searching
                    width: grid.width
                    onHeightChanged: if (!grid.scrolled) Qt.callLater(grid.toTop)

                    Repeater {
                        model: root.lists || []

                        delegate: Column {
                            id: row
                            required property var modelData
                            required property int index
                            width: header.width
                            visible: header.showsLists

                            Component.onCompleted: listBooks.load({ book_list_id: row.modelData.id, per_page: 20 })

                            LendingBooksModel {
                                id: listBooks
                                onPageRequested: (page, requestId, query) => root.lendingBooks.search(requestId, page, query)
                            }
                            Connections {
                                target: root.lendingBooks
                                function onFound(requestId, found, page, perPage, total) {
                                    listBooks.addPage(found, page, perPage, total, requestId)
                                }
                                function onSearchFailed(requestId, offline) {
                                    listBooks.pageFailed(requestId, offline)
                                }
                            }

                            Rectangle {
                                x: Theme.spacing.l
                                width: row.width - 2 * Theme.spacing.l
                                height: Theme.size.border
                                visible: row.index > 0
                                color: ThemeScope.color.separator
                            }
                            ShelfRow {
                                objectName: "bookListRow:" + (row.modelData.name ?? "")
                                x: Theme.spacing.l
                                width: row.width - 2 * Theme.spacing.l
                                height: implicitHeight
                                title: row.modelData.name ? String(row.modelData.name) : ""
                                count: listBooks.total
                                expanded: true
                                collapsible: false
                                model: listBooks
                                onViewAllClicked: root.section.openBookList(root.library, row.modelData)
                                delegate: Item {
                                    id: rowBook
                                    required property var book
                                    required property string title
                                    required property string authorName
                                    required property string coverUrl
                                    required property string blurhash
                                    width: Theme.size.bookColumn
                                    height: rowItem.implicitHeight
                                    LendingBookItem {
                                        id: rowItem
                                        objectName: "book:" + rowBook.title
                                        width: rowBook.width
                                        title: rowBook.title
                                        authorName: rowBook.authorName
                                        coverUrl: rowBook.coverUrl
                                        blurhash: rowBook.blurhash
                                        onClicked: root.section.openBook(rowBook.book, root.library)
                                    }
                                }
                            }
                        }
                    }
                    Item {
                        width: header.width
                        height: Theme.spacing.m + allBooksTitle.implicitHeight + Theme.spacing.l
                        visible: header.showsLists && (root.lists || []).length > 0 && grid.count > 0
                        Label {
                            id: allBooksTitle
                            objectName: "allBooksTitle"
                            x: Theme.spacing.l
                            y: Theme.spacing.m
                            width: parent.width - Theme.spacing.l
                            textStyle: Theme.typography.shelfTitle
                            color: ThemeScope.color.text
                            text: qsTr("All Books")
                        }
                    }
                    Item {
                        width: header.width
                        height: selectedFilters.implicitHeight + Theme.spacing.l
                        visible: root.filtered
                        SelectedFilters {
                            id: selectedFilters
                            x: Theme.spacing.l
                            width: parent.width - 2 * Theme.spacing.l
                            filters: root.filters
                            onRemoved: (kind, value) => root.removeFilter(kind, value)
                            onRemovedAll: kind => root.removeFilters(kind)
                        }
                    }
                }

                footer: Item {
                    width: grid.width
                    height: Theme.size.shelfHeader + Theme.spacing.m

                    Button {
                        objectName: "libraryLoadMore"
                        anchors.centerIn: parent
                        size: "small"
                        leftPadding: Theme.size.loadMorePadding
                        rightPadding: Theme.size.loadMorePadding
                        visible: books.loadsMoreAsAsked && books.hasMore && grid.count > 0 && !books.failed
                        loading: books.isFetching
                        text: qsTr("Load More")
                        onClicked: books.loadMore()
                    }
                    Button {
                        objectName: "libraryBooksRetry"
                        anchors.centerIn: parent
                        variant: "link"
                        visible: books.failed && grid.count > 0 && !books.isFetching
                        text: books.offline ? qsTr("You're offline. Try Again") : qsTr("More books didn't load. Try Again")
                        onClicked: books.loadMore()
                    }
                    LoadingDots {
                        anchors.centerIn: parent
                        visible: books.isFetching
                                 && !(books.loadsMoreAsAsked && books.hasMore && grid.count > 0 && !books.failed)
                    }
                }
            }

            EmptyState {
                objectName: "noLibraryBooks"
                x: Theme.spacing.l
                y: (grid.headerItem ? grid.headerItem.height : 0) + Theme.spacing.l
                width: content.width - 2 * Theme.spacing.l
                visible: !root.failed && books.loaded && grid.count === 0 && !books.isFetching
                         && (root.searching || (root.lists || []).length === 0)
                lines: [root.searching ? qsTr("No books found.") : qsTr("This library has no books yet.")]
            }

            ConnectionProblem {
                objectName: "libraryProblem"
                x: Theme.spacing.l
                y: Theme.spacing.l
                width: content.width - 2 * Theme.spacing.l
                visible: root.failed
                offline: root.offline
                busy: books.isFetching
                onRetryRequested: root.refresh()
            }
        }
    }

    FilterDialog {
        id: filterDialog
        objectName: "libraryFilterDialog"
        typeShown: false
        filters: root.filters
        categories: root.categories
        onNamesRequested: (kind, name, page) => root.lendingLibraries.requestNames(root._slug, kind, name, page, 25)
        onApplied: chosen => root.filters = chosen
    }
}
