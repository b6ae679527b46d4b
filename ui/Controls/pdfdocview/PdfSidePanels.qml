import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../pdfdocview.js" as Doc

// The contents, highlights and search panels beside the pages. A place
// chosen in one goes to the view as a request; the panel gives way to the
// book, whose page table takes the keyboard again, also beside a docked
// panel, so that the keys turn the pages.
//
// Interface:
// - `openSearch()`, `searchFor(query)`: the search panel, its field or a
//   search made;
// - `focused` (out): a panel has the keyboard;
// - `locationChosen(page, location)` (contents), `bookmarkChosen(bookmark)`,
//   `highlightChosen(page, startX, invertedY)`, `resultChosen(result)`;
//   the highlights' note, deletion and tags requests (out).
Item {
    id: sidePanels

    required property ReaderPanels panels
    required property PdfTableView tableView
    required property PdfPageNavigator pageNavigator
    required property TableOfContentsModel tocModel
    required property var highlightsModel
    required property PdfSearch search
    required property int localId
    // The title of the chapter at a place of a page, for the search results.
    required property var chapterTitleAt

    readonly property bool focused: contentsPanel.activeFocus || searchPanel.activeFocus
                                    || highlightsPanel.activeFocus

    signal locationChosen(int pageIndex, point location)
    signal bookmarkChosen(var bookmark)
    signal highlightChosen(int pageIndex, real startX, real invertedY)
    signal resultChosen(var result)
    signal highlightUpdateRequested(int localHighlightId, var patch)
    signal highlightDeleteRequested(int localHighlightId)
    signal highlightTagsEditRequested(int localHighlightId)

    function openSearch() {
        panels.open("search")
        searchLoader.active = true
        if (searchLoader.item)
            searchLoader.item.focusField()
    }

    function searchFor(query) {
        panels.open("search")
        searchLoader.active = true
        if (searchLoader.item)
            searchLoader.item.searchFor(query)
    }

    // After a place chosen in a panel: the panel gives way to the book
    // and the page table takes the keyboard, also beside a docked
    // panel, so that the keys turn the pages again.
    function backToBook() {
        panels.dismiss()
        tableView.forceActiveFocus()
    }
    // A panel hidden with the keyboard inside would keep it there, out
    // of sight, and the keys from the book.
    function releaseKeysOf(panel) {
        if (!panel.shown && panel.activeFocus)
            tableView.forceActiveFocus()
    }

    LoggingCategory {
        id: lcMPV
        name: "pdf.multipageview"
    }

    ReaderPanel {
        id: contentsPanel
        objectName: "contentsPanel"
        panels: sidePanels.panels
        panel: "contents"
        onShownChanged: sidePanels.releaseKeysOf(contentsPanel)

        Loader {
            id: tocLoader
            objectName: "tocLoader"
            anchors.fill: parent
            active: contentsPanel.shown
            asynchronous: false
            focus: false
            sourceComponent: TableOfContentsPanel {
                tocModel: sidePanels.tocModel
                docked: contentsPanel.docked
                chipRoom: contentsPanel.docked || !sidePanels.panels.canDock ? 0 : Theme.spacing.l
                localBookId: sidePanels.localId
            }
            onLoaded: showCurrentEntry()

            function showCurrentEntry() {
                if (item)
                    item.findTocEntry(sidePanels.pageNavigator.currentPage, sidePanels.pageNavigator.currentLocation)
            }

            Connections {
                target: sidePanels.pageNavigator
                enabled: tocLoader.status === Loader.Ready
                function onCurrentPageChanged() { tocLoader.showCurrentEntry() }
                function onCurrentLocationChanged() { tocLoader.showCurrentEntry() }
            }
            Connections {
                target: tocLoader.item
                function onGoToLocation(pageIndex, locationOnPage, href) {
                    console.debug(lcMPV, "About to go to page: ", pageIndex, "    location: ", locationOnPage)
                    sidePanels.locationChosen(pageIndex, locationOnPage)
                    sidePanels.backToBook()
                }
                function onBookmarkChosen(bookmark) {
                    sidePanels.bookmarkChosen(bookmark)
                    sidePanels.backToBook()
                }
            }
        }
    }

    ReaderPanel {
        id: highlightsPanel
        objectName: "highlightsPanel"
        panels: sidePanels.panels
        panel: "highlights"
        onShownChanged: sidePanels.releaseKeysOf(highlightsPanel)

        Loader {
            id: highlightListOverlayLoader
            objectName: "highlightListOverlayLoader"
            anchors.fill: parent
            active: highlightsPanel.shown
            asynchronous: true
            focus: false
            // Made a little at a time: the panel is in the window, drawn and
            // taking clicks, before the loader calls it its item, so what it
            // asks for is handled by the panel itself from the start.
            sourceComponent: HighlightsPanel {
                tocModel: sidePanels.tocModel
                highlightsModel: sidePanels.highlightsModel
                docked: highlightsPanel.docked
                chipRoom: highlightsPanel.docked || !sidePanels.panels.canDock ? 0 : Theme.size.toolButton + Theme.spacing.m
                onGoToLocation: (pageIndex, localHighlightId, startX, invertedY, startOffset) => {
                    if (localHighlightId > 0)
                        sidePanels.highlightChosen(pageIndex, startX, invertedY)
                    // Not from inside the panel's own handler: put away while
                    // it is still being made, it would go under its feet.
                    sidePanels.tableView.later(sidePanels.backToBook)
                }
                onNoteUpdateRequested: (localHighlightId, noteText) => {
                    sidePanels.highlightUpdateRequested(localHighlightId, { "note": noteText })
                }
                onHighlightDeleteRequested: localHighlightId => sidePanels.highlightDeleteRequested(localHighlightId)
                onTagsEditRequested: localHighlightId => sidePanels.highlightTagsEditRequested(localHighlightId)
            }
        }
    }

    ReaderPanel {
        id: searchPanel
        objectName: "searchPanel"
        panels: sidePanels.panels
        panel: "search"

        onShownChanged: {
            if (shown)
                searchLoader.active = true
            sidePanels.releaseKeysOf(searchPanel)
        }

        Loader {
            id: searchLoader
            objectName: "searchLoader"
            anchors.fill: parent
            active: false
            asynchronous: false
            focus: true
            sourceComponent: SearchPanel {
                focus: true
                search: sidePanels.search
                titleOf: result => {
                    const corner = Doc.resultCorner(result.rects)
                    return sidePanels.chapterTitleAt(result.chapterIndex, corner)
                }
            }

            Connections {
                target: searchLoader.item
                function onResultChosen(result) {
                    sidePanels.resultChosen(result)
                    sidePanels.backToBook()
                }
            }
        }
    }
}
