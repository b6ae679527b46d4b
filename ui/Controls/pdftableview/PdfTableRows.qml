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

// The rows of the page table and where things are in them: the pages of a
// row (of the rows shown, or of all of them), the scale each page is drawn
// at, a page's size in points, the row of a page, the page at a point of
// the content, the page under a point of the view, and the place on a page
// at a point of the content.
//
// Interface: the functions below, which the table offers under its own
// names; `rowsModel` is the table's filtered model of rows.
QtObject {
    id: rows

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view
    required property var rowsModel

    function rowPageIndices(row) {
        if (row < 0 || row >= rowsModel.count)
            return []
        const indices = rowsModel.get(row, "pageIndices")
        return indices ? indices : []
    }

    function sourceRowPageIndices(row) {
        const model = rowsModel.sourceModel
        if (!model || row < 0 || row >= model.rowCount())
            return []
        const indices = model.data(model.index(row, 0), PdfPagesModel.PageIndices)
        return indices ? indices : []
    }

    function sameIndices(a, b) {
        if (!a || !b || a.length !== b.length)
            return false
        for (let i = 0; i < a.length; ++i) {
            if (a[i] !== b[i])
                return false
        }
        return true
    }

    function effectiveRenderScalesForPages(pageIndices) {
        const v = view
        return Layout.effectiveRenderScalesForPages(pageIndices, v.zoomMode, v.maxAutoZoomPageWidth, v.height,
                                                    v.renderScale, v.pagePointSize)
    }

    function effectiveRenderScalesForRow(row) {
        if (rowsModel.count <= row || row < 0) {
            console.warn("requested row out of model bounds: " + row + " vs " + rowsModel.count)
            return [view.renderScale, view.renderScale]
        }
        return effectiveRenderScalesForPages(rowPageIndices(row))
    }

    function pagePointSize(row) {
        if (row < 0)
            return Qt.size(0, 0)
        const sizes = view.pageSizes
        if (!sizes || row >= sizes.length) {
            console.warn("requesting page is greater than page count: row: " + row
                         + "    tableView.pageSizes.length: " + (sizes ? sizes.length : 0))
            return Qt.size(-1, -1)
        }
        return sizes[row]
    }

    function getCellYOfPageIndex(pageIndex) {
        const v = view
        return Layout.rowOfPage(pageIndex, v.pageCount, v.isTwoColumns, v.isOddSpread)
    }

    // The page at a content position, asked of the row's holder; without a
    // holder an estimate from the row.
    function getPageIndexAtCell(cell, x, y) {
        const v = view
        const holder = v.itemAtCell(cell)
        if (holder && typeof holder.getPageIndexAtPosition === "function") {
            const page = holder.getPageIndexAtPosition(v.contentItem.mapToItem(holder, x, y))
            if (page >= 0)
                return page
            // Beside or below the pages of a spread: the row's first page,
            // not the document's, so a position read there stays in the row.
            const indices = holder.pageIndices || []
            for (const entry of indices) {
                if (entry >= 0)
                    return entry
            }
            return 0
        }
        return v.isTwoColumns ? 2 * cell.y : cell.y
    }

    function getPageIndexAtCoordinate(x, y) {
        return getPageIndexAtCell(view.cellAtPosition(Qt.point(x, y)), x, y)
    }

    // The page under a point of the view, with that point in the page image;
    // null beside the pages.
    function pageAt(position) {
        const v = view
        const c = v.mapToItem(v.contentItem, position.x, position.y)
        const holder = v.itemAtCell(v.cellAtPosition(Qt.point(c.x, c.y)))
        if (!holder || typeof holder.getPageIndexAtPosition !== "function")
            return null
        const pageIndex = holder.getPageIndexAtPosition(v.contentItem.mapToItem(holder, c.x, c.y))
        if (pageIndex < 0)
            return null
        const page = holder.pageImageFor(pageIndex)
        if (!page)
            return null
        const p = v.mapToItem(page, position.x, position.y)
        if (p.x < 0 || p.y < 0 || p.x > page.width || p.y > page.height)
            return null
        return { "pageIndex": pageIndex, "page": page, "position": p }
    }

    // The page and the place on it at a point of the content, in the page's
    // points, with the jump margin counted in.
    function placeAt(x, y) {
        const v = view
        const cell = v.cellAtPosition(Qt.point(x, y))
        const holder = v.itemAtCell(cell)
        const page = getPageIndexAtCoordinate(x, y)
        if (!holder)
            return { "found": false, "page": page, "location": Qt.point(0, 0) }
        const scales = cell.y >= 0 && cell.y < v.rows ? effectiveRenderScalesForRow(cell.y)
                                                      : [v.renderScale, v.renderScale]
        let scale = scales[0]
        if (!scale)
            scale = scales[1]
        if (!scale)
            scale = v.renderScale
        const margin = v.jumpLocationMargin
        return {
            "found": true,
            "page": page,
            "location": Qt.point((x - holder.x + margin.x) / scale, (y - holder.y + margin.y) / scale)
        }
    }

    // The page the reader is on: the one that fills most of the view, not
    // the one under its top-left corner, which can be the last strip of the
    // page before. Its place is that of the top-left corner on its row, or
    // the row's top when the row begins lower down. Pages of equal share
    // give the first of them.
    function placeInView() {
        const v = view
        const corner = placeAt(v.contentX, v.contentY)
        if (!corner.found || v.width <= 0 || v.height <= 0)
            return corner
        let best = -1
        let bestShare = 0
        let bestHolder = null
        for (let row = Math.max(0, v.topRow); row <= v.bottomRow; ++row) {
            const holder = v.itemAtCell(Qt.point(0, row))
            if (!holder || typeof holder.paperFor !== "function")
                continue
            const indices = holder.pageIndices || []
            for (const pageIndex of indices) {
                const paper = pageIndex >= 0 ? holder.paperFor(pageIndex) : null
                if (!paper || !paper.visible)
                    continue
                const r = paper.mapToItem(v, 0, 0, paper.width, paper.height)
                const w = Math.min(r.x + r.width, v.width) - Math.max(r.x, 0)
                const h = Math.min(r.y + r.height, v.height) - Math.max(r.y, 0)
                // Half a pixel more: a page scrolled by a fraction does not
                // take the place of the one beside it.
                if (w > 0 && h > 0 && w * h > bestShare + 0.5) {
                    best = pageIndex
                    bestShare = w * h
                    bestHolder = holder
                }
            }
        }
        if (best < 0 || best === corner.page)
            return corner
        const row = getCellYOfPageIndex(best)
        if (row === v.cellAtPosition(Qt.point(v.contentX, v.contentY)).y)
            return { "found": true, "page": best, "location": corner.location }
        const scales = effectiveRenderScalesForRow(row)
        const scale = scales[0] || scales[1] || v.renderScale
        const margin = v.jumpLocationMargin
        return {
            "found": true,
            "page": best,
            "location": Qt.point((v.contentX - bestHolder.x + margin.x) / scale,
                                 Math.max(0, (v.contentY - bestHolder.y + margin.y) / scale))
        }
    }
}
