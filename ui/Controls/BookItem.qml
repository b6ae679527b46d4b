import QtQuick
import Themes

// The base of every card that stands for one book: the book as one row of a
// book list model gives it, the live state of its download, upload and
// renewed loan, and its actions as signals. It owns the book's details
// popup, which exists only while it is shown: made on openDetails(), kept in
// step with the item, its actions passed on, and dropped once it has closed.
// It draws nothing and handles no input.
Item {
    id: root

    required property int localId
    required property int remoteId
    required property string title
    required property string authorName
    required property string summary
    required property string publishedAt
    required property string publisherName
    required property string coverUrl
    required property string blurhash
    required property string language
    required property string format
    required property string contentType
    required property var cover
    required property var categories
    required property var tags
    required property int downloadSize
    required property bool isForExport
    required property bool isDownloaded
    required property string expires_at
    required property string path
    required property var upload
    required property var series
    required property bool isArticle
    required property string sourceUrl
    required property var loanSource
    required property bool returnable

    property bool uploads: true
    // Guests have no account: they are told nothing of uploads.
    readonly property var uploadShown: uploads ? upload : ({})
    property bool borrowing: false
    property int progressBytes: -1
    property bool downloading: false
    property bool uploading: false
    property real uploadProgress: -1

    signal deleteBook()
    signal downloadBook()
    signal cancelOrRemoveFromDevice()
    signal startReading()
    signal retryUpload()
    signal cancelUpload()
    signal editBook()
    signal reviewBook()
    signal showUploads()
    signal returnBook()
    signal openInLibrary(int lendingBookId)
    signal borrowAgain(int lendingBookId)

    function openDetails() {
        detailsLoader.active = true
    }

    // Filled in one pass: a title holding "%2" must not take the author's place.
    function _fill(template, values) {
        return template.replace(/%(\d+)/g, (match, n) => {
            const i = Number(n) - 1
            return i >= 0 && i < values.length ? values[i] : match
        })
    }

    Accessible.role: Accessible.ListItem
    Accessible.name: typeof authorName === "string" && authorName !== ""
                     ? _fill(qsTr("%1 by %2"), [title, authorName])
                     : title

    Loader {
        id: detailsLoader
        objectName: "detailsLoader"
        anchors.centerIn: parent
        active: false
        asynchronous: false
        sourceComponent: BookSearchDetailsPopup {}
        // The bindings below have filled the popup by now.
        onLoaded: item.open()
    }

    Binding { target: detailsLoader.item; property: "remoteId"; value: root.remoteId }
    Binding { target: detailsLoader.item; property: "localId"; value: root.localId }
    Binding { target: detailsLoader.item; property: "title"; value: root.title }
    Binding { target: detailsLoader.item; property: "authorName"; value: root.authorName }
    Binding { target: detailsLoader.item; property: "summary"; value: root.summary }
    Binding { target: detailsLoader.item; property: "publishedAt"; value: root.publishedAt }
    Binding { target: detailsLoader.item; property: "publisherName"; value: root.publisherName }
    Binding { target: detailsLoader.item; property: "blurhash"; value: root.blurhash }
    Binding { target: detailsLoader.item; property: "isArticle"; value: root.isArticle }
    Binding { target: detailsLoader.item; property: "sourceUrl"; value: root.sourceUrl }
    Binding { target: detailsLoader.item; property: "language"; value: root.language }
    Binding { target: detailsLoader.item; property: "format"; value: root.format }
    Binding { target: detailsLoader.item; property: "contentType"; value: root.contentType }
    Binding { target: detailsLoader.item; property: "coverUrl"; value: root.coverUrl }
    Binding { target: detailsLoader.item; property: "categories"; value: root.categories }
    Binding { target: detailsLoader.item; property: "tags"; value: root.tags }
    Binding { target: detailsLoader.item; property: "downloadSize"; value: root.downloadSize }
    Binding { target: detailsLoader.item; property: "isForExport"; value: root.isForExport }
    Binding { target: detailsLoader.item; property: "isDownloaded"; value: root.isDownloaded }
    Binding { target: detailsLoader.item; property: "expires_at"; value: root.expires_at }
    Binding { target: detailsLoader.item; property: "progressBytes"; value: root.progressBytes }
    Binding { target: detailsLoader.item; property: "downloading"; value: root.downloading }
    Binding { target: detailsLoader.item; property: "upload"; value: root.uploadShown }
    Binding { target: detailsLoader.item; property: "series"; value: root.series }
    Binding { target: detailsLoader.item; property: "uploading"; value: root.uploading }
    Binding { target: detailsLoader.item; property: "uploadProgress"; value: root.uploadProgress }
    Binding { target: detailsLoader.item; property: "loanSource"; value: root.loanSource }
    Binding { target: detailsLoader.item; property: "returnable"; value: root.returnable }
    Binding { target: detailsLoader.item; property: "borrowing"; value: root.borrowing }

    Connections {
        target: detailsLoader.item
        function onClosed() { detailsLoader.active = false }
        function onDeleteBook() { root.deleteBook() }
        function onDownloadBook() { root.downloadBook() }
        function onCancelOrRemoveFromDevice() {
            console.debug("canceled downloaging of book: ", root.remoteId)
            root.cancelOrRemoveFromDevice()
        }
        function onStartReading() { root.startReading() }
        function onRetryUpload() { root.retryUpload() }
        function onCancelUpload() { root.cancelUpload() }
        function onEditBook() { root.editBook() }
        function onReviewBook() { root.reviewBook() }
        function onReturnBook() { root.returnBook() }
        function onOpenInLibrary(lendingBookId) { root.openInLibrary(lendingBookId) }
        function onBorrowAgain(lendingBookId) { root.borrowAgain(lendingBookId) }
    }
}
