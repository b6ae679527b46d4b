import QtQuick
import Controls
import Themes

// The panels beside or over the book: the contents (with the bookmarks),
// the highlights and the search. Each is made when first shown; the
// contents follow the place read. A place chosen in a panel goes to the
// view as a jump, and the panel gives way to the book.
//
// Interface:
// - `openSearch()`, `searchFor(query)`: the search panel, its field or a
//   search run;
// - `holdsKeys`: a panel has the keyboard, so the reader's keys are not
//   the book's (out);
// - `jumpRequested(...)`, `bookmarkChosen(bookmark)`, the highlight
//   signals: what a panel asks of the view;
// - `keysToPage()`: the keyboard goes back to the page: a place was chosen
//   in a panel, or the panel that held the keyboard went away;
// - the rest are handed in below, one line each.
Item {
    id: sidePanels

    // The book's controller: the place read, the search mark.
    required property var controller
    // The book's data: chapters of the contents' addresses.
    required property var book
    // The book's contents, and its search.
    required property var toc
    required property var search
    required property var highlightsModel
    // Where the panels are and what they cover.
    required property ReaderPanels panels
    property int localId: -1
    property int chaptersCount: 0

    readonly property bool holdsKeys: contentsPanel.activeFocus || searchPanel.activeFocus
                                      || highlightsPanel.activeFocus

    // Go to a place: a chapter, and a position, fragment, offset or CFI in it.
    // (Values pass as the panels give them: the view's signals type them.)
    signal jumpRequested(var chapterIndex, var positionInBook, var fragmentId, var startOffset, var cfi)
    signal bookmarkChosen(var bookmark)
    signal highlightUpdateRequested(var localId, var highlightNewPatch)
    signal highlightDeleteRequested(var localHighlightId)
    signal highlightTagsEditRequested(var localHighlightId)
    signal keysToPage()

    // After a place chosen in a panel: the panel gives way to the book, and
    // the keys turn its pages again, also beside a docked panel.
    function backToBook() {
        panels.dismiss()
        keysToPage()
    }
    // A panel hidden with the keyboard inside would keep it there, out of
    // sight, and the keys from the book.
    function releaseKeysOf(panel) {
        if (!panel.shown && panel.activeFocus)
            keysToPage()
    }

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

    ReaderPanel {
        id: contentsPanel
        objectName: "contentsPanel"
        panels: sidePanels.panels
        panel: "contents"
        onShownChanged: sidePanels.releaseKeysOf(contentsPanel)

        Loader {
            id: tocLoader
            anchors.fill: parent
            active: contentsPanel.shown
            sourceComponent: TableOfContentsPanel {
                tocModel: sidePanels.toc
                docked: contentsPanel.docked
                localBookId: sidePanels.localId
                chipRoom: contentsPanel.docked || !sidePanels.panels.canDock ? 0 : Theme.spacing.l
            }
            onLoaded: showCurrentEntry()
            function showCurrentEntry() {
                if (!item)
                    return
                const position = sidePanels.controller.readingPosition
                item.showEntry(sidePanels.toc.indexForChapterFragment(position.chapterIndex, position.fragmentId))
            }
            Connections {
                target: sidePanels.controller.readingPosition
                enabled: tocLoader.status === Loader.Ready
                function onChapterIndexChanged() { tocLoader.showCurrentEntry() }
                function onFragmentIdChanged() { tocLoader.showCurrentEntry() }
            }
            Connections {
                target: tocLoader.item
                function onGoToLocation(pageIndex, locationOnPage, href) {
                    const found = sidePanels.book.getChapterIndexAndFragmentFromHref(href)
                    console.log("About to go to page: " + pageIndex, locationOnPage, found.chapterIndex,
                                found.fragmentId)
                    if (found.chapterIndex >= 0 && found.chapterIndex < sidePanels.chaptersCount)
                        sidePanels.jumpRequested(found.chapterIndex, -1, found.fragmentId, -1, "")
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

        // Made a little at a time: the panel is in the window, drawn and
        // taking clicks, before the loader calls it its item, so what it
        // asks for is handled by the panel itself from the start.
        Loader {
            id: highlightListOverlayLoader
            objectName: "highlightsLoader"
            anchors.fill: parent
            active: highlightsPanel.shown
            asynchronous: true
            sourceComponent: HighlightsPanel {
                tocModel: sidePanels.toc
                highlightsModel: sidePanels.highlightsModel
                docked: highlightsPanel.docked
                chipRoom: highlightsPanel.docked || !sidePanels.panels.canDock ? 0
                                                                                : Theme.size.toolButton + Theme.spacing.m
                onGoToLocation: (pageIndex, localId, posX, invertedY, startOffset) => {
                    console.log("onGoToLocation: pageIndex: " + pageIndex, localId, posX, invertedY, startOffset)
                    if (pageIndex >= 0 && pageIndex < sidePanels.chaptersCount)
                        sidePanels.jumpRequested(pageIndex, -1, "", startOffset, "")
                    // Not from inside the panel's own handler: put away while
                    // it is still being made, it would go under its feet.
                    Qt.callLater(sidePanels.backToBook)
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

        Loader {
            id: searchLoader
            anchors.fill: parent
            focus: true
            active: false
            sourceComponent: SearchPanel {
                focus: true
                search: sidePanels.search
                titleOf: result => sidePanels.toc.pageLabelForFragmentId(result.chapterIndex, "")
                onResultChosen: result => {
                    sidePanels.controller.setSearchHighlight(result)
                    sidePanels.jumpRequested(result.chapterIndex, -1, "", result.startOffset, "")
                    sidePanels.backToBook()
                }
            }
        }
        onShownChanged: {
            if (shown)
                searchLoader.active = true
            sidePanels.releaseKeysOf(searchPanel)
        }
    }
}
