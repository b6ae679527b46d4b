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

// The keys of the reader view that scroll where the arrows do not turn:
// eight that scroll (Page Up and Down, Shift+Space and Space, the four
// arrow keys), each the twin of one in the arrows (PdfPageArrows) with a
// condition that excludes the other's; Home and End (with or without Ctrl)
// go to the first and the last page. In the scrolled layout, with nothing
// left to scroll across, Left and Right turn to the row before or after.
//
// Interface: the handles below; the keys report nothing, a move they make
// is kept through `saveTimer`.
Item {
    id: keys

    required property PdfTableView tableView
    required property PdfPageNavigator pageNavigator
    required property PositionSaveTimer saveTimer
    // The arrows' own keys turn while an arrow is enabled.
    property bool previousArrowEnabled: false
    property bool nextArrowEnabled: false
    // The keys go to the book, and the view has the keyboard.
    property bool keysToBook: false
    property bool viewFocused: false
    // How near an edge counts as at it.
    property int pageDimTolerance: 40

    // Left and Right: across the pages while more of them lies that
    // way. In the scrolled layout, with nothing left to scroll there,
    // they turn to the row before or after the one at the top, as the
    // EPUB and comic readers turn their pages; in pages, the arrows'
    // own keys turn.
    function stepOrTurnAcross(step) {
        const view = tableView
        if (!view.verticalScrollingEnabled
                || !Doc.atSideEdge(step, view.contentX, view.width, view.contentWidth, pageDimTolerance)) {
            view.stepBy(step, 0)
            return
        }
        const rows = view.isTwoColumns ? Doc.twoPageRows(view.pageCount, view.isOddSpread)
                                       : Doc.singlePageRows(view.pageCount)
        const page = Doc.pageOfRowFrom(rows, pageNavigator.currentPage, step)
        if (page < 0)
            return
        // Not a jump: Back does not return from it, as from no turn.
        pageNavigator.update(page, Qt.point(0, 0), view.renderScale)
        pageNavigator.previousPage = page
        view.showRowFromTop(view.getCellYOfPageIndex(page))
        saveTimer.restart()
    }

    // Home and End: the first or the last page, shown from its top at
    // once, also where turns slide. Like a turn it is no jump: Back does
    // not return from it, as in the comic reader; the place is kept.
    function showEndPage(last) {
        const view = tableView
        const count = view.pageCount
        if (count <= 0)
            return
        const page = last ? count - 1 : 0
        const row = view.getCellYOfPageIndex(page)
        if (view.verticalScrollingEnabled) {
            pageNavigator.update(page, Qt.point(0, 0), view.renderScale)
            pageNavigator.previousPage = page
            view.showRowFromTop(row)
        } else {
            view.showPaginatedRow(row)
        }
        saveTimer.restart()
    }

    Shortcut {
        id: prevPageShortcut
        sequences: [StandardKey.MoveToPreviousPage]
        enabled: keys.keysToBook && !keys.previousArrowEnabled
        onActivated: keys.tableView.jumpBackByHeight()
    }
    Shortcut {
        id: prevPageShortcutBySpace
        sequences: ["Shift+Space"]
        enabled: keys.keysToBook && !keys.previousArrowEnabled && keys.viewFocused
        onActivated: keys.tableView.jumpBackByHeight()
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousLine]
        enabled: prevPageShortcut.enabled
        onActivated: keys.tableView.stepBy(0, -1)
    }
    Shortcut {
        id: scrollLeftShortcut
        sequences: [StandardKey.MoveToPreviousChar]
        enabled: prevPageShortcut.enabled
        onActivated: keys.stepOrTurnAcross(-1)
    }
    Shortcut {
        id: nextPageShortcut
        sequences: [StandardKey.MoveToNextPage]
        enabled: keys.keysToBook && !keys.nextArrowEnabled
        onActivated: keys.tableView.jumpForwardByHeight()
    }
    Shortcut {
        id: nextPageShortcutBySpace
        sequences: ["Space"]
        enabled: keys.keysToBook && !keys.nextArrowEnabled && keys.viewFocused
        onActivated: keys.tableView.jumpForwardByHeight()
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextLine]
        enabled: nextPageShortcut.enabled
        onActivated: keys.tableView.stepBy(0, 1)
    }
    Shortcut {
        id: scrollRightShortcut
        sequences: [StandardKey.MoveToNextChar]
        enabled: nextPageShortcut.enabled
        onActivated: keys.stepOrTurnAcross(1)
    }

    Shortcut {
        objectName: "firstPageShortcut"
        sequences: ["Home", StandardKey.MoveToStartOfDocument]
        enabled: keys.keysToBook
        onActivated: keys.showEndPage(false)
    }
    Shortcut {
        objectName: "lastPageShortcut"
        sequences: ["End", StandardKey.MoveToEndOfDocument]
        enabled: keys.keysToBook
        onActivated: keys.showEndPage(true)
    }
}
