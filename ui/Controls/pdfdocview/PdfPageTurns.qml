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

// Turning pages in the paged layout: a turn by key, arrow or swipe, which
// slides the pages where turns slide, the slide waiting for the new row to
// be drawn, and the swipe that follows the finger across the pages.
//
// Interface:
// - `turnTowards(side)`: a turn to "left" or "right" (the reader's: the
//   place it comes to is kept once it settles);
// - `canTurn(side)`, `canSwipe(side)`: whether there is a row that way;
// - `slide(side)`: a turn the reading asks for (read aloud reaching the
//   next row), slid;
// - `provisional` (out): the slide holds the position for the time being.
Item {
    id: turns

    required property PdfTableView tableView
    required property PositionSaveTimer saveTimer
    // The panels beside the pages: whether they cover the book.
    required property ReaderPanels panels
    // Whether turns slide the pages.
    property bool slidesPages: false
    // What shows under a page sliding away.
    property color paper: "white"

    readonly property bool provisional: pageSlide.provisional
    property int slideOrigin: 0
    property bool awaitingDrawn: false

    function slide(side) {
        pageSlide.slide(side)
    }

    function checkDrawn() {
        if (awaitingDrawn && tableView.pagesDrawn()) {
            awaitingDrawn = false
            pageSlide.shown()
        }
    }

    function _rowTowards(side) {
        const base = pageSlide.sliding ? slideOrigin : tableView.paginatedRow()
        return side === "right" ? base + 1 : base - 1
    }

    function canTurn(side) {
        const row = _rowTowards(side)
        return row >= 0 && row < tableView.paginatedRowCount()
    }

    function canSwipe(side) {
        const view = tableView
        const row = _rowTowards(side)
        if (row < 0 || row >= view.paginatedRowCount())
            return false
        if (view.pageHolderWidth <= view.width + 1)
            return true
        // While the pages slide the table shows the neighbouring row from
        // its left edge: the edge of the row the swipe began on is no
        // longer there to read, so the turn is let through.
        if (pageSlide.sliding)
            return true
        if (side === "left")
            return view.contentX <= 1
        return view.contentX + view.width >= view.pageHolderWidth - 1
    }

    // A turn by key, arrow or swipe is the reader's: the place it
    // comes to is kept once the turn has settled.
    function turnTowards(side) {
        if (slidesPages)
            pageSlide.slide(side)
        else if (side === "right")
            tableView.switchToNextPageIfPossible()
        else
            tableView.switchToPreviousPageIfPossible()
        saveTimer.restart()
    }

    PageSlide {
        id: pageSlide
        objectName: "pageSlide"
        x: turns.tableView.x
        y: turns.tableView.y
        width: turns.tableView.width
        height: turns.tableView.height
        view: turns.tableView
        paper: turns.paper
        canTurn: side => turns.canTurn(side)
        onStarted: turns.slideOrigin = turns.tableView.paginatedRow()
        onShowRequested: side => {
            turns.awaitingDrawn = true
            const k = side === "right" ? 1 : side === "left" ? -1 : 0
            turns.tableView.showPaginatedRow(turns.slideOrigin + k)
            turns.checkDrawn()
            // Slid by a turn or a swipe: the new place is kept.
            turns.saveTimer.restart()
        }
    }

    Connections {
        target: turns.tableView
        enabled: turns.awaitingDrawn
        function onPageImagesChanged() { turns.checkDrawn() }
        function onLayoutChanged() { turns.checkDrawn() }
    }

    PageSwipe {
        id: pageSwipe
        objectName: "pageSwipe"
        x: turns.tableView.x
        y: turns.tableView.y
        width: turns.tableView.width
        height: turns.tableView.height
        enabled: !turns.tableView.verticalScrollingEnabled && !turns.panels.bookCovered
        following: turns.slidesPages
        canSwipe: side => turns.canSwipe(side)
        onDragStarted: pageSlide.beginDrag()
        onDragged: dx => pageSlide.drag(dx)
        onDragCancelled: pageSlide.release("")
        onSwiped: side => {
            if (pageSlide.dragging)
                pageSlide.release(side)
            else
                turns.turnTowards(side)
        }
    }
}
