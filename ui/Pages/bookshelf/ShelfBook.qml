import QtQuick
import PaperloomDesktop
import Controls

// A book as the bookshelf shows it, its actions the page's.
BookSearchDelegate {
    id: shelfBook

    required property BookSearchModel bookModel
    required property BookActions actions
    readonly property BookCardActions cardActions: BookCardActions {
        book: shelfBook
        model: shelfBook.bookModel
        actions: shelfBook.actions
    }

    uploads: !DataStore.settings.guest
    // Not a role of the books' models: a shelf's card is never an export.
    isForExport: false
    // The ring follows the keyboard focus of the row or grid that holds
    // the card (the bookshelf's own grid binds its own), unless the keys
    // are on the tile after a row's books, which wears its own.
    keyboardFocused: (ListView.view !== null && ListView.view.activeFocus && ListView.isCurrentItem
                      && !(ListView.view.footerItem !== null && ListView.view.footerItem.keysInside === true))
                     || (GridView.view !== null && GridView.view.activeFocus && GridView.isCurrentItem)
}
