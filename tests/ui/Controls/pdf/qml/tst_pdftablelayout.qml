import QtQuick
import QtTest
import "../../../../../ui/Controls/pdftablelayout.js" as Layout

// The row, scale and height arithmetic of the PDF page table, by tables over
// the zoom modes.
TestCase {
    name: "PdfTableLayout"

    readonly property var letter: Qt.size(612, 792)
    function sizes(list) {
        return index => index < 0 ? Qt.size(0, 0) : (index < list.length ? list[index] : Qt.size(-1, -1))
    }

    function test_fittedWidth_data() {
        return [
            { tag: "auto, one column", mode: Layout.ZoomAuto, width: 2000, two: false, want: 900 },
            { tag: "auto, two columns", mode: Layout.ZoomAuto, width: 2000, two: true, want: 900 },
            { tag: "auto, narrow", mode: Layout.ZoomAuto, width: 700, two: false, want: 700 },
            { tag: "auto, narrow two", mode: Layout.ZoomAuto, width: 1000, two: true, want: 500 },
            { tag: "fill width two", mode: Layout.ZoomFillWidth, width: 2000, two: true, want: 1000 },
            { tag: "page fit", mode: Layout.ZoomPageFit, width: 800, two: false, want: 800 },
            { tag: "off", mode: Layout.ZoomOff, width: 800, two: false, want: 0 }
        ]
    }
    function test_fittedWidth(data) {
        compare(Layout.maxAutoZoomPageWidth(data.mode, data.width, data.two), data.want)
    }

    function test_scales_data() {
        const pages = sizes([letter, Qt.size(500, 500), Qt.size(0, 400), Qt.size(300, 0)])
        return [
            { tag: "auto one page", mode: Layout.ZoomAuto, pages: [0], fit: 900, h: 600, want: [900 / 612, 0] },
            { tag: "fill width spread", mode: Layout.ZoomFillWidth, pages: [0, 1], fit: 1000, h: 600,
              want: [1000 / 612, 2] },
            { tag: "missing right", mode: Layout.ZoomAuto, pages: [0, -1], fit: 900, h: 600, want: [900 / 612, 0] },
            { tag: "missing left", mode: Layout.ZoomAuto, pages: [-1, 1], fit: 900, h: 600, want: [0, 1.8] },
            { tag: "page fit", mode: Layout.ZoomPageFit, pages: [0], fit: 800, h: 600, want: [600 / 792, 0] },
            { tag: "page fit wide", mode: Layout.ZoomPageFit, pages: [1], fit: 400, h: 600, want: [0.8, 0] },
            { tag: "width 0 at scale 1", mode: Layout.ZoomAuto, pages: [2], fit: 900, h: 600, want: [1, 0] },
            { tag: "page fit height 0", mode: Layout.ZoomPageFit, pages: [3], fit: 900, h: 600, want: [3, 0] },
            { tag: "off", mode: Layout.ZoomOff, pages: [0, -1], fit: 0, h: 600, want: [2, 2] },
            { tag: "off, nothing", mode: Layout.ZoomOff, pages: [], fit: 0, h: 600, want: [2, 2] }
        ].map(row => Object.assign(row, { sizes: pages }))
    }
    function test_scales(data) {
        const got = Layout.effectiveRenderScalesForPages(data.pages, data.mode, data.fit, data.h, 2, data.sizes)
        fuzzyCompare(got[0], data.want[0], 1e-9)
        fuzzyCompare(got[1], data.want[1], 1e-9)
    }

    function test_holderWidth_data() {
        return [
            { tag: "auto two columns", mode: Layout.ZoomAuto, w: 2000, fit: 900, two: true, rot: false, scale: 1,
              want: 2000 },
            { tag: "fill width", mode: Layout.ZoomFillWidth, w: 1000, fit: 1000, two: false, rot: false, scale: 1,
              want: 1000 },
            { tag: "off narrow", mode: Layout.ZoomOff, w: 800, fit: 0, two: false, rot: false, scale: 1, want: 800 },
            { tag: "off zoomed", mode: Layout.ZoomOff, w: 800, fit: 0, two: false, rot: false, scale: 2,
              want: 1224 },
            { tag: "off two columns", mode: Layout.ZoomOff, w: 800, fit: 0, two: true, rot: false, scale: 1,
              want: 1224 },
            { tag: "off rotated", mode: Layout.ZoomOff, w: 800, fit: 0, two: false, rot: true, scale: 2,
              want: 1584 }
        ]
    }
    function test_holderWidth(data) {
        compare(Layout.pageHolderWidth(data.mode, data.w, data.fit, data.two, data.rot, 612, 792, data.scale),
                data.want)
    }

    function test_columnWidth() {
        compare(Layout.columnWidth(1, 800, 10), 0)
        compare(Layout.columnWidth(0, 800, 10), 0)
        compare(Layout.columnWidth(Layout.DocumentReady, 800, 10), 812)
    }

    // Pages fitted to the view leave nothing to scroll sideways; a free
    // scale keeps room for the scroll bar beyond the row.
    function test_columnWidthByZoomMode_data() {
        return [
            { tag: "auto", mode: Layout.ZoomAuto, want: 800 },
            { tag: "fill width", mode: Layout.ZoomFillWidth, want: 800 },
            { tag: "page fit", mode: Layout.ZoomPageFit, want: 800 },
            { tag: "off", mode: Layout.ZoomOff, want: 812 },
        ]
    }
    function test_columnWidthByZoomMode(data) {
        compare(Layout.columnWidth(Layout.DocumentReady, 800, 10, data.mode), data.want)
        compare(Layout.columnWidth(Layout.DocumentReady - 1, 800, 10, data.mode), 0)
        // A view with no room (narrower than its margins): the column is
        // hidden, never less than 0, which the table would not take.
        compare(Layout.columnWidth(Layout.DocumentReady, -2, 10, data.mode), 0)
        compare(Layout.columnWidth(Layout.DocumentReady, NaN, 10, data.mode), 0)
        compare(Layout.columnWidth(Layout.DocumentReady, 0, 10, data.mode), 0)
    }

    function test_rowHeight_data() {
        const pages = sizes([letter, Qt.size(500, 500), Qt.size(0, 400), Qt.size(-3, 400)])
        return [
            { tag: "auto", mode: Layout.ZoomAuto, pages: [0], fit: 900, two: false, rot: false,
              want: 792 * 900 / 612 },
            { tag: "fill width, taller decides", mode: Layout.ZoomFillWidth, pages: [0, 1], fit: 1000, two: true,
              rot: false, want: 792 * 1000 / 612 },
            { tag: "page fit", mode: Layout.ZoomPageFit, pages: [0], fit: 800, two: false, rot: false, want: 600 },
            { tag: "off spread, missing right", mode: Layout.ZoomOff, pages: [7, -1], fit: 0, two: true,
              rot: false, want: 1000, sizesOverride: true },
            { tag: "off spread, both", mode: Layout.ZoomOff, pages: [0, 1], fit: 0, two: true, rot: false,
              want: 792 * 2 },
            { tag: "off spread, missing left", mode: Layout.ZoomOff, pages: [-1, 1], fit: 0, two: true, rot: false,
              want: 1000 },
            { tag: "off one column", mode: Layout.ZoomOff, pages: [0], fit: 0, two: false, rot: false,
              want: 1584 },
            { tag: "off rotated", mode: Layout.ZoomOff, pages: [0], fit: 0, two: false, rot: true, want: 1224 },
            { tag: "auto ignores rotation", mode: Layout.ZoomAuto, pages: [1], fit: 900, two: false, rot: true,
              want: 900 },
            // Decided: a page of width 0 or less counts at scale 1, an
            // unknown size gives 0; never negative, infinite or NaN.
            { tag: "auto, width 0", mode: Layout.ZoomAuto, pages: [2], fit: 900, two: false, rot: false, want: 400 },
            { tag: "fill width, negative width", mode: Layout.ZoomFillWidth, pages: [3], fit: 900, two: false,
              rot: false, want: 400 },
            { tag: "auto, unknown size", mode: Layout.ZoomAuto, pages: [9], fit: 900, two: false, rot: false,
              want: 0 },
            { tag: "page fit, unknown size", mode: Layout.ZoomPageFit, pages: [9], fit: 800, two: false,
              rot: false, want: 0 },
            { tag: "off, unknown size", mode: Layout.ZoomOff, pages: [9], fit: 0, two: false, rot: false, want: 0 },
            { tag: "off spread, one unknown", mode: Layout.ZoomOff, pages: [9, 1], fit: 0, two: true, rot: false,
              want: 1000 }
        ].map(row => Object.assign(row, {
            sizes: row.sizesOverride ? (i => i === 7 ? Qt.size(300, 500) : Qt.size(0, 0)) : pages }))
    }
    function test_rowHeight(data) {
        const got = Layout.rowHeight(data.pages, data.mode, data.fit, 600, 2, data.two, data.rot, data.sizes)
        verify(isFinite(got) && got >= 0, "height " + got)
        fuzzyCompare(got, data.want, 1e-9)
    }

    function test_rowOfPage_data() {
        return [
            { tag: "one column", page: 3, two: false, odd: true, want: 3 },
            { tag: "odd spreads page 3", page: 3, two: true, odd: true, want: 1 },
            { tag: "even spreads page 3", page: 3, two: true, odd: false, want: 2 },
            { tag: "even spreads page 0", page: 0, two: true, odd: false, want: 0 },
            { tag: "even spreads page 1", page: 1, two: true, odd: false, want: 1 },
            { tag: "odd spreads page 1", page: 1, two: true, odd: true, want: 0 },
            { tag: "negative", page: -1, two: false, odd: true, want: -1 },
            { tag: "past the end", page: 5, two: false, odd: true, want: -1 }
        ]
    }
    function test_rowOfPage(data) {
        compare(Layout.rowOfPage(data.page, 5, data.two, data.odd), data.want)
    }

    function test_pageOnLeft() {
        verify(!Layout.isPageOnLeft(4, false, true))
        verify(Layout.isPageOnLeft(4, true, true))
        verify(!Layout.isPageOnLeft(5, true, true))
        verify(!Layout.isPageOnLeft(0, true, false))
        verify(!Layout.isPageOnLeft(2, true, false))
        verify(Layout.isPageOnLeft(3, true, false))
    }

    function test_neighbors() {
        const rows = [[0, 1], [2, 3], [4, -1]]
        const scales = indices => [2, 3]
        const size = i => Qt.size(100 + i, 200)
        let got = Layout.neighborPages(0, 3, r => rows[r], scales, size)
        compare(got.length, 2)
        compare(got[0].pageIndex, 2)
        compare(got[0].width, 204)
        compare(got[1].pageIndex, 3)
        compare(got[1].height, 600)
        got = Layout.neighborPages(2, 3, r => rows[r], scales, size)
        compare(got.map(p => p.pageIndex), [2, 3])
        got = Layout.neighborPages(1, 3, r => rows[r], scales, size)
        compare(got.map(p => p.pageIndex), [0, 1, 4])
    }

    function test_pagesAhead_data() {
        return [
            { tag: "two rows below the first", bottomRow: 0, pages: [2, 3, 4] },
            { tag: "spread with a gap", bottomRow: 1, pages: [4] },
            { tag: "last row on screen", bottomRow: 2, pages: [] },
            { tag: "nothing laid out", bottomRow: -1, pages: [] }
        ]
    }

    function test_pagesAhead(data) {
        const rows = [[0, 1], [2, 3], [4, -1]]
        const got = Layout.pagesAhead(data.bottomRow, 3, r => rows[r], indices => [2, 3], i => Qt.size(100 + i, 200))
        compare(got.map(p => p.pageIndex), data.pages)
        if (got.length > 0)
            compare(got[0].width, 2 * (100 + data.pages[0]))
    }

    function test_pageFilter_data() {
        return [
            { tag: "white", name: "white", want: null },
            { tag: "custom", name: "custom-night", want: null },
            { tag: "unknown", name: "constructor", want: null },
            { tag: "sepia", name: "sepia", want: { sepia: 1, invert: 0, contrast: 1, brightness: 1 } },
            { tag: "night", name: "night", want: { sepia: 0, invert: 1, contrast: 0.9, brightness: 1.2 } },
            { tag: "darkGrey", name: "darkGrey", want: { sepia: 0, invert: 1, contrast: 0.7, brightness: 1.5 } },
            { tag: "lightGrey", name: "lightGrey", want: { sepia: 0, invert: 0, contrast: 1, brightness: 0.7 } }
        ]
    }
    function test_pageFilter(data) {
        const got = Layout.pageFilter(data.name)
        if (data.want === null) {
            compare(got, null)
            return
        }
        for (const key of ["sepia", "invert", "contrast", "brightness"])
            compare(got[key], data.want[key], key)
    }
}
