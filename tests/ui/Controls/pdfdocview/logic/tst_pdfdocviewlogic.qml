import QtQuick
import QtTest
import "../../../../../ui/Controls/pdfdocview.js" as Doc

// The PDF reader view's arithmetic and records, by tables.
TestCase {
    name: "PdfDocViewLogic"

    function test_twoPageRows_data() {
        return [
            { tag: "none odd", n: 0, odd: true, rows: [] },
            { tag: "none even", n: 0, odd: false, rows: [] },
            { tag: "1 odd", n: 1, odd: true, rows: [[0, -1]] },
            { tag: "1 even", n: 1, odd: false, rows: [[-1, 0]] },
            { tag: "2 odd", n: 2, odd: true, rows: [[0, 1]] },
            { tag: "2 even", n: 2, odd: false, rows: [[-1, 0], [1, -1]] },
            { tag: "4 odd", n: 4, odd: true, rows: [[0, 1], [2, 3]] },
            { tag: "4 even", n: 4, odd: false, rows: [[-1, 0], [1, 2], [3, -1]] },
            { tag: "5 odd", n: 5, odd: true, rows: [[0, 1], [2, 3], [4, -1]] },
            { tag: "5 even", n: 5, odd: false, rows: [[-1, 0], [1, 2], [3, 4]] }
        ]
    }
    function test_twoPageRows(data) {
        compare(Doc.twoPageRows(data.n, data.odd), data.rows)
    }

    function test_singlePageRows() {
        compare(Doc.singlePageRows(0), [])
        compare(Doc.singlePageRows(3), [[0], [1], [2]])
    }

    function test_rotationNorm_data() {
        return [
            { tag: "0", r: 0, norm: 0 }, { tag: "90", r: 90, norm: 90 }, { tag: "-90", r: -90, norm: 270 },
            { tag: "450", r: 450, norm: 90 }, { tag: "360", r: 360, norm: 0 }, { tag: "-360", r: -360, norm: 0 },
            { tag: "89.5", r: 89.5, norm: 90 }, { tag: "-0.4", r: -0.4, norm: 360 }
        ]
    }
    function test_rotationNorm(data) {
        compare(Doc.rotationNorm(data.r), data.norm)
    }

    function test_zoomStep_data() {
        return [
            { tag: "1.23 in", s: 1.23, steps: 1, to: 1.3 },
            { tag: "1.25 in (half up)", s: 1.25, steps: 1, to: 1.4 },
            { tag: "1.15 in (half up)", s: 1.15, steps: 1, to: 1.3 },
            { tag: "0.96 in", s: 0.96, steps: 1, to: 1.1 },
            { tag: "0.96 out", s: 0.96, steps: -1, to: 0.9 },
            { tag: "8 in", s: 8, steps: 1, to: 8.1 },
            { tag: "0.1 out", s: 0.1, steps: -1, to: 0 }
        ]
    }
    function test_zoomStep(data) {
        fuzzyCompare(Doc.zoomStep(data.s, data.steps), data.to, 1e-12)
    }

    function test_clampScale_data() {
        return [
            { tag: "inside", s: 2, min: 0.1, max: 8, held: 2 },
            { tag: "above", s: 8.1, min: 0.1, max: 8, held: 8 },
            { tag: "below", s: 0, min: 0.88, max: 8, held: 0.88 },
            { tag: "min above max", s: 5, min: 9, max: 8, held: 9 }
        ]
    }
    function test_clampScale(data) {
        compare(Doc.clampScale(data.s, data.min, data.max), data.held)
    }

    function test_minScale_data() {
        return [
            { tag: "no document", w: 1200, h: 1000, pw: 0, ph: 0, min: 0.1 },
            { tag: "600 x 800 in 1200 x 1000", w: 1200, h: 1000, pw: 600, ph: 800, min: 1.25 },
            { tag: "floor", w: 10, h: 10, pw: 600, ph: 800, min: 0.1 }
        ]
    }
    function test_minScale(data) {
        compare(Doc.minScale(data.w, data.h, data.pw, data.ph), data.min)
    }

    function test_readingPositionRecord() {
        const now = new Date(Date.UTC(2026, 11, 17, 9, 30, 15, 678))
        const record = Doc.readingPositionRecord(4, 10, now)
        compare(Object.keys(record), ["chapter_index", "page_position_in_book", "percentage", "updated_at"])
        compare(record.chapter_index, 4)
        compare(record.page_position_in_book, 0.4)
        compare(record.percentage, 40)
        compare(record.updated_at, "2026-12-17T09:30:15.000Z")
        // No pages counts as one.
        compare(Doc.readingPositionRecord(0, 0, now).percentage, 0)
    }

    function test_bookmarkPlace() {
        const place = Doc.bookmarkPlace("Results", 9, 10)
        compare(Object.keys(place), ["title", "chapter_index", "page_position_in_chapter", "page_position_in_book", "page"])
        compare(place.chapter_index, 9)
        compare(place.page_position_in_book, 0.9)
        compare(place.page, 10)
        compare(Doc.bookmarkPlace("", 0, 0).page_position_in_book, 0)
    }

    function test_bookmarkPage_data() {
        return [
            { tag: "page", b: { page: 5 }, p: 4 },
            { tag: "page 0", b: { page: 0 }, p: -1 },
            { tag: "chapter index", b: { chapter_index: 3 }, p: 3 },
            { tag: "page wins", b: { page: 2, chapter_index: 7 }, p: 1 },
            { tag: "neither", b: { title: "x" }, p: -1 },
            { tag: "null", b: null, p: -1 }
        ]
    }
    function test_bookmarkPage(data) {
        compare(Doc.bookmarkPage(data.b), data.p)
    }

    function test_newerPosition_data() {
        const older = { chapter_index: 1, updated_at: "2026-01-01T10:00:00.000Z" }
        const newer = { chapter_index: 2, updated_at: "2026-01-02T10:00:00.000Z" }
        const undated = { chapter_index: 3 }
        return [
            { tag: "first", kept: null, candidate: older, result: older },
            { tag: "newer later", kept: older, candidate: newer, result: newer },
            { tag: "older later", kept: newer, candidate: older, result: newer },
            { tag: "undated never replaces dated", kept: older, candidate: undated, result: older },
            { tag: "dated replaces undated", kept: undated, candidate: older, result: older }
        ]
    }
    function test_newerPosition(data) {
        compare(Doc.newerPosition(data.kept, data.candidate), data.result)
    }

    function test_searchText_data() {
        return [
            { tag: "runs", text: "  two \t\n words  ", query: "two words" },
            { tag: "no-break space", text: "a\u00a0\u2003b", query: "a b" },
            { tag: "blank only", text: " \t\n ", query: "" },
            { tag: "null", text: null, query: "" }
        ]
    }
    function test_searchText(data) {
        compare(Doc.searchText(data.text), data.query)
    }

    function test_areaRecord() {
        const record = Doc.areaRecord(3, Qt.rect(100, 50, 200, 150), 2, 792, "#ff0000", ["One", "Two"], 10,
                                      new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 999)))
        compare(Object.keys(record), ["chapter_index", "start_x", "start_y", "end_x", "end_y", "quote_image_width",
                                      "quote_image_height", "color", "note", "tags", "chapter_path",
                                      "position_percentage", "added_at", "updated_at"])
        compare(record.start_x, 50)
        compare(record.start_y, 792 - 25)
        compare(record.end_x, 150)
        compare(record.end_y, 792 - 100)
        verify(record.start_y > record.end_y)
        compare(record.quote_image_width, 200)
        compare(record.quote_image_height, 150)
        compare(record.position_percentage, 30)
        compare(record.added_at, "2026-01-02T03:04:05.000Z")
        compare(record.updated_at, record.added_at)
        compare(record.tags, [])
        compare(record.note, "")
        // At twice the zoom the same area covers half the points.
        const zoomed = Doc.areaRecord(3, Qt.rect(100, 50, 200, 150), 4, 792, "#ff0000", [], 10, new Date())
        compare(zoomed.end_x - zoomed.start_x, (record.end_x - record.start_x) / 2)
        compare(zoomed.quote_image_width, 200)
    }

    function test_areaTile_data() {
        return [
            { tag: "ratio 1", ratio: 1, page: Qt.size(300, 400), area: Qt.rect(10, 20, 200, 150),
              pageSize: Qt.size(300, 400), tile: Qt.rect(10, 20, 200, 150) },
            { tag: "ratio 2", ratio: 2, page: Qt.size(300, 400), area: Qt.rect(10, 20, 200, 150),
              pageSize: Qt.size(600, 800), tile: Qt.rect(20, 40, 400, 300) },
            { tag: "halves up", ratio: 1.5, page: Qt.size(301, 401), area: Qt.rect(1, 3, 5, 7),
              pageSize: Qt.size(452, 602), tile: Qt.rect(2, 5, 8, 11) }
        ]
    }
    function test_areaTile(data) {
        const tile = Doc.areaTile(data.page.width, data.page.height, data.area, data.ratio)
        compare(tile.pageSize, data.pageSize)
        compare(tile.tileRect, data.tile)
    }

    function test_fitArea_data() {
        return [
            { tag: "inside", bounds: Qt.rect(0, 0, 600, 800), corner: Qt.point(50, 60), w: 200, h: 150,
              area: Qt.rect(50, 60, 200, 150) },
            { tag: "above the top", bounds: Qt.rect(10, 20, 600, 800), corner: Qt.point(100, -100), w: 200, h: 150,
              area: Qt.rect(100, 20, 200, 150) },
            { tag: "past the right", bounds: Qt.rect(0, 0, 600, 800), corner: Qt.point(550, 60), w: 200, h: 150,
              area: Qt.rect(400, 60, 200, 150) },
            { tag: "narrow page", bounds: Qt.rect(0, 0, 120, 800), corner: Qt.point(-50, 60), w: 200, h: 150,
              area: Qt.rect(0, 60, 120, 150) }
        ]
    }
    function test_fitArea(data) {
        compare(Doc.fitArea(data.bounds, data.corner, data.w, data.h), data.area)
    }

    function test_menuArea() {
        compare(Doc.menuArea(Qt.point(300, 50), Qt.size(200, 150)), Qt.rect(200, -100, 200, 150))
    }

    function test_liveSettings_data() {
        const defaults = { auto_turn_pages: true }
        return [
            { tag: "empty", s: {}, system: true, scheme: "", turn: true, animation: "slide" },
            { tag: "empty, no system animations", s: {}, system: false, scheme: "", turn: true, animation: "none" },
            { tag: "nulls", s: { color_scheme: null, auto_turn_pages: null, page_animation: null }, system: false,
              scheme: "", turn: true, animation: "none" },
            { tag: "stored", s: { color_scheme: "sepia", auto_turn_pages: false, page_animation: "none" }, system: true,
              scheme: "sepia", turn: false, animation: "none" },
            { tag: "other animation", s: { page_animation: "curl" }, system: false, scheme: "", turn: true,
              animation: "curl" }
        ].map(row => Object.assign(row, { defaults: defaults }))
    }
    function test_liveSettings(data) {
        compare(Doc.colorSchemeOf(data.s), data.scheme)
        compare(Doc.autoTurnOf(data.s, data.defaults), data.turn)
        compare(Doc.pageAnimationOf(data.s, data.system), data.animation)
    }

    function test_restored_data() {
        return [
            { tag: "defaults", c: { spreads: "odd", two_columns: false, scale_mode: "auto" }, odd: true, two: false, mode: "auto" },
            { tag: "nulls", c: { spreads: null, two_columns: null, scale_mode: null }, odd: true, two: null, mode: "Auto" },
            { tag: "empty texts", c: { spreads: "", two_columns: "yes", scale_mode: "" }, odd: true, two: null, mode: "Auto" },
            { tag: "even", c: { spreads: "even", two_columns: true, scale_mode: "Page_Fit" }, odd: false, two: true, mode: "Page_Fit" },
            { tag: "other spread text", c: { spreads: "Odd" }, odd: false, two: null, mode: "Auto" }
        ]
    }
    function test_restored(data) {
        compare(Doc.restoredSpreadsOdd(data.c), data.odd)
        compare(Doc.restoredTwoColumns(data.c), data.two)
        compare(Doc.restoredScaleMode(data.c), data.mode)
    }

    function test_scaleNeedsWrite_data() {
        return [
            { tag: "missing", stored: undefined, s: 1, write: true },
            { tag: "zero", stored: 0, s: 1, write: true },
            { tag: "same", stored: 1.5, s: 1.5, write: false },
            { tag: "different", stored: 1.5, s: 1.6, write: true }
        ]
    }
    function test_scaleNeedsWrite(data) {
        compare(Doc.scaleNeedsWrite(data.stored, data.s), data.write)
    }
}
