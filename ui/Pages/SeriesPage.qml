import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import PaperloomDesktop
import Network
import Themes

// The user's series: a list of collapsible rows, one per series with its
// books, or one series' books in a grid. Series are made, renamed and deleted
// through the series queue and books added to them through the edit queue,
// offline and without an account too. Online a series' books are the
// library's; offline, or for a series the library does not have yet (id
// below 0), they are the books on this computer.
Item {
    id: page

    required property SeriesSync seriesSync
    required property BooksSearch booksSearch
    required property EditQueue editQueue
    property var pendingUploads: []
    property bool online: true
    property string contentType: ""
    property real pageTop: Theme.spacing.xl
    property Component rowDelegate: null
    property Component gridDelegate: null

    property var series: null
    property string sort: {
        const stored = DataStore.settings.bookshelfSort("series")
        return stored === "" ? "added_at-desc" : stored
    }
    property string searchText: ""
    property var openRows: ({})

    readonly property var _sortFields: [
        { value: "added_at", text: qsTr("Date Added"), direction: "desc" },
        { value: "title", text: qsTr("Title"), direction: "asc" }
    ]
    readonly property var _seriesById: {
        const map = {}
        const list = seriesSync ? seriesSync.series || [] : []
        for (let i = 0; i < list.length; ++i)
            map[list[i].id] = list[i]
        return map
    }
    property var _rows: []
    property bool _showAdded: false
    property bool _complete: false

    signal booksLoadFailed()
    signal booksChanged()
    signal localBooksChanged()

    function showList() { series = null }
    function showSeries(item) { series = { id: item.id, title: item.title } }

    function _typed(query) {
        if (contentType !== "")
            query.types = [contentType]
        return query
    }

    function chooseSort(field) {
        const parts = sort.split("-")
        let next
        if (field === parts[0]) {
            next = field + "-" + (parts[1] === "asc" ? "desc" : "asc")
        } else {
            const option = _sortFields.find(f => f.value === field)
            next = field + "-" + (option ? option.direction : "asc")
        }
        sort = next
        DataStore.settings.setBookshelfSort("series", sort)
    }

    // Dates as the database keeps them for series ("yyyy-MM-dd HH:mm:ss",
    // UTC) or as ISO text; NaN for anything else.
    function _time(text) {
        if (typeof text !== "string" || text === "")
            return NaN
        let iso = text.trim()
        if (/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}(:\d{2}(\.\d+)?)?$/.test(iso))
            iso = iso.replace(" ", "T") + "Z"
        return Date.parse(iso)
    }

    function _updateRows() {
        const needle = searchText.trim().toLowerCase()
        const parts = sort.split("-")
        const field = parts[0]
        const sign = parts[1] === "desc" ? -1 : 1
        const kept = (seriesSync ? seriesSync.series || [] : []).filter(
                         s => needle === "" || String(s.title || "").toLowerCase().includes(needle))
        kept.sort((a, b) => {
            let order
            if (field === "title")
                order = TitleCollator.compare(String(a.title || ""), String(b.title || ""))
            else
                order = _time(a.added_at) - _time(b.added_at)
            if (!order)    // 0 or NaN
                order = a.id - b.id
            return order * sign
        })
        const rows = kept.map(s => s.id)
        if (JSON.stringify(rows) !== JSON.stringify(_rows))
            _rows = rows
    }

    onSortChanged: if (_complete) _updateRows()
    onSearchTextChanged: if (_complete) _updateRows()
    Component.onCompleted: {
        _complete = true
        _updateRows()
    }

    Connections {
        target: page.seriesSync
        function onSeriesChanged() {
            page._updateRows()
            // Read the list itself: the map may not have followed it yet.
            const shown = page.series
            if (shown && !(page.seriesSync.series || []).some(s => s.id === shown.id))
                page.showList()
        }
        function onLinked(id, remoteId) {
            if (page.series && page.series.id === id)
                page.series = { id: remoteId, title: page.series.title }
            const key = String(id)
            if (page.openRows.hasOwnProperty(key)) {
                const copy = Object.assign({}, page.openRows)
                copy[String(remoteId)] = copy[key]
                delete copy[key]
                page.openRows = copy
            }
        }
        function onAdded(id) {
            if (!page._showAdded)
                return
            page._showAdded = false
            page.showSeries(page._seriesById[id] || { id: id, title: "" })
        }
    }

    Connections {
        target: page.editQueue
        function onSaved(book, sent) {
            if (sent && sent.hasOwnProperty("series"))
                page.booksChanged()
        }
    }

    // ---- the title row

    RowLayout {
        id: titleRow
        objectName: "titleRow"
        x: Theme.spacing.l
        y: page.pageTop - Theme.spacing.xs
        width: page.width - 2 * Theme.spacing.l
        height: Theme.size.shelfHeader
        spacing: Theme.spacing.m

        IconButton {
            objectName: "backButton"
            visible: page.series !== null
            text: qsTr("Back")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-left-regular.svg"
            onClicked: page.showList()
        }
        IconButton {
            objectName: "createSeriesButton"
            visible: page.series === null
            text: qsTr("Create Series")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
            onClicked: titleDialog.openFor(null)
        }
        Label {
            objectName: "seriesTitle"
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth)
            textStyle: Theme.typography.heading
            color: ThemeScope.color.text
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: {
                if (!page.series)
                    return qsTr("My Collection")
                const entry = page._seriesById[page.series.id]
                return entry && entry.title ? entry.title : page.series.title
            }
        }
        IconButton {
            id: actionsButton
            objectName: "seriesActionsButton"
            visible: page.series !== null
            flat: true
            text: qsTr("More actions")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-ellipsis.svg"
            onClicked: seriesMenu.openFor(page._seriesById[page.series.id] || page.series, actionsButton)
        }
        Item { Layout.fillWidth: true }
        MenuSelect {
            objectName: "seriesSortSelect"
            visible: page.series === null
            options: page._sortFields
            currentValue: page.sort.split("-")[0]
            marker: page.sort.endsWith("-asc") ? "\u00a0\u2191" : "\u00a0\u2193"
            onChosen: value => page.chooseSort(value)
        }
        BookshelfSearch {
            objectName: "seriesSearch"
            visible: page.series === null
            filtersShown: false
            placeholderText: qsTr("Find a series...")
            onSearchRequested: text => page.searchText = text
        }
    }

    // ---- the content section

    Item {
        id: section
        objectName: "seriesSection"
        x: Theme.spacing.l
        y: titleRow.y + titleRow.height + Theme.spacing.xs
        width: page.width - x
        height: Math.max(0, page.height - y)
        clip: true

        // Only the top-left corner is rounded: a larger rounded rectangle
        // whose other corners lie outside the clip.
        Rectangle {
            x: 0
            y: 0
            width: parent.width + radius
            height: parent.height + radius
            radius: Theme.radius.section
            color: page.ThemeScope.color.surface
        }

        Loader {
            anchors.fill: parent
            sourceComponent: page.series ? gridComponent : listComponent
        }
    }

    Component {
        id: listComponent

        ListView {
            id: seriesView
            objectName: "seriesView"
            Accessible.name: qsTr("Series")
            Accessible.role: Accessible.List
            topMargin: Theme.spacing.l - Theme.spacing.xs
            bottomMargin: Theme.spacing.l
            boundsBehavior: Flickable.StopAtBounds
            model: page._rows
            ScrollBar.vertical: ScrollBar {}

            EmptyState {
                objectName: "noSeries"
                parent: seriesView.contentItem
                x: Theme.spacing.l
                width: seriesView.contentItem.width - 2 * Theme.spacing.l
                visible: seriesView.count === 0
                lines: [page.searchText !== "" ? qsTr("No series found.") : qsTr("No series at the moment.")]
            }

            delegate: Item {
                id: seriesItem

                required property int modelData
                required property int index

                readonly property var item: page._seriesById[modelData] || { id: modelData, title: "" }
                readonly property bool open: {
                    const entry = page.openRows[String(modelData)]
                    return entry !== null && entry !== undefined ? entry : index === 0
                }
                readonly property bool offline: !page.online || modelData < 0

                width: seriesView.width
                height: row.height

                BookshelfModel {
                    id: seriesBooks
                    booksSearch: page.booksSearch
                    offline: seriesItem.offline
                    query: seriesItem.open ? page._typed({ series_id: seriesItem.modelData, per_page: 30 }) : null
                    pendingUploads: seriesItem.offline ? [] : page.pendingUploads
                    onLoadFailed: page.booksLoadFailed()
                }

                Connections {
                    target: page
                    function onBooksChanged() {
                        if (seriesBooks.query)
                            seriesBooks.refreshBooks()
                    }
                    function onLocalBooksChanged() {
                        if (seriesBooks.query && seriesBooks.offline)
                            seriesBooks.refreshBooks()
                    }
                }

                Rectangle {
                    x: Theme.spacing.l
                    width: row.width
                    height: Theme.size.border
                    color: seriesItem.ThemeScope.color.separator
                    visible: seriesItem.index > 0
                }

                ShelfRow {
                    id: row
                    objectName: "seriesRow:" + seriesItem.item.title
                    x: Theme.spacing.l
                    width: seriesItem.width - 2 * Theme.spacing.l
                    title: seriesItem.item.title
                    expanded: seriesItem.open
                    hasMenu: true
                    model: seriesBooks
                    delegate: page.rowDelegate
                    footer: Item {
                        id: addBooksFooter
                        width: tile.x + tile.width
                        height: tile.height
                        visible: row.view.count >= seriesBooks.totalBooks

                        AddBooksTile {
                            id: tile
                            objectName: "seriesAddBooksTile"
                            x: row.view.count > 0 ? Theme.spacing.l : 0
                            width: Theme.size.bookColumn
                            contentType: page.contentType
                            onClicked: selectBooksDialog.openFor(seriesItem.item)
                        }
                    }
                    onToggled: {
                        const copy = Object.assign({}, page.openRows)
                        copy[String(seriesItem.modelData)] = !seriesItem.open
                        page.openRows = copy
                    }
                    onViewAllClicked: page.showSeries(seriesItem.item)
                    onMenuRequested: button => seriesMenu.openFor(seriesItem.item, button)
                }
            }
        }
    }

    Component {
        id: gridComponent

        GridView {
            id: grid
            objectName: "seriesBooksView"

            readonly property int columnGap: Theme.spacing.l
            readonly property int rowGap: Theme.spacing.xxl
            readonly property int columnCount: Math.max(1, Math.floor((width - columnGap) / (Theme.size.bookColumn + columnGap)))
            readonly property int columnWidth: cellWidth - columnGap
            readonly property bool addsBooks: {
                const shown = count
                const total = seriesPageBooks.totalBooks
                return seriesPageBooks.serverTotal >= 0 && shown >= total
            }

            cellWidth: Math.floor((width - columnGap) / columnCount)
            cellHeight: Math.floor(columnWidth * Theme.size.coverAspect + 0.5) + Theme.spacing.xs
                        + Theme.typography.bookAuthor.lineHeight + Theme.spacing.xxs
                        + 2 * Theme.typography.bookTitle.lineHeight + rowGap
            topMargin: Theme.spacing.l
            bottomMargin: Theme.spacing.l - rowGap
            boundsBehavior: Flickable.StopAtBounds
            Accessible.name: page.series && page.series.title ? page.series.title : ""
            Accessible.role: Accessible.List
            delegate: page.gridDelegate
            // Tab reaches the books, the arrows move among them and Return,
            // Enter or Space opens the current one.
            activeFocusOnTab: true
            keyNavigationEnabled: true
            // The keyboard starts at the first book in sight when the current
            // one is out of it (books added later push it down) or unset.
            onActiveFocusChanged: {
                if (!activeFocus || count <= 0)
                    return
                const item = currentItem
                if (!item || item.y < contentY || item.y + item.height > contentY + height) {
                    let index = -1
                    for (let y = contentY + 1; index < 0 && y < contentY + height; y += cellHeight / 2)
                        index = indexAt(cellWidth / 2, y)
                    currentIndex = index >= 0 ? index : 0
                }
                positionViewAtIndex(currentIndex, GridView.Contain)
            }
            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
                    return
                if (grid.currentItem && grid.currentItem.openDetails)
                    grid.currentItem.openDetails()
                event.accepted = true
            }
            ScrollBar.vertical: ScrollBar {}

            model: BookshelfModel {
                id: seriesPageBooks
                readonly property int seriesId: page.series && page.series.id ? page.series.id : 0
                booksSearch: page.booksSearch
                offline: !page.online || seriesId < 0
                query: seriesId !== 0 ? page._typed({ series_id: seriesId }) : null
                pendingUploads: offline ? [] : page.pendingUploads
                onLoadFailed: page.booksLoadFailed()
            }

            Connections {
                target: page
                function onBooksChanged() { seriesPageBooks.refreshBooks() }
                function onLocalBooksChanged() {
                    if (seriesPageBooks.offline)
                        seriesPageBooks.refreshBooks()
                }
            }

            footer: Item {
                width: grid.width
                height: grid.addsBooks && grid.count % grid.columnCount === 0 ? grid.cellHeight - grid.rowGap : 0
            }

            AddBooksTile {
                objectName: "seriesAddBooksTile"
                parent: grid.contentItem
                x: (grid.count % grid.columnCount) * grid.cellWidth + grid.columnGap
                y: Math.floor(grid.count / grid.columnCount) * grid.cellHeight
                width: grid.columnWidth
                visible: grid.addsBooks
                contentType: page.contentType
                onClicked: selectBooksDialog.openFor(page._seriesById[page.series.id] || page.series)
            }
        }
    }

    // ---- the series menu and dialogs

    Menu {
        id: seriesMenu
        objectName: "seriesMenu"

        property var series: null

        function openFor(item, button) {
            series = item
            popup(button, button.width - implicitWidth, button.height)
        }

        MenuItem {
            objectName: "addBooksMenuItem"
            actionIconName: "plus"
            text: page.contentType === "article" ? qsTr("Add Articles")
                : page.contentType === "book" ? qsTr("Add Books") : qsTr("Add Content")
            onTriggered: selectBooksDialog.openFor(seriesMenu.series)
        }
        MenuItem {
            objectName: "editSeriesMenuItem"
            actionIconName: "icon-edit-solid"
            text: qsTr("Edit")
            onTriggered: titleDialog.openFor(seriesMenu.series)
        }
        MenuItem {
            objectName: "deleteSeriesMenuItem"
            actionIconName: "icon-trash-alt-solid"
            text: qsTr("Delete")
            onTriggered: {
                deleteDialog.series = seriesMenu.series
                deleteDialog.open()
            }
        }
    }

    Modal {
        id: titleDialog
        objectName: "seriesTitleDialog"
        size: "narrow"

        property var series: null
        property bool accepted: false
        readonly property string title: titleField.text.trim()
        readonly property bool taken: !accepted && title !== ""
                                      && page.seriesSync.titleTaken(title, series ? series.id : 0)

        function openFor(item) {
            series = item
            accepted = false
            waiter.stop()
            waiter.notice = ""
            titleField.text = item && item.title ? item.title : ""
            open()
            titleField.forceActiveFocus()
            titleField.selectAll()
        }

        // The title goes to the library first: the dialog stays until it
        // is kept there, and says a refusal with the title still there to
        // try again.
        function accept() {
            if (accepted || waiter.waiting || title === "" || taken)
                return
            accepted = true
            const userId = DataStore.settings.userId
            if (series) {
                KeptChanges.wait(waiter, ["series change"], { userId: userId, id: series.id })
                page.seriesSync.rename(series.id, title)
            } else {
                KeptChanges.wait(waiter, ["series"], { userId: userId })
                page._showAdded = true
                page.seriesSync.add(title)
            }
        }

        ChangeWaiter {
            id: waiter
            onKept: titleDialog.close()
            onNotKept: {
                titleDialog.accepted = false
                page._showAdded = false
            }
        }

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            textStyle: Theme.typography.title
            color: ThemeScope.color.text
            text: titleDialog.series ? qsTr("Update Series") : qsTr("Create Series")
        }
        FormField {
            Layout.fillWidth: true
            label: qsTr("Title")
            errorText: titleDialog.taken ? qsTr("Title has already been taken.") : ""

            TextField {
                id: titleField
                objectName: "seriesTitleField"
                placeholderText: qsTr("Type a title...")
                selectByMouse: true
                maximumLength: 191
                onAccepted: titleDialog.accept()
            }
        }
        ErrorMessage {
            objectName: "seriesNotKept"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.l
            textStyle: Theme.typography.caption
            text: waiter.notice
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs
            Button {
                objectName: "seriesTitleAccept"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                enabled: titleDialog.title !== "" && !titleDialog.taken && !waiter.waiting
                text: titleDialog.series ? qsTr("Update") : qsTr("Create")
                onClicked: titleDialog.accept()
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outline"
                text: qsTr("Cancel")
                onClicked: titleDialog.close()
            }
        }
    }

    ConfirmationDialog {
        id: deleteDialog
        objectName: "deleteSeriesDialog"

        property var series: null

        title: qsTr("Delete Series")
        mainText: qsTr("Are you sure you want to delete \"%1\" series?")
                  .arg(escaped(series && series.title ? series.title : ""))
        onAccepted: page.seriesSync.remove(series.id)
    }

    SelectBooksDialog {
        id: selectBooksDialog
        objectName: "selectBooksDialog"
        booksSearch: page.booksSearch
        online: page.online
        contentType: page.contentType
        pendingUploads: page.pendingUploads
        onChosen: (series, books) => page._addBooks(series, books)
    }

    function _addBooks(series, books) {
        for (const book of books) {
            const current = Array.isArray(book.series) ? book.series : []
            if (current.some(entry => entry && entry.id === series.id))
                continue
            page.editQueue.edit(book, { series: current.concat([{ id: series.id, title: series.title }]) })
        }
    }
}
