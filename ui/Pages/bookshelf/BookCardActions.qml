import QtQuick
import PaperloomDesktop
import Controls

// Connects one book card's signals to the page's BookActions, and keeps the
// card's upload, download and borrowing state bound to the page's queues.
QtObject {
    id: cardActions

    required property BookItem book
    required property BookSearchModel model
    required property BookActions actions

    readonly property Connections _requests: Connections {
        target: cardActions.book

        function onDeleteBook() { cardActions.actions.deleteBook(cardActions.book) }
        function onDownloadBook() { cardActions.actions.downloadBook(cardActions.book) }
        function onCancelOrRemoveFromDevice() { cardActions.actions.cancelOrRemoveFromDevice(cardActions.book) }
        function onStartReading() { cardActions.actions.read(cardActions.book, cardActions.model) }
        function onRetryUpload() { cardActions.actions.retryUpload(cardActions.book) }
        function onCancelUpload() { cardActions.actions.cancelUpload(cardActions.book) }
        function onEditBook() { cardActions.actions.editRequested(cardActions.book, cardActions.model) }
        function onReviewBook() { cardActions.actions.reviewRequested(cardActions.book) }
        function onShowUploads() { cardActions.actions.uploadsRequested() }
        function onReturnBook() { cardActions.actions.returnBook(cardActions.book) }
        function onOpenInLibrary(lendingBookId) { cardActions.actions.libraryBookRequested(lendingBookId) }
        function onBorrowAgain(lendingBookId) { cardActions.actions.borrowAgain(lendingBookId) }
    }

    readonly property Binding _uploading: Binding {
        target: cardActions.book
        property: "uploading"
        value: cardActions.book.remoteId <= 0 && !!cardActions.actions.uploadQueue
               && !!cardActions.actions.uploadQueue.uploads
               && cardActions.actions.uploadQueue.uploads.current === cardActions.book.localId
    }

    readonly property Binding _uploadProgress: Binding {
        target: cardActions.book
        property: "uploadProgress"
        value: cardActions.book.uploading && cardActions.actions.uploadQueue ? cardActions.actions.uploadQueue.progress : -1
    }

    readonly property Binding _borrowing: Binding {
        target: cardActions.book
        property: "borrowing"
        value: cardActions.actions.borrowing > 0
               && cardActions.actions.borrowing === Number(cardActions.book.loanSource && cardActions.book.loanSource.book_id
                                                           ? cardActions.book.loanSource.book_id : 0)
    }

    readonly property Binding _downloading: Binding {
        target: cardActions.book
        property: "downloading"
        value: cardActions.book.remoteId > 0 && !!cardActions.actions.libraryBooks
               && Array.from(cardActions.actions.libraryBooks.downloads || []).indexOf(cardActions.book.remoteId) >= 0
    }

    readonly property Connections _downloadState: Connections {
        target: cardActions.book

        function onDownloadingChanged() {
            if (!cardActions.book.downloading)
                cardActions.book.progressBytes = -1
        }
    }

    readonly property Connections _download: Connections {
        target: cardActions.actions.libraryBooks
        ignoreUnknownSignals: true

        function onDownloadProgress(remoteId, bytesReceived, bytesTotal) {
            if (remoteId !== cardActions.book.remoteId)
                return
            cardActions.book.progressBytes = bytesReceived
            if (bytesTotal > 0)
                cardActions.book.downloadSize = bytesTotal
        }

        function onFinished(remoteId) {
            if (remoteId === cardActions.book.remoteId)
                cardActions.book.progressBytes = -1
        }
    }
}
