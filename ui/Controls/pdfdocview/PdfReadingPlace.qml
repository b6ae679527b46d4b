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

// Where the reader is in the document: going to a page and a place on it,
// with or without a step in the history, Back and Forward, the place a
// jump shows, bookmarks and highlights as places, and the reading position:
// applied when it comes (waiting for the document while it opens, the
// newest of those that came), and the record of the place kept once a move
// has settled.
//
// Interface:
// - `goToLocation()`, `goToPosition()`, `jumpToPosition()`, `back()`,
//   `forward()`, `show()` (a jump of the navigator), the bookmark and
//   highlight places, `applyReadingPosition()`, and `opened()` and
//   `failed()` of the document;
// - `readingPositionTimestamp`, `record()` (the place to keep, now).
QtObject {
    id: place

    required property PdfTableView tableView
    required property PdfPageNavigator pageNavigator
    required property PdfTextSelectionModel textSelectionModel
    // The timer that keeps the place once a move has settled.
    required property PositionSaveTimer saveTimer
    // The document's status (PdfStore).
    property int status: PdfStore.Null

    property date readingPositionTimestamp: new Date(0)
    // A reading position applied while the document opens: the newest
    // one waits for the document.
    property var pendingPosition: null

    readonly property LoggingCategory log: LoggingCategory {
        name: "pdf.multipageview"
    }

    function goToLocation(page, location, zoom, recorded) {
        const view = tableView
        if (view.rows === 0) {
            view.pendingRow = page
            view.pendingLocation = location
            view.pendingZoom = zoom
            view.pendingRecorded = recorded !== false
            return
        }
        if (zoom > 0) {
            pageNavigator.jumping = true
            if (Math.abs(view.renderScale - zoom) > Number.EPSILON) {
                view.renderScale = zoom
                view.resetZoomMode()
            }
            pageNavigator.jumping = false
        }
        if (recorded === false) {
            pageNavigator.update(page, location, zoom)
            show({ "page": page, "location": location, "zoom": zoom, "rectangles": [] })
            return
        }
        pageNavigator.jump(page, location, zoom)
    }

    // Shows the place the navigator moved to: the row of its page, at the
    // place on it (or at the same height in the page as the page before),
    // or the rectangle it names with a margin around it.
    function show(current) {
        const view = tableView
        const navigator = pageNavigator
        navigator.jumping = true
        if (current.zoom > 0 && Math.abs(view.renderScale - current.zoom) > Number.EPSILON) {
            view.renderScale = current.zoom
            view.resetZoomMode()
        }
        const s = view.renderScale
        const m = view.jumpLocationMargin
        const row = view.getCellYOfPageIndex(current.page)
        if (view.verticalScrollingEnabled) {
            const cell = Qt.point(0, row)
            const location = current.location
            if (location.y < 0) {
                const previous = view.itemAtCell(Qt.point(0, view.getCellYOfPageIndex(navigator.previousPage)))
                const yOffset = previous ? view.contentY - previous.y : 0
                view.forceViewAtCellAndOffset(cell, Qt.point(0, yOffset))
            } else if (current.rectangles && current.rectangles.length > 0) {
                const r = current.rectangles[0]
                view.forceViewAtCellAndOffset(cell, Qt.point(0, 0),
                                              Qt.rect(r.x * s - m.x, r.y * s - m.y,
                                                      r.width * s + 2 * m.x, r.height * s + 2 * m.y))
            } else {
                view.forceViewAtCellAndOffset(cell, Qt.point(location.x * s - m.x, location.y * s - m.y))
            }
        } else {
            view.switchToPageAtCellYInPaginatedMode(row)
        }
        navigator.jumping = false
        navigator.previousPage = current.page
    }

    function jumpToPosition(valueFromSlider) {
        const page = valueFromSlider - 1
        if (page !== pageNavigator.currentPage)
            goToPosition(page)
    }

    function goToPosition(progress) {
        if (progress >= 0 && progress < tableView.pageCount) {
            if (progress === pageNavigator.currentPage)
                return
            goToLocation(progress, Qt.point(-1, -1), 0)
            saveTimer.restart()
            return
        }
        console.error(log, "Invalid progress value: ", progress, " for page count: ", tableView.pageCount)
    }

    function applyPosition(position) {
        goToLocation(position.chapter_index, Qt.point(-1, -1), tableView.renderScale, false)
    }

    function applyReadingPosition(page) {
        if (!page)
            return
        if (typeof page.chapter_index === "number" && page.chapter_index !== 0
                && page.chapter_index === pageNavigator.currentPage)
            return
        if (status === PdfStore.Ready) {
            const time = Doc.positionTime(page)
            if (time !== null && readingPositionTimestamp.getTime() < time.getTime())
                applyPosition(page)
            return
        }
        // Asked for and not open yet: the newest position waits for the
        // document, whichever order they come in.
        if (status === PdfStore.Loading || status === PdfStore.Null)
            pendingPosition = Doc.newerPosition(pendingPosition, page)
    }

    // The document came with its pages: the position that waited for it.
    function opened() {
        if (pendingPosition === null)
            return
        const position = pendingPosition
        pendingPosition = null
        applyPosition(position)
    }

    function failed() {
        pendingPosition = null
    }

    // The place to keep, as of now; null without pages.
    function record() {
        if (tableView.pageCount <= 0)
            return null
        const now = new Date()
        readingPositionTimestamp = now
        return Doc.readingPositionRecord(pageNavigator.currentPage, tableView.pageCount, now)
    }

    function bookmarkHere(pageLabel) {
        return Doc.bookmarkPlace(pageLabel, pageNavigator.currentPage, tableView.pageCount)
    }

    function bookmarkInView(bookmark) {
        const p = Doc.bookmarkPage(bookmark)
        if (p < 0 || p >= tableView.pageCount)
            return false
        if (tableView.isTwoColumns)
            return tableView.getCellYOfPageIndex(p) === tableView.getCellYOfPageIndex(pageNavigator.currentPage)
        return p === pageNavigator.currentPage
    }

    function goToBookmark(bookmark) {
        const p = Doc.bookmarkPage(bookmark)
        if (p >= 0 && p < tableView.pageCount)
            goToLocation(p, Qt.point(-1, -1), 0)
    }

    function goToHighlight(highlight) {
        if (!highlight)
            return
        const p = typeof highlight.chapter_index === "number" ? highlight.chapter_index : 0
        if (p < 0 || p >= tableView.pageCount)
            return
        if (typeof highlight.start_x !== "number" || typeof highlight.start_y !== "number") {
            goToLocation(p, Qt.point(-1, -1), 0)
            return
        }
        goToHighlightAt(p, highlight.start_x, highlight.start_y)
    }

    function goToHighlightAt(pageIndex, startX, invertedY) {
        const model = textSelectionModel
        const startY = tableView.pagePointSize(pageIndex).height - invertedY
        const known = model.pageRectsForPage(pageIndex)
        if (known && known.bounds && known.bounds.length > 0) {
            goToLocation(pageIndex, model.topLeftOfTextSelection(pageIndex, Qt.point(startX, startY)), -1)
            return
        }
        const handler = function (readyPage, selectionData) {
            if (readyPage !== pageIndex)
                return
            model.pageTextRectsReady.disconnect(handler)
            place.goToLocation(pageIndex, model.topLeftOfTextSelection(pageIndex, Qt.point(startX, startY)), -1)
        }
        model.pageTextRectsReady.connect(handler)
        goToLocation(pageIndex, Qt.point(startX, startY), -1)
    }

    // Back and Forward, like a search hit or an entry chosen in a panel,
    // take the reader to a place to read on from: it is kept as the reading
    // position once the move has settled, as a turn's is, so that the book
    // opens there next time.
    function back() {
        pageNavigator.back()
        saveTimer.restart()
    }

    function forward() {
        pageNavigator.forward()
        saveTimer.restart()
    }
}
