.pragma library

// The arithmetic of the PDF page table: fitted widths, the scales of a row's
// pages, the width of a row, row heights, the row of a page, the pages drawn
// ahead and the reading filter of a reading theme. Pure functions, so that
// the component binds to them and tests read them by tables.

// The reader settings' zoom types (Settings.ZoomType).
var ZoomOff = 0
var ZoomAuto = 1
var ZoomPageFit = 2
var ZoomFillWidth = 3

// The document service's status of a document that can be shown (PdfStore.Ready).
var DocumentReady = 2

// The widest a page is fitted to in Auto.
var maxAutoPageWidth = 900

function isPresent(entry) {
    return entry !== undefined && entry !== null && entry !== -1
}

function isFitted(zoomMode) {
    return zoomMode === ZoomAuto || zoomMode === ZoomPageFit || zoomMode === ZoomFillWidth
}

// A height, width or scale that is not a finite number of 0 or more counts 0.
function sane(value) {
    return isFinite(value) && value > 0 ? value : 0
}

// The width a page is fitted to in the fitted modes (0 in Off).
function maxAutoZoomPageWidth(zoomMode, viewWidth, twoColumns) {
    const available = twoColumns ? viewWidth / 2 : viewWidth
    if (zoomMode === ZoomAuto)
        return Math.min(maxAutoPageWidth, available)
    if (zoomMode === ZoomFillWidth || zoomMode === ZoomPageFit)
        return available
    return 0
}

// The scale of one present page in a fitted mode.
function fittedScale(zoomMode, size, fitWidth, viewHeight) {
    if (zoomMode === ZoomPageFit) {
        const w = size.width === 0 ? 1 : size.width
        const h = size.height === 0 ? 1 : size.height
        return Math.min(fitWidth / w, viewHeight / h)
    }
    return size.width > 0 ? fitWidth / size.width : 1
}

// [left scale, right scale] of a row's pages. `pagePointSize` maps a page
// index to its size in points.
function effectiveRenderScalesForPages(pageIndices, zoomMode, fitWidth, viewHeight, renderScale, pagePointSize) {
    if (!isFitted(zoomMode))
        return [renderScale, renderScale]
    const indices = pageIndices || []
    const scales = [0, 0]
    for (let side = 0; side < 2; ++side) {
        if (isPresent(indices[side]))
            scales[side] = fittedScale(zoomMode, pagePointSize(indices[side]), fitWidth, viewHeight)
    }
    return scales
}

// The width of a row's page holder.
function pageHolderWidth(zoomMode, viewWidth, fitWidth, twoColumns, rot90, maxPageWidth, maxPageHeight,
                         renderScale) {
    if (isFitted(zoomMode))
        return Math.max(viewWidth, twoColumns ? 2 * fitWidth : fitWidth)
    let pageWidth = (rot90 ? maxPageHeight : maxPageWidth) || 0
    if (twoColumns)
        pageWidth *= 2
    return Math.max(viewWidth, pageWidth * renderScale)
}

// The table's only column: hidden (0) until the document is ready. Pages
// fitted to the view are as wide as the row, which is as wide as the view:
// nothing is left to scroll sideways. Otherwise the row has room beyond its
// pages for the vertical scroll bar. A view with no room (no width yet, or
// less than its margins) hides the column too: a width below 0 would make
// the table fall back on its delegate's width, which it has none of.
function columnWidth(docStatus, holderWidth, scrollBarWidth, zoomMode) {
    if (docStatus !== DocumentReady)
        return 0
    if (isFitted(zoomMode))
        return sane(holderWidth)
    return sane(holderWidth) > 0 ? sane(holderWidth) + sane(scrollBarWidth) + 2 : 0
}

// The height of the row holding `pageIndices`. Never negative, infinite or
// NaN: a page of width 0 or less is fitted at scale 1, a page of unknown
// size ((-1, -1)) counts 0.
function rowHeight(pageIndices, zoomMode, fitWidth, viewHeight, renderScale, twoColumns, rot90, pagePointSize) {
    const indices = pageIndices || []
    const left = indices[0]
    const right = indices[1]
    if (isFitted(zoomMode)) {
        let tallest = 0
        for (const entry of [left, right]) {
            if (!isPresent(entry))
                continue
            const size = pagePointSize(entry)
            if (size.height < 0) // unknown size (-1, -1)
                continue
            const scale = fittedScale(zoomMode, size, fitWidth, viewHeight)
            tallest = Math.max(tallest, sane(size.height * scale))
        }
        return tallest
    }
    const length = entry => {
        const size = pagePointSize(entry)
        return sane(rot90 ? size.width : size.height)
    }
    if (twoColumns) {
        let value = 0
        if (!isPresent(left) && isPresent(right))
            value = length(right) * renderScale
        else if (!isPresent(right) && isPresent(left))
            value = length(left) * renderScale
        if (value === 0) {
            const l = isPresent(left) ? length(left) : 0
            const r = isPresent(right) ? length(right) : 0
            value = Math.max(l, r) * renderScale
        }
        return sane(value)
    }
    return isPresent(left) ? sane(length(left) * renderScale) : 0
}

// The source row that holds a page; -1 for no such page.
function rowOfPage(pageIndex, pageCount, twoColumns, oddSpread) {
    if (pageIndex < 0 || pageIndex >= pageCount)
        return -1
    if (!twoColumns)
        return pageIndex
    return oddSpread ? Math.floor(pageIndex / 2) : Math.floor((pageIndex + 1) / 2)
}

// Whether a page stands on the left of its row.
function isPageOnLeft(pageIndex, twoColumns, oddSpread) {
    if (!twoColumns)
        return false
    return oddSpread ? pageIndex % 2 === 0 : pageIndex % 2 === 1
}

// The pages of the source rows either side of `row`, sized as they will be
// shown: [{pageIndex, width, height}], the row before first, left before right.
// `rowPages` maps a source row to its page indices, `scalesFor` page indices
// to their scales.
function neighborPages(row, rowCount, rowPages, scalesFor, pagePointSize) {
    return pagesOfRows([row - 1, row + 1], rowCount, rowPages, scalesFor, pagePointSize)
}

// In the scrolled layout, the pages of the two rows below the last one on
// screen (`bottomRow`), sized as they will be shown; none before the table
// has laid out a row, none past the last row. Two: a screen on, the row
// below may already be on screen and its page wanted at once, and the page
// after it is then on its way.
function pagesAhead(bottomRow, rowCount, rowPages, scalesFor, pagePointSize) {
    if (bottomRow < 0)
        return []
    return pagesOfRows([bottomRow + 1, bottomRow + 2], rowCount, rowPages, scalesFor, pagePointSize)
}

function pagesOfRows(rows, rowCount, rowPages, scalesFor, pagePointSize) {
    const pages = []
    for (const r of rows) {
        if (r < 0 || r >= rowCount)
            continue
        const indices = rowPages(r) || []
        const scales = scalesFor(indices)
        for (let side = 0; side < indices.length && side < 2; ++side) {
            const page = indices[side]
            if (page === undefined || page === null || page < 0)
                continue
            const size = pagePointSize(page)
            pages.push({ pageIndex: page, width: size.width * scales[side], height: size.height * scales[side] })
        }
    }
    return pages
}

// The filter laid over the pages under a reading theme, or null for none.
var pageFilters = {
    "sepia": { sepia: 1, invert: 0, contrast: 1, brightness: 1 },
    "night": { sepia: 0, invert: 1, contrast: 0.9, brightness: 1.2 },
    "darkGrey": { sepia: 0, invert: 1, contrast: 0.7, brightness: 1.5 },
    "lightGrey": { sepia: 0, invert: 0, contrast: 1, brightness: 0.7 }
}

function pageFilter(themeName) {
    if (typeof themeName !== "string" || !Object.prototype.hasOwnProperty.call(pageFilters, themeName))
        return null
    return Object.assign({}, pageFilters[themeName])
}
