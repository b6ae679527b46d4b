.pragma library

// The arithmetic of the EPUB reader's layout and reading position, kept apart
// from the components so that it can be checked by tables of cases.

var minTwoColumnWidth = 800

// Two columns of text: never for fixed layout; the setting when one was
// chosen; otherwise from a text width (at its scale) of 800 on.
function isTwoColumns(isFixedLayout, twoColumns, zoomAdjustedWidth, textScale) {
    if (isFixedLayout)
        return false
    if (twoColumns === true || twoColumns === false)
        return twoColumns
    var scale = textScale ? textScale : 1
    return zoomAdjustedWidth / scale >= minTwoColumnWidth
}

function textColumnWidth(zoomAdjustedWidth, isReflowableLayoutPaginatedMode, twoColumns) {
    return zoomAdjustedWidth * (isReflowableLayoutPaginatedMode && twoColumns ? 0.5 : 1)
}

// The start of the page a position lies on, with one pixel of slack for a
// position just short of a page's start.
function pageStart(x, pageWidth) {
    if (!(pageWidth > 0))
        return x
    return Math.floor((x + 1) / pageWidth) * pageWidth
}

// Whether a page start lies one page from the scroll position (2 px slack).
function isOnePageAway(x, scrollX, pageWidth) {
    return Math.abs(Math.abs(x - scrollX) - pageWidth) < 2
}

// The chapter at a scroll position along an axis ("width" or "height") of
// the chapters laid out from the start of the content.
function chapterAtScrollPosition(entries, curScrollPos, widthOrHeight) {
    if (widthOrHeight !== "width" && widthOrHeight !== "height")
        throw new Error("calculateChapterNameIndexAndRatio: invalid widthOrHeight: " + widthOrHeight)
    var result = { success: false, waiting: false, chapterName: "", chapterIndex: -1, ratio: -1, waitingEntry: null }
    var curPos = 0
    var list = entries ? entries : []
    for (var i = 0; i < list.length; ++i) {
        var entry = list[i]
        if (!entry.ready) {
            result.success = false
            result.waiting = true
            result.waitingEntry = entry
            result.chapterName = ""
            result.chapterIndex = -1
            result.ratio = -1
            return result
        }
        var size = entry[widthOrHeight] ? entry[widthOrHeight] : 0
        if (!result.success && curScrollPos + 1 >= curPos && curScrollPos + 1 < curPos + size) {
            result.success = true
            result.chapterName = entry.name
            result.chapterIndex = entry.index
            result.ratio = Math.max(0, curScrollPos - curPos) / (size ? size : 1)
        }
        curPos += size
    }
    return result
}

// Scrolled, whether a chapter is read across rather than down: as the page
// laid it out last (text set vertically wider than the window, a picture
// scroll), or until then by its size.
function readsAcross(entry, viewWidth) {
    if (entry.readsAcross !== undefined)
        return entry.readsAcross === true
    return entry.width > viewWidth + 1
}

// Scrolled, the share of a chapter read across that lies before the
// window's edge it is read from (its right edge where the chapter reads
// right to left): the place in it, as its screens across count it.
function shareAcross(entry, scrollX, viewWidth) {
    var width = Number(entry.width)
    if (!(width > 0))
        return 0
    var room = Math.max(0, width - viewWidth)
    var x = Math.max(0, Math.min(room, scrollX))
    return (entry.readsRightToLeft === true ? room - x : x) / width
}

// Characters per chapter as numbers, whatever list type they came as.
function toNumbers(counts) {
    var out = []
    if (!counts)
        return out
    var n = counts.length
    for (var i = 0; i < n; ++i)
        out.push(Number(counts[i]))
    return out
}

// Each chapter's weight is its number of characters; a book without any
// text weighs every chapter the same.
function chapterWeights(characterCounts) {
    var counts = toNumbers(characterCounts)
    var total = 0
    for (var i = 0; i < counts.length; ++i)
        total += counts[i]
    if (total === 0) {
        var equal = []
        for (var j = 0; j < counts.length; ++j)
            equal.push(1)
        return { counts: equal, total: Math.max(1, counts.length) }
    }
    return { counts: counts, total: total }
}

// Every chapter counted the same size.
function pagePositionInBook(isFixedLayout, chapterIndex, ratio, chaptersCount) {
    var chapters = chaptersCount ? chaptersCount : 1
    return isFixedLayout ? chapterIndex / chapters : (chapterIndex + ratio) / chapters
}

// Progress in percent, each chapter weighed by its characters.
function readingProgressPercent(weights, chapterIndex, ratio) {
    var before = 0
    for (var i = 0; i < chapterIndex && i < weights.counts.length; ++i)
        before += weights.counts[i]
    var own = chapterIndex < weights.counts.length ? weights.counts[chapterIndex] : 0
    return (before + own * ratio) / (weights.total ? weights.total : 1) * 100
}

function pageNumber(isFixedLayout, isReflowableLayoutPaginatedMode, chapterIndex, percent, pageCount,
                    isFirstPageOfFirstChapter, isLastPageOfLastChapter) {
    var value = isFixedLayout ? chapterIndex + 1 : percent * pageCount / 100
    if (isReflowableLayoutPaginatedMode) {
        if (isFirstPageOfFirstChapter)
            value = 0
        else if (isLastPageOfLastChapter)
            value = pageCount
    }
    return Math.floor(value + 0.5)
}

function ratioInChapterFromPositionInBook(chapterIndex, positionInBook, chaptersCount) {
    return chaptersCount * positionInBook - chapterIndex
}

// A value of the progress slider as a chapter and a position in the book.
function positionInBookForProgressValue(progress, pageCount, weights, isFixedLayout) {
    if (pageCount === undefined || pageCount === null)
        throw new Error("calculatePositionInBookForProgressValue: pageCount is undefined")
    if (!(pageCount > 0))
        throw new Error("calculatePositionInBookForProgressValue: pageCount should be greater than 0")
    var chapters = weights.counts.length ? weights.counts.length : 1
    if (isFixedLayout) {
        var page = Math.min(Math.max(Math.round(progress), 0), chapters - 1)
        return { chapterIndex: page, pagePositionInBook: page / chapters }
    }
    var inChapter = progress / pageCount
    var index = 0
    for (; index < weights.counts.length; ++index) {
        var part = weights.counts[index] / weights.total
        if (part > inChapter)
            break
        inChapter -= part
    }
    // Past the last chapter (the slider's very end): the end of the book.
    if (index >= weights.counts.length)
        return { chapterIndex: Math.max(0, weights.counts.length - 1), pagePositionInBook: 1 }
    var weight = weights.counts.length ? weights.counts[index] : 1
    return { chapterIndex: index,
             pagePositionInBook: (index + inChapter * weights.total / (weight ? weight : 1)) / chapters }
}

// The screen shown within a chapter, and how many screens it takes.
function screensInChapter(scrollPosInChapter, chapterSize, zoomAdjustedWidth) {
    var screen = zoomAdjustedWidth ? zoomAdjustedWidth : 1
    var count = Math.ceil(chapterSize / screen)
    // Scrolled to its end, the chapter's last screen, however little of
    // a screen it is.
    var current = scrollPosInChapter + screen >= chapterSize - 1 ? count - 1 : Math.round(scrollPosInChapter / screen)
    return { current: Math.max(0, Math.min(current, count - 1)), count: count }
}

// A stored time stamp: UTC with its milliseconds set to zero.
function wholeSecond(date) {
    var d = new Date(date.getTime())
    d.setUTCMilliseconds(0)
    return d
}
