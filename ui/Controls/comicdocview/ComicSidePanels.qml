import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// The comic's side panels: the contents (its parts and its bookmarks) and
// the highlights, each made while it shows. A place chosen in one is gone
// to and the panel gives way to the comic, which takes the keyboard back;
// what the highlights panel asks of a highlight (its note, its deletion,
// its tags) is passed on. Nothing of a comic's pages can be chosen, so the
// highlights listed are those the book has from elsewhere.
//
// Interface:
// - `focused` (out): a panel holds the keyboard;
// - `jumpRequested(page)`, `bookmarkChosen(bookmark)`, `keysBack()`;
// - `highlightUpdateRequested(localId, patch)`,
//   `highlightDeleteRequested(localHighlightId)`,
//   `highlightTagsEditRequested(localHighlightId)`.
Item {
    id: sidePanels

    required property ReaderPanels panels
    required property TableOfContentsModel toc
    required property var highlightsModel
    required property int localId
    // The page shown, whose entry the contents show.
    required property int page

    readonly property bool focused: contentsPanel.activeFocus

    signal jumpRequested(int page)
    signal bookmarkChosen(var bookmark)
    // The comic is to take the keyboard.
    signal keysBack()
    signal highlightUpdateRequested(int localId, var highlightNewPatch)
    signal highlightDeleteRequested(int localHighlightId)
    signal highlightTagsEditRequested(int localHighlightId)

    // After a place chosen in a panel: the panel gives way to the comic,
    // and the comic takes the keyboard back, as when it opened, also
    // beside a docked panel, so that the keys turn its pages again.
    function backToBook(panel) {
        panels.dismiss()
        keysToComic(panel)
    }
    // A panel hidden with the keyboard inside would keep it there, out
    // of sight.
    function releaseKeysOf(panel) {
        if (!panel.shown && panel.activeFocus)
            keysToComic(panel)
    }
    // The view itself holds the keyboard once the panel gives up its
    // place in the view's focus scope.
    function keysToComic(panel) {
        panel.focus = false
        keysBack()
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
            asynchronous: false
            sourceComponent: TableOfContentsPanel {
                tocModel: sidePanels.toc
                docked: contentsPanel.docked
                localBookId: sidePanels.localId
                chipRoom: contentsPanel.docked || !sidePanels.panels.canDock ? 0 : Theme.spacing.l
            }
            onLoaded: showCurrentEntry()

            function showCurrentEntry() {
                if (item)
                    item.findTocEntry(sidePanels.page, Qt.point(0, 0))
            }

            Connections {
                target: sidePanels
                enabled: tocLoader.status === Loader.Ready
                function onPageChanged() { tocLoader.showCurrentEntry() }
            }
            Connections {
                target: tocLoader.item
                function onGoToLocation(pageIndex, locationOnPage, href) {
                    sidePanels.jumpRequested(pageIndex)
                    sidePanels.backToBook(contentsPanel)
                }
                function onBookmarkChosen(bookmark) {
                    sidePanels.bookmarkChosen(bookmark)
                    sidePanels.backToBook(contentsPanel)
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
            id: highlightsLoader
            objectName: "highlightsLoader"
            anchors.fill: parent
            active: highlightsPanel.shown
            asynchronous: true
            sourceComponent: HighlightsPanel {
                tocModel: sidePanels.toc
                highlightsModel: sidePanels.highlightsModel
                docked: highlightsPanel.docked
                chipRoom: highlightsPanel.docked || !sidePanels.panels.canDock ? 0 : Theme.size.toolButton + Theme.spacing.m
                onGoToLocation: (pageIndex, localHighlightId, startX, invertedY, startOffset) => {
                    sidePanels.jumpRequested(pageIndex)
                    // Not from inside the panel's own handler: put away while
                    // it is still being made, it would go under its feet.
                    Qt.callLater(() => sidePanels.backToBook(highlightsPanel))
                }
                onNoteUpdateRequested: (localHighlightId, noteText) => {
                    sidePanels.highlightUpdateRequested(localHighlightId, { "note": noteText })
                }
                onHighlightDeleteRequested: localHighlightId => sidePanels.highlightDeleteRequested(localHighlightId)
                onTagsEditRequested: localHighlightId => sidePanels.highlightTagsEditRequested(localHighlightId)
            }
        }
    }
}
