import QtQuick
import QtTest

import "../../../../ui/EpubReader/DocViewMath.js" as M

TestCase {
    name: "DocViewMath"

    function entry(index, width, height, ready) {
        return { index: index, name: "chapter-frame-" + index, width: width, height: height,
                 ready: ready === undefined ? true : ready }
    }
    // Scrolled, a chapter the page laid out across.
    function acrossEntry(index, width, height) {
        return Object.assign(entry(index, width, height), { readsAcross: true })
    }

    // ---- Zoom ---------------------------------------------------------------

    function test_zoomStep_data() {
        return [
            { tag: "in at 100", percent: 100, up: true, expected: 110 },
            { tag: "in at 137", percent: 137, up: true, expected: 140 },
            { tag: "in at 395", percent: 395, up: true, expected: 400 },
            { tag: "in at 400", percent: 400, up: true, expected: 400 },
            { tag: "in past the bound", percent: 450, up: true, expected: 450 },
            { tag: "out at 137", percent: 137, up: false, expected: 120 },
            { tag: "out at 50", percent: 50, up: false, expected: 50 },
            { tag: "out at 55 stays in bounds", percent: 55, up: false, expected: 50 },
            { tag: "out at 60", percent: 60, up: false, expected: 50 },
            { tag: "out at 123", percent: 123, up: false, expected: 110 },
            { tag: "in at 49", percent: 49, up: true, expected: 50 },
            // Fixed-layout pages fitted under 50 % go smaller, and back.
            { tag: "fixed: out below a fit of 45", percent: 45, up: false, fixed: true, expected: 30 },
            { tag: "fixed: out at 30", percent: 30, up: false, fixed: true, expected: 25 },
            { tag: "fixed: out at 25", percent: 25, up: false, fixed: true, expected: 25 },
            { tag: "fixed: out at 60", percent: 60, up: false, fixed: true, expected: 50 },
            { tag: "fixed: in at 25", percent: 25, up: true, fixed: true, expected: 30 },
            { tag: "fixed: in at 40", percent: 40, up: true, fixed: true, expected: 50 },
            { tag: "reflowable: out at 45", percent: 45, up: false, fixed: false, expected: 45 },
        ]
    }
    function test_zoomStep(data) {
        if (data.fixed === undefined)
            compare(M.zoomStep(data.percent, data.up), data.expected)
        else
            compare(M.zoomStep(data.percent, data.up, M.minPercentFor(data.fixed)), data.expected)
    }

    function test_percentOfScale_data() {
        return [
            { tag: "2.3 restored as 230", scale: 2.3, expected: 230 },
            { tag: "2.29 as stored", scale: 2.29, expected: 229 },
            { tag: "1.1", scale: 1.1, expected: 110 },
            { tag: "missing", scale: undefined, expected: 100 },
            { tag: "null", scale: null, expected: 100 },
            { tag: "zero", scale: 0, expected: 100 },
            { tag: "text", scale: "abc", expected: 100 },
            { tag: "huge held at 400", scale: 9, expected: 400 },
            { tag: "tiny held at 50", scale: 0.1, expected: 50 },
            { tag: "fixed: small kept", scale: 0.3, fixed: true, expected: 30 },
            { tag: "fixed: tiny held at 25", scale: 0.1, fixed: true, expected: 25 },
        ]
    }
    function test_percentOfScale(data) {
        if (data.fixed === undefined)
            compare(M.percentOfScale(data.scale), data.expected)
        else
            compare(M.percentOfScale(data.scale, M.minPercentFor(data.fixed)), data.expected)
    }

    function test_finiteShare_data() {
        return [
            { tag: "number", value: 0.25, expected: 0.25 },
            { tag: "empty object of a missing fragment", value: {}, expected: 0 },
            { tag: "NaN", value: NaN, expected: 0 },
            { tag: "infinite", value: Infinity, expected: 0 },
            { tag: "undefined", value: undefined, expected: 0 },
            { tag: "null", value: null, expected: 0 },
            { tag: "numeric text", value: "0.5", expected: 0.5 },
        ]
    }
    function test_finiteShare(data) {
        compare(M.finiteShare(data.value), data.expected)
    }

    // ---- Bookmarks ----------------------------------------------------------

    function test_bookmarkHere() {
        const here = M.bookmarkHere(1, 0.25, 4, false, "p. 3", "epubcfi(/6/4)")
        compare(here["page_position_in_chapter"], 0)
        compare(here["page_position_in_book"], 0.25)
        compare(here["chapter_index"], 1)
        compare(here["title"], "p. 3")
        compare(here["cfi"], "epubcfi(/6/4)")
        const fixed = M.bookmarkHere(2, 0.7, 4, true, "", "")
        compare(fixed["page_position_in_chapter"], 0)
        compare(fixed["page_position_in_book"], 0.5)
        const middle = M.bookmarkHere(1, 0.375, 4, false, "", "")
        compare(middle["page_position_in_chapter"], 0.5)
        const none = M.bookmarkHere(0, 0.5, 0, false, "", "")
        compare(none["page_position_in_book"], 0.5)
    }

    // The page's first words go with the bookmark where the page gave them,
    // without the heading that the bookmark's title already says.
    function test_bookmarkHereWords_data() {
        return [
            { tag: "words", words: "Call me Ishmael.", kept: "Call me Ishmael." },
            { tag: "after the chapter's heading", words: "Loomings.\n  Call me Ishmael.", label: "Loomings.",
              kept: "Call me Ishmael." },
            { tag: "the heading alone", words: "Loomings.", label: "Loomings.", kept: "Loomings." },
            { tag: "the title inside the words", words: "Call me Loomings.", label: "Loomings.",
              kept: "Call me Loomings." },
            { tag: "none measured", words: "", kept: undefined },
            { tag: "blank", words: " \n ", kept: undefined },
            { tag: "not asked", words: undefined, kept: undefined },
            { tag: "not text", words: 3, kept: undefined }
        ]
    }
    function test_bookmarkHereWords(data) {
        const label = data.label === undefined ? "Loomings" : data.label
        const here = M.bookmarkHere(1, 0.25, 4, false, label, "epubcfi(/6/4)", data.words)
        compare(here["first_words"], data.kept)
        compare(here["title"], label)
    }

    function test_shareOnScreen_data() {
        return [
            { tag: "0.4999996 on the second of 2", at: 0.4999996, screens: 2, current: 1, expected: true },
            { tag: "0.499999 on the first of 2", at: 0.499999, screens: 2, current: 0, expected: true },
            { tag: "0.499999 not on the second", at: 0.499999, screens: 2, current: 1, expected: false },
            { tag: "1 on the last", at: 1, screens: 3, current: 2, expected: true },
            { tag: "no screens", at: 0, screens: 0, current: 0, expected: false },
        ]
    }
    function test_shareOnScreen(data) {
        compare(M.shareOnScreen(data.at, data.screens, data.current), data.expected)
    }

    function test_bookmarkChapterAndShare() {
        compare(M.bookmarkChapter({ "chapter_index": 3 }), 3)
        compare(M.bookmarkChapter({ "page": 5 }), 4)
        compare(M.bookmarkChapter({}), -1)
        compare(M.bookmarkShare({ "page_position_in_chapter": 0.3 }, 0.6, 4), 0.6)
        compare(M.bookmarkShare({ "page_position_in_chapter": 0.3 }, -1, 4), 0.3)
        compare(M.bookmarkShare({ "chapter_index": 1, "page_position_in_book": 0.375 }, -1, 4), 0.5)
        compare(M.bookmarkShare({ "chapter_index": 1 }, -1, 4), 0)
    }

    function test_bookmarkTarget() {
        compare(M.bookmarkTarget({ "chapter_index": 5 }, 4, false), null)
        compare(M.bookmarkTarget({}, 4, false), null)
        const t = M.bookmarkTarget({ "chapter_index": 1, "page_position_in_chapter": 0.5, "cfi": "c" }, 4, false)
        compare(t.chapterIndex, 1)
        compare(t.positionInBook, 0.375)
        compare(t.cfi, "c")
        compare(M.bookmarkTarget({ "chapter_index": 1, "cfi": "c" }, 4, true).cfi, "")
        compare(M.bookmarkTarget({ "chapter_index": 1, "page_position_in_book": 0.3 }, 4, false).positionInBook, 0.3)
    }

    function test_highlightTarget() {
        compare(M.highlightTarget({ "chapter_index": 9 }, 4, false), null)
        const byOffset = M.highlightTarget({ "chapter_index": 2, "start_offset": 0, "cfi": "x" }, 4, false)
        compare(byOffset.startOffset, 0)
        compare(byOffset.cfi, "")
        const byCfi = M.highlightTarget({ "chapter_index": 2, "cfi": "x" }, 4, false)
        compare(byCfi.startOffset, -1)
        compare(byCfi.cfi, "x")
        compare(M.highlightTarget({ "chapter_index": 2, "cfi": "x" }, 4, true).cfi, "")
        compare(M.highlightTarget({}, 4, false).chapterIndex, 0)
    }

    // ---- Loading window ------------------------------------------------------

    function test_loadingStep_data() {
        return [
            { tag: "one chapter, more below", entries: [entry(0, 1000, 500)], p: 0, v: 700, m: 700, count: 5,
              expected: { action: "below", index: 1 } },
            { tag: "not ready waits", entries: [entry(0, 1000, 500), entry(1, 1000, 700, false)], p: 0, v: 700,
              m: 700, count: 5, expected: { action: "wait", name: "chapter-frame-1" } },
            { tag: "enough below, top loads above", entries: [entry(2, 1000, 3000)], p: 0, v: 700, m: 700,
              count: 5, expected: { action: "above", index: 1 } },
            { tag: "all loaded", entries: [entry(0, 1000, 3000)], p: 0, v: 700, m: 700, count: 1,
              expected: { action: "none" } },
            // Chapters 0 and 1 end more than 2m above; 1 is the nearest and stays.
            { tag: "far above goes", entries: [entry(0, 1000, 1000), entry(1, 1000, 1000), entry(2, 1000, 10000)],
              p: 5000, v: 700, m: 700, count: 3, expected: { action: "remove", name: "chapter-frame-0" } },
            { tag: "a single far chapter above stays",
              entries: [entry(0, 1000, 1000), entry(1, 1000, 10000)],
              p: 5000, v: 700, m: 700, count: 2, expected: { action: "none" } },
            { tag: "far below goes",
              entries: [entry(0, 1000, 5000), entry(1, 1000, 1000), entry(2, 1000, 1000), entry(3, 1000, 1000)],
              p: 800, v: 700, m: 700, count: 4, expected: { action: "remove", name: "chapter-frame-3" } },
            { tag: "pages across", entries: [entry(0, 3000, 700)], p: 2000, v: 1000, m: 1000, count: 3,
              paged: true, expected: { action: "below", index: 1 } },
        ]
    }
    function test_loadingStep(data) {
        const step = M.loadingStep(data.entries, data.p, data.v, data.m, data.count, !!data.paged)
        compare(step.action, data.expected.action)
        if (data.expected.name !== undefined)
            compare(step.name, data.expected.name)
        if (data.expected.index !== undefined)
            compare(step.index, data.expected.index)
    }

    function test_loadingMargin() {
        compare(M.loadingMargin(50), 100)
        compare(M.loadingMargin(700), 700)
    }

    function test_shareTarget_data() {
        return [
            { tag: "page start rounds", cx: 1000, r: 0.49, w: 4000, page: true, expected: 3000 },
            { tag: "a place floors", cx: 1000, r: 0.49, w: 4000, page: false, expected: 2000 },
        ]
    }
    function test_shareTarget(data) {
        const t = M.shareTarget(data.cx, 0, data.r, data.w, 700, 1000, true, data.page)
        compare(t.x, data.expected)
        compare(t.y, 0)
        const scrolled = M.shareTarget(0, 500, 0.5, 1000, 2000, 1000, false, true)
        compare(scrolled.y, 1500)
    }

    function test_restoredScroll_data() {
        return [
            { tag: "pages, same share", entries: [entry(0, 2000, 700), entry(1, 5000, 700)], chapter: 1,
              position: 0.75, count: 2, paged: true, expected: 4000 },
            { tag: "pages, never past the last", entries: [entry(0, 1000, 700), entry(1, 2000, 700)], chapter: 1,
              position: 1, count: 2, paged: true, expected: 2000 },
            { tag: "scrolled", entries: [entry(0, 1000, 1000), entry(1, 1000, 2000)], chapter: 1,
              position: 0.75, count: 2, paged: false, expected: 2000 },
            { tag: "not ready before", entries: [entry(0, 1000, 1000, false), entry(1, 1000, 2000)], chapter: 1,
              position: 0.75, count: 2, paged: false, expected: null },
            // The page holding the place read wins over the old page share:
            // the last of four pages (share 0.75) is the eighth of ten now.
            { tag: "pages, place measured again", entries: [entry(0, 2000, 700), entry(1, 10000, 700)], chapter: 1,
              position: 0.5, count: 2, paged: true, share: 0.7512, expected: 9000 },
            { tag: "pages, place at a page start", entries: [entry(0, 2000, 700), entry(1, 10000, 700)],
              chapter: 1, position: 0.5, count: 2, paged: true, share: 0.3, expected: 5000 },
            { tag: "pages, place past the end held", entries: [entry(0, 2000, 700), entry(1, 3000, 700)],
              chapter: 1, position: 0.5, count: 2, paged: true, share: 1.5, expected: 4000 },
            { tag: "pages, place not found", entries: [entry(0, 2000, 700), entry(1, 4000, 700)], chapter: 1,
              position: 0.75, count: 2, paged: true, share: NaN, expected: 4000 },
            { tag: "scrolled, place measured again", entries: [entry(0, 1000, 1000), entry(1, 1000, 4000)],
              chapter: 1, position: 0.5, count: 2, paged: false, share: 0.25, expected: 2000 },
            // Read across: at its top, the place a share across it.
            { tag: "scrolled, read across", entries: [entry(0, 1000, 1000), acrossEntry(1, 9000, 700)],
              chapter: 1, position: 0.5, count: 2, paged: false, share: 0.25, expected: 1000, across: 0.25 },
            { tag: "scrolled, read across, place not found", entries: [entry(0, 1000, 1000), acrossEntry(1, 9000, 700)],
              chapter: 1, position: 0.75, count: 2, paged: false, share: NaN, expected: 1000, across: 0.5 },
            // Wider than the view only until it is laid out at its new width.
            { tag: "scrolled, wider for now", entries: [entry(0, 1000, 1000), entry(1, 1400, 4000)],
              chapter: 1, position: 0.5, count: 2, paged: false, share: 0.25, expected: 2000 },
        ]
    }
    function test_restoredScroll(data) {
        compare(M.restoredScroll(data.entries, data.chapter, data.position, data.count, 1000, data.paged,
                                 data.share),
                data.expected)
        compare(M.restoredShareAcross(data.entries, data.chapter, data.position, data.count, 1000, data.paged,
                                      data.share),
                data.across === undefined ? -1 : data.across)
    }

    // ---- Fixed zoom ---------------------------------------------------------

    function test_fixedZoom_data() {
        return [
            { tag: "off", mode: 0, percent: 130, size: null, expected: 1.3 },
            { tag: "page fit", mode: 2, size: { width: 600, height: 800 }, w: 1200, h: 700, expected: 0.875 },
            { tag: "fill width", mode: 3, size: { width: 600, height: 800 }, w: 1200, h: 700, expected: 2 },
            { tag: "auto limited", mode: 1, size: { width: 600, height: 800 }, w: 2000, h: 700, pages: 1,
              expected: 1.5 },
            { tag: "rounded down", mode: 2, size: { width: 3, height: 3 }, w: 2, h: 2, expected: 0.666 },
            { tag: "held at 5", mode: 3, size: { width: 10, height: 10 }, w: 1000, h: 1000, expected: 5 },
            { tag: "held at 0.25", mode: 3, size: { width: 10000, height: 10 }, w: 1000, h: 1000, expected: 0.25 },
            { tag: "no size keeps the current", mode: 2, size: null, w: 1000, h: 1000, expected: 1.7 },
            { tag: "no view keeps the current", mode: 2, size: { width: 1, height: 1 }, w: 0, h: 1000,
              expected: 1.7 },
            { tag: "height fitted", mode: M.fitHeightZoomMode, size: { width: 21252, height: 700 }, w: 1000, h: 696,
              expected: 0.994 },
        ]
    }
    function test_fixedZoom(data) {
        compare(M.fixedZoom(data.mode, data.percent || 100, data.size, data.pages || 1, data.w || 0, data.h || 0,
                            1.7), data.expected)
    }

    // ---- Text that flows in a book of pages ---------------------------------

    function test_spreadHints_data() {
        return [
            { tag: "the book's sides", hints: ["auto", "left", "right"], layouts: ["", "", ""], flowing: {},
              expected: ["auto", "left", "right"] },
            { tag: "a part marked reflowable", hints: ["auto", "auto", "right"],
              layouts: ["", "reflowable", "pre-paginated"], flowing: {}, expected: ["auto", "center", "right"] },
            // Placed on a side by the book, it stays a page of a spread.
            { tag: "a part marked reflowable on the left", hints: ["auto", "left", "right"],
              layouts: ["", "reflowable", "pre-paginated"], flowing: {}, expected: ["auto", "left", "right"] },
            { tag: "a part marked reflowable on the right", hints: ["left", "right"],
              layouts: ["", "reflowable"], flowing: {}, expected: ["left", "right"] },
            { tag: "a part marked reflowable for the whole spread", hints: ["center"],
              layouts: ["reflowable"], flowing: {}, expected: ["center"] },
            { tag: "a page found to flow on the right", hints: ["left", "right"], layouts: [], flowing: { 1: true },
              expected: ["left", "right"] },
            { tag: "a page found to flow", hints: ["auto", "auto", "auto"], layouts: [], flowing: { 2: true },
              expected: ["auto", "auto", "center"] },
            { tag: "no layouts given", hints: ["right"], layouts: undefined, flowing: undefined, expected: ["right"] },
            { tag: "no pages", hints: [], layouts: ["reflowable"], flowing: {}, expected: [] },
        ]
    }
    function test_spreadHints(data) {
        compare(M.spreadHints(data.hints, data.layouts, data.flowing), data.expected)
    }

    function test_flowingPageSize_data() {
        const view = { width: 1000, height: 700 }
        return [
            { tag: "alone", two: false, beside: { width: 600, height: 800 }, expected: { width: 1000, height: 700 } },
            { tag: "beside a page", two: true, beside: { width: 600, height: 800 },
              expected: { width: 600, height: 800 } },
            { tag: "beside a page of no size yet", two: true, beside: null, expected: { width: 500, height: 700 } },
            { tag: "beside a page of no height", two: true, beside: { width: 600, height: 0 },
              expected: { width: 500, height: 700 } },
        ].map(row => Object.assign(row, { view: view }))
    }
    function test_flowingPageSize(data) {
        compare(M.flowingPageSize(data.view, data.two, data.beside), data.expected)
    }

    function test_flowsInPage_data() {
        const sized = { width: 600, height: 800 }
        return [
            { tag: "marked reflowable", answer: sized, layout: "reflowable", declared: sized, expected: true },
            { tag: "its page says it flows", answer: { flowing: true }, layout: "", declared: undefined,
              expected: true },
            { tag: "sized page", answer: sized, layout: "", declared: undefined, expected: false },
            { tag: "height as text", answer: { width: "600", height: "800" }, layout: "", declared: undefined,
              expected: false },
            // A page saying nothing of its size: the book's size for it, else
            // its text flows rather than be cut off.
            { tag: "no size, declared", answer: undefined, layout: "", declared: sized, expected: false },
            { tag: "no size at all", answer: undefined, layout: "", declared: undefined, expected: true },
            { tag: "zero height", answer: { width: 600, height: 0 }, layout: "pre-paginated", declared: null,
              expected: true },
            { tag: "declared without a height", answer: null, layout: "", declared: { width: 600 }, expected: true },
        ]
    }
    function test_flowsInPage(data) {
        compare(M.flowsInPage(data.answer, data.layout, data.declared), data.expected)
    }

    // ---- Books that ask to be scrolled -------------------------------------

    function test_fittedZoomMode_data() {
        return [
            // A strip of pages read down fits its width while it scrolls.
            { tag: "page fit, scrolled book, scrolling", mode: 2, asks: true, scrolling: true, expected: 3 },
            { tag: "page fit, scrolled book, in pages", mode: 2, asks: true, scrolling: false, expected: 2 },
            { tag: "page fit, book of pages, scrolling", mode: 2, asks: false, scrolling: true, expected: 2 },
            { tag: "auto stays", mode: 1, asks: true, scrolling: true, expected: 1 },
            { tag: "the reader's own zoom stays", mode: 0, asks: true, scrolling: true, expected: 0 },
            { tag: "fill width stays", mode: 3, asks: true, scrolling: true, expected: 3 },
        ]
    }
    function test_fittedZoomMode(data) {
        // A strip of 850 by 3699 in a reading area of 1000 by 700.
        const strip = { width: 850, height: 3699 }
        compare(M.fittedZoomMode(data.mode, data.asks, data.scrolling, strip, 1000, 700), data.expected)
        const zoom = M.fixedZoom(M.fittedZoomMode(data.mode, data.asks, data.scrolling, strip, 1000, 700), 100,
                                 strip, 1, 1000, 700, 1)
        if (data.expected === 3)
            compare(zoom, 1.176)
    }

    // A page that runs across (a picture scroll) fits its height while it
    // scrolls, where fitted to the width it would be a sliver.
    function test_fittedZoomModeAcross_data() {
        return [
            { tag: "a picture scroll, page fit", mode: 2, size: { width: 21252, height: 700 }, expected: 4 },
            { tag: "a picture scroll, fill width", mode: 3, size: { width: 21252, height: 700 }, expected: 4 },
            { tag: "a picture scroll, auto", mode: 1, size: { width: 21252, height: 700 }, expected: 4 },
            { tag: "the reader's own zoom stays", mode: 0, size: { width: 21252, height: 700 }, expected: 0 },
            { tag: "five times the area's shape", mode: 2, size: { width: 5000, height: 700 }, expected: 4 },
            { tag: "a wide page fills the width", mode: 2, size: { width: 4900, height: 700 }, expected: 3 },
            { tag: "no size", mode: 2, size: null, expected: 3 },
        ]
    }
    function test_fittedZoomModeAcross(data) {
        compare(M.fittedZoomMode(data.mode, true, true, data.size, 1000, 700), data.expected)
        // In pages, or in a book that does not ask to be scrolled, the
        // mode stays.
        compare(M.fittedZoomMode(data.mode, true, false, data.size, 1000, 700), data.mode)
        compare(M.fittedZoomMode(data.mode, false, true, data.size, 1000, 700), data.mode)
    }

    function test_spreadPolicyFor_data() {
        return [
            { tag: "scrolled book", policy: "both", asks: true, expected: "none" },
            { tag: "scrolled book, auto", policy: "auto", asks: true, expected: "none" },
            { tag: "book of pages", policy: "landscape", asks: false, expected: "landscape" },
        ]
    }
    function test_spreadPolicyFor(data) {
        compare(M.spreadPolicyFor(data.policy, data.asks), data.expected)
    }

    function test_opensScrolled_data() {
        return [
            { tag: "asks, nothing chosen", chosen: "", asks: true, kind: false, expected: true },
            { tag: "asks, chosen in pages", chosen: "paged", asks: true, kind: false, expected: false },
            { tag: "asks, chosen scrolled", chosen: "scrolled", asks: true, kind: false, expected: true },
            { tag: "asks, kind scrolled, chosen in pages", chosen: "paged", asks: true, kind: true, expected: false },
            { tag: "book of pages, kind in pages", chosen: "", asks: false, kind: false, expected: false },
            { tag: "book of pages, kind scrolled", chosen: "", asks: false, kind: true, expected: true },
            { tag: "kind unset", chosen: "", asks: false, kind: undefined, expected: false },
        ]
    }
    function test_opensScrolled(data) {
        compare(M.opensScrolled(data.chosen, data.asks, data.kind), data.expected)
    }

    // ---- Styles -------------------------------------------------------------

    function test_safeFontFamily_data() {
        return [
            { tag: "offered", name: "Open Sans", expected: "Open Sans" },
            { tag: "plain name", name: "Gentium Book Plus", expected: "Gentium Book Plus" },
            { tag: "hyphen and digits", name: "Noto-Serif 2", expected: "Noto-Serif 2" },
            { tag: "accented letters", name: "Équipe Ü", expected: "Équipe Ü" },
            { tag: "quote", name: "Evil\" ; x", expected: null },
            { tag: "semicolon", name: "A;--PLM__bookStyles: x", expected: null },
            { tag: "paperloom marker", name: "paperloom-scroll-on", expected: null },
            { tag: "marker any case", name: "Paperloom-Theme", expected: null },
            { tag: "PLM marker", name: "xPLM__y", expected: null },
            { tag: "PLM letters alone", name: "PLM Sans", expected: "PLM Sans" },
            { tag: "plm class", name: "plm-highlight", expected: null },
            { tag: "empty", name: "", expected: null },
            { tag: "spaces only", name: "   ", expected: null },
            { tag: "not text", name: 12, expected: null },
            { tag: "backslash", name: "A\\B", expected: null },
            { tag: "parenthesis", name: "url(x)", expected: null },
        ]
    }
    function test_safeFontFamily(data) {
        compare(M.safeFontFamily(data.name, ["Open Sans", "PT Serif"]), data.expected)
    }

    function test_safeColor_data() {
        return [
            { tag: "rrggbb", color: "#1a2B3c", expected: "#1a2B3c" },
            { tag: "short", color: "#fff", expected: null },
            { tag: "alpha", color: "#ff112233", expected: null },
            { tag: "name", color: "red", expected: null },
            { tag: "marker", color: "#000000; --x: paperloom-theme-default", expected: null },
            { tag: "null", color: null, expected: null },
        ]
    }
    function test_safeColor(data) {
        compare(M.safeColor(data.color), data.expected)
    }

    function test_colorCssProps_data() {
        const white = { name: "white", paper: "#ffffff", text: "#000000", link: "#0000ee", dark: false }
        const night = { name: "night", paper: "#000000", text: "#dddddd", link: "#99aaff", dark: true }
        const sepia = { name: "custom-white", paper: "#f4ecd8", text: "#333333", link: "#aa0000", dark: false }
        const hostile = { name: "sepia", paper: "paperloom-theme-default", text: "red", link: "#12345", dark: false }
        return [
            { tag: "white", theme: white, fixed: false,
              expected: ["paperloom-theme-default", "#000000", "#0000ee", "#ffffff", "paperloom-color-brightness-light"] },
            { tag: "night", theme: night, fixed: false,
              expected: ["paperloom-theme-dark", "#dddddd", "#99aaff", "#000000", "paperloom-color-brightness-dark"] },
            { tag: "custom white", theme: sepia, fixed: false,
              expected: ["paperloom-theme-sepia", "#333333", "#aa0000", "#f4ecd8", "paperloom-color-brightness-light"] },
            { tag: "fixed", theme: night, fixed: true,
              expected: ["paperloom-theme-default", null, null, "#000000", "paperloom-color-brightness-dark"] },
            { tag: "refused colours", theme: hostile, fixed: false,
              expected: ["paperloom-theme-sepia", null, null, null, "paperloom-color-brightness-light"] },
        ]
    }
    function test_colorCssProps(data) {
        const props = M.colorCssProps(data.theme, data.fixed)
        compare(Object.keys(props), ["--PLM__theme", "--PLM__textColor", "--PLM__linkColor", "--PLM__backgroundColor",
                                     "--PLM__backgroundBrightness"])
        compare([props["--PLM__theme"], props["--PLM__textColor"], props["--PLM__linkColor"],
                 props["--PLM__backgroundColor"], props["--PLM__backgroundBrightness"]], data.expected)
    }

    function test_directionCssProps_data() {
        return [
            { tag: "ltr", fixed: false, rtl: false, expected: [null, null] },
            // The pages' order only: the text's direction is its document's.
            { tag: "rtl", fixed: false, rtl: true, expected: ["paperloom-pages-rtl", null] },
            // Whatever else is handed in (as the book's language once was).
            { tag: "rtl, book in arabic", fixed: false, rtl: true, extra: true,
              expected: ["paperloom-pages-rtl", null] },
            { tag: "fixed", fixed: true, rtl: true, expected: [null, null] },
        ]
    }
    function test_directionCssProps(data) {
        const props = M.directionCssProps(data.fixed, data.rtl, data.extra)
        verify("--PLM__direction" in props, "the text's direction is cleared, not left as it was")
        compare([props["--PLM__pageDirection"], props["--PLM__direction"]], data.expected)
    }

    function test_textCssProps_data() {
        return [
            { tag: "defaults", settings: {}, fixed: false,
              expected: [null, "1.2", null, "8%", null, null] },
            { tag: "chosen", settings: { "font_family": "Open Sans", "line_height": 1.5, "text_alignment": "left",
                                         "horizontal_margin": 20, "paragraph_spacing": 1.25, "disable_styles": true },
              fixed: false, expected: ["\"Open Sans\"", "1.5", "start", "40%", "1.25em", "paperloom-book-styles-off"] },
            { tag: "right and zero", settings: { "text_alignment": "right", "horizontal_margin": 0,
                                                 "paragraph_spacing": 0 },
              fixed: false, expected: [null, "1.2", "end", "0%", "0em", null] },
            { tag: "unknown alignment", settings: { "text_alignment": "wild" }, fixed: false,
              expected: [null, "1.2", null, "8%", null, null] },
            { tag: "Default font", settings: { "font_family": "Default" }, fixed: false,
              expected: [null, "1.2", null, "8%", null, null] },
            { tag: "refused font", settings: { "font_family": "x\"; --PLM__bookStyles: paperloom-book-styles-off" },
              fixed: false, expected: [null, "1.2", null, "8%", null, null] },
            { tag: "marker font", settings: { "font_family": "paperloom-scroll-on" }, fixed: false,
              expected: [null, "1.2", null, "8%", null, null] },
            { tag: "fixed", settings: { "font_family": "Open Sans" }, fixed: true,
              expected: [null, null, null, null, null, null] },
        ]
    }
    function test_textCssProps(data) {
        const props = M.textCssProps(data.settings, data.fixed, ["Open Sans"])
        compare([props["--PLM__fontFamily"], props["--PLM__lineHeight"], props["--PLM__textAlignment"],
                 props["--PLM__horizontalMargin"], props["--PLM__paragraphSpacing"], props["--PLM__bookStyles"]],
                data.expected)
    }

    // ---- Highlight menu -----------------------------------------------------

    function test_menuPosition_data() {
        const entries = [entry(0, 2000, 700), entry(1, 3000, 700)]
        return [
            { tag: "paged ltr", mode: { paginatedReflowable: true }, scrollX: 2000, scrollY: 0,
              sel: { frameName: "chapter-frame-1", x: 100, y: 50, height: 20 }, zoom: 1,
              expected: { x: 100, y: 80, rowTop: 40 } },
            { tag: "paged rtl stays under the text", mode: { paginatedReflowable: true, rtl: true }, scrollX: 0,
              scrollY: 0, sel: { frameName: "chapter-frame-0", x: 100, y: 50, height: 20 }, zoom: 1,
              expected: { x: 1000 - 2000 + 100, y: 80, rowTop: 40 } },
            { tag: "scrolled", mode: {}, scrollX: 0, scrollY: 600,
              sel: { frameName: "chapter-frame-1", x: 10, y: 50, height: 20 }, zoom: 1,
              expected: { x: 10, y: 180, rowTop: 140 } },
            { tag: "fixed paged at zoom 2", mode: { fixedPaginated: true, isFixedLayout: true }, scrollX: 0,
              scrollY: 5, sel: { frameName: "chapter-frame-1", x: 10, y: 50, height: 20 }, zoom: 2,
              expected: { x: 20, y: (50 - 5) * 2 + 40 + 10, rowTop: 80 } },
        ]
    }
    function test_menuPosition(data) {
        const p = M.menuPosition([entry(0, 2000, 700), entry(1, 3000, 700)], data.sel, data.mode, data.scrollX,
                                 data.scrollY, 1000, data.zoom, 10)
        compare(p.x, data.expected.x)
        compare(p.y, data.expected.y)
        compare(p.rowTop, data.expected.rowTop)
        verify(p.found)
    }

    function test_highlightPercentage_data() {
        return [
            { tag: "weighted", chapter: 1, offset: 500, weights: [1000, 3000], chapters: 2, expected: 37.5 },
            { tag: "no weights", chapter: 1, offset: 500, weights: [], chapters: 4, expected: 25 },
            { tag: "weights of another length", chapter: 1, offset: 500, weights: [1, 2, 3], chapters: 4,
              expected: 25 },
            { tag: "all weights zero", chapter: 2, offset: 10, weights: [0, 0, 0, 0], chapters: 4, expected: 50 },
            { tag: "no chapters", chapter: 0, offset: 0, weights: [], chapters: 0, expected: 0 },
            { tag: "held at 100", chapter: 1, offset: 99999, weights: [10, 10], chapters: 2, expected: 100 },
            { tag: "chapter past the end held", chapter: 9, offset: -1, weights: [], chapters: 4, expected: 100 },
            { tag: "first chapter start", chapter: 0, offset: 0, weights: [100, 100], chapters: 2, expected: 0 },
        ]
    }
    function test_highlightPercentage(data) {
        compare(M.highlightPercentage(data.chapter, data.offset, data.weights, data.chapters), data.expected)
    }

    function test_stamp() {
        compare(M.stampOf(new Date(Date.UTC(2024, 1, 3, 4, 5, 6, 789))), "2024-02-03T04:05:06.000Z")
    }

    function test_selectionLogText() {
        const text = M.selectionLogText({ text: "secret words", frameName: "chapter-frame-2", startOffset: 3,
                                          endOffset: 15 })
        verify(text.indexOf("secret") === -1)
        verify(text.indexOf("chapter-frame-2") !== -1)
        verify(text.indexOf("12") !== -1)
        compare(M.selectionLogText(null), "none")
    }

    // ---- Links --------------------------------------------------------------

    function test_externalUrl_data() {
        return [
            { tag: "https", url: "https://example.org/a", expected: "https://example.org/a" },
            { tag: "http any case", url: "HTTP://example.org", expected: "HTTP://example.org" },
            { tag: "protocol relative", url: "//example.org/x", expected: "https://example.org/x" },
            { tag: "javascript", url: "javascript:alert(1)", expected: "" },
            { tag: "file", url: "file:///etc/passwd", expected: "" },
            { tag: "own scheme", url: "paperloom://reader/1/x.html", expected: "" },
            { tag: "mailto", url: "mailto:a@b.c", expected: "" },
            { tag: "data", url: "data:text/html,x", expected: "" },
            { tag: "no host", url: "https:///x", expected: "" },
            { tag: "empty", url: "", expected: "" },
        ]
    }
    function test_externalUrl(data) {
        compare(M.externalUrl(data.url), data.expected)
    }

    function test_webAddressOf() {
        compare(M.webAddressOf("paperloom://example.org/p", "paperloom"), "https://example.org/p")
        compare(M.webAddressOf("https://example.org/p", "paperloom"), "https://example.org/p")
        compare(M.webAddressOf("file:///x", "paperloom"), "")
    }

    function test_bookLinkParts_data() {
        const base = "paperloom://reader/7"
        return [
            { tag: "chapter", url: base + "/OEBPS/ch2.xhtml", expected: { path: "OEBPS/ch2.xhtml", fragment: "" } },
            { tag: "fragment", url: base + "/ch2.xhtml#sec%201", expected: { path: "ch2.xhtml", fragment: "sec%201" } },
            { tag: "query and fragment", url: base + "/ch2.xhtml?a=1#f",
              expected: { path: "ch2.xhtml", fragment: "f" } },
            { tag: "another book", url: "paperloom://reader/8/ch2.xhtml", expected: null },
            { tag: "prefix of the id", url: "paperloom://reader/77/ch2.xhtml", expected: null },
            { tag: "outside", url: "https://example.org", expected: null },
        ]
    }
    function test_bookLinkParts(data) {
        const parts = M.bookLinkParts(data.url, "paperloom://reader/7")
        if (data.expected === null) {
            compare(parts, null)
            return
        }
        compare(parts.path, data.expected.path)
        compare(parts.fragment, data.expected.fragment)
    }

    function test_decoded() {
        compare(M.decoded("a%20b"), "a b")
        compare(M.decoded("a%zzb"), "a%zzb")
    }

    function test_navigationAllowed_data() {
        const base = "paperloom://reader/7"
        return [
            { tag: "root", url: base + "/qt/qml/EpubReader/resources/root.html", expected: true },
            { tag: "chapter", url: base + "/OEBPS/c1.xhtml", expected: true },
            { tag: "another book", url: "paperloom://reader/8/c1.xhtml", expected: false },
            { tag: "web", url: "https://example.org", expected: false },
            { tag: "file", url: "file:///etc/passwd", expected: false },
            { tag: "javascript", url: "javascript:alert(1)", expected: false },
        ]
    }
    function test_navigationAllowed(data) {
        compare(M.navigationAllowed(data.url, "paperloom://reader/7"), data.expected)
    }

    function test_handedToSystem() {
        verify(M.handedToSystem("mailto:a@b.c"))
        verify(M.handedToSystem("TEL:123"))
        verify(!M.handedToSystem("https://x"))
    }

    // Requests the book's model answers otherwise than with the entry as it
    // is: a picture page's picture, a style sheet the engine asked for.
    function test_servedRequests_data() {
        return [
            { tag: "an entry", url: "paperloom://reader/7/OEBPS/c.xhtml", picture: false, sheet: false },
            { tag: "a picture", url: "paperloom://reader/7/OEBPS/p.png?paperloom-picture", picture: true, sheet: false },
            { tag: "a picture among other queries", url: "paperloom://reader/7/p.png?a=1&paperloom-picture#x",
              picture: true, sheet: false },
            { tag: "a sheet", url: "paperloom://reader/7/OEBPS/s.png?paperloom-style", picture: false, sheet: true },
            { tag: "a sheet with a fragment", url: "paperloom://reader/7/d.xhtml?paperloom-style#top",
              picture: false, sheet: true },
            { tag: "the name in a fragment", url: "paperloom://reader/7/s.css#?paperloom-style", picture: false,
              sheet: false },
        ]
    }
    function test_servedRequests(data) {
        compare(M.isPictureRequest(data.url), data.picture)
        compare(M.isStyleSheetRequest(data.url), data.sheet)
    }

    // ---- Search -------------------------------------------------------------

    function test_searchText_data() {
        return [
            { tag: "tabs and line break", text: "one\t\t\ntwo", expected: "one two" },
            { tag: "blank", text: " \t\n ", expected: "" },
            { tag: "no-break and ideographic spaces", text: "\u00a0a\u3000\u2028b\ufeff", expected: "a b" },
            { tag: "null", text: null, expected: "" },
        ]
    }
    function test_searchText(data) {
        compare(M.searchText(data.text), data.expected)
    }
}
