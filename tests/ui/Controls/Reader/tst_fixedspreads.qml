import QtQuick
import QtTest
import Controls

TestCase {
    id: testCase
    name: "FixedSpreads"

    Component { id: spreadsComponent; FixedSpreads {} }

    function make(props) {
        return createTemporaryObject(spreadsComponent, testCase, props)
    }

    function autoHints(n) {
        const out = []
        for (let i = 0; i < n; ++i)
            out.push("auto")
        return out
    }

    // (l | r) with a dash for an empty side, [c] for a centre spread.
    function written(spreads) {
        return spreads.map(s => s.center !== undefined ? "[" + s.center + "]"
                                : "(" + (s.left !== undefined ? s.left : "–") + " | "
                                  + (s.right !== undefined ? s.right : "–") + ")").join(", ")
    }

    function test_pairing_data() {
        const five = autoHints(5)
        const six = autoHints(6)
        const sixLandscape = {}
        for (let i = 0; i < 6; ++i)
            sixLandscape[i] = i === 2 ? { width: 300, height: 200 } : { width: 200, height: 300 }
        return [
            { tag: "ltr cover alone", hints: five, dir: "ltr", cover: true, sizes: {}, want: "(– | 0), (1 | 2), (3 | 4)" },
            { tag: "ltr paired", hints: five, dir: "ltr", cover: false, sizes: {}, want: "(0 | 1), (2 | 3), (4 | –)" },
            { tag: "rtl cover alone", hints: five, dir: "rtl", cover: true, sizes: {}, want: "(0 | –), (2 | 1), (4 | 3)" },
            { tag: "rtl paired", hints: five, dir: "rtl", cover: false, sizes: {}, want: "(1 | 0), (3 | 2), (– | 4)" },
            { tag: "one page ltr alone", hints: ["auto"], dir: "ltr", cover: true, sizes: {}, want: "(– | 0)" },
            { tag: "one page ltr paired", hints: ["auto"], dir: "ltr", cover: false, sizes: {}, want: "(0 | –)" },
            { tag: "one page rtl alone", hints: ["auto"], dir: "rtl", cover: true, sizes: {}, want: "(0 | –)" },
            { tag: "one page rtl paired", hints: ["auto"], dir: "rtl", cover: false, sizes: {}, want: "(– | 0)" },
            { tag: "centre after half spread paired", hints: ["auto", "center", "auto", "auto"], dir: "ltr", cover: false, sizes: {}, want: "(0 | –), [1], (2 | 3)" },
            { tag: "centre after lone cover", hints: ["auto", "center", "auto", "auto"], dir: "ltr", cover: true, sizes: {}, want: "(– | 0), [1], (2 | 3)" },
            { tag: "landscape middle ltr", hints: six, dir: "ltr", cover: true, sizes: sixLandscape, want: "(– | 0), (1 | –), [2], (3 | 4), (5 | –)" },
            { tag: "landscape middle rtl", hints: six, dir: "rtl", cover: true, sizes: sixLandscape, want: "(0 | –), (– | 1), [2], (4 | 3), (– | 5)" },
            { tag: "landscape cover", hints: autoHints(4), dir: "ltr", cover: true, sizes: { 0: { width: 3, height: 2 } }, want: "[0], (1 | 2), (3 | –)" },
            { tag: "left hint on cover ltr", hints: ["left", "auto", "auto", "auto"], dir: "ltr", cover: true, sizes: {}, want: "(0 | 1), (2 | 3)" },
            { tag: "right hint on cover rtl", hints: ["right", "auto", "auto", "auto"], dir: "rtl", cover: true, sizes: {}, want: "(1 | 0), (3 | 2)" },
            { tag: "right hint on cover ltr", hints: ["right", "auto", "auto"], dir: "ltr", cover: true, sizes: {}, want: "(– | 0), (1 | 2)" },
            { tag: "right hint after lone cover", hints: ["auto", "right", "auto", "auto"], dir: "ltr", cover: true, sizes: {}, want: "(– | 0), (– | 1), (2 | 3)" },
            { tag: "left hints rtl", hints: ["auto", "left", "left"], dir: "rtl", cover: true, sizes: {}, want: "(0 | –), (1 | –), (2 | –)" },
            { tag: "landscape keeps left hint", hints: ["auto", "left", "auto"], dir: "ltr", cover: false, sizes: { 1: { width: 3, height: 2 } }, want: "(0 | –), (1 | 2)" },
            { tag: "unknown hint on landscape pairs", hints: ["auto", "", "auto"], dir: "ltr", cover: false, sizes: { 1: { width: 3, height: 2 } }, want: "(0 | 1), (2 | –)" },
            { tag: "square page is not landscape", hints: autoHints(3), dir: "ltr", cover: false, sizes: { 0: { width: 2, height: 2 } }, want: "(0 | 1), (2 | –)" },
            { tag: "RTL upper case reads ltr", hints: autoHints(3), dir: "RTL", cover: false, sizes: {}, want: "(0 | 1), (2 | –)" },
            { tag: "no pages", hints: [], dir: "ltr", cover: true, sizes: {}, want: "" },
            // Landscape pages pair like any other where they are not kept
            // alone, beside landscape pages; a double page among single ones
            // still has a spread of its own.
            { tag: "landscape pages paired", hints: six, dir: "ltr", cover: false, landscapeAlone: false,
              sizes: { 0: { width: 3, height: 2 }, 1: { width: 3, height: 2 }, 2: { width: 3, height: 2 } },
              want: "(0 | 1), (2 | 3), (4 | 5)" },
            { tag: "landscape book paired", hints: autoHints(4), dir: "rtl", cover: false, landscapeAlone: false,
              sizes: [{ width: 3, height: 2 }, { width: 3, height: 2 }, { width: 3, height: 2 }, { width: 3, height: 2 }],
              want: "(1 | 0), (3 | 2)" },
            { tag: "two landscape pages among portrait ones", hints: six, dir: "ltr", cover: false, landscapeAlone: false,
              sizes: { 2: { width: 3, height: 2 }, 3: { width: 3, height: 2 } }, want: "(0 | 1), (2 | 3), (4 | 5)" },
            { tag: "double page among single ones", hints: six, dir: "rtl", cover: false, landscapeAlone: false,
              sizes: sixLandscape, want: "(1 | 0), [2], (4 | 3), (– | 5)" },
            { tag: "double page first", hints: autoHints(3), dir: "ltr", cover: false, landscapeAlone: false,
              sizes: { 0: { width: 3, height: 2 }, 1: { width: 2, height: 3 } }, want: "[0], (1 | 2)" },
        ]
    }

    function test_pairing(data) {
        const s = make({ hints: data.hints, direction: data.dir, coverAlone: data.cover,
                         landscapeAlone: data.landscapeAlone !== false, sizes: data.sizes, twoColumns: true })
        compare(written(s.spreads), data.want)
    }

    function test_singlePages() {
        const s = make({ hints: ["left", "right", "center"], twoColumns: false, policy: "both" })
        compare(written(s.spreads), "[0], [1], [2]")
        compare(s.useSpreads, false)
    }

    function test_policy_data() {
        return [
            { tag: "defaults", policy: "auto", w: 0, h: 0, two: null, want: false },
            { tag: "auto landscape", policy: "auto", w: 800, h: 600, two: null, want: true },
            { tag: "auto square", policy: "auto", w: 600, h: 600, two: null, want: false },
            { tag: "portrait square", policy: "portrait", w: 600, h: 600, two: null, want: true },
            { tag: "portrait landscape", policy: "portrait", w: 800, h: 600, two: null, want: false },
            { tag: "landscape", policy: "landscape", w: 800, h: 600, two: null, want: true },
            { tag: "unknown policy", policy: "odd", w: 800, h: 600, two: null, want: true },
            { tag: "both", policy: "both", w: 100, h: 600, two: null, want: true },
            { tag: "none", policy: "none", w: 800, h: 600, two: null, want: false },
            { tag: "chosen two under none", policy: "none", w: 800, h: 600, two: true, want: true },
            { tag: "chosen one under both", policy: "both", w: 800, h: 600, two: false, want: false },
        ]
    }

    function test_policy(data) {
        const s = make({ policy: data.policy, viewportWidth: data.w, viewportHeight: data.h,
                         twoColumns: data.two, hints: autoHints(3) })
        compare(s.useSpreads, data.want)
    }

    // The book's policy and each page's own, in a landscape window: a book
    // that asks for spreads pairs its landscape pages too; a page whose own
    // policy keeps it out of spreads here stands alone.
    function test_policyPairing_data() {
        const wide = { 0: { width: 800, height: 500 }, 1: { width: 800, height: 500 }, 2: { width: 800, height: 500 },
                       3: { width: 800, height: 500 } }
        return [
            { tag: "both pairs landscape pages", policy: "both", own: [], sizes: wide, want: "(– | 0), (1 | 2), (3 | –)" },
            { tag: "landscape pairs landscape pages", policy: "landscape", own: [], sizes: wide,
              want: "(– | 0), (1 | 2), (3 | –)" },
            { tag: "auto leaves landscape pages alone", policy: "auto", own: [], sizes: wide, want: "[0], [1], [2], [3]" },
            { tag: "page of none in a book of both", policy: "both", own: ["", "none", "", ""], sizes: {},
              want: "(– | 0), [1], (2 | 3)" },
            { tag: "page of portrait in a landscape window", policy: "both", own: ["", "", "portrait", ""], sizes: {},
              want: "(– | 0), (1 | –), [2], (3 | –)" },
            { tag: "pages of both in a book of none", policy: "none", own: ["both", "both", "both", "both"], sizes: {},
              want: "(– | 0), (1 | 2), (3 | –)" },
            { tag: "page of auto keeps the landscape rule", policy: "both", own: ["", "auto", "", ""], sizes: wide,
              want: "(– | 0), [1], (2 | 3)" },
        ]
    }

    function test_policyPairing(data) {
        const s = make({ policy: data.policy, pagePolicies: data.own, viewportWidth: 1000, viewportHeight: 700,
                         hints: autoHints(4), sizes: data.sizes })
        compare(written(s.spreads), data.want)
    }

    function test_resizeRebuildsOnlyOnFlip() {
        const s = make({ hints: autoHints(4), viewportWidth: 800, viewportHeight: 600 })
        const spy = createTemporaryObject(spyComponent, testCase, { target: s, signalName: "spreadsChanged" })
        s.viewportWidth = 900
        compare(spy.count, 0)
        s.viewportWidth = 500  // portrait now: single pages
        compare(spy.count, 1)
        compare(s.useSpreads, false)
        s.twoColumns = true
        compare(spy.count, 2)
        s.viewportWidth = 1000
        s.viewportWidth = 400
        compare(spy.count, 2)
    }

    Component { id: spyComponent; SignalSpy {} }

    function test_queries() {
        const s = make({ hints: autoHints(5), direction: "rtl", twoColumns: true,
                         sizes: { 0: { width: 100, height: 150 }, 1: { width: 100, height: 150 },
                                  2: { width: 120, height: 140 } } })
        // (0 | –), (2 | 1), (4 | 3)
        compare(s.spreadIndexOf(0), 0)
        compare(s.spreadIndexOf(3), 2)
        compare(s.spreadIndexOf(5), -1)
        compare(s.pagesOf(1), [1, 2])
        compare(s.pagesOf(-1), [])
        compare(s.pagesOf(3), [])
        compare(s.primaryPage(2), 3)
        compare(s.primaryPage(3), -1)
        compare(s.neighbor(1, 0), 1)
        compare(s.neighbor(2, 1), 3)
        compare(s.neighbor(2, -1), 0)
        compare(s.neighbor(0, -1), -1)
        compare(s.neighbor(4, 1), -1)
        compare(s.neighbor(9, 0), -1)
        compare(s.combinedSize(0), { width: 200, height: 150 })
        compare(s.combinedSize(1), { width: 220, height: 150 })
        compare(s.combinedSize(2), null)
        compare(s.combinedSize(3), null)
        const p = s.placements()
        compare(p[0], { row: 0, column: "left" })
        compare(p[1], { row: 1, column: "right" })
        compare(p[2], { row: 1, column: "left" })
        compare(Object.keys(p).length, 5)
    }

    function test_centreSizeAndEmpty() {
        const s = make({ hints: ["center"], twoColumns: true, sizes: [{ width: 7, height: 9 }] })
        compare(s.combinedSize(0), { width: 7, height: 9 })
        const none = make({})
        compare(none.spreads, [])
        compare(none.spreadIndexOf(0), -1)
        compare(none.neighbor(0, 1), -1)
        compare(none.pagesOf(0), [])
        compare(none.primaryPage(0), -1)
        compare(none.combinedSize(0), null)
        compare(none.placements(), {})
    }

    function test_sizeArrivingRebuilds() {
        const s = make({ hints: autoHints(4), twoColumns: true, coverAlone: false })
        compare(written(s.spreads), "(0 | 1), (2 | 3)")
        compare(s.combinedSize(0), null)
        s.sizes = { 1: { width: 300, height: 200 } }
        compare(written(s.spreads), "(0 | –), [1], (2 | 3)")
    }

    // A plain walk over the spreads, as the queries are defined.
    function walkIndexOf(spreads, page) {
        for (let i = 0; i < spreads.length; ++i) {
            const sp = spreads[i]
            if (sp.left === page || sp.right === page || sp.center === page)
                return i
        }
        return -1
    }

    function test_randomBooksKeepInvariants() {
        let seed = 20261217
        const next = () => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648 }
        const kinds = ["auto", "auto", "auto", "left", "right", "center", "weird"]
        for (let round = 0; round < 60; ++round) {
            const n = Math.floor(next() * 40)
            const hints = []
            const sizes = {}
            for (let i = 0; i < n; ++i) {
                hints.push(kinds[Math.floor(next() * kinds.length)])
                if (next() < 0.7)
                    sizes[i] = next() < 0.2 ? { width: 300, height: 200 } : { width: 200, height: 300 }
            }
            const s = make({ hints: hints, sizes: sizes, twoColumns: next() < 0.8,
                             direction: next() < 0.5 ? "rtl" : "ltr", coverAlone: next() < 0.5 })
            const spreads = s.spreads
            const seen = []
            let last = -1
            for (let i = 0; i < spreads.length; ++i) {
                const pages = s.pagesOf(i)
                verify(pages.length > 0, "no spread is empty")
                verify(pages[0] > last, "spreads follow reading order")
                for (const p of pages) {
                    verify(seen[p] === undefined, "page " + p + " once")
                    seen[p] = true
                }
                last = pages[pages.length - 1]
                const sp = spreads[i]
                if (sp.left !== undefined && sp.right !== undefined) {
                    if (s.direction === "rtl")
                        verify(sp.right < sp.left)
                    else
                        verify(sp.left < sp.right)
                }
            }
            for (let p = 0; p < n; ++p) {
                verify(seen[p], "page " + p + " placed")
                compare(s.spreadIndexOf(p), walkIndexOf(spreads, p))
                const idx = walkIndexOf(spreads, p)
                compare(s.neighbor(p, 1), idx + 1 < spreads.length ? s.pagesOf(idx + 1)[0] : -1)
            }
            compare(s.spreadIndexOf(n), -1)
        }
    }
}
