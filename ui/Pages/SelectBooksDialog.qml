import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import Controls
import Network
import Themes

// Chooses books to add to one series: the user's books (of the kind the
// bookshelf shows) by title in a grid of covers, with a search. Books already
// in the series show checked and cannot be chosen. Choices are kept by local
// id, so a new search or page keeps every check mark right.
Modal {
    id: root

    size: "wide"

    required property BooksSearch booksSearch
    property bool online: true
    property string contentType: ""
    property var pendingUploads: []
    property var series: null

    property var _chosen: ({})
    property string _searchText: ""
    readonly property int _count: Object.keys(_chosen).length

    readonly property alias books: books

    signal chosen(var series, var books)

    function openFor(item) {
        series = { id: item.id, title: item.title }
        _chosen = {}
        _searchText = ""
        searchField.text = ""
        open()
    }

    function _toggle(localId, remoteId) {
        const copy = Object.assign({}, _chosen)
        const key = String(localId)
        if (copy.hasOwnProperty(key))
            delete copy[key]
        else
            copy[key] = remoteId === -1 ? books.metadataForLocalId(localId) : books.metadataForRemoteId(remoteId)
        _chosen = copy
    }

    function _add() {
        const chosenSeries = series
        const keys = Object.keys(_chosen).map(k => Number(k)).sort((a, b) => a - b)
        const list = []
        for (const id of keys) {
            const record = _chosen[String(id)]
            if (record && Object.keys(record).length > 0)
                list.push(record)
        }
        close()
        chosen(chosenSeries, list)
    }

    Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        textStyle: Theme.typography.title
        color: ThemeScope.color.text
        wrapMode: Text.Wrap
        text: (root.contentType === "article" ? qsTr("Select Articles (%1)")
               : root.contentType === "book" ? qsTr("Select Books (%1)")
               : qsTr("Select Content (%1)")).arg(root._count)
    }

    Label {
        objectName: "selectBooksSeries"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        Layout.bottomMargin: Theme.spacing.l
        textStyle: Theme.typography.caption
        color: ThemeScope.color.textMuted
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: qsTr("To add to “%1”").arg(root.series && root.series.title ? root.series.title : "")
    }

    BookshelfSearch {
        id: searchField
        objectName: "selectBooksSearch"
        Layout.fillWidth: true
        color: ThemeScope.color.fieldFill
        filtersShown: false
        onSearchRequested: text => root._searchText = text.trim()
    }

    Item {
        id: frame
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        Layout.preferredHeight: Theme.size.selectBooksGrid

        GridView {
            id: bookGrid
            objectName: "selectBooksGrid"

            readonly property int columnGap: Theme.spacing.s
            readonly property int rowGap: Theme.spacing.l
            readonly property int columnCount: Math.max(1, Math.floor(width / (Theme.size.selectBookColumn + columnGap)))
            readonly property int columnWidth: cellWidth - columnGap
            readonly property int coverHeight: Math.floor(columnWidth * Theme.size.coverAspect + 0.5)

            width: frame.width + columnGap
            height: frame.height
            cellWidth: Math.floor(width / columnCount)
            cellHeight: coverHeight + Theme.spacing.xs + Theme.typography.bookAuthor.lineHeight + Theme.spacing.xxs
                        + 2 * Theme.typography.bookTitle.lineHeight + rowGap
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: false
            keyNavigationEnabled: false
            Accessible.role: Accessible.List
            Accessible.name: qsTr("Books")

            model: BookshelfModel {
                id: books
                booksSearch: root.booksSearch
                offline: !root.online
                pendingUploads: root.online ? root.pendingUploads : []
                query: {
                    if (!root.opened)
                        return null
                    const q = { query: root._searchText, sort: "title-asc", per_page: 30 }
                    if (root.contentType !== "")
                        q.types = [root.contentType]
                    return q
                }
            }

            ScrollBar.vertical: ScrollBar {
                parent: frame
                anchors.top: bookGrid.top
                anchors.bottom: bookGrid.bottom
                anchors.left: bookGrid.right
                anchors.leftMargin: Theme.spacing.xs - bookGrid.columnGap
            }

            EmptyState {
                parent: bookGrid.contentItem
                width: bookGrid.width
                visible: bookGrid.count === 0 && !books.isFetching
                lines: [root._searchText !== "" ? qsTr("No books found.")
                        : root.online ? qsTr("You have no books at the moment.")
                        : qsTr("No books available offline.")]
            }

            delegate: T.AbstractButton {
                id: tile

                required property int localId
                required property int remoteId
                required property string title
                required property string authorName
                required property string coverUrl
                required property string blurhash
                required property bool isArticle
                required property var series

                readonly property bool inSeries: {
                    const list = tile.series || []
                    const id = root.series ? root.series.id : undefined
                    for (let i = 0; i < list.length; ++i) {
                        if (list[i] && list[i].id === id)
                            return true
                    }
                    return false
                }
                readonly property bool picked: inSeries || root._chosen.hasOwnProperty(String(localId))

                objectName: "selectBook:" + title
                width: bookGrid.columnWidth
                height: bookGrid.cellHeight - bookGrid.rowGap
                padding: 0
                enabled: !inSeries
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.CheckBox
                Accessible.checked: picked
                Accessible.name: title
                onClicked: root._toggle(localId, remoteId)

                HoverHandler {
                    enabled: tile.enabled
                    cursorShape: Qt.PointingHandCursor
                }

                contentItem: ColumnLayout {
                    spacing: 0
                    BookCoverImage {
                        Layout.fillWidth: true
                        Layout.preferredHeight: bookGrid.coverHeight
                        coverUrl: tile.coverUrl
                        blurhash: tile.blurhash
                        article: tile.isArticle
                        dimmed: tile.inSeries

                        CheckBox {
                            objectName: "selectBookCheck"
                            anchors.top: parent.top
                            anchors.right: parent.right
                            anchors.topMargin: Theme.spacing.s
                            anchors.rightMargin: Theme.spacing.s
                            white: true
                            checked: tile.picked
                            enabled: tile.enabled
                            checkable: false
                            focusPolicy: Qt.NoFocus
                            onClicked: tile.clicked()
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        Layout.topMargin: Theme.spacing.xs
                        textStyle: Theme.typography.bookAuthor
                        color: ThemeScope.color.textMuted
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: tile.inSeries ? qsTr("In this series") : tile.authorName
                    }
                    Label {
                        Layout.fillWidth: true
                        Layout.topMargin: Theme.spacing.xxs
                        Layout.preferredHeight: 2 * Theme.typography.bookTitle.lineHeight
                        textStyle: Theme.typography.bookTitle
                        color: ThemeScope.color.text
                        font.underline: tile.visualFocus
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignTop
                        textFormat: Text.PlainText
                        text: tile.title
                    }
                    Item { Layout.fillHeight: true }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Button {
            objectName: "selectBooksAdd"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            enabled: root._count > 0
            text: qsTr("Add")
            onClicked: root._add()
        }
        Button {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }
}
