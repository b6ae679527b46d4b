.pragma library

// The PDF reader view's arithmetic and records, free of items so that tables
// of cases can test them.

// One row per page.
function singlePageRows(count) {
    const rows = []
    for (let i = 0; i < count; ++i)
        rows.push([i])
    return rows
}

// Two pages a row. Odd spreads pair from the first page; even spreads leave
// the first page alone on the right, and the last alone on the left when the
// count is even.
function twoPageRows(count, odd) {
    const rows = []
    const n = Math.max(0, count)
    for (let i = 0; i < Math.ceil(n / 2); ++i) {
        if (odd)
            rows.push([2 * i, 2 * i + 1 < n ? 2 * i + 1 : -1])
        else
            rows.push([2 * i - 1, 2 * i < n ? 2 * i : -1])
    }
    if (!odd && n >= 2 && n % 2 === 0)
        rows.push([n - 1, -1])
    return rows
}

// The first page of the row `step` rows on from the row holding `page`
// among `rows` (lists of page indices, -1 for no page); -1 past either end.
function pageOfRowFrom(rows, page, step) {
    let at = -1
    for (let i = 0; i < rows.length && at < 0; ++i) {
        if (rows[i].indexOf(page) >= 0)
            at = i
    }
    const row = at < 0 ? -1 : at + step
    if (row < 0 || row >= rows.length)
        return -1
    for (const p of rows[row]) {
        if (p >= 0)
            return p
    }
    return -1
}

// Whether the view stands within `tolerance` of the content's edge towards
// `step` (-1 left, 1 right): nothing, or next to nothing, is left to scroll
// that way.
function atSideEdge(step, contentX, width, contentWidth, tolerance) {
    if (step < 0)
        return contentX - tolerance <= 0
    return contentX + width + tolerance >= contentWidth
}

// The rotation as a whole angle from 0 up to 360.
function rotationNorm(rotation) {
    const a = rotation % 360
    const b = (360 + a) % 360
    return Math.floor(b + 0.5)
}

// The multiple of 0.1 nearest to the scale (halves upwards), moved by
// `steps` tenths.
function zoomStep(scale, steps) {
    const tenths = Math.floor(scale * 10 + 0.5 + 1e-9)
    return (tenths + steps) / 10
}

// The upper bound first: when the lower is above the upper, the lower wins.
function clampScale(scale, minScale, maxScale) {
    let value = scale
    if (value > maxScale)
        value = maxScale
    if (value < minScale)
        value = minScale
    return value
}

function minScale(viewWidth, viewHeight, maxPageWidth, maxPageHeight) {
    if (!maxPageWidth || !maxPageHeight)
        return 0.1
    return Math.max(0.1, Math.min(viewWidth / maxPageWidth, viewHeight / maxPageHeight))
}

// A time as it leaves the view: UTC, its milliseconds 000.
function isoSeconds(date) {
    const copy = new Date(date.getTime())
    copy.setMilliseconds(0)
    return copy.toISOString()
}

function readingPositionRecord(page, pageCount, now) {
    const count = pageCount === 0 ? 1 : pageCount
    return {
        "chapter_index": page,
        "page_position_in_book": page / count,
        "percentage": 100 * page / count,
        "updated_at": isoSeconds(now)
    }
}

function bookmarkPlace(label, page, pageCount) {
    return {
        "title": label,
        "chapter_index": page,
        "page_position_in_chapter": 0,
        "page_position_in_book": page / Math.max(1, pageCount),
        "page": page + 1
    }
}

// A bookmark's 0-based page: its 1-based `page`, else its `chapter_index`.
function bookmarkPage(bookmark) {
    if (!bookmark)
        return -1
    if (typeof bookmark.page === "number")
        return bookmark.page - 1
    if (typeof bookmark.chapter_index === "number")
        return bookmark.chapter_index
    return -1
}

// The time a stored position was written, or null when it has none.
function positionTime(position) {
    if (!position || position.updated_at === undefined || position.updated_at === null)
        return null
    const time = new Date(position.updated_at)
    return isNaN(time.getTime()) ? null : time
}

// Whether the PDF library's code of a failed open says the file needs a
// password (IncorrectPassword 5, UnsupportedSecurityScheme 6) rather than
// that it is damaged or no PDF.
function isLockedError(code) {
    return code === 5 || code === 6
}

// Whether the code says the file's structure could not be checked within
// the bounds the program holds that check to (TooComplex 7): the file is
// too large or too complex to open here, not damaged.
function isTooComplexError(code) {
    return code === 7
}

// Of two positions waiting, the one written last; an undated one never
// replaces a dated one.
function newerPosition(kept, candidate) {
    if (!kept)
        return candidate
    const a = positionTime(kept)
    const b = positionTime(candidate)
    if (b === null)
        return a === null ? candidate : kept
    if (a === null)
        return candidate
    return b.getTime() >= a.getTime() ? candidate : kept
}

// Runs of whitespace become one blank; the ends are trimmed.
function searchText(text) {
    return String(text === undefined || text === null ? "" : text).replace(/\s+/g, " ").trim()
}

// The top-left corner of a search result's first rectangle, or the page's.
function resultCorner(rects) {
    if (!rects || rects.length === 0)
        return Qt.point(0, 0)
    const r = rects[0]
    return Qt.point(r.x, r.y)
}

function roundHalfUp(value) {
    return Math.floor(value + 0.5)
}

// The record of an area highlight, without its picture. `area` is in the page
// image's logical pixels, `scale` its pixels per point, `pageHeight` points.
function areaRecord(pageIndex, area, scale, pageHeight, color, chapterPath, pageCount, now) {
    const time = isoSeconds(now)
    return {
        "chapter_index": pageIndex,
        "start_x": area.x / scale,
        "start_y": pageHeight - area.y / scale,
        "end_x": (area.x + area.width) / scale,
        "end_y": pageHeight - (area.y + area.height) / scale,
        "quote_image_width": area.width,
        "quote_image_height": area.height,
        "color": color,
        "note": "",
        "tags": [],
        "chapter_path": chapterPath,
        "position_percentage": pageCount > 0 ? 100 * pageIndex / pageCount : 0,
        "added_at": time,
        "updated_at": time
    }
}

// The tile asked for an area: the page as rendered whole at the screen's
// pixels, and the area in it.
function areaTile(pageWidth, pageHeight, area, ratio) {
    return {
        "pageSize": Qt.size(roundHalfUp(pageWidth * ratio), roundHalfUp(pageHeight * ratio)),
        "tileRect": Qt.rect(roundHalfUp(area.x * ratio), roundHalfUp(area.y * ratio),
                            roundHalfUp(area.width * ratio), roundHalfUp(area.height * ratio))
    }
}

// The area opened from a page's menu: its bottom edge has the pointer at its
// middle.
function menuArea(position, size) {
    return Qt.rect(position.x - size.width / 2, position.y - size.height, size.width, size.height)
}

// The area fitted into the page's bounds: cut to the page's size, then
// shifted, not shrunk, to lie within it.
function fitArea(bounds, topLeft, width, height) {
    const w = Math.min(width, bounds.width)
    const h = Math.min(height, bounds.height)
    return Qt.rect(Math.max(bounds.x, Math.min(topLeft.x, bounds.x + bounds.width - w)),
                   Math.max(bounds.y, Math.min(topLeft.y, bounds.y + bounds.height - h)), w, h)
}

function isMissing(value) {
    return value === undefined || value === null
}

// The live settings, with their fallbacks for a missing or null key.
function colorSchemeOf(settings) {
    const value = settings ? settings["color_scheme"] : undefined
    return isMissing(value) ? "" : String(value)
}

function autoTurnOf(settings, defaults) {
    const value = settings ? settings["auto_turn_pages"] : undefined
    if (isMissing(value))
        return defaults ? defaults["auto_turn_pages"] === true : true
    return value === true
}

function pageAnimationOf(settings, systemAnimations) {
    const value = settings ? settings["page_animation"] : undefined
    if (isMissing(value))
        return systemAnimations ? "slide" : "none"
    return String(value)
}

// What the restore takes from the combined settings.
function restoredSpreadsOdd(combined) {
    const value = combined["spreads"]
    if (isMissing(value) || value === "")
        return true
    return value === "odd"
}

function restoredTwoColumns(combined) {
    const value = combined["two_columns"]
    return typeof value === "boolean" ? value : null
}

function restoredScaleMode(combined) {
    const value = combined["scale_mode"]
    return isMissing(value) || value === "" ? "Auto" : String(value)
}

// Whether a stored scale needs the current one written over it.
function scaleNeedsWrite(stored, scale) {
    return typeof stored !== "number" || stored === 0 || Math.abs(stored - scale) > Number.EPSILON
}

// The documents that views hold open, by URL. The document service keeps one
// open document per URL and answers nothing to a request for one it already
// holds, so a view that opens a document another view holds has it opened
// afresh, and only the last view to let a document go closes it.
var holders = ({})

// Returns how many other views held the document.
function retainDocument(url) {
    const key = String(url)
    const count = holders[key] || 0
    holders[key] = count + 1
    return count
}

// Whether no view holds the document any more.
function releaseDocument(url) {
    const key = String(url)
    const count = (holders[key] || 0) - 1
    if (count <= 0) {
        delete holders[key]
        return true
    }
    holders[key] = count
    return false
}
