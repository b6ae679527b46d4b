.pragma library
.import "imagesize.js" as ImageSize

// The comic view's arithmetic, kept apart from its bindings so that every
// rule can be checked with plain numbers. Nothing here touches an item.

// Zoom modes, as Settings.ZoomType numbers them.
const ZoomOff = 0
const ZoomAuto = 1
const ZoomPageFit = 2
const ZoomFillWidth = 3

const minZoomPercent = 25
const maxZoomPercent = 400
const zoomStepPercent = 10
const automaticZoomMaxWidth = 900
const doubleClickZoom = 3
const wheelNotch = 120
const wheelTurnDistance = 60
const slideMs = 300

// Halves round up, as the settings and the zoom steps count.
function roundHalfUp(value) {
    return Math.floor(value + 0.5)
}

// The settings record of the comic reader: the defaults with the reader's
// choices over them.
function mergeSettings(defaults, chosen) {
    const merged = {}
    for (const key in defaults)
        merged[key] = defaults[key]
    for (const key in chosen)
        merged[key] = chosen[key]
    return merged
}

// The stored "scale" as a whole percent; none, null or 0 count as 100 %.
function percentOfScale(scale) {
    const value = Number(scale)
    return roundHalfUp((scale === undefined || scale === null || !value ? 1 : value) * 100)
}

// The stored "scale" as a factor, 1 when there is none to go back to.
function scaleOrOne(scale) {
    const value = Number(scale)
    return scale === undefined || scale === null || !value ? 1 : value
}

// "slide" or "none" when the reader chose nothing: the desktop decides.
function pageAnimationOf(settings, animationsEnabled) {
    const chosen = settings ? settings["page_animation"] : undefined
    if (chosen === undefined || chosen === null)
        return animationsEnabled ? "slide" : "none"
    return String(chosen)
}

// The direction the reader chose for a book, keyed by the book's local id
// (books added from this computer share one remote id, so that key would
// tie their directions together).
function readingDirectionOf(directions, localId) {
    if (!directions)
        return ""
    const entry = directions[String(localId)]
    return entry === "ltr" || entry === "rtl" ? entry : ""
}

function isRtl(readingDirection, bookDirection) {
    if (readingDirection !== "")
        return readingDirection === "rtl"
    return bookDirection === "rtl"
}

// One column for a spread that is one page across, two for a two-sided one
// (also with a page on one side only).
function columnsOf(spread) {
    return spread && spread.center !== undefined ? 1 : 2
}

function validSize(size) {
    return size !== null && size !== undefined && size.width > 0 && size.height > 0
}

// Drawn pixels per natural pixel of a spread of `size` in an area.
function zoomFor(size, columns, mode, zoomPercent, width, height) {
    if (!validSize(size) || !(width > 0) || !(height > 0))
        return 1
    const fit = Math.min(width / size.width, height / size.height)
    switch (mode) {
    case ZoomFillWidth:
        return width / size.width
    case ZoomAuto:
        return Math.min(width, automaticZoomMaxWidth * columns) / size.width
    case ZoomOff:
        return fit * zoomPercent / 100
    default:
        return fit
    }
}

// The zoom on screen relative to the spread fitted, in percent.
function percentOnScreen(size, columns, mode, zoomPercent, width, height) {
    if (mode === ZoomOff)
        return zoomPercent
    const fit = validSize(size) ? Math.min(width / size.width, height / size.height) : 0
    if (!(fit > 0))
        return 100
    return 100 * zoomFor(size, columns, mode, zoomPercent, width, height) / fit
}

// Where A-, A+ and the wheel start from: the stored zoom in mode Off, the
// zoom the reader sees (to the nearest 10 %) in a fitted mode.
function zoomBase(mode, zoomPercent, onScreen) {
    return mode === ZoomOff ? zoomPercent : roundHalfUp(onScreen / 10) * 10
}

function clampPercent(percent) {
    return Math.max(minZoomPercent, Math.min(maxZoomPercent, roundHalfUp(percent)))
}

// The Ctrl+wheel: whole notches make steps of 10 %, the rest carries over.
// Returns { percent (the change), rest }.
function wheelZoom(accumulated, delta) {
    const total = accumulated + delta
    const steps = Math.trunc(total / wheelNotch)
    return { percent: steps * zoomStepPercent, rest: total - steps * wheelNotch }
}

// The scale a pinch may draw at while the fingers move.
function pinchClamp(scale, startPercent) {
    const start = startPercent > 0 ? startPercent : 100
    return Math.max(minZoomPercent / start, Math.min(maxZoomPercent / start, scale))
}

function pinchChanges(scale) {
    return Math.abs(scale - 1) > 0.01
}

// Which way a side of the screen turns: -1 back, 1 on.
function stepTowards(side, rtl) {
    return (side === "left") !== rtl ? -1 : 1
}

// A spread wider than the view is moved across first: it turns only from
// its edge on that side (a pixel of slack for rounding).
function atEdge(side, contentX, width, contentWidth) {
    if (side === "left")
        return contentX <= 1
    return contentX + width >= contentWidth - 1
}

function slideDuration(from, to, width) {
    return slideMs * Math.min(1, Math.max(0.4, Math.abs(to - from) / Math.max(1, width)))
}

// How far the finger may take the paged list: one spread either way, none
// towards a side without a spread.
function dragX(fromX, dx, rest, width, hasLeft, hasRight) {
    const lowest = hasLeft ? rest - width : rest
    const highest = hasRight ? rest + width : rest
    return Math.max(lowest, Math.min(highest, fromX - dx))
}

// The wheel's travel in pixels: the touchpad's own, or 60 to a notch.
function wheelTravel(pixelDeltaY, angleDeltaY) {
    return pixelDeltaY !== 0 ? pixelDeltaY : angleDeltaY / wheelNotch * wheelTurnDistance
}

// A spread taller than the view scrolls before the page turns: the new
// contentY, or NaN when the wheel goes on to turning.
function wheelScroll(delta, contentY, contentHeight, height) {
    if (!(contentHeight > height + 1))
        return NaN
    const atTop = contentY <= 0
    const atBottom = contentY >= contentHeight - height - 1
    if ((delta > 0 && !atTop) || (delta < 0 && !atBottom))
        return Math.max(0, Math.min(contentHeight - height, contentY - delta))
    return NaN
}

// Turning by the wheel: { turn (-1, 0 or 1), accumulated }.
function wheelTurn(accumulated, delta) {
    const total = accumulated + delta
    if (Math.abs(total) >= wheelTurnDistance)
        return { turn: total < 0 ? 1 : -1, accumulated: 0 }
    return { turn: 0, accumulated: total }
}

// ↑ and ↓: { turn (0 or the direction), contentY }.
function keyStep(direction, contentY, contentHeight, height, paged) {
    const distance = height / 10
    const end = Math.max(0, contentHeight - height)
    const atEnd = direction < 0 ? contentY <= 0 : contentY >= end - 1
    if (paged && atEnd)
        return { turn: direction, contentY: contentY }
    return { turn: 0, contentY: Math.max(0, Math.min(end, contentY + direction * distance)) }
}

// The pages of a spread record: the first image shows the centre or left
// page, the second the right page of a two-sided spread.
function firstPage(spread) {
    if (!spread)
        return -1
    if (spread.center !== undefined)
        return spread.center
    return spread.left !== undefined ? spread.left : -1
}

function secondPage(spread) {
    if (!spread || spread.center !== undefined)
        return -1
    return spread.right !== undefined ? spread.right : -1
}

function sizeOf(sizes, page) {
    if (!sizes || page === undefined || page < 0)
        return null
    const entry = sizes[page]
    return entry === undefined || entry === null ? null : entry
}

// Where the spine stands from the spread's left edge.
function spine(spread, sizes, zoom) {
    if (!spread)
        return 0
    let size = spread.left !== undefined ? sizeOf(sizes, spread.left) : null
    if (size === null && spread.right !== undefined)
        size = sizeOf(sizes, spread.right)
    return size === null ? 0 : Math.round(Number(size.width) * zoom)
}

// The first image's x: centred for a page across the spread, ending at the
// spine otherwise.
function firstX(spread, spineX, spreadWidth, imageWidth) {
    if (spread && spread.center !== undefined)
        return (spreadWidth - imageWidth) / 2
    return spineX - imageWidth
}

// The drawn size in device pixels as a fraction of the natural size, up to
// the next eighth and never above 1: a resize re-decodes only across eighths.
function decodeScale(zoom, ratio) {
    return Math.min(1, Math.ceil(zoom * ratio * 8) / 8)
}

// A page decoded at `scale` of its natural side, as the logical source side
// that makes Qt ask the provider for that many device pixels.
function sourceSide(natural, scale, ratio) {
    return ImageSize.logicalSide(Math.ceil(natural * scale), ratio)
}

// A bookmark's page index: "page" from 1, else "chapter_index", else -1.
function bookmarkPage(bookmark) {
    if (!bookmark)
        return -1
    if (typeof bookmark.page === "number")
        return bookmark.page - 1
    if (typeof bookmark["chapter_index"] === "number")
        return bookmark["chapter_index"]
    return -1
}

function clampPage(page, count) {
    return Math.max(0, Math.min(count - 1, page))
}

// A position's time, or null for one that names no page or no time.
function positionDate(position) {
    if (!position)
        return null
    const chapter = position["chapter_index"]
    const stamp = position["updated_at"]
    if (chapter === undefined || chapter === null || stamp === undefined || stamp === null || stamp === "")
        return null
    const date = new Date(stamp)
    return isNaN(date.getTime()) ? null : date
}

// Of two positions that came before the book was ready, the newer one.
function newerPosition(kept, arrived) {
    const keptDate = positionDate(kept)
    const arrivedDate = positionDate(arrived)
    if (arrivedDate === null)
        return kept
    // Of two in one second, the one told last is the later save.
    if (keptDate === null || arrivedDate.getTime() >= keptDate.getTime())
        return arrived
    return kept
}

// The time of saving, cut down to the whole second.
function wholeSecond(date) {
    return new Date(Math.floor(date.getTime() / 1000) * 1000)
}

function positionRecord(page, pageCount, date) {
    const count = Math.max(1, pageCount)
    return {
        "chapter_index": page,
        "page_position_in_book": page / count,
        "percentage": 100 * page / count,
        "updated_at": date.toISOString()
    }
}

function bookmarkPlace(title, page, pageCount) {
    return {
        "title": title,
        "chapter_index": page,
        "page_position_in_chapter": 0,
        "page_position_in_book": page / Math.max(1, pageCount),
        "page": page + 1
    }
}
