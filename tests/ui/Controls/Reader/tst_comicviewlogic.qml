import QtQuick
import QtTest
import "../../../../ui/Controls/comicview.js" as Comic

// The comic view's arithmetic, by tables.
TestCase {
    name: "ComicViewLogic"

    function test_zoomFor_data() {
        const page = { width: 600, height: 900 }
        return [
            { tag: "no size", size: null, columns: 1, mode: Comic.ZoomPageFit, percent: 100, w: 800, h: 600, zoom: 1 },
            { tag: "zero width", size: { width: 0, height: 10 }, columns: 1, mode: Comic.ZoomPageFit, percent: 100, w: 800, h: 600, zoom: 1 },
            { tag: "empty area", size: page, columns: 1, mode: Comic.ZoomPageFit, percent: 100, w: 0, h: 600, zoom: 1 },
            { tag: "page fit by height", size: page, columns: 1, mode: Comic.ZoomPageFit, percent: 100, w: 1200, h: 450, zoom: 0.5 },
            { tag: "page fit by width", size: page, columns: 1, mode: Comic.ZoomPageFit, percent: 100, w: 300, h: 4000, zoom: 0.5 },
            { tag: "fill width", size: page, columns: 1, mode: Comic.ZoomFillWidth, percent: 100, w: 1200, h: 450, zoom: 2 },
            { tag: "off 150", size: page, columns: 1, mode: Comic.ZoomOff, percent: 150, w: 1200, h: 450, zoom: 0.75 },
            { tag: "auto one page wide area", size: page, columns: 1, mode: Comic.ZoomAuto, percent: 100, w: 1200, h: 450, zoom: 1.5 },
            { tag: "auto one page narrow area", size: page, columns: 1, mode: Comic.ZoomAuto, percent: 100, w: 700, h: 450, zoom: 700 / 600 },
            { tag: "auto two pages", size: { width: 1600, height: 1200 }, columns: 2, mode: Comic.ZoomAuto, percent: 100, w: 2000, h: 450, zoom: 1800 / 1600 },
            { tag: "unknown mode fits", size: page, columns: 1, mode: 7, percent: 100, w: 1200, h: 450, zoom: 0.5 },
        ]
    }
    function test_zoomFor(data) {
        fuzzyCompare(Comic.zoomFor(data.size, data.columns, data.mode, data.percent, data.w, data.h), data.zoom, 1e-9)
    }

    function test_columnsOf_data() {
        return [
            { tag: "center", spread: { center: 3 }, columns: 1 },
            { tag: "two sides", spread: { left: 1, right: 2 }, columns: 2 },
            { tag: "one side", spread: { right: 0 }, columns: 2 },
        ]
    }
    function test_columnsOf(data) {
        compare(Comic.columnsOf(data.spread), data.columns)
    }

    function test_percentOnScreen_data() {
        const page = { width: 1000, height: 1000 }
        return [
            { tag: "off is the stored zoom", mode: Comic.ZoomOff, percent: 80, size: page, w: 500, h: 500, result: 80 },
            { tag: "fit is 100", mode: Comic.ZoomPageFit, percent: 250, size: page, w: 500, h: 500, result: 100 },
            { tag: "fill width of a wide area", mode: Comic.ZoomFillWidth, percent: 100, size: page, w: 1370, h: 1000, result: 137 },
            { tag: "unknown size", mode: Comic.ZoomFillWidth, percent: 100, size: null, w: 500, h: 500, result: 100 },
        ]
    }
    function test_percentOnScreen(data) {
        fuzzyCompare(Comic.percentOnScreen(data.size, 1, data.mode, data.percent, data.w, data.h), data.result, 1e-9)
    }

    function test_zoomSteps_data() {
        return [
            { tag: "A+ from page fit", mode: Comic.ZoomPageFit, percent: 100, onScreen: 100, step: 10, result: 110 },
            { tag: "A+ at 137 on screen", mode: Comic.ZoomFillWidth, percent: 100, onScreen: 137, step: 10, result: 150 },
            { tag: "A- at 137 on screen", mode: Comic.ZoomFillWidth, percent: 100, onScreen: 137, step: -10, result: 130 },
            { tag: "halves round up", mode: Comic.ZoomPageFit, percent: 100, onScreen: 135, step: 0, result: 140 },
            { tag: "off uses the stored zoom", mode: Comic.ZoomOff, percent: 83, onScreen: 400, step: 10, result: 93 },
            { tag: "A+ at 400 stays", mode: Comic.ZoomOff, percent: 400, onScreen: 400, step: 10, result: 400 },
            { tag: "A- at 25 stays", mode: Comic.ZoomOff, percent: 25, onScreen: 25, step: -10, result: 25 },
        ]
    }
    function test_zoomSteps(data) {
        compare(Comic.clampPercent(Comic.zoomBase(data.mode, data.percent, data.onScreen) + data.step), data.result)
    }

    function test_clampPercent_data() {
        return [
            { tag: "low", percent: 3, result: 25 },
            { tag: "high", percent: 1200, result: 400 },
            { tag: "half up", percent: 122.5, result: 123 },
            { tag: "below half", percent: 122.49, result: 122 },
        ]
    }
    function test_clampPercent(data) {
        compare(Comic.clampPercent(data.percent), data.result)
    }

    function test_percentOfScale_data() {
        return [
            { tag: "missing", scale: undefined, result: 100 },
            { tag: "null", scale: null, result: 100 },
            { tag: "zero", scale: 0, result: 100 },
            { tag: "1.5", scale: 1.5, result: 150 },
            { tag: "half up", scale: 0.125, result: 13 },
        ]
    }
    function test_percentOfScale(data) {
        compare(Comic.percentOfScale(data.scale), data.result)
    }

    function test_wheelZoom_data() {
        return [
            { tag: "three notches", acc: 0, delta: 360, percent: 30, rest: 0 },
            { tag: "small delta kept", acc: 0, delta: 40, percent: 0, rest: 40 },
            { tag: "third small delta steps", acc: 80, delta: 40, percent: 10, rest: 0 },
            { tag: "200 keeps 80", acc: 0, delta: 200, percent: 10, rest: 80 },
            { tag: "-130 keeps -10", acc: 0, delta: -130, percent: -10, rest: -10 },
            { tag: "rest across direction", acc: 80, delta: -100, percent: 0, rest: -20 },
        ]
    }
    function test_wheelZoom(data) {
        const result = Comic.wheelZoom(data.acc, data.delta)
        compare(result.percent, data.percent)
        compare(result.rest, data.rest)
    }

    function test_pinch_data() {
        return [
            { tag: "from 200 held low", scale: 0.01, start: 200, result: 0.125 },
            { tag: "from 200 held high", scale: 5, start: 200, result: 2 },
            { tag: "inside", scale: 1.3, start: 100, result: 1.3 },
        ]
    }
    function test_pinch(data) {
        fuzzyCompare(Comic.pinchClamp(data.scale, data.start), data.result, 1e-9)
    }

    function test_pinchChanges() {
        verify(!Comic.pinchChanges(1.005))
        verify(!Comic.pinchChanges(0.995))
        verify(Comic.pinchChanges(1.02))
        verify(Comic.pinchChanges(0.98))
    }

    function test_stepTowards_data() {
        return [
            { tag: "left ltr", side: "left", rtl: false, step: -1 },
            { tag: "right ltr", side: "right", rtl: false, step: 1 },
            { tag: "left rtl", side: "left", rtl: true, step: 1 },
            { tag: "right rtl", side: "right", rtl: true, step: -1 },
        ]
    }
    function test_stepTowards(data) {
        compare(Comic.stepTowards(data.side, data.rtl), data.step)
    }

    function test_atEdge_data() {
        return [
            { tag: "middle left", side: "left", x: 300, result: false },
            { tag: "middle right", side: "right", x: 300, result: false },
            { tag: "left edge with slack", side: "left", x: 0.5, result: true },
            { tag: "right edge with slack", side: "right", x: 999.5, result: true },
            { tag: "right edge short", side: "right", x: 998, result: false },
        ]
    }
    function test_atEdge(data) {
        // a spread 2000 wide in a view 1000 wide
        compare(Comic.atEdge(data.side, data.x, 1000, 2000), data.result)
    }

    function test_slideDuration_data() {
        return [
            { tag: "one width", from: 0, to: 900, result: 300 },
            { tag: "a third", from: 0, to: 300, result: 120 },
            { tag: "two widths", from: 1800, to: 0, result: 300 },
            { tag: "half", from: 450, to: 0, result: 150 },
        ]
    }
    function test_slideDuration(data) {
        fuzzyCompare(Comic.slideDuration(data.from, data.to, 900), data.result, 1e-9)
    }

    function test_dragX_data() {
        return [
            { tag: "no spread left", dx: 500, hasLeft: false, hasRight: true, result: 1000 },
            { tag: "towards right held to one width", dx: -3000, hasLeft: false, hasRight: true, result: 2000 },
            { tag: "follows", dx: -200, hasLeft: true, hasRight: true, result: 1200 },
            { tag: "towards left held", dx: 3000, hasLeft: true, hasRight: true, result: 0 },
            { tag: "no spread right", dx: -200, hasLeft: true, hasRight: false, result: 1000 },
        ]
    }
    function test_dragX(data) {
        compare(Comic.dragX(1000, data.dx, 1000, 1000, data.hasLeft, data.hasRight), data.result)
    }

    function test_wheelTravel_data() {
        return [
            { tag: "pixels win", pixel: 7, angle: 120, result: 7 },
            { tag: "notch", pixel: 0, angle: -120, result: -60 },
            { tag: "half notch", pixel: 0, angle: 60, result: 30 },
        ]
    }
    function test_wheelTravel(data) {
        compare(Comic.wheelTravel(data.pixel, data.angle), data.result)
    }

    function test_wheelScroll_data() {
        return [
            { tag: "fits", delta: -60, y: 0, ch: 600, h: 600, result: NaN },
            { tag: "one pixel taller fits", delta: -60, y: 0, ch: 601, h: 600, result: NaN },
            { tag: "down from top", delta: -60, y: 0, ch: 1000, h: 600, result: 60 },
            { tag: "down held at bottom", delta: -60, y: 380, ch: 1000, h: 600, result: 400 },
            { tag: "down at bottom turns", delta: -60, y: 399.5, ch: 1000, h: 600, result: NaN },
            { tag: "up at top turns", delta: 60, y: 0, ch: 1000, h: 600, result: NaN },
            { tag: "up held at top", delta: 60, y: 20, ch: 1000, h: 600, result: 0 },
        ]
    }
    function test_wheelScroll(data) {
        const result = Comic.wheelScroll(data.delta, data.y, data.ch, data.h)
        if (isNaN(data.result))
            verify(isNaN(result))
        else
            compare(result, data.result)
    }

    function test_wheelTurn_data() {
        return [
            { tag: "notch down turns on", acc: 0, delta: -60, turn: 1, rest: 0 },
            { tag: "notch up turns back", acc: 0, delta: 60, turn: -1, rest: 0 },
            { tag: "small kept", acc: 0, delta: -20, turn: 0, rest: -20 },
            { tag: "adds up", acc: -40, delta: -20, turn: 1, rest: 0 },
        ]
    }
    function test_wheelTurn(data) {
        const result = Comic.wheelTurn(data.acc, data.delta)
        compare(result.turn, data.turn)
        compare(result.accumulated, data.rest)
    }

    function test_keyStep_data() {
        return [
            { tag: "paged fits turns down", dir: 1, y: 0, ch: 600, paged: true, turn: 1, newY: 0 },
            { tag: "paged fits turns up", dir: -1, y: 0, ch: 600, paged: true, turn: -1, newY: 0 },
            { tag: "paged tall moves down", dir: 1, y: 0, ch: 1000, paged: true, turn: 0, newY: 60 },
            { tag: "paged tall held at end", dir: 1, y: 380, ch: 1000, paged: true, turn: 0, newY: 400 },
            { tag: "paged tall bottom turns", dir: 1, y: 399.5, ch: 1000, paged: true, turn: 1, newY: 399.5 },
            { tag: "paged tall top turns back", dir: -1, y: 0, ch: 1000, paged: true, turn: -1, newY: 0 },
            { tag: "scrolled never turns", dir: 1, y: 400, ch: 1000, paged: false, turn: 0, newY: 400 },
            { tag: "scrolled up held at 0", dir: -1, y: 0, ch: 1000, paged: false, turn: 0, newY: 0 },
        ]
    }
    function test_keyStep(data) {
        const result = Comic.keyStep(data.dir, data.y, data.ch, 600, data.paged)
        compare(result.turn, data.turn)
        compare(result.contentY, data.newY)
    }

    function test_pages_data() {
        return [
            { tag: "center", spread: { center: 4 }, first: 4, second: -1 },
            { tag: "two", spread: { left: 1, right: 2 }, first: 1, second: 2 },
            { tag: "lone right", spread: { right: 0 }, first: -1, second: 0 },
            { tag: "lone left", spread: { left: 5 }, first: 5, second: -1 },
            { tag: "empty", spread: {}, first: -1, second: -1 },
        ]
    }
    function test_pages(data) {
        compare(Comic.firstPage(data.spread), data.first)
        compare(Comic.secondPage(data.spread), data.second)
    }

    function test_spine_data() {
        const sizes = [{ width: 900, height: 1400 }, { width: 1000, height: 1500 }]
        return [
            { tag: "two pages", spread: { left: 0, right: 1 }, sizes: sizes, zoom: 0.5, spine: 450, firstX: 0, imageWidth: 450, spreadWidth: 950 },
            { tag: "lone right", spread: { right: 1 }, sizes: sizes, zoom: 0.5, spine: 500, firstX: 500, imageWidth: 0, spreadWidth: 1000 },
            { tag: "lone left", spread: { left: 1 }, sizes: sizes, zoom: 0.5, spine: 500, firstX: 0, imageWidth: 500, spreadWidth: 1000 },
            { tag: "left size unknown", spread: { left: 3, right: 1 }, sizes: sizes, zoom: 1, spine: 1000, firstX: 1000, imageWidth: 0, spreadWidth: 2000 },
            { tag: "nothing known", spread: { left: 3 }, sizes: sizes, zoom: 1, spine: 0, firstX: 0, imageWidth: 0, spreadWidth: 0 },
            { tag: "center", spread: { center: 0 }, sizes: sizes, zoom: 1, spine: 0, firstX: 0, imageWidth: 900, spreadWidth: 900 },
        ]
    }
    function test_spine(data) {
        const spineX = Comic.spine(data.spread, data.sizes, data.zoom)
        compare(spineX, data.spine)
        compare(Comic.firstX(data.spread, spineX, data.spreadWidth, data.imageWidth), data.firstX)
    }

    function test_decodeScale_data() {
        return [
            { tag: "one eighth exactly", zoom: 0.125, ratio: 1, result: 0.125 },
            { tag: "just above an eighth", zoom: 0.126, ratio: 1, result: 0.25 },
            { tag: "one", zoom: 1, ratio: 1, result: 1 },
            { tag: "capped", zoom: 0.6, ratio: 2, result: 1 },
            { tag: "0.3 at 1.5", zoom: 0.3, ratio: 1.5, result: 0.5 },
            { tag: "0.4 at 1.25", zoom: 0.4, ratio: 1.25, result: 0.5 },
        ]
    }
    function test_decodeScale(data) {
        compare(Comic.decodeScale(data.zoom, data.ratio), data.result)
    }

    function test_sourceSide_data() {
        return [
            { tag: "ratio 1", natural: 1000, scale: 0.5, ratio: 1, result: 500 },
            { tag: "ratio 1 rounds up", natural: 1001, scale: 0.5, ratio: 1, result: 501 },
            { tag: "ratio 1.25", natural: 1000, scale: 0.5, ratio: 1.25, result: 400 },
            { tag: "ratio 2", natural: 1500, scale: 1, ratio: 2, result: 750 },
            { tag: "zero", natural: 0, scale: 1, ratio: 1, result: 0 },
        ]
    }
    function test_sourceSide(data) {
        const side = Comic.sourceSide(data.natural, data.scale, data.ratio)
        compare(side, data.result)
        // What Qt asks of the provider: the logical side times the ratio, rounded.
        if (data.natural > 0)
            compare(Math.round(side * data.ratio), Math.ceil(data.natural * data.scale))
    }

    function test_bookmarkPage_data() {
        return [
            { tag: "page", bookmark: { page: 5 }, result: 4 },
            { tag: "chapter index", bookmark: { "chapter_index": 4 }, result: 4 },
            { tag: "page wins", bookmark: { page: 2, "chapter_index": 9 }, result: 1 },
            { tag: "none", bookmark: { title: "x" }, result: -1 },
            { tag: "null", bookmark: null, result: -1 },
        ]
    }
    function test_bookmarkPage(data) {
        compare(Comic.bookmarkPage(data.bookmark), data.result)
    }

    function test_clampPage_data() {
        return [
            { tag: "past the end", page: 250, result: 199 },
            { tag: "negative", page: -3, result: 0 },
            { tag: "inside", page: 17, result: 17 },
        ]
    }
    function test_clampPage(data) {
        compare(Comic.clampPage(data.page, 200), data.result)
    }

    function test_positionDate_data() {
        return [
            { tag: "null", position: null, valid: false },
            { tag: "no chapter", position: { "updated_at": "2026-01-01T00:00:00.000Z" }, valid: false },
            { tag: "null chapter", position: { "chapter_index": null, "updated_at": "2026-01-01T00:00:00.000Z" }, valid: false },
            { tag: "no time", position: { "chapter_index": 2 }, valid: false },
            { tag: "empty time", position: { "chapter_index": 2, "updated_at": "" }, valid: false },
            { tag: "bad time", position: { "chapter_index": 2, "updated_at": "soon" }, valid: false },
            { tag: "good", position: { "chapter_index": 0, "updated_at": "2026-01-01T00:00:00.000Z" }, valid: true },
        ]
    }
    function test_positionDate(data) {
        compare(Comic.positionDate(data.position) !== null, data.valid)
    }

    function test_newerPosition() {
        const older = { "chapter_index": 1, "updated_at": "2026-01-01T00:00:00.000Z" }
        const newer = { "chapter_index": 2, "updated_at": "2026-01-02T00:00:00.000Z" }
        compare(Comic.newerPosition(null, older), older)
        compare(Comic.newerPosition(older, newer), newer)
        compare(Comic.newerPosition(newer, older), newer)
        compare(Comic.newerPosition(newer, { "chapter_index": 3 }), newer)
        // One second: the one told last is the later save.
        const sameSecond = { "chapter_index": 4, "updated_at": "2026-01-02T00:00:00.000Z" }
        compare(Comic.newerPosition(newer, sameSecond), sameSecond)
    }

    function test_positionRecord() {
        const when = Comic.wholeSecond(new Date(Date.UTC(2026, 11, 17, 9, 30, 15, 734)))
        const record = Comic.positionRecord(9, 10, when)
        compare(Object.keys(record), ["chapter_index", "page_position_in_book", "percentage", "updated_at"])
        compare(record["chapter_index"], 9)
        fuzzyCompare(record["page_position_in_book"], 0.9, 1e-12)
        fuzzyCompare(record["percentage"], 90, 1e-9)
        compare(record["updated_at"], "2026-12-17T09:30:15.000Z")
        compare(Comic.positionRecord(0, 0, when)["page_position_in_book"], 0)
    }

    function test_bookmarkPlace() {
        const place = Comic.bookmarkPlace("Page 4", 3, 8)
        compare(Object.keys(place), ["title", "chapter_index", "page_position_in_chapter", "page_position_in_book", "page"])
        compare(place.title, "Page 4")
        compare(place.page, 4)
        compare(place["page_position_in_book"], 3 / 8)
    }

    function test_settings() {
        const merged = Comic.mergeSettings({ scale: 1, "scale_mode": "page_fit", "page_animation": null },
                                           { scale: 1.5 })
        compare(merged.scale, 1.5)
        compare(merged["scale_mode"], "page_fit")
        compare(Comic.pageAnimationOf(merged, true), "slide")
        compare(Comic.pageAnimationOf(merged, false), "none")
        compare(Comic.pageAnimationOf({ "page_animation": "none" }, true), "none")
    }

    function test_direction_data() {
        const directions = { "7": "rtl", "8": "ltr", "9": "sideways" }
        return [
            { tag: "own rtl", directions: directions, id: 7, book: "ltr", rtl: true },
            { tag: "own ltr over manga", directions: directions, id: 8, book: "rtl", rtl: false },
            { tag: "none follows the book", directions: directions, id: 10, book: "rtl", rtl: true },
            { tag: "unknown entry follows the book", directions: directions, id: 9, book: "ltr", rtl: false },
            { tag: "no map", directions: undefined, id: 7, book: "ltr", rtl: false },
        ]
    }
    function test_direction(data) {
        compare(Comic.isRtl(Comic.readingDirectionOf(data.directions, data.id), data.book), data.rtl)
    }
}
