import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Controls
import Core
import Network
import PaperloomDesktop
import Themes

// One book of a lending library: its cover, head and details, the loan's
// actions, and the library's books like it. Borrowing asks the user to sign
// in or to join the library first where needed. A book lent to the user is
// also the user's book on the bookshelf: it is made here, out of sight,
// through the bookshelf's own delegate over a BookshelfModel of that one
// book, so that Read and Download go exactly as they do on the bookshelf.
//
// `shelfBookDelegate` is that delegate: a component whose root is a BookItem
// taking the roles of a BookshelfModel row and which must be the delegate of
// a ListView over that model (it finds its model through the view). The
// holder gives it; the page never makes one of its own.
Item {
    id: root

    // The LibrariesPage this page is in; untyped, as that type holds this one.
    required property var section
    required property LendingLibraries lendingLibraries
    required property LendingBooks lendingBooks
    required property BooksSearch booksSearch
    property bool guest: false
    property real pageTop: Theme.spacing.xl
    property bool narrow: false
    property Component shelfBookDelegate: null
    // Ids of the service are 64-bit: kept as reals, as an int would cut them.
    property real bookId: 0
    property var book: null
    property var library: null
    readonly property real shelfBookId: book && book.bookshelf_book_id !== undefined && book.bookshelf_book_id !== null
                                        ? Number(book.bookshelf_book_id) : 0
    readonly property var details: book ? formatter.details(book) : ({})
    property bool bookFailed: false
    property bool bookOffline: false
    property bool bookMissing: false
    property var canBorrow: null
    property string borrowMessage: ""
    property bool borrowing: false
    property string borrowError: ""
    property bool returning: false
    readonly property BookItem shelfBook: shelfBookView.currentItem as BookItem

    readonly property alias relatedBookList: relatedBooks

    readonly property string _offlineText: qsTr("You're offline. Check your connection and try again.")
    readonly property string _title: book && book.title ? String(book.title) : ""

    function refresh() {
        if (!root.book || root.bookFailed) {
            _loadBook()
            return
        }
        _check()
        relatedBooks.refresh()
    }

    function _loadBook() {
        root.bookFailed = false
        root.lendingBooks.requestBook(root.bookId)
    }

    function _check() {
        if (root.guest || !root.book || root.shelfBookId > 0)
            return
        root.lendingBooks.checkBorrow(root.bookId)
    }

    function borrow() {
        root.borrowError = ""
        if (root.guest) {
            root.section.askToSignIn()
            return
        }
        if (!root.section.joined(root.library) && root.library && root.library.can_join === true) {
            const page = root
            root.section.joinToBorrow(root.library, root.book, function () { page._borrow() }, root)
            return
        }
        _borrow()
    }

    function _borrow() {
        root.borrowing = true
        root.borrowError = ""
        root.lendingBooks.borrow(root.bookId)
    }

    function _withShelfBook(id) {
        const next = Object.assign({}, root.book || {})
        next.bookshelf_book_id = id
        root.book = next
    }

    // The loan's end as the date it falls on here, in English whatever the
    // user's locale.
    function loanEndText(expiresAt) {
        if (!expiresAt)
            return ""
        const end = new Date(expiresAt)
        if (isNaN(end.getTime()))
            return ""
        return qsTr("Borrowed until %1").arg(end.toLocaleDateString(Qt.locale("en_US"), "MMMM d, yyyy"))
    }

    function downloadText(item) {
        if (!item)
            return ""
        if (item.downloading || item.progressBytes > 0)
            return qsTr("Downloading")
        if (item.downloadSize > 0)
            return qsTr("Download (%1)").arg(Qt.locale().formattedDataSize(item.downloadSize, 1,
                                                                            Locale.DataSizeTraditionalFormat))
        return qsTr("Download")
    }

    // Whether a book's summary says anything once its markup is taken away.
    function _hasText(html) {
        return String(html ?? "").replace(/<[^>]*>/g, "").trim() !== ""
    }

    onShelfBookIdChanged: if (root.shelfBookId <= 0) _check()

    Component.onCompleted: {
        if (root.book)
            _check()
        else
            _loadBook()
        relatedBooks.refresh()
    }

    LendingBooksModel {
        id: formatter
    }

    QtObject {
        id: relatedBooks
        property var books: []
        function refresh() {
            root.lendingBooks.requestRelated(root.bookId)
        }
    }

    Connections {
        target: root.lendingBooks

        function onBookFound(id, found) {
            if (Number(id) !== root.bookId)
                return
            root.book = found
            if (found && found.library)
                root.library = found.library
            root._check()
        }
        function onBookFailed(id, offline, missing) {
            if (Number(id) !== root.bookId)
                return
            root.bookFailed = true
            root.bookOffline = offline
            root.bookMissing = missing
        }
        function onBorrowChecked(id, canBorrow, message) {
            if (Number(id) !== root.bookId)
                return
            root.canBorrow = canBorrow
            root.borrowMessage = message
        }
        function onBorrowCheckFailed(id, offline) {
            if (Number(id) !== root.bookId)
                return
            root.canBorrow = null
            root.borrowMessage = ""
        }
        function onBorrowed(id, lent) {
            if (Number(id) !== root.bookId)
                return
            root._withShelfBook(lent ? lent.bookshelf_book_id : null)
            if (root.borrowing) {
                root.borrowing = false
                root.section.loansChanged()
                root.section.notify(qsTr("“%1” is on your shelf.").arg(root._title))
            }
        }
        function onNotBorrowed(id, message, offline) {
            if (Number(id) !== root.bookId || !root.borrowing)
                return
            root.borrowing = false
            root.borrowError = offline ? root._offlineText
                             : message !== "" ? message
                             : qsTr("The book couldn't be borrowed. Try again in a moment.")
            root._check()
        }
        function onReturned(bookshelfBookId, returned) {
            if (root.shelfBookId <= 0 || Number(bookshelfBookId) !== root.shelfBookId)
                return
            const asked = root.returning
            root.returning = false
            root._withShelfBook(null)
            if (asked) {
                root.section.loansChanged()
                root.section.notify(qsTr("“%1” is returned.").arg(root._title))
            }
        }
        function onNotReturned(bookshelfBookId, message, offline) {
            if (root.shelfBookId <= 0 || Number(bookshelfBookId) !== root.shelfBookId || !root.returning)
                return
            root.returning = false
            root.section.notify(offline ? root._offlineText
                                : message !== "" ? message
                                : qsTr("The book couldn't be returned. Try again in a moment."))
        }
        function onRelatedFound(id, found) {
            if (Number(id) === root.bookId)
                relatedBooks.books = found || []
        }
    }

    BookshelfModel {
        id: shelfBookModel
        booksSearch: root.booksSearch
        query: root.shelfBookId > 0 ? { ids: [root.shelfBookId], per_page: 1 } : null
    }

    // The user's copy, made out of sight so that its actions are the
    // bookshelf's own.
    Item {
        width: 0
        height: 0
        clip: true

        ListView {
            id: shelfBookView
            objectName: "shelfBookView"
            width: Theme.size.bookColumn
            height: Theme.size.shelfBooks
            interactive: false
            currentIndex: count > 0 ? 0 : -1
            model: root.shelfBookId > 0 ? shelfBookModel : null
            delegate: root.shelfBookDelegate
        }
    }

    LibrarySidebar {
        id: sidebar
        objectName: "librarySidebar"
        z: 1
        width: implicitWidth
        height: root.height
        visible: !root.narrow && !!root.library
        section: root.section
        library: root.library
    }

    Item {
        id: main
        anchors.fill: parent
        anchors.leftMargin: sidebar.visible ? sidebar.width + Theme.spacing.xl - Theme.spacing.l : 0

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
                objectName: "bookLibraryName"
                Layout.fillWidth: true
                textStyle: Theme.typography.heading
                color: ThemeScope.color.text
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.library && root.library.name ? String(root.library.name) : ""
            }
        }

        Item {
            id: content
            x: Theme.spacing.l
            y: titleRow.y + titleRow.height + Theme.spacing.xs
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

            Flickable {
                id: page
                objectName: "lendingBookScroll"
                anchors.fill: parent
                visible: !!root.book
                contentWidth: width
                contentHeight: column.implicitHeight + 2 * Theme.spacing.xl
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: column
                    x: Theme.spacing.xl
                    y: Theme.spacing.xl
                    width: page.width - 2 * Theme.spacing.xl
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Theme.spacing.xl

                        BookCoverImage {
                            objectName: "lendingBookCover"
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: page.width >= Theme.size.lendingCoverBreakpoint
                                                   ? Theme.size.lendingCover : Theme.size.lendingCoverNarrow
                            Layout.preferredHeight: implicitHeight
                            coverUrl: root.book && root.book.cover && root.book.cover.url ? String(root.book.cover.url) : ""
                            blurhash: root.book && root.book.cover && root.book.cover.blurhash
                                      ? String(root.book.cover.blurhash) : ""
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 0

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.bottomMargin: Theme.spacing.xs
                                spacing: Theme.spacing.m
                                Label {
                                    objectName: "lendingBookAuthors"
                                    Layout.fillWidth: true
                                    textStyle: Theme.typography.bookAuthor
                                    color: ThemeScope.color.text
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                    text: root.details.authorName ?? ""
                                }
                                TextTag {
                                    id: categoryTag
                                    objectName: "lendingBookCategory"
                                    Layout.maximumWidth: implicitWidth
                                    horizontalPadding: Theme.size.detailsCategoryPadding
                                    visible: text !== ""
                                    text: root.book && Array.isArray(root.book.categories) && root.book.categories.length > 0
                                          && root.book.categories[0] && root.book.categories[0].name
                                          ? String(root.book.categories[0].name) : ""
                                }
                            }
                            Label {
                                objectName: "lendingBookTitle"
                                Layout.fillWidth: true
                                textStyle: Theme.typography.title
                                color: ThemeScope.color.text
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                text: root._title
                            }

                            // The loan's actions.
                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.spacing.xl
                                spacing: Theme.spacing.m

                                Label {
                                    objectName: "borrowMessage"
                                    Layout.fillWidth: true
                                    textStyle: Theme.typography.body
                                    color: ThemeScope.color.textMuted
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                    visible: root.shelfBookId <= 0 && root.canBorrow === false && text !== ""
                                    text: root.borrowMessage
                                }
                                Flow {
                                    Layout.fillWidth: true
                                    spacing: Theme.spacing.xs

                                    Button {
                                        objectName: "borrowButton"
                                        width: Math.max(implicitWidth, Theme.size.lendingButton)
                                        size: "small"
                                        visible: root.shelfBookId <= 0
                                        enabled: root.canBorrow !== false && !root.borrowing
                                        loading: root.borrowing
                                        text: qsTr("Borrow")
                                        onClicked: root.borrow()
                                    }
                                    Button {
                                        objectName: "lendingReadButton"
                                        width: Math.max(implicitWidth, Theme.size.lendingButton)
                                        size: "small"
                                        visible: root.shelfBookId > 0 && !!root.shelfBook && root.shelfBook.isDownloaded
                                        text: qsTr("Read")
                                        onClicked: root.shelfBook.startReading()
                                    }
                                    DownloadProgressButton {
                                        objectName: "lendingDownloadButton"
                                        property BookItem book: root.shelfBook
                                        width: Math.max(implicitWidth, Theme.size.lendingButton)
                                        size: "small"
                                        visible: root.shelfBookId > 0 && !!book && !book.isDownloaded
                                        progress: book && book.downloadSize !== 0 ? book.progressBytes / book.downloadSize : 0
                                        text: root.downloadText(book)
                                        onClicked: {
                                            if (book.downloading || book.progressBytes > 0)
                                                book.cancelOrRemoveFromDevice()
                                            else
                                                book.downloadBook()
                                        }
                                    }
                                    Item {
                                        width: Theme.size.lendingButton
                                        height: Theme.size.controlSmall
                                        visible: root.shelfBookId > 0 && !root.shelfBook
                                        LoadingDots {
                                            objectName: "shelfBookLoading"
                                            anchors.centerIn: parent
                                            visible: parent.visible
                                        }
                                    }
                                    Button {
                                        objectName: "returnButton"
                                        width: Math.max(implicitWidth, Theme.size.lendingButton)
                                        size: "small"
                                        variant: "outline"
                                        visible: root.shelfBookId > 0
                                        enabled: !root.returning
                                        loading: root.returning
                                        text: qsTr("Return")
                                        onClicked: returnDialog.open()
                                    }
                                }
                                Label {
                                    objectName: "loanEnds"
                                    Layout.fillWidth: true
                                    textStyle: Theme.typography.caption
                                    color: ThemeScope.color.textSubtle
                                    wrapMode: Text.Wrap
                                    visible: text !== ""
                                    text: root.shelfBookId > 0 && root.shelfBook ? root.loanEndText(root.shelfBook.expires_at) : ""
                                }
                                Label {
                                    objectName: "borrowError"
                                    Layout.fillWidth: true
                                    textStyle: Theme.typography.caption
                                    color: ThemeScope.color.textDanger
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                    visible: text !== ""
                                    text: root.shelfBookId > 0 ? "" : root.borrowError
                                }
                            }

                            ColumnLayout {
                                objectName: "lendingBookDescriptionSection"
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.spacing.xl
                                spacing: Theme.spacing.xs
                                visible: root._hasText(root.book ? root.book.summary : "")
                                Label {
                                    Layout.fillWidth: true
                                    textStyle: Theme.typography.caption
                                    color: ThemeScope.color.textSubtle
                                    text: qsTr("Description")
                                }
                                ExpandableText {
                                    objectName: "lendingBookDescription"
                                    Layout.fillWidth: true
                                    text: root.book && root.book.summary ? String(root.book.summary) : ""
                                    onLinkActivated: link => Utils.openUrlInBrowser(link)
                                }
                            }

                            GridLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.spacing.l
                                columns: 2
                                columnSpacing: 0
                                rowSpacing: Theme.spacing.l

                                Repeater {
                                    model: [
                                        { label: qsTr("Publication Date"), value: root.details.publishedAt || qsTr("Unknown") },
                                        { label: qsTr("Language"), value: root.details.language || qsTr("Unknown") },
                                        { label: qsTr("Format"),
                                          value: root.book && root.book.format ? String(root.book.format).toUpperCase() || "-" : "-" },
                                        { label: qsTr("Publisher"),
                                          value: root.book && root.book.publisher_name ? String(root.book.publisher_name) : "-" }
                                    ]
                                    delegate: ColumnLayout {
                                        id: field
                                        required property var modelData
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        spacing: Theme.spacing.xxs
                                        Label {
                                            Layout.fillWidth: true
                                            textStyle: Theme.typography.caption
                                            color: ThemeScope.color.textSubtle
                                            elide: Text.ElideRight
                                            text: field.modelData.label
                                        }
                                        Label {
                                            objectName: "lendingBookDetail"
                                            Layout.fillWidth: true
                                            textStyle: Theme.typography.value
                                            color: ThemeScope.color.text
                                            elide: Text.ElideRight
                                            textFormat: Text.PlainText
                                            text: field.modelData.value
                                        }
                                    }
                                }
                            }

                            Flow {
                                id: tagsFlow
                                objectName: "lendingBookTags"
                                Layout.fillWidth: true
                                Layout.topMargin: Theme.spacing.l
                                spacing: Theme.spacing.xxs
                                visible: root.book && Array.isArray(root.book.tags) && root.book.tags.length > 0
                                Repeater {
                                    model: root.book && Array.isArray(root.book.tags) ? root.book.tags : []
                                    delegate: TextTag {
                                        id: tag
                                        required property var modelData
                                        width: Math.min(implicitWidth, tagsFlow.width)
                                        text: String(tag.modelData)
                                        textColor: Theme.tagColor(String(tag.modelData))
                                    }
                                }
                            }
                        }
                    }

                    ShelfRow {
                        objectName: "relatedBooks"
                        Layout.fillWidth: true
                        Layout.topMargin: Theme.spacing.xxl
                        Layout.preferredHeight: implicitHeight
                        visible: relatedBooks.books.length > 0
                        title: qsTr("You May Also Like")
                        expanded: true
                        collapsible: false
                        viewAllShown: false
                        inset: Theme.spacing.xl
                        model: relatedBooks.books
                        delegate: LendingBookItem {
                            id: related
                            required property var modelData
                            objectName: "relatedBook:" + (related.modelData && related.modelData.title ? related.modelData.title : "")
                            width: Theme.size.bookColumn
                            title: related.modelData && related.modelData.title ? String(related.modelData.title) : ""
                            authorName: formatter.details(related.modelData).authorName
                            coverUrl: related.modelData && related.modelData.cover && related.modelData.cover.url
                                      ? String(related.modelData.cover.url) : ""
                            blurhash: related.modelData && related.modelData.cover && related.modelData.cover.blurhash
                                      ? String(related.modelData.cover.blurhash) : ""
                            onClicked: root.section.openBook(related.modelData, root.library)
                        }
                    }
                }
            }

            LoadingDots {
                objectName: "lendingBookLoading"
                x: Math.round((content.width - width) / 2)
                y: Theme.spacing.xxl
                visible: !root.book && !root.bookFailed
            }

            ConnectionProblem {
                objectName: "lendingBookProblem"
                x: Theme.spacing.l
                y: Theme.spacing.l
                width: content.width - 2 * Theme.spacing.l
                visible: root.bookFailed && !root.bookMissing
                offline: root.bookOffline
                onRetryRequested: root._loadBook()
            }

            EmptyState {
                objectName: "lendingBookMissing"
                x: Theme.spacing.l
                y: Theme.spacing.l
                width: content.width - 2 * Theme.spacing.l
                visible: root.bookFailed && root.bookMissing
                lines: [qsTr("This book is no longer in the library.")]
            }
        }
    }

    ConfirmationDialog {
        id: returnDialog
        objectName: "returnBookDialog"
        title: qsTr("Return Book")
        mainText: qsTr("Are you sure you want to return the book “%1”?<br><br>This action cannot be undone.")
                      .arg(escaped(root._title))
        acceptButtonText: qsTr("Return")
        rejectButtonText: qsTr("Cancel")
        onAccepted: {
            root.returning = true
            root.lendingBooks.returnBook(root.shelfBookId)
        }
    }
}
