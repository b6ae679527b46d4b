.pragma library

// The document view's arithmetic and text rules, kept apart from the
// component so that each can be checked by tables of cases: zoom steps, the
// bookmark of the page read, the loading window of chapters, the fitted zoom
// of fixed-layout pages, the style properties handed to chapters, where the
// highlight menu stands, a highlight's place in the book, links and the
// search text.

var minZoomPercent = 50
var maxZoomPercent = 400
var zoomStepPercent = 10
var automaticZoomMaxWidth = 900
// Fixed-layout pages go down to the smallest fitted zoom (fixedZoom below):
// a page fitted under 50 % can still be made smaller, and come back.
var minFixedZoomPercent = 25

// The lowest zoom of a kind of book.
function minPercentFor(isFixedLayout) {
    return isFixedLayout ? minFixedZoomPercent : minZoomPercent
}

function clampPercent(percent, minPercent) {
    var min = minPercent === undefined ? minZoomPercent : minPercent
    return Math.min(maxZoomPercent, Math.max(min, percent))
}

// One step of A+ (up) or A- (down): nothing at or past the bound, otherwise
// the next clean tenth, held within the bounds (55 down gives 50). The lower
// bound is 50 unless another is given.
function zoomStep(percent, up, minPercent) {
    var min = minPercent === undefined ? minZoomPercent : minPercent
    if (up) {
        if (percent >= maxZoomPercent)
            return percent
        return clampPercent(zoomStepPercent * Math.floor((percent + zoomStepPercent) / zoomStepPercent), min)
    }
    if (percent <= min)
        return percent
    return clampPercent(zoomStepPercent * Math.floor((percent - zoomStepPercent) / zoomStepPercent), min)
}

// The stored scale as a percent. The settings keep the scale cut to two
// decimals (230 is kept as 2.29 or read back as 2.3): rounding gives back the
// percent that was stored, cutting would lose a point each time.
function percentOfScale(scale, minPercent) {
    var value = Number(scale)
    if (scale === null || scale === undefined || !isFinite(value) || value === 0)
        return 100
    return clampPercent(Math.round(value * 100), minPercent)
}

// A share of a chapter that is no finite number (a fragment the chapter
// lacks answers an empty object) counts as the chapter's start.
function finiteShare(value) {
    var share = Number(value)
    if (value === null || value === undefined || typeof value === "object" || !isFinite(share))
        return 0
    return share
}

// ---- Bookmarks ---------------------------------------------------------------

function chaptersOf(count) {
    return count > 0 ? count : 1
}

// The words of a page after the label a bookmark carries: a chapter's first
// page begins with its heading, which the label already says. Words that are
// nothing but the label stay as they are.
function wordsAfterLabel(words, label) {
    var flowing = String(words).replace(/\s+/g, " ").trim()
    var heading = typeof label === "string" ? label.replace(/\s+/g, " ").trim() : ""
    if (heading === "" || flowing.indexOf(heading) !== 0)
        return flowing
    var rest = flowing.slice(heading.length).trim()
    return rest !== "" ? rest : flowing
}

// The page's first words, where the page gave them, name the bookmark
// beside its label, which all bookmarks of a chapter share; the store
// bounds them and keeps them as plain text.
function bookmarkHere(chapterIndex, positionInBook, chapters, isFixedLayout, label, cfi, firstWords) {
    var n = chaptersOf(chapters)
    var inChapter = isFixedLayout ? 0 : Math.max(0, positionInBook * n - chapterIndex)
    var bookmark = {
        "title": label,
        "chapter_index": chapterIndex,
        "page_position_in_chapter": inChapter,
        "page_position_in_book": (chapterIndex + inChapter) / n,
        "cfi": cfi
    }
    if (typeof firstWords === "string" && /\S/.test(firstWords))
        bookmark["first_words"] = wordsAfterLabel(firstWords, label)
    return bookmark
}

function isNumber(value) {
    return typeof value === "number" && isFinite(value)
}

function bookmarkChapter(bookmark) {
    if (!bookmark)
        return -1
    if (isNumber(bookmark["chapter_index"]))
        return bookmark["chapter_index"]
    var page = isNumber(bookmark["page"]) ? bookmark["page"] : 0
    return page - 1
}

// The bookmark's share of its chapter: its place found by its CFI (-1 while
// unknown), its share in the chapter, its position in the book, else 0.
function bookmarkShare(bookmark, foundAt, chapters) {
    if (foundAt >= 0)
        return foundAt
    if (isNumber(bookmark["page_position_in_chapter"]))
        return bookmark["page_position_in_chapter"]
    if (isNumber(bookmark["page_position_in_book"]))
        return bookmark["page_position_in_book"] * chaptersOf(chapters) - bookmarkChapter(bookmark)
    return 0
}

// Whether a share of a chapter of `screens` screens lies on the screen shown;
// a page's start short of it by a rounding error counts as that page.
function shareOnScreen(at, screens, currentScreen) {
    if (!(screens > 0))
        return false
    return Math.min(screens - 1, Math.floor(at * screens + 0.000001)) === currentScreen
}

function bookmarkTarget(bookmark, chapters, isFixedLayout) {
    var chapter = bookmarkChapter(bookmark)
    if (chapter < 0 || chapter >= chapters)
        return null
    var position = isNumber(bookmark["page_position_in_book"])
            ? bookmark["page_position_in_book"]
            : (chapter + (isNumber(bookmark["page_position_in_chapter"]) ? bookmark["page_position_in_chapter"] : 0))
              / chapters
    var cfi = !isFixedLayout && typeof bookmark["cfi"] === "string" ? bookmark["cfi"] : ""
    return { chapterIndex: chapter, positionInBook: position, cfi: cfi }
}

function highlightTarget(highlight, chapters, isFixedLayout) {
    var chapter = highlight && isNumber(highlight["chapter_index"]) ? highlight["chapter_index"] : 0
    if (chapter < 0 || chapter >= chapters)
        return null
    var offset = highlight && isNumber(highlight["start_offset"]) ? highlight["start_offset"] : -1
    var cfi = offset === -1 && !isFixedLayout && highlight && typeof highlight["cfi"] === "string"
            ? highlight["cfi"] : ""
    return { chapterIndex: chapter, startOffset: offset, cfi: cfi }
}

// ---- Loading window ----------------------------------------------------------

// One step of keeping the loaded chapters around the view. `entries` are the
// onscreen chapter records in order; `p` the scroll position along the
// reading axis, `v` the view's size, `m` the loading margin. Answers
// { action: "wait" | "remove" | "below" | "above" | "none", ... }.
function loadingStep(entries, p, v, m, chaptersCount, paginatedReflowable) {
    var sizeOf = function (entry) { return paginatedReflowable ? entry.width : entry.height }
    var total = 0
    var i
    for (i = 0; i < entries.length; ++i)
        total += sizeOf(entries[i])
    var above = []
    var below = []
    var s = 0
    for (i = 0; i < entries.length; ++i) {
        var entry = entries[i]
        if (!entry.ready)
            return { action: "wait", name: entry.name }
        var e = s + sizeOf(entry)
        if (e < p - 2 * m)
            above.push({ name: entry.name, distance: Math.abs(e - p) })
        else if (s > p + v + 2 * m)
            below.push({ name: entry.name, distance: Math.abs(p + v - s) })
        s = e
    }
    // The nearest on each side stays, so one chapter is always preloaded there.
    above.pop()
    below.shift()
    var candidates = above.concat(below)
    if (p <= total && candidates.length > 0) {
        var first = candidates[0]
        var last = candidates[candidates.length - 1]
        var farthest = first.distance > last.distance ? first : last
        return { action: "remove", name: farthest.name }
    }
    if (entries.length > 0) {
        var lastEntry = entries[entries.length - 1]
        if (p + v + m >= total && lastEntry.index + 1 < chaptersCount)
            return { action: "below", index: lastEntry.index + 1 }
        var firstEntry = entries[0]
        if (p - m <= 0 && firstEntry.index > 0)
            return { action: "above", index: firstEntry.index - 1 }
    }
    return { action: "none" }
}

function loadingMargin(viewSize) {
    return Math.max(viewSize, 100)
}

// Where the view goes for a share r of a chapter that starts at (cx, cy).
function shareTarget(cx, cy, r, chapterWidth, chapterHeight, viewWidth, paginatedReflowable, atPageStart) {
    if (paginatedReflowable) {
        var q = viewWidth > 0 ? (cx + r * chapterWidth) / viewWidth : 0
        return { x: (atPageStart ? Math.round(q) : Math.floor(q)) * viewWidth, y: 0 }
    }
    return { x: 0, y: cy + r * chapterHeight }
}

// The scroll position that puts the view back at the reading position after
// the chapters are laid out again. Null when a chapter before it is not ready.
// shareOfPlace, when given, is where the first text of the page read now lies
// in its chapter (0..1) measured after the new layout: the page holding it is
// the one to show. Without it the stored position in the book is used, which
// is a share of the old layout's pages and so drifts when the page count of
// the chapter changes.
// Scrolled, a chapter that the page laid out across, wider than the view
// (text set vertically, `readsAcross`), is read across: its place is a
// share across it, and the view stands at its top.
function placeShare(chapterIndex, positionInBook, chaptersCount, shareOfPlace) {
    var known = typeof shareOfPlace === "number" && isFinite(shareOfPlace) && shareOfPlace >= 0
    return known ? Math.min(shareOfPlace, 1) : positionInBook * chaptersCount - chapterIndex
}
function readsAcross(entry, paginatedReflowable) {
    return !paginatedReflowable && entry.readsAcross === true
}
function restoredScroll(entries, chapterIndex, positionInBook, chaptersCount, viewWidth, paginatedReflowable,
                        shareOfPlace) {
    var s = 0
    for (var i = 0; i < entries.length; ++i) {
        var entry = entries[i]
        if (!entry.ready)
            return null
        if (entry.index < chapterIndex) {
            s += paginatedReflowable ? entry.width : entry.height
            continue
        }
        if (entry.index === chapterIndex) {
            var p = placeShare(chapterIndex, positionInBook, chaptersCount, shareOfPlace)
            if (paginatedReflowable) {
                var pages = Math.max(1, Math.round(entry.width / viewWidth))
                var page = Math.min(pages - 1, Math.floor(p * pages + 0.001))
                s += Math.max(0, page) * viewWidth
            } else if (!readsAcross(entry, paginatedReflowable)) {
                s += p * entry.height
            }
        }
        break
    }
    if (paginatedReflowable && viewWidth > 0)
        s = Math.round(s / viewWidth) * viewWidth
    return s
}

// Whether the page's answer to a layout of its chapters says it was laid
// out in a window of another size than the view's (by more than a pixel and
// a half either way): the view's new size had not reached the page yet.
function pageWindowBehind(result, viewWidth, viewHeight) {
    if (!result || typeof result.windowWidth !== "number" || typeof result.windowHeight !== "number")
        return false
    return Math.abs(result.windowWidth - viewWidth) > 1.5 || Math.abs(result.windowHeight - viewHeight) > 1.5
}

// The share across the chapter at which the view is put back, for a
// scrolled chapter read across (see restoredScroll), or -1 for any other.
function restoredShareAcross(entries, chapterIndex, positionInBook, chaptersCount, viewWidth, paginatedReflowable,
                             shareOfPlace) {
    var entry = entries.find(function (e) { return e.index === chapterIndex })
    if (!entry || !readsAcross(entry, paginatedReflowable))
        return -1
    return Math.max(0, placeShare(chapterIndex, positionInBook, chaptersCount, shareOfPlace))
}

// ---- Fixed-layout zoom -------------------------------------------------------

// ZoomType values of the settings: Off 0, Auto 1, Page_Fit 2, Fill_Width 3;
// and the view's own 4, the page's height fitted to the reading area's (a
// page scrolled across).
var fitHeightZoomMode = 4
function fixedZoom(mode, percent, size, pages, viewWidth, viewHeight, currentFactor) {
    if (mode === 0)
        return percent / 100
    if (!size || !(size.width > 0) || !(size.height > 0) || !(viewWidth > 0) || !(viewHeight > 0))
        return currentFactor
    var n = Math.max(1, pages)
    var zoom
    if (mode === fitHeightZoomMode)
        zoom = viewHeight / size.height
    else if (mode === 3)
        zoom = viewWidth / size.width
    else if (mode === 1)
        zoom = Math.min(viewWidth, automaticZoomMaxWidth * n) / size.width
    else
        zoom = Math.min(viewWidth / size.width, viewHeight / size.height)
    return Math.min(Math.max(Math.floor(zoom * 1000) / 1000, 0.25), 5)
}

// The sides the spreads pair a fixed-layout book's pages by: the book's own
// (`hints`), but a page whose text flows (its item marked "reflowable" in
// `layouts`, or found to flow, `flowing`: page index -> true) has a spread of
// its own, as large as the reading area, unless the book puts it on a side
// of a spread ("left" or "right"), where it stays as a page of that spread.
function spreadHints(hints, layouts, flowing) {
    var out = []
    var count = hints ? hints.length : 0
    for (var i = 0; i < count; ++i) {
        var flows = (layouts && layouts[i] === "reflowable") || (flowing && flowing[i] === true)
        var sided = hints[i] === "left" || hints[i] === "right"
        out.push(flows && !sided ? "center" : hints[i])
    }
    return out
}

// The size of a page whose text flows in a book of pages: the reading area
// (`view`), or, on its side of a spread of two (`beside`: the size of the
// page beside it, null when unknown or when that one flows too), as large
// as that page, or half the reading area.
function flowingPageSize(view, inSpreadOfTwo, beside) {
    if (!inSpreadOfTwo)
        return { width: view.width, height: view.height }
    if (beside && Number(beside.width) > 0 && Number(beside.height) > 0)
        return { width: Number(beside.width), height: Number(beside.height) }
    return { width: view.width / 2, height: view.height }
}

// Whether a page of a fixed-layout book is shown as text that flows, from
// what its page said of its size (`answer`), the layout its item is given
// ("reflowable", "pre-paginated" or "") and the size the book declares for
// it: a part marked reflowable, one whose page says it flows, and one with
// no size at all, on its page or in the book (a document put in as a
// fallback, say), which would otherwise be cut off at the reading area's
// edge.
function flowsInPage(answer, itemLayout, declared) {
    if (itemLayout === "reflowable")
        return true
    if (answer && answer.flowing === true)
        return true
    if (answer && Number(answer.height) > 0 && isFinite(Number(answer.height)))
        return false
    return !(declared && Number(declared.width) > 0 && Number(declared.height) > 0)
}

// Whether a page of `size` runs across the reading area rather than down
// it: at least five times as wide for its height as the area is, so that
// fitted to the area's width it would fill a fifth of its height or less (a
// picture scroll, read across). A wide page short of that (a panorama of a
// strip of them) still fits the width and is read down.
function runsAcross(size, viewWidth, viewHeight) {
    return !!size && size.width > 0 && size.height > 0 && viewWidth > 0 && viewHeight > 0
            && size.width / size.height >= 5 * viewWidth / viewHeight
}

// The zoom mode a fixed-layout book is fitted by (a Settings.ZoomType, or
// fitHeightZoomMode): a book that asks to be scrolled, a strip of pages to
// be read down, fits its width to the reading area while it scrolls, where
// fitting a whole page in view would leave a sliver of it; a page that runs
// across (`size` in a view of `viewWidth` by `viewHeight`) fits its height
// and is scrolled across, where fitted to the width it would be a sliver.
function fittedZoomMode(mode, asksForScrolling, scrolling, size, viewWidth, viewHeight) {
    if (mode === 0 || !asksForScrolling || !scrolling)
        return mode
    if (runsAcross(size, viewWidth, viewHeight))
        return fitHeightZoomMode
    return mode === 2 ? 3 : mode
}

// The spread policy the pages are paired by: a book that asks to be
// scrolled has its pages one under another, never side by side.
function spreadPolicyFor(policy, asksForScrolling) {
    return asksForScrolling ? "none" : policy
}

// Whether a book opens scrolled: as the reader chose for the book
// ("scrolled", "paged"), else scrolled where the book asks for it, else as
// the reader's setting for its kind of books says.
function opensScrolled(chosenForBook, asksForScrolling, kindScrolls) {
    if (chosenForBook === "scrolled")
        return true
    if (chosenForBook === "paged")
        return false
    return !!asksForScrolling || !!kindScrolls
}

// ---- Reader styles -----------------------------------------------------------

var markerTexts = ["paperloom-", "plm__", "plm-"]

// A colour the chapters may take: only "#rrggbb". Anything else could carry
// one of the sheets' marker texts into the root's inline style.
function safeColor(color) {
    var text = String(color === null || color === undefined ? "" : color)
    return /^#[0-9a-fA-F]{6}$/.test(text) ? text : null
}

// A font family the chapters may take: one the reader offers, or a name of
// letters, digits, spaces and hyphens without any of the marker texts.
function safeFontFamily(name, offered) {
    if (typeof name !== "string")
        return null
    if (offered && offered.indexOf(name) !== -1)
        return name
    // Letters of any script (beyond ASCII, everything but separators and
    // specials), digits, spaces and hyphens: nothing that can end the quoted
    // family or start another declaration.
    if (!/^[A-Za-z0-9 \-\u00C0-\u2027\u202A-\uFEFE\uFF00-\uFFEF]+$/.test(name) || name.trim() === "")
        return null
    var lower = name.toLowerCase()
    for (var i = 0; i < markerTexts.length; ++i)
        if (lower.indexOf(markerTexts[i]) !== -1)
            return null
    return name
}

function colorCssProps(theme, isFixedLayout) {
    var own = isFixedLayout || theme.name === "white"
    var props = {}
    props["--PLM__theme"] = own ? "paperloom-theme-default"
                                : (theme.dark ? "paperloom-theme-dark" : "paperloom-theme-sepia")
    props["--PLM__textColor"] = isFixedLayout ? null : safeColor(theme.text)
    props["--PLM__linkColor"] = isFixedLayout ? null : safeColor(theme.link)
    props["--PLM__backgroundColor"] = safeColor(theme.paper)
    props["--PLM__backgroundBrightness"] = theme.dark ? "paperloom-color-brightness-dark"
                                                      : "paperloom-color-brightness-light"
    return props
}

// The order of the pages alone: the text's own direction is its document's
// (the reader's style sheet keeps it), never the book's language or page
// order, so "--PLM__direction" is always cleared.
function directionCssProps(isFixedLayout, isRtl) {
    var pagesRtl = !isFixedLayout && isRtl
    return {
        "--PLM__pageDirection": pagesRtl ? "paperloom-pages-rtl" : null,
        "--PLM__direction": null
    }
}

function present(settings, key) {
    return settings && settings[key] !== undefined && settings[key] !== null
}

function textCssProps(settings, isFixedLayout, offeredFonts) {
    var props = {
        "--PLM__fontFamily": null,
        "--PLM__lineHeight": null,
        "--PLM__textAlignment": null,
        "--PLM__horizontalMargin": null,
        "--PLM__paragraphSpacing": null,
        "--PLM__bookStyles": null
    }
    if (isFixedLayout)
        return props
    var family = present(settings, "font_family") ? settings["font_family"] : "Default"
    if (family !== "Default" && family !== "") {
        var safe = safeFontFamily(family, offeredFonts)
        props["--PLM__fontFamily"] = safe === null ? null : "\"" + safe + "\""
    }
    var lineHeight = present(settings, "line_height") ? Number(settings["line_height"]) : 1.2
    props["--PLM__lineHeight"] = String(isFinite(lineHeight) ? lineHeight : 1.2)
    var alignments = { "left": "start", "center": "center", "right": "end", "justify": "justify" }
    var alignment = present(settings, "text_alignment") ? alignments[settings["text_alignment"]] : undefined
    props["--PLM__textAlignment"] = alignment === undefined ? null : alignment
    var margin = present(settings, "horizontal_margin") ? Number(settings["horizontal_margin"]) : 4
    props["--PLM__horizontalMargin"] = String(2 * (isFinite(margin) ? margin : 4)) + "%"
    var spacing = settings ? settings["paragraph_spacing"] : null
    props["--PLM__paragraphSpacing"] = typeof spacing === "number" && isFinite(spacing) ? String(spacing) + "em" : null
    props["--PLM__bookStyles"] = settings && settings["disable_styles"] === true ? "paperloom-book-styles-off" : null
    return props
}

// ---- Highlight menu ----------------------------------------------------------

// The menu's place in the page holder for a selection in a chapter frame.
// `mode` holds paginatedReflowable, fixedPaginated, rtl and isFixedLayout.
function menuPosition(entries, selection, mode, scrollX, scrollY, viewWidth, zoomFactor, margin) {
    var fx = 0
    var fy = 0
    var found = false
    for (var i = 0; i < entries.length; ++i) {
        var entry = entries[i]
        if (entry.name === selection.frameName) {
            found = true
            if (mode.paginatedReflowable && mode.rtl)
                fx += entry.width
            break
        }
        if (mode.paginatedReflowable)
            fx += entry.width
        else if (!mode.fixedPaginated)
            fy += entry.height
    }
    fx -= scrollX
    if (mode.paginatedReflowable && mode.rtl)
        fx = viewWidth - fx
    fy -= scrollY
    var z = mode.isFixedLayout ? zoomFactor : 1
    var x = (selection.x + fx) * z
    var y = (selection.y + fy) * z
    var rowTop = y - margin
    return { x: x, y: y + selection.height * z + margin, rowTop: rowTop, found: found }
}

// A highlight's place in the book in percent, held within 0 to 100.
function highlightPercentage(chapterIndex, startOffset, weights, chapters) {
    var useWeights = Array.isArray(weights) && weights.length === chapters && chapters > 0
    var total = 0
    var before = 0
    var i
    if (useWeights) {
        for (i = 0; i < weights.length; ++i) {
            var w = Number(weights[i]) || 0
            total += w
            if (i < chapterIndex)
                before += w
        }
        if (!(total > 0))
            useWeights = false
    }
    if (!useWeights) {
        if (!(chapters > 0))
            return 0
        total = chapters
        before = chapterIndex
    }
    var share = before / total
    if (useWeights && isNumber(startOffset) && startOffset >= 0 && chapterIndex >= 0 && chapterIndex < weights.length)
        share += startOffset / total
    return Math.min(100, Math.max(0, share * 100))
}

// The time of a menu request, to the second, as the record keeps it.
function stampOf(date) {
    var d = new Date(date.getTime())
    d.setMilliseconds(0)
    return d.toISOString()
}

function offsetOf(value) {
    return isNumber(value) ? value : -1
}

function coordOf(value) {
    return isNumber(value) && value !== 0 ? value : -1
}

// What the log keeps of a finished selection: never the text itself.
function selectionLogText(obj) {
    if (!obj)
        return "none"
    var text = typeof obj.text === "string" ? obj.text : ""
    return "frame " + obj.frameName + " offsets " + obj.startOffset + "-" + obj.endOffset + " length " + text.length
}

// ---- Links -------------------------------------------------------------------

function decoded(text) {
    try {
        return decodeURIComponent(text)
    } catch (e) {
        return text
    }
}

// A link handed to the system: only http and https, a protocol-relative one
// as https. Empty for everything else, the program's own scheme included.
function externalUrl(url) {
    var text = String(url === null || url === undefined ? "" : url).trim()
    if (text.indexOf("//") === 0)
        text = "https:" + text
    var match = /^([A-Za-z][A-Za-z0-9+.\-]*):\/\/[^\/\s]/.exec(text)
    if (!match)
        return ""
    var scheme = match[1].toLowerCase()
    if (scheme !== "http" && scheme !== "https")
        return ""
    return text
}

// A protocol-relative link resolved against a chapter takes the book's own
// scheme; the web address it stood for, or empty when it is not one.
function webAddressOf(url, bookScheme) {
    var text = String(url)
    var prefix = bookScheme + "://"
    if (text.indexOf(prefix) === 0)
        return externalUrl("//" + text.substring(prefix.length))
    return externalUrl(text)
}

// A link into the book: its path within the book and its fragment, or null
// when it lies outside the book's address.
function bookLinkParts(url, baseUrl) {
    var text = String(url)
    var base = String(baseUrl) + "/"
    if (text.indexOf(base) !== 0)
        return null
    var rest = text.substring(base.length)
    var fragment = ""
    var hash = rest.indexOf("#")
    if (hash !== -1) {
        fragment = rest.substring(hash + 1)
        rest = rest.substring(0, hash)
    }
    var query = rest.indexOf("?")
    if (query !== -1)
        rest = rest.substring(0, query)
    return { path: rest, fragment: fragment }
}

// What follows the "?" of an address, without its fragment ("" without one).
function requestQuery(url) {
    var text = String(url)
    var hash = text.indexOf("#")
    if (hash !== -1)
        text = text.substring(0, hash)
    var query = text.indexOf("?")
    return query === -1 ? "" : text.substring(query + 1)
}

// A request of the page of a picture in the spine for the picture itself
// (the query the book's model serves it under).
function isPictureRequest(url) {
    return requestQuery(url).split("&").indexOf("paperloom-picture") !== -1
}

// A request the engine made for a style sheet (the query the request guard
// gives it, under which the book's model serves the entry as a sheet).
function isStyleSheetRequest(url) {
    return requestQuery(url) === "paperloom-style"
}

// ---- Search ------------------------------------------------------------------

function searchText(text) {
    return String(text === null || text === undefined ? "" : text).replace(/\s+/g, " ").trim()
}

// ---- Navigation requests of the web view ---------------------------------------

// Whether the view may load a URL in itself or a frame: the reader page and
// the files of this book under its address; nothing else.
function navigationAllowed(url, baseUrl) {
    var text = String(url)
    if (text === String(baseUrl) + "/qt/qml/EpubReader/resources/root.html")
        return true
    return text.indexOf(String(baseUrl) + "/") === 0
}

function handedToSystem(url) {
    return /^(mailto|tel):/i.test(String(url))
}
