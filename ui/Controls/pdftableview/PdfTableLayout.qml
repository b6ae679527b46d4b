import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes
import "../pdftablelayout.js" as Layout

// Laying the page table out: a layout of the table, the zoom mode let go
// once the scale is set by hand, zoom about a point, and the view brought
// to a cell after the next layout (a place, a row from its top, the page
// read before the layout changed).
//
// Interface: the functions below, which the table offers under its own
// names.
QtObject {
    id: layout

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view

    // The view's size or its scale changed: the place it shows is read
    // again once the table is laid out for them. A place read before (at
    // the old size or scale, or before the view came back within its
    // pages) can name a page the view no longer shows.
    property bool placeOwed: false
    function owePlace() {
        placeOwed = true
    }

    function updateLayoutInternal() {
        const v = view
        if (placeOwed) {
            placeOwed = false
            const handler = function () {
                v.layoutChanged.disconnect(handler)
                const navigator = v.pdfPageNavigator
                if (!v.holdsPosition && v.rows > 0 && navigator && !navigator.jumping)
                    v.updateCurrentPosition()
            }
            v.layoutChanged.connect(handler)
        }
        v.forceLayout()
        v.zoomingCompleted = true
    }

    function resetZoomMode() {
        view.zoomMode = Layout.ZoomOff
    }

    // After the next layout, reports the page at the top-left of the row on
    // screen (paginated mode) unless a finger holds the position.
    function updateCurrentPositionInPdfNavigatorAfterLayoutChange() {
        const v = view
        const handler = function () {
            v.layoutChanged.disconnect(handler)
            if (v.holdsPosition)
                return
            const page = v.getPageIndexAtCell(Qt.point(0, 0), v.contentX, v.contentY)
            v.pdfPageNavigator.update(page, Qt.point(0, 0), v.renderScale)
        }
        v.layoutChanged.connect(handler)
        v.later(() => v.forceLayout())
    }

    // With `contentXAfter`, the view then stands at that x (within its
    // bounds): the column is wider than the view by the scroll bar, and
    // Contain alone would move it across.
    function forceViewAtCellAndOffset(cell, offset, rectPx, contentXAfter) {
        const v = view
        v.positionViewAtCell(Qt.point(0, 0), TableView.Contain)
        const handler = function () {
            v.layoutChanged.disconnect(handler)
            if (rectPx !== undefined)
                v.positionViewAtCell(cell, TableView.Contain, offset, rectPx)
            else
                v.positionViewAtCell(cell, TableView.Contain, offset)
            if (contentXAfter !== undefined)
                v.contentX = Math.max(0, Math.min(contentXAfter, v.contentWidth - v.width))
        }
        v.layoutChanged.connect(handler)
        v.later(() => v.forceLayout())
    }

    // A turn in the scrolled layout: the row comes with its top at the
    // view's top (as far as the content goes) and its left edge at the
    // view's left, as a turned page shows from its start.
    function showRowFromTop(row) {
        const v = view
        const handler = function () {
            v.layoutChanged.disconnect(handler)
            v.positionViewAtCell(Qt.point(0, row), TableView.AlignLeft | TableView.AlignTop)
        }
        v.layoutChanged.connect(handler)
        v.later(() => v.forceLayout())
    }

    function resetView(contentXAfter) {
        const v = view
        if (v.rows <= 0)
            return
        const row = v.getCellYOfPageIndex(v.currentPage)
        const onLeft = Layout.isPageOnLeft(v.currentPage, v.isTwoColumns, v.isOddSpread)
        if (v.verticalScrollingEnabled) {
            forceViewAtCellAndOffset(Qt.point(0, row), onLeft ? Qt.point(0, 0) : Qt.point(v.pageHolderWidth / 2, 0),
                                     undefined, contentXAfter)
        } else {
            v.later(() => v.switchToPageAtCellYInPaginatedMode(row))
        }
    }

    // Zooms to `newScale` keeping the row point last tracked under the
    // pointer at the view position of `originPoint`.
    function scaleContentsAroundPoint(originPoint, newScale) {
        const v = view
        const p = v.contentItem.mapToItem(v, originPoint.x, originPoint.y)
        const cell = v.cellAtPosition(Qt.point(originPoint.x, originPoint.y))
        if (!v.itemAtCell(cell)) {
            console.warn("No Current Page")
            return
        }
        v.renderScale = newScale
        resetZoomMode()
        v.forceLayout()
        const holder = v.itemAtCell(cell)
        const w = holder ? holder.width : 0
        const h = holder ? holder.height : 0
        v.zoomingCompleted = false
        v.animate = false
        const bario = v.barioPointInCell
        v.positionViewAtCell(cell, TableView.AlignLeft | TableView.AlignTop,
                             Qt.point(w * bario.x - p.x, h * bario.y - p.y))
        owePlace()
        v.later(v.updateLayoutInternal)
    }
}
