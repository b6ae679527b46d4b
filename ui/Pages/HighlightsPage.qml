import QtQuick
import QtQuick.Layouts
import PaperloomStyle
import PaperloomDesktop
import Network
import Controls
import Core
import Themes

// The user's highlights beside the bookshelf's sidebar: a title row with a
// colour filter and a search that opens the filters, the filters set, and one
// card per highlight, a page at a time as the list is scrolled. Online the
// highlights are the service's, each page completed by the local database
// (highlights made here first, edits made here laid over, deletions made here
// left out); offline they are those kept here for the books on this computer.
// A highlight kept here is edited and deleted in the database, which sends
// the change with the other local changes; any other goes to the service at
// once, and a refusal reloads the list and is told.
Item {
    id: root

    required property LibraryHighlights libraryHighlights
    required property BooksSearch booksSearch
    property bool online: true
    // Used without an account: never online; only the empty text differs.
    property bool guest: false
    // The sidebar's kind of content: "", "book" or "article".
    property string contentType: ""
    property real pageTop: Theme.spacing.xl
    property bool active: false
    // A book card of the bookshelf over `bookModel`, whose details open for a
    // book that is not on this computer.
    property Component bookDelegate: null
    readonly property alias bookModel: openedBook

    property string searchText: ""
    property string colorFilter: ""
    property var colors: []
    property var filters: _noFilters()
    readonly property bool filtered: !!filters && _count(filters.categories) + _count(filters.authors)
                                                  + _count(filters.tags) > 0
    property var categories: []

    readonly property var _query: _makeQuery(searchText, colorFilter, contentType, filters)
    // The highlight whose book is being opened: { highlight, local, bookRemoteId }.
    property var _opening: null

    signal startReadingAt(int localBookId, BookSearchModel model, var highlight)
    signal notify(string text)

    // Everything that changes the search asks for one reload in the same
    // turn of the event loop: several changes at once load once.
    function refresh() {
        Qt.callLater(root._refreshNow)
    }

    function _refreshNow() {
        if (!active)
            return
        highlights.load(_query)
        _requestColors()
        tagOptions.reset()
    }

    function showTag(tag) {
        searchField.text = ""
        searchText = ""
        colorFilter = ""
        const f = _noFilters()
        f.tags = [tag]
        filters = f
    }

    function removeFilter(kind, value) {
        const keyOf = v => (v !== null && v !== undefined && v.id !== null && v.id !== undefined) ? v.id : v
        const key = keyOf(value)
        const copy = Object.assign({}, filters)
        copy[kind] = (Array.isArray(filters[kind]) ? filters[kind] : []).filter(v => keyOf(v) !== key)
        filters = copy
    }

    function removeFilters(kind) {
        const copy = Object.assign({}, filters)
        copy[kind] = []
        filters = copy
    }

    function open(highlight, bookLocalId, bookRemoteId, onComputer) {
        if (!onComputer && (!online || bookRemoteId <= 0))
            return
        _opening = { highlight: highlight, local: onComputer, bookRemoteId: bookRemoteId }
        if (onComputer)
            _find({ local_ids: [bookLocalId], per_page: 1 }, true)
        else
            _find({ ids: [bookRemoteId], per_page: 1 }, false)
    }

    function _noFilters() {
        return { types: [], categories: [], authors: [], tags: [] }
    }

    function _count(list) {
        return list && list.length ? list.length : 0
    }

    function _list(value) {
        return value ? Array.from(value) : []
    }

    function _makeQuery(text, color, type, filtersSet) {
        const f = filtersSet || {}
        const q = { query: text }
        if (color !== "")
            q.color = color
        const types = type !== "" ? [type] : _list(f.types)
        if (types.length > 0)
            q.types = types
        const cats = _list(f.categories)
        if (cats.length > 0)
            q.category_ids = cats.map(c => c.id)
        const authors = _list(f.authors)
        if (authors.length > 0)
            q.authors = authors
        const tags = _list(f.tags)
        if (tags.length > 0)
            q.tags = tags
        return q
    }

    function _requestColors() {
        if (online)
            libraryHighlights.requestColors(DataStore.settings.userId)
        else
            _localColors()
    }

    // The database may still be opening when the page loads offline at
    // start: the colours kept here are asked for once it is open (one
    // waiting ask is enough, the latest answer wins anyway).
    property var _colorsHandler: null
    // The pages waiting for the database, each with its own handler.
    property var _readyHandlers: []

    function _localColors() {
        if (DataStore.ready) {
            DataStore.requestLocalHighlightColors(DataStore.settings.userId)
            return
        }
        if (_colorsHandler)
            return
        _colorsHandler = function () {
            DataStore.readyChanged.disconnect(root._colorsHandler)
            root._colorsHandler = null
            root._localColors()
        }
        DataStore.readyChanged.connect(_colorsHandler)
    }

    function _find(query, local) {
        openedBook.query = null
        openedBook.offline = local
        openedBook.query = query
    }

    function _searchLocally(page, requestId, query) {
        // The bookshelf can go offline as the program starts, before the
        // database is open: each page asked for meanwhile waits for it.
        if (!DataStore.ready) {
            const handler = function () {
                DataStore.readyChanged.disconnect(handler)
                root._readyHandlers = root._readyHandlers.filter(h => h !== handler)
                root._searchLocally(page, requestId, query)
            }
            _readyHandlers = _readyHandlers.concat([handler])
            DataStore.readyChanged.connect(handler)
            return
        }
        DataStore.searchLocalHighlights(DataStore.settings.userId, query, page, requestId)
    }

    function _targetOf(card) {
        return { localId: card.localId, remoteId: card.remoteId, localBookId: card.localBookId }
    }

    function _save(target, changes) {
        highlights.updateHighlight(target.localId, target.remoteId, changes)
        if (target.localId > 0)
            DataStore.updateHighlightEntry(target.localBookId, target.localId, Utils.UpdatePending, changes)
        else if (target.remoteId > 0)
            libraryHighlights.update(DataStore.settings.userId, target.remoteId, changes)
        if (changes.tags !== undefined)
            tagOptions.reset()
    }

    function _delete(target) {
        highlights.removeHighlight(target.localId, target.remoteId)
        if (target.localId > 0) {
            DataStore.markHighlightEntryLocallyRemoved(target.localBookId, target.localId, Utils.LocallyRemoved)
            Qt.callLater(root._requestColors)
        } else if (target.remoteId > 0) {
            libraryHighlights.remove(DataStore.settings.userId, target.remoteId)
        }
    }

    function _sortedForm(list) {
        return JSON.stringify(_list(list).map(t => String(t)).sort())
    }

    on_QueryChanged: refresh()
    onActiveChanged: refresh()
    onOnlineChanged: refresh()
    Component.onCompleted: refresh()
    Component.onDestruction: {
        for (const h of _readyHandlers)
            DataStore.readyChanged.disconnect(h)
        if (_colorsHandler)
            DataStore.readyChanged.disconnect(_colorsHandler)
    }

    HighlightTagOptions {
        id: tagOptions
        libraryHighlights: root.libraryHighlights
        online: root.online

        onNamesFound: (kind, name, page, names, total) => {
            if (kind === "highlightTags")
                tagsDialog.addTags(name, page, names, total)
            else
                filterDialog.addNames(kind, name, page, names, total)
        }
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
                root.startReadingAt(localId, openedBook, opening.highlight)
            } else if (opening.local) {
                if (root.online && opening.bookRemoteId > 0) {
                    root._opening = { highlight: opening.highlight, local: false, bookRemoteId: opening.bookRemoteId }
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

    // The book whose details open: never seen itself, its details are a
    // modal over the whole window.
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
            objectName: "highlightsTitle"
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth)
            textStyle: Theme.typography.heading
            color: root.ThemeScope.color.text
            elide: Text.ElideRight
            text: qsTr("My Highlights & Comments")
            Accessible.role: Accessible.Heading
        }

        Item {
            Layout.fillWidth: true
        }

        HighlightColorFilter {
            objectName: "highlightColorFilter"
            visible: root.colors.length > 0 || root.colorFilter !== ""
            colors: root.colors
            currentColor: root.colorFilter
            onChosen: color => root.colorFilter = color
        }

        BookshelfSearch {
            id: searchField
            objectName: "highlightsSearch"
            filtered: root.filtered
            placeholderText: qsTr("Find a highlight...")
            // Smart queries search books, not these lists.
            smartQueryShown: false
            onSearchRequested: text => root.searchText = text.trim()
            onFiltersRequested: filterDialog.open()
        }
    }

    LibraryHighlightsModel {
        id: highlights

        onPageRequested: (page, requestId, query) => {
            if (root.online)
                root.libraryHighlights.search(requestId, page, query)
            else
                root._searchLocally(page, requestId, query)
        }
    }

    ListView {
        id: highlightsView
        objectName: "highlightsView"
        x: Theme.spacing.l
        y: titleRow.y + titleRow.height + Theme.spacing.xs
        width: root.width - x
        height: Math.max(0, root.height - y)
        clip: true
        spacing: Theme.spacing.m
        bottomMargin: Theme.spacing.l
        boundsBehavior: Flickable.StopAtBounds
        model: highlights
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Highlights")

        ScrollBar.vertical: ScrollBar {}

        header: Item {
            width: highlightsView.width - Theme.spacing.l
            height: root.filtered ? selectedFilters.implicitHeight + Theme.spacing.m : 0
            visible: root.filtered

            SelectedFilters {
                id: selectedFilters
                objectName: "highlightsSelectedFilters"
                width: parent.width
                filters: root.filters
                onRemoved: (kind, value) => root.removeFilter(kind, value)
                onRemovedAll: kind => root.removeFilters(kind)
            }
        }

        footer: Item {
            width: highlightsView.width - Theme.spacing.l
            height: highlights.isFetching ? Theme.size.shelfHeader : 0

            LoadingDots {
                anchors.centerIn: parent
                visible: highlights.isFetching
            }
        }

        delegate: HighlightCard {
            id: card

            required property int index
            required property var highlight
            required property int localBookId
            required property int bookLocalId
            required property int bookRemoteId
            required property bool bookOnComputer

            objectName: "highlight:" + index
            width: highlightsView.width - Theme.spacing.l

            onOpenRequested: root.open(card.highlight, card.bookLocalId, card.bookRemoteId, card.bookOnComputer)
            onTagClicked: tag => root.showTag(tag)
            onNoteEditRequested: {
                noteDialog.target = root._targetOf(card)
                noteDialog.highlightColor = card.color
                noteDialog.quoteText = card.isAreaHighlight ? "" : card.quoteText
                noteDialog.quoteImageUrl = card.isAreaHighlight ? card.quoteImageUrl : ""
                noteDialog.quoteImageWidth = card.quoteImageWidth
                noteDialog.quoteImageHeight = card.quoteImageHeight
                noteDialog.note = card.note
                noteDialog.active = true
            }
            onTagsEditRequested: {
                tagsDialog.target = root._targetOf(card)
                tagsDialog.tags = root._list(card.tags)
                tagsDialog.open()
            }
            onDeleteRequested: {
                deleteDialog.target = root._targetOf(card)
                deleteDialog.open()
            }
        }

        EmptyState {
            objectName: "noHighlights"
            parent: highlightsView.contentItem
            y: highlightsView.headerItem ? highlightsView.headerItem.y + highlightsView.headerItem.height : 0
            width: highlightsView.width - Theme.spacing.l
            visible: highlightsView.count === 0 && highlights.loaded && !highlights.isFetching
            lines: [
                root.searchText !== "" || root.colorFilter !== "" || root.filtered
                    || root._count(root.filters.types) > 0
                    ? qsTr("No highlights found.")
                    : (root.online || root.guest ? qsTr("No highlights at the moment.")
                                                  : qsTr("No highlights available offline."))
            ]
        }
    }

    FilterDialog {
        id: filterDialog
        objectName: "highlightsFilterDialog"
        filters: root.filters
        categories: root.online ? root.categories
                                : (tagOptions.localFacets ? root._list(tagOptions.localFacets.categories) : [])
        typeShown: root.contentType === ""

        onAboutToShow: {
            if (root.online)
                root.libraryHighlights.requestCategories()
        }
        onNamesRequested: (kind, name, page) => tagOptions.request(kind, name, page)
        onApplied: f => root.filters = f
    }

    HighlightTagsDialog {
        id: tagsDialog
        property var target: null

        onTagsRequested: (name, page) => tagOptions.request("highlightTags", name, page)
        onConfirmed: tags => {
            if (target && root._sortedForm(tags) !== root._sortedForm(tagsDialog.tags))
                root._save(target, { tags: root._list(tags) })
        }
    }

    NoteCreateEditPopup {
        id: noteDialog
        property var target: null

        onNoteUpdateRequested: (localId, note) => {
            if (target)
                root._save(target, { note: note })
        }
    }

    ConfirmationDialog {
        id: deleteDialog
        objectName: "deleteHighlightDialog"
        property var target: null
        title: qsTr("Delete Highlight")
        mainText: qsTr("Are you sure you want to delete the highlight?")

        onAccepted: {
            if (target)
                root._delete(target)
        }
    }

    Connections {
        target: root.libraryHighlights

        function onFound(requestId, found, page, perPage, total) {
            DataStore.storeHighlightsFromSearch(DataStore.settings.userId, found, highlights.query,
                                                page, perPage, total, requestId)
        }
        function onSearchFailed(requestId) {
            highlights.pageFailed(requestId)
        }
        function onColorsFound(userId, colors) {
            if (root.online && userId === DataStore.settings.userId)
                root.colors = root._list(colors)
        }
        function onColorsFailed(userId) {
            if (userId === DataStore.settings.userId)
                root._localColors()
        }
        function onCategoriesFound(categories) {
            root.categories = root._list(categories)
        }
        function onNotUpdated(userId, id, changes) {
            if (userId !== DataStore.settings.userId)
                return
            root.refresh()
            root.notify(changes && changes.tags !== undefined
                        ? qsTr("The tags weren't saved. Try again when you're online.")
                        : qsTr("The note wasn't saved. Try again when you're online."))
        }
        function onNotRemoved(userId, id) {
            if (userId !== DataStore.settings.userId)
                return
            root.refresh()
            root.notify(qsTr("The highlight wasn't deleted. Try again when you're online."))
        }
        function onRemoved(userId, id) {
            if (userId === DataStore.settings.userId)
                root._requestColors()
        }
    }

    Connections {
        target: DataStore

        function onHighlightsPageReady(found, page, perPage, total, requestId) {
            highlights.addPage(found, page, perPage, total, requestId)
        }
        function onLocalHighlightColorsReady(userId, colors) {
            if (userId === DataStore.settings.userId)
                root.colors = root._list(colors)
        }
        // A change of a highlight on this computer that the library did not
        // keep: the cards go back to what it keeps (the window says why).
        function onChangeNotKept(what, notice) {
            if (what === "highlight change" || what === "highlight removal")
                root.refresh()
        }
    }
}
