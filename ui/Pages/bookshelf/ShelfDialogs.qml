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

    readonly property bool editingSmartShelf: smartQueryDialog.mode === "edit"

    signal bookEdited(var book, var changes)
    signal smartQueryApplied(string query, string groupBy)
    signal smartShelfSaved(string name, string query, string groupBy)
    signal editSmartShelfRequested(var shelf)
    signal smartShelfDeleted(var shelf)
    signal shelfCreated(string name)
    signal filtersApplied(var filters)

    // ---- Opening them

    function editBook(metadata) {
        editDialog.book = metadata
        editDialog.open()
    }

    function openSmartQuery(query, groupBy) {
        smartQueryDialog.openQuery(query, groupBy)
    }

    function editSmartShelf(shelf) {
        smartQueryDialog.openEdit(shelf)
    }

    function createShelf() {
        newShelfDialog.open()
    }

    function openFilters() {
        filterDialog.open()
    }

    function openSmartShelfMenu(shelf, button) {
        smartShelfMenu.openFor(shelf, button)
    }

    // ---- The names they offer

    function addSeries(title, page) {
        const answer = Shelf.seriesPage(seriesSync ? seriesSync.series : [], title, page,
                                        (a, b) => TitleCollator.compare(a, b))
        editDialog.addSeries(title, page, answer.items, answer.total)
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
        if (asker === editDialog)
            editDialog.addTags(name, page, answer.names, answer.total)
        else if (asker)
            asker.addNames(kind, name, page, answer.names, answer.total)
        else if (editDialog.visible)
            editDialog.addTags(name, page, answer.names, answer.total)
        else if (smartQueryDialog.visible)
            smartQueryDialog.addNames(kind, name, page, answer.names, answer.total)
        else if (filterDialog.visible)
            filterDialog.addNames(kind, name, page, answer.names, answer.total)
    }

    Connections {
        target: dialogs.libraryFacets
        ignoreUnknownSignals: true

        function onAuthorsReady(name, page, names, total) {
            if (smartQueryDialog.visible)
                smartQueryDialog.addNames("authors", name, page, names, total)
            else
                filterDialog.addNames("authors", name, page, names, total)
        }

        function onTagsReady(name, page, names, total) {
            if (editDialog.visible)
                editDialog.addTags(name, page, names, total)
            else if (smartQueryDialog.visible)
                smartQueryDialog.addNames("tags", name, page, names, total)
            else
                filterDialog.addNames("tags", name, page, names, total)
        }
    }

    // ---- The dialogs

    EditBookDialog {
        id: editDialog
        objectName: "editBookDialog"

        shelves: dialogs.regularShelves
        categories: dialogs.online ? dialogs.allCategories : dialogs.categories

        onAboutToShow: {
            if (dialogs.online && dialogs.libraryFacets)
                dialogs.libraryFacets.requestAllCategories()
        }
        onTagsRequested: (name, page) => {
            if (!dialogs.online)
                dialogs._addLocalNames("tags", name, page, editDialog)
            else if (dialogs.libraryFacets)
                dialogs.libraryFacets.requestTags(name, page, Shelf.namesPerPage)
        }
        onSeriesRequested: (title, page) => dialogs.addSeries(title, page)
        onConfirmed: changes => dialogs.bookEdited(editDialog.book, changes)
    }

    SmartQueryDialog {
        id: smartQueryDialog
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
        onNamesRequested: (kind, name, page) => dialogs._requestNames(kind, name, page, smartQueryDialog)
        onApplied: (query, groupBy) => dialogs.smartQueryApplied(query, groupBy)
        onSaved: (name, query, groupBy) => dialogs.smartShelfSaved(name, query, groupBy)
    }

    Style.Menu {
        id: smartShelfMenu
        objectName: "smartShelfMenu"

        // The shelf the menu was last opened for.
        property var shelf: null

        function openFor(shelf, button) {
            smartShelfMenu.shelf = shelf
            popup(button, button.width - implicitWidth, button.height)
        }

        Style.MenuItem {
            objectName: "editSmartShelfMenuItem"
            actionIconName: "icon-edit-solid"
            text: qsTr("Edit")
            onClicked: dialogs.editSmartShelfRequested(smartShelfMenu.shelf)
        }

        Style.MenuItem {
            objectName: "deleteSmartShelfMenuItem"
            actionIconName: "icon-trash-alt-solid"
            text: qsTr("Delete")
            onClicked: {
                deleteSmartShelfDialog.shelf = smartShelfMenu.shelf
                deleteSmartShelfDialog.open()
            }
        }
    }

    // The question is rich text: the shelf's name goes in escaped, so that a
    // name made of markup shows as the text it is.
    ConfirmationDialog {
        id: deleteSmartShelfDialog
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

    NewShelfDialog {
        id: newShelfDialog
        objectName: "newShelfDialog"

        onCreated: name => dialogs.shelfCreated(name)
        onSmartShelfChosen: smartQueryDialog.openCreate()
    }

    FilterDialog {
        id: filterDialog
        objectName: "filterDialog"

        filters: dialogs.filters
        categories: dialogs.categories
        typeShown: dialogs.contentType === ""

        onAboutToShow: {
            if (dialogs.online && dialogs.libraryFacets)
                dialogs.libraryFacets.requestCategories()
        }
        onNamesRequested: (kind, name, page) => dialogs._requestNames(kind, name, page, filterDialog)
        onApplied: filters => dialogs.filtersApplied(filters)
    }
}
