import QtQuick
import PaperloomDesktop
import Network
import Controls
import Core
import Pages
import "../bookshelf.js" as Shelf

// What the bookshelf does for a book wherever the book shows: download it,
// cancel its download or remove it from this computer, retry or cancel its
// upload, delete it from the library, give it back or borrow it again. What
// belongs to the page (reading the book, editing or reviewing it, showing the
// uploads, opening its library) goes to the page as a request. Each card
// reaches these through its own BookCardActions.
QtObject {
    id: actions

    property BooksSearch booksSearch: null
    property LibraryBooks libraryBooks: null
    property LendingBooks lendingBooks: null
    property UploadQueue uploadQueue: null

    // The book being given back (its remote id) and the lent book being
    // borrowed again (its lending id); 0 for none.
    property int returning: 0
    property int borrowing: 0
    // The card the book read last was opened from, and that book's local
    // id: leaving the book gives the keyboard back to its card. The card
    // may go meanwhile (its view made anew); what held it is kept too.
    property Item readFrom: null
    property Item readFromHolder: null
    property int readBook: -1
    // Books asked to be deleted from the library, by remote id: what this
    // computer forgets of each once the service confirms ({ localId,
    // metadata, title }).
    property var _deleting: ({})

    // ---- Requests to the page

    signal readRequested(int localBookId, BookSearchModel model)
    signal editRequested(BookItem book, BookSearchModel model)
    signal reviewRequested(BookItem book)
    signal uploadsRequested()
    signal libraryBookRequested(int lendingBookId)
    // A notice for the user, and a change of what is on the user's shelves.
    signal notify(string text)
    signal libraryShelvesChanged()

    // ---- The actions

    // Reading a book from its card.
    function read(card, model) {
        readFrom = card
        readBook = card.localId
        readFromHolder = holderOf(card)
        readRequested(card.localId, model)
    }

    // The nearest item around a card that can give the keyboard to a
    // book's card (a row, the grid, Currently Reading), or null.
    function holderOf(card) {
        for (let it = card ? card.parent : null; it; it = it.parent) {
            if (typeof it.focusBook === "function")
                return it
        }
        return null
    }

    // A book not uploaded yet is only on this computer: the upload queue
    // removes it. A book of the library stays on this computer until the
    // service confirms the deletion; refused or offline, it stays for good.
    function deleteBook(book) {
        if (book.remoteId <= 0) {
            uploadQueue.remove(book.localId)
            return
        }
        const remoteId = book.remoteId
        const deleting = Object.assign({}, _deleting)
        deleting[remoteId] = {
            localId: book.localId,
            metadata: BookCatalog.metadataForRemoteId(remoteId),
            title: book.title
        }
        _deleting = deleting
        booksSearch.deleteBook(remoteId)
        if (libraryBooks)
            libraryBooks.cancelDownload(remoteId)
    }

    function _takeDeleting(remoteId) {
        const entry = _deleting[remoteId]
        if (entry === undefined)
            return null
        const deleting = Object.assign({}, _deleting)
        delete deleting[remoteId]
        _deleting = deleting
        return entry
    }

    function downloadBook(book) {
        libraryBooks.downloadBook(book.remoteId, book.title, book.contentType)
    }

    function cancelOrRemoveFromDevice(book) {
        if (libraryBooks)
            libraryBooks.cancelDownload(book.remoteId)
        if (book.isDownloaded)
            DataStore.removeLocalBookPath(book.localId, BookCatalog.metadataForRemoteId(book.remoteId))
    }

    function retryUpload(book) {
        uploadQueue.retry(book.localId)
    }

    function cancelUpload(book) {
        uploadQueue.cancel(book.localId)
    }

    function returnBook(book) {
        returning = book.remoteId
        lendingBooks.returnBook(book.remoteId)
    }

    function borrowAgain(lendingBookId) {
        borrowing = lendingBookId
        lendingBooks.borrow(lendingBookId)
    }

    // ---- The answers

    readonly property Connections _user: Connections {
        target: DataStore.settings

        function onUserIdChanged() {
            // Deletions asked for by another account are not this user's.
            actions._deleting = {}
        }
    }

    readonly property Connections _deletions: Connections {
        target: actions.booksSearch
        ignoreUnknownSignals: true

        function onBookDeleted(remoteBookId) {
            const entry = actions._takeDeleting(remoteBookId)
            if (entry)
                DataStore.removeLocalBookPath(entry.localId, entry.metadata, true)
        }

        function onBookNotDeleted(remoteBookId, code, message) {
            const entry = actions._takeDeleting(remoteBookId)
            if (!entry)
                return
            actions.notify(message
                           ? Shelf.fill(qsTr("“%1” couldn't be deleted: %2"), [entry.title, message])
                           : Shelf.fill(qsTr("“%1” couldn't be deleted. Try again in a moment."), [entry.title]))
        }
    }

    // Only the answers for the book the page gives back or borrows count:
    // the libraries page asks the same object for its own.
    readonly property Connections _loans: Connections {
        target: actions.lendingBooks
        ignoreUnknownSignals: true

        function onReturned(bookshelfBookId, book) {
            if (actions.returning === 0 || bookshelfBookId !== actions.returning)
                return
            actions.returning = 0
            actions.libraryShelvesChanged()
            actions.notify(Shelf.fill(qsTr("“%1” is returned."), [book && book.title ? book.title : ""]))
        }

        function onNotReturned(bookshelfBookId, message, offline) {
            if (actions.returning === 0 || bookshelfBookId !== actions.returning)
                return
            actions.returning = 0
            actions.notify(offline ? qsTr("You're offline. Check your connection and try again.")
                                   : message ? message
                                             : qsTr("The book couldn't be returned. Try again in a moment."))
        }

        function onBorrowed(id, book) {
            if (actions.borrowing === 0 || id !== actions.borrowing)
                return
            actions.borrowing = 0
            actions.libraryShelvesChanged()
            actions.notify(Shelf.fill(qsTr("“%1” is on your shelf."), [book && book.title ? book.title : ""]))
        }

        function onNotBorrowed(id, message, offline) {
            if (actions.borrowing === 0 || id !== actions.borrowing)
                return
            actions.borrowing = 0
            actions.notify(offline ? qsTr("You're offline. Check your connection and try again.")
                                   : message ? message
                                             : qsTr("The book couldn't be borrowed. Try again in a moment."))
            actions.libraryShelvesChanged()
        }
    }
}
