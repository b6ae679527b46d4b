import QtQuick
import Network
import Pages
import "../bookshelf.js" as Shelf

// The bookshelf page's own models of books: Currently Reading, the books of
// what is browsed and the groups of a grouped smart query. They ask the
// service, or the books on this computer while offline; each asks only while
// the page shows what it holds.
//
// In:  booksSearch, online, pendingUploads (the books added here that the
//      service does not have yet), contentType, browsing, browsingQuery,
//      showsGroups.
// Out: readingBooks, browsedBooks, browsedGroups; booksLoadFailed().
QtObject {
    id: models

    // ---- What the page hands them

    property BooksSearch booksSearch: null
    property bool online: false
    property var pendingUploads: []
    property string contentType: ""
    property bool browsing: false
    property var browsingQuery: null
    property bool showsGroups: false

    // ---- The models

    // Currently Reading: one page of the ten books read last.
    readonly property BookshelfModel readingBooks: BookshelfModel {
        booksSearch: models.booksSearch
        offline: !models.online
        maximumPages: 1
        query: Shelf.typed({ list: "currently_reading", sort: "last_read_at-desc", per_page: 10 },
                           models.contentType)
        pendingUploads: models.pendingUploads
    }

    // The books of what is browsed. A shelf made on this computer is answered
    // by the database, online too.
    readonly property BookshelfModel browsedBooks: BookshelfModel {
        readonly property bool localShelf: query ? Number(query.bookshelf_id ?? 0) < 0 : false

        booksSearch: models.booksSearch
        offline: !models.online || localShelf
        query: models.browsing ? models.browsingQuery : null
        pendingUploads: localShelf ? [] : models.pendingUploads

        onLoadFailed: models.booksLoadFailed()
    }

    // The groups of a grouped smart query, asked for only while they show.
    readonly property BookshelfGroups browsedGroups: BookshelfGroups {
        booksSearch: models.booksSearch
        offline: !models.online
        query: models.showsGroups ? models.browsingQuery : null
    }

    signal booksLoadFailed()
}
