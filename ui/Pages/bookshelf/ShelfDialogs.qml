import QtQuick
import PaperloomStyle as Style
import PaperloomDesktop
import Network
import Controls
import Core
import Pages
import "../bookshelf.js" as Shelf

// The bookshelf's dialogs and the smart shelf's menu: a book's edit, the
// smart query (applied, saved as a smart shelf or a smart shelf changed), a
// new shelf, the filters, and the question before a smart shelf goes. They
// open on the page's word and report the user's choice by a signal; the page
// routes it. The names they offer a page at a time (tags, authors, series)
// come from the service, or offline from the books on this computer.
// Each dialog is made the first time it is asked for and kept from then on:
// a shelf that only opens books never builds them.
Item {
    id: dialogs

    property var regularShelves: []
    property var categories: []
    property var allCategories: []
    property var filters: ({})
    property string contentType: ""
    property bool online: false
    property LibraryFacets libraryFacets: null
    // Offline, the shelves, categories, authors and tags of the books here.
    property var localFacets: null
    property SeriesSync seriesSync: null

    readonly property bool editingSmartShelf: smartQueryDialog.item !== null && smartQueryDialog.item.mode === "edit"

    signal bookEdited(var book, var changes)
    signal smartQueryApplied(string query, string groupBy)
    signal smartShelfSaved(string name, string query, string groupBy)
    signal editSmartShelfRequested(var shelf)
    signal smartShelfDeleted(var shelf)
    signal shelfCreated(string name)
    signal filtersApplied(var filters)

    // ---- Opening them

    function editBook(metadata) {
        const dialog = _made(editDialog)
        dialog.book = metadata
        dialog.open()
    }

    function openSmartQuery(query, groupBy) {
        _made(smartQueryDialog).openQuery(query, groupBy)
    }

    function editSmartShelf(shelf) {
        _made(smartQueryDialog).openEdit(shelf)
    }

    function createShelf() {
        _made(newShelfDialog).open()
    }

    function openFilters() {
        _made(filterDialog).open()
    }

    function openSmartShelfMenu(shelf, button) {
        _made(smartShelfMenu).openFor(shelf, button)
    }

    // The dialog of a loader, made now if it was not yet.
    function _made(loader) {
        loader.active = true
        return loader.item
    }

    // Whether the dialog of a loader is made and showing.
    function _showing(loader) {
        return loader.item !== null && loader.item.visible
    }

    // ---- The names they offer

    function addSeries(title, page) {
        const answer = Shelf.seriesPage(seriesSync ? seriesSync.series : [], title, page,
                                        (a, b) => TitleCollator.compare(a, b))
        _made(editDialog).addSeries(title, page, answer.items, answer.total)
    }

    function _requestNames(kind, name, page, asker) {
        if (!online)
            _addLocalNames(kind, name, page, asker)
        else if (!libraryFacets)
            return
        else if (kind === "authors")
            libraryFacets.requestAuthors(name, page, Shelf.namesPerPage)
        else
            libraryFacets.requestTags(name, page, Shelf.namesPerPage)
    }

    // asker: the dialog that asked, when known. A dialog asks for its first
    // page as it opens, before it shows, and the answer must reach it then.
    function _addLocalNames(kind, name, page, asker) {
        const answer = Shelf.localNamesPage(localFacets, kind, name, page)
        if (asker && asker === editDialog.item)
            asker.addTags(name, page, answer.names, answer.total)
        else if (asker)
            asker.addNames(kind, name, page, answer.names, answer.total)
        else if (_showing(editDialog))
            editDialog.item.addTags(name, page, answer.names, answer.total)
        else if (_showing(smartQueryDialog))
            smartQueryDialog.item.addNames(kind, name, page, answer.names, answer.total)
        else if (_showing(filterDialog))
            filterDialog.item.addNames(kind, name, page, answer.names, answer.total)
    }

    Connections {
        target: dialogs.libraryFacets
        ignoreUnknownSignals: true

        // Names for a dialog never made are for none: only an open dialog
        // asks for them.
        function onAuthorsReady(name, page, names, total) {
            if (dialogs._showing(smartQueryDialog))
                smartQueryDialog.item.addNames("authors", name, page, names, total)
            else if (filterDialog.item)
                filterDialog.item.addNames("authors", name, page, names, total)
        }

        function onTagsReady(name, page, names, total) {
            if (dialogs._showing(editDialog))
                editDialog.item.addTags(name, page, names, total)
            else if (dialogs._showing(smartQueryDialog))
                smartQueryDialog.item.addNames("tags", name, page, names, total)
            else if (filterDialog.item)
                filterDialog.item.addNames("tags", name, page, names, total)
        }
    }

    // ---- The dialogs

    Loader {
        id: editDialog
        objectName: "editBookDialogLoader"
        active: false
        sourceComponent: EditBookDialog {
            id: edit
            objectName: "editBookDialog"

            shelves: dialogs.regularShelves
            categories: dialogs.online ? dialogs.allCategories : dialogs.categories

            onAboutToShow: {
                if (dialogs.online && dialogs.libraryFacets)
                    dialogs.libraryFacets.requestAllCategories()
            }
            onTagsRequested: (name, page) => {
                if (!dialogs.online)
                    dialogs._addLocalNames("tags", name, page, edit)
                else if (dialogs.libraryFacets)
                    dialogs.libraryFacets.requestTags(name, page, Shelf.namesPerPage)
            }
            onSeriesRequested: (title, page) => dialogs.addSeries(title, page)
            // The edit goes to the library first: the dialog stays until
            // it is kept there.
            onConfirmed: changes => {
                KeptChanges.wait(edit.waiter, ["book edit"], { localBookId: edit.book.local_id })
                dialogs.bookEdited(edit.book, changes)
            }
        }
    }

    Loader {
        id: smartQueryDialog
        objectName: "smartQueryDialogLoader"
        active: false
        sourceComponent: SmartQueryDialog {
            id: smartQuery
            objectName: "smartQueryDialog"

            names: ({
                shelves: dialogs.regularShelves.map(s => s.name),
                categories: (dialogs.allCategories.length > 0 ? dialogs.allCategories : dialogs.categories).map(c => c.name),
                series: dialogs.seriesSync ? Array.from(dialogs.seriesSync.series || []).map(s => s.title) : [],
                friend_lists: Array.from(DataStore.settings.friendLists || []).map(l => l.name)
            })

            onAboutToShow: {
                if (dialogs.online && dialogs.libraryFacets)
                    dialogs.libraryFacets.requestCategories()
            }
            onNamesRequested: (kind, name, page) => dialogs._requestNames(kind, name, page, smartQuery)
            onApplied: (query, groupBy) => dialogs.smartQueryApplied(query, groupBy)
            onSaved: (name, query, groupBy) => dialogs.smartShelfSaved(name, query, groupBy)
        }
    }

    Loader {
        id: smartShelfMenu
        objectName: "smartShelfMenuLoader"
        active: false
        sourceComponent: Style.Menu {
            id: menu
            objectName: "smartShelfMenu"

            // The shelf the menu was last opened for.
            property var shelf: null

            function openFor(shelf, button) {
                menu.shelf = shelf
                popup(button, button.width - implicitWidth, button.height)
            }

            Style.MenuItem {
                objectName: "editSmartShelfMenuItem"
                actionIconName: "icon-edit-solid"
                text: qsTr("Edit")
                onClicked: dialogs.editSmartShelfRequested(menu.shelf)
            }

            Style.MenuItem {
                objectName: "deleteSmartShelfMenuItem"
                actionIconName: "icon-trash-alt-solid"
                text: qsTr("Delete")
                onClicked: {
                    const question = dialogs._made(deleteSmartShelfDialog)
                    question.shelf = menu.shelf
                    question.open()
                }
            }
        }
    }

    // The question is rich text: the shelf's name goes in escaped, so that a
    // name made of markup shows as the text it is.
    Loader {
        id: deleteSmartShelfDialog
        objectName: "deleteSmartShelfDialogLoader"
        active: false
        sourceComponent: ConfirmationDialog {
            objectName: "deleteSmartShelfDialog"

            property var shelf: null

            title: qsTr("Delete Shelf")
            mainText: qsTr("Are you sure you want to delete \"%1\" shelf?")
                          .arg(escaped(shelf && shelf.name ? shelf.name : ""))

            onAccepted: {
                if (shelf)
                    dialogs.smartShelfDeleted(shelf)
            }
        }
    }

    Loader {
        id: newShelfDialog
        objectName: "newShelfDialogLoader"
        active: false
        sourceComponent: NewShelfDialog {
            id: newShelf
            objectName: "newShelfDialog"

            // The shelf goes to the library first: the dialog stays until
            // it is kept there.
            onCreated: name => {
                KeptChanges.wait(newShelf.waiter, ["shelf"], { userId: DataStore.settings.userId })
                dialogs.shelfCreated(name)
            }
            onSmartShelfChosen: dialogs._made(smartQueryDialog).openCreate()
        }
    }

    Loader {
        id: filterDialog
        objectName: "filterDialogLoader"
        active: false
        sourceComponent: FilterDialog {
            id: filter
            objectName: "filterDialog"

            filters: dialogs.filters
            categories: dialogs.categories
            typeShown: dialogs.contentType === ""

            onAboutToShow: {
                if (dialogs.online && dialogs.libraryFacets)
                    dialogs.libraryFacets.requestCategories()
            }
            onNamesRequested: (kind, name, page) => dialogs._requestNames(kind, name, page, filter)
            onApplied: filters => dialogs.filtersApplied(filters)
        }
    }
}
