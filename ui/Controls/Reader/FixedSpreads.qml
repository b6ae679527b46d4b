import QtQml

// Pairs the pages of a book laid out page by page (a fixed-layout book, a
// comic) into spreads: two pages either side of the spine, or one page that
// has the whole spread. A spread is { left, right } (either may be missing)
// or { center }; "left" and "right" are the screen's sides whatever the
// reading direction. Pages are indices in reading order.
//
// Nothing here is kept but the properties: the view gives the pages' sides
// and sizes, the direction and the reading area, and asks its questions.
QtObject {
    id: root

    // One side per page: "left", "right", "center" or "auto".
    property var hints: []
    // Page sizes known so far, by page index (an object or an array of
    // { width, height }); a page without an entry has no known size. A view
    // that learns sizes one by one hands in a new object each time.
    property var sizes: ({})
    property string direction: "ltr"
    property bool coverAlone: true
    // Whether a landscape page without a side of its own has a spread of its
    // own where the book leaves spreads to the reader ("auto"), as a comic's
    // double page does; false: only where no page beside it in the book is
    // landscape too (a double page among single ones), so that a book of
    // landscape pages pairs them as any other.
    property bool landscapeAlone: true
    // "auto"/"landscape", "portrait", "both" or "none".
    property string policy: "auto"
    // Per page, a policy of the page's own ("none", "landscape", "portrait",
    // "both", "auto") over the book's; empty or missing for the book's.
    property var pagePolicies: []
    // The reader's choice: true, false, or null to follow the book.
    property var twoColumns: null
    property real viewportWidth: 0
    property real viewportHeight: 0

    // The reader's choice wins over the book's; the area is read only while
    // the book decides, so resizing under a fixed choice changes nothing.
    readonly property bool useSpreads: twoColumns === true ? true
                                     : twoColumns === false ? false
                                     : wantsSpreads() || _somePageWantsSpreads()
    readonly property var spreads: build(hints, sizes, direction, useSpreads, coverAlone)

    // Page index -> spread index for the current spreads. The comic view
    // asks per page over thousands of pages; the answers are those of a walk
    // over `spreads` from its start (the first spread holding the page).
    readonly property var _spreadOfPage: {
        const index = []
        const list = spreads
        for (let s = 0; s < list.length; ++s) {
            const spread = list[s]
            for (const member of ["left", "right", "center"]) {
                const page = spread[member]
                if (page !== undefined && index[page] === undefined)
                    index[page] = s
            }
        }
        return index
    }

    // Changes only when the area turns, so that the spreads (which read it
    // through each page's policy) are not built again at every resize.
    readonly property bool _landscape: viewportWidth > viewportHeight

    function _policyWants(value) {
        const landscape = _landscape
        switch (value) {
        case "none": return false
        case "both": return true
        case "portrait": return !landscape
        default: return landscape
        }
    }

    function wantsSpreads() {
        return _policyWants(policy)
    }

    function _pagePolicy(page) {
        const own = pagePolicies ? pagePolicies[page] : undefined
        return typeof own === "string" && own !== "" ? own : policy
    }

    function _somePageWantsSpreads() {
        const count = hints ? hints.length : 0
        for (let p = 0; pagePolicies && p < Math.min(count, pagePolicies.length); ++p)
            if (typeof pagePolicies[p] === "string" && pagePolicies[p] !== "" && _policyWants(pagePolicies[p]))
                return true
        return false
    }

    function _sizeOf(sizeList, page) {
        if (sizeList === undefined || sizeList === null)
            return null
        const entry = sizeList[page]
        return entry === undefined || entry === null ? null : entry
    }

    function _isLandscape(sizeList, page) {
        const size = _sizeOf(sizeList, page)
        return size !== null && Number(size.width) > Number(size.height)
    }

    // Whether the page before or after `page` is known to be landscape.
    function _landscapeBeside(sizeList, page, count) {
        return (page > 0 && _isLandscape(sizeList, page - 1))
            || (page + 1 < count && _isLandscape(sizeList, page + 1))
    }

    function build(hintList, sizeList, dir, spreadsOn, cover) {
        const count = hintList ? hintList.length : 0
        const out = []
        if (!spreadsOn) {
            for (let p = 0; p < count; ++p)
                out.push({ center: p })
            return out
        }
        const ltr = dir !== "rtl"
        out.push({})
        const fresh = () => { const s = {}; out.push(s); return s }
        const isEmpty = s => s.left === undefined && s.right === undefined && s.center === undefined
        for (let p = 0; p < count; ++p) {
            const landscape = _isLandscape(sizeList, p)
            let hint = hintList[p]
            // A page whose own policy keeps it out of spreads here stands
            // alone (unless the reader chose two pages); so does a landscape
            // page where the book leaves spreads to the reader ("auto"): one
            // that asks for spreads in this window pairs whatever its shape.
            const own = _pagePolicy(p)
            if (twoColumns !== true && !_policyWants(own))
                hint = "center"
            else if (hint === "auto" && landscape && own === "auto"
                     && (landscapeAlone || !_landscapeBeside(sizeList, p, count)))
                hint = "center"
            let current = out[out.length - 1]
            if (hint === "center") {
                if (isEmpty(current))
                    current.center = p
                else
                    fresh().center = p
            } else if (hint === "left") {
                const taken = current.center !== undefined || current.left !== undefined || (ltr && p > 0)
                if (taken)
                    fresh().left = p
                else
                    current.left = p
            } else if (hint === "right") {
                const taken = current.center !== undefined || current.right !== undefined || (!ltr && p > 0)
                if (taken)
                    fresh().right = p
                else
                    current.right = p
            } else if (ltr) {
                if (current.center !== undefined || current.right !== undefined)
                    fresh().left = p
                else if (current.left !== undefined || (p === 0 && cover))
                    current.right = p
                else
                    current.left = p
            } else {
                if (current.center !== undefined || current.left !== undefined)
                    fresh().right = p
                else if (current.right !== undefined || (p === 0 && cover))
                    current.left = p
                else
                    current.right = p
            }
        }
        return out.filter(s => !isEmpty(s))
    }

    function spreadIndexOf(page) {
        const s = _spreadOfPage[page]
        return s === undefined ? -1 : s
    }

    function placements() {
        const out = {}
        const list = spreads
        for (let s = 0; s < list.length; ++s) {
            for (const member of ["left", "right", "center"]) {
                const page = list[s][member]
                if (page !== undefined)
                    out[page] = { row: s, column: member }
            }
        }
        return out
    }

    function pagesOf(spreadIndex) {
        const spread = spreads[spreadIndex]
        if (spreadIndex < 0 || spread === undefined)
            return []
        if (spread.center !== undefined)
            return [spread.center]
        const pages = []
        if (spread.left !== undefined)
            pages.push(spread.left)
        if (spread.right !== undefined)
            pages.push(spread.right)
        return pages.sort((a, b) => a - b)
    }

    function primaryPage(spreadIndex) {
        const pages = pagesOf(spreadIndex)
        return pages.length > 0 ? pages[0] : -1
    }

    function neighbor(page, step) {
        const s = spreadIndexOf(page)
        return s < 0 ? -1 : primaryPage(s + step)
    }

    function combinedSize(spreadIndex) {
        const spread = spreads[spreadIndex]
        if (spreadIndex < 0 || spread === undefined)
            return null
        if (spread.center !== undefined)
            return _sizeOf(sizes, spread.center)
        const left = spread.left !== undefined ? _sizeOf(sizes, spread.left) : undefined
        const right = spread.right !== undefined ? _sizeOf(sizes, spread.right) : undefined
        if (left === null || right === null)
            return null
        const l = left !== undefined ? left : right
        const r = right !== undefined ? right : left
        return { width: Number(l.width) + Number(r.width),
                 height: Math.max(Number(l.height), Number(r.height)) }
    }
}
