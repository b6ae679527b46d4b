import QtQuick
import PaperloomDesktop
import EpubReader
import "DocViewMath.js" as M

// Fixed-layout pages: the spreads shown in pages (the pages around them
// loaded out of sight), spread rows when scrolled, pages whose text flows
// in screens of their own, the sizes the pages report, and the slide from
// spread to spread.
//
// Interface: `loadSpread(index)`, `pagesAround(index)`, `showFixedSpread()`,
// `refreshFixedSpread()`, `sendFixedSpreadRows()`, `applySpreadRowHeights()`,
// `spreadRowPages()`, `noteFixedPageSize(index, size)`,
// `noteFlowingPage(index)`, `flowingPageSize(index)`, `flowPage(index, name)`,
// `resizeFlowingPages()`, `forgetUnloadedFlowingPlaces()`, `canTurnWithin(step)`, `turnWithin(step)`,
// `arriveAtFlowingPage(page, step)`, `pagePainted()`, and for the slide
// `canSlide(side)`, `slideStarted()`, `showFixedNeighbor(side)`,
// `slideFinished()`, `updateFixedReadingPosition()`; state read by the view:
// `fixedPageSizes`, `flowingPages`, `fixedShownPages`, `fixedViewPage`,
// `fixedSpreadRowsActive`, `fixedSpreadWide`.
QtObject {
    id: fixed

    required property var controller
    required property var webView
    required property var fixedSpreads
    required property var fixedSlide
    // The window whose frames are counted once the page reports a spread
    // painted.
    property var window: null
    // The parts it works with, handed in by the view.
    required property var loading
    required property var pending
    required property var sizing
    property int chaptersCount: 0
    property bool ready: false
    property int fixedZoomMode: 0

    // Pages whose text flows (page index -> true): a part the book marks
    // as reflowable, or a page with no size of its own.
    property var flowingPages: ({})
    // Where the text of each page that flows stands, page index ->
    // { page, pages } (its screens, from 0), and the page that flows to
    // show at its last screen once it is laid out (come to by turning
    // back).
    property var flowingPlaces: ({})
    property int flowingArriveAtEnd: -1
    property var fixedPageSizes: ({})
    property var fixedShownPages: []
    property string shownSpreadRows: "null"
    readonly property bool fixedSpreadRowsActive: controller.isFixedLayout
                                                  && controller.isVerticalScrollingEnabled
                                                  && fixedSpreads.useSpreads
    property int fixedSlideOrigin: 0
    property bool fixedSlideWaiting: false
    property int fixedViewPage: -1
    property int fixedFramesToDrawn: 0

    readonly property Connections frames: Connections {
        target: fixed.window
        enabled: fixed.fixedFramesToDrawn > 0
        function onFrameSwapped() {
            fixed.fixedFramesToDrawn -= 1
            if (fixed.fixedFramesToDrawn <= 0) {
                fixed.fixedFramesToDrawn = 0
                fixed.fixedSlide.shown()
            }
        }
    }

    // The spread of the page, and the ones around it out of sight.
    function loadSpread(index) {
        const spreadIndex = fixedSpreads.spreadIndexOf(index)
        fixedShownPages = spreadIndex === -1 ? [index] : fixedSpreads.pagesOf(spreadIndex)
        for (let i = 0; i < fixedShownPages.length; ++i)
            if (!loading.isLoaded(fixedShownPages[i]))
                loading.loadChapterIndex(fixedShownPages[i], EpubCppController.TypeOfChapterLoading.Paginated, false)
        showFixedSpread()
        const around = pagesAround(index)
        for (let j = 0; j < around.length; ++j) {
            const page = around[j]
            if (page >= 0 && page < chaptersCount && !loading.isLoaded(page))
                loading.loadChapterIndex(page, EpubCppController.TypeOfChapterLoading.Paginated, true)
        }
    }
    // The page reports the spread painted: it is shown once the window has
    // drawn it.
    function pagePainted() { fixedFramesToDrawn = 2 }
    function canSlide(side) {
        return fixedSpreads.neighbor(fixedOrigin(), fixedStepTowards(side)) !== -1
    }
    function slideStarted() {
        fixedSlideOrigin = fixedViewPage !== -1 ? fixedViewPage : Math.max(0, controller.readingPosition.chapterIndex)
    }
    function slideFinished() {
        fixedSlideWaiting = false
        fixedViewPage = -1
    }
    // A page let go is laid out anew when it comes back.
    function forgetUnloadedFlowingPlaces() {
        const kept = {}
        for (const key of Object.keys(flowingPlaces))
            if (loading.isLoaded(Number(key)))
                kept[key] = flowingPlaces[key]
        flowingPlaces = kept
    }
    function setFlowingPlace(index, place) {
        const copy = Object.assign({}, flowingPlaces)
        if (place && Number(place.pages) > 0)
            copy[index] = { page: Number(place.page) || 0, pages: Number(place.pages) }
        else
            delete copy[index]
        flowingPlaces = copy
    }
    // Lays the text of a page that flows out in screens of its frame.
    function flowPage(index, name) {
        controller.postJsJob(name, "Paperloom.Fixed.flow();", function (place) {
            if (index === flowingArriveAtEnd) {
                flowingArriveAtEnd = -1
                showFlowingScreen(index, -1)
                return
            }
            setFlowingPlace(index, place)
        })
    }
    function showFlowingScreen(index, screen) {
        controller.postJsJob(controller.frameNameFromIndex(index),
                             "Paperloom.Fixed.showWithin(" + Number(screen) + ");",
                             place => setFlowingPlace(index, place))
    }
    // Whether a turn by `step` stays within the page read: text that
    // flows, with a screen that way.
    function canTurnWithin(step) {
        if (!controller.isFixedLayoutPaginatedMode || fixedSlide.sliding)
            return false
        const place = flowingPlaces[controller.readingPosition.chapterIndex]
        return !!place && place.page + step >= 0 && place.page + step < place.pages
    }
    function turnWithin(step) {
        const index = controller.readingPosition.chapterIndex
        const place = flowingPlaces[index]
        // Taken at once, so that a key held down turns screen by screen.
        setFlowingPlace(index, { page: place.page + step, pages: place.pages })
        controller.postJsJob(controller.frameNameFromIndex(index),
                             "Paperloom.Fixed.turnWithin(" + Number(step) + ");",
                             answer => { if (answer) setFlowingPlace(index, answer) })
    }
    // Text that flows is come to at its start going on, at its end going
    // back.
    function arriveAtFlowingPage(page, step) {
        if (flowingPages[page] !== true)
            return
        if (flowingPlaces[page])
            showFlowingScreen(page, step < 0 ? -1 : 0)
        else if (step < 0)
            flowingArriveAtEnd = page
    }
    function noteFlowingPage(index) {
        if (flowingPages[index] === true)
            return
        const copy = Object.assign({}, flowingPages)
        copy[index] = true
        flowingPages = copy
    }
    // A page whose text flows is as large as the reading area, or, on its
    // side of a spread of two, as the page beside it.
    function flowingPageSize(index) {
        const view = { width: webView.width, height: webView.height }
        const spreadIndex = fixedSpreads.useSpreads ? fixedSpreads.spreadIndexOf(index) : -1
        const pages = spreadIndex === -1 ? [index] : fixedSpreads.pagesOf(spreadIndex)
        const other = pages.length === 2 ? pages[pages[0] === index ? 1 : 0] : -1
        const beside = other === -1 || flowingPages[other] === true ? null : fixedSpreads.sizes[other]
        return M.flowingPageSize(view, other !== -1, beside || null)
    }
    // Pages whose text flows follow the reading area: after it changes
    // size, so do they.
    function resizeFlowingPages() {
        const entries = controller.loadedChaptersMetaInfo
        if (!(webView.width > 0 && webView.height > 0))
            return
        let sizes = null
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i]
            if (flowingPages[entry.index] !== true || !entry.ready)
                continue
            const size = flowingPageSize(entry.index)
            const width = size.width
            const height = size.height
            if (entry.width === width && entry.height === height)
                continue
            entry.width = width
            entry.height = height
            sizes = sizes || Object.assign({}, fixedPageSizes)
            sizes[entry.index] = { width: width, height: height }
            const options = { frameName: entry.name, width: width, height: height,
                              isReflowableLayoutPaginatedMode: false, isBeforeInPaginatedMode: false,
                              isLoadingAtTop: false }
            const index = entry.index
            const name = entry.name
            controller.postJsJob("", "setSizeForFrame(" + JSON.stringify(options) + ");",
                                 () => flowPage(index, name))
        }
        if (sizes) {
            fixedPageSizes = sizes
            controller.triggerLoadedChaptersMetaInfoRefresh()
        }
    }
    function noteFixedPageSize(chapterIndex, size) {
        const width = Number(size.width)
        const height = Number(size.height)
        if (!(width > 0 && height > 0))
            return
        const first = Object.keys(fixedPageSizes).length === 0
        const copy = Object.assign({}, fixedPageSizes)
        copy[chapterIndex] = { width: width, height: height }
        fixedPageSizes = copy
        if (fixedZoomMode !== Settings.Off
                && (first || chapterIndex === controller.readingPosition.chapterIndex)) {
            sizing.relayoutNow()
        }
    }
    function pagesAround(index) {
        const spreadIndex = fixedSpreads.spreadIndexOf(index)
        if (spreadIndex === -1)
            return [index - 1, index, index + 1]
        let pages = []
        for (let s = spreadIndex - 1; s <= spreadIndex + 1; ++s)
            if (s >= 0 && s < fixedSpreads.spreads.length)
                pages = pages.concat(fixedSpreads.pagesOf(s))
        return pages
    }
    function showFixedSpread() {
        if (!controller.isFixedLayoutPaginatedMode || fixedShownPages.length === 0)
            return
        const first = fixedShownPages[0]
        const spreadIndex = fixedSpreads.spreadIndexOf(first)
        const spread = spreadIndex === -1 ? { center: first } : fixedSpreads.spreads[spreadIndex]
        const nameOf = page => page === undefined || page === null || page < 0
                               ? null : controller.frameNameFromIndex(page)
        const frames = { left: nameOf(spread.left), right: nameOf(spread.right), center: nameOf(spread.center) }
        controller.postJsJob("", "showFixedSpread(" + JSON.stringify(frames) + ");", function (answer) {
            const shown = answer || {}
            const entries = controller.loadedChaptersMetaInfo
            for (let i = 0; i < entries.length; ++i)
                entries[i].isOffscreen = shown[entries[i].name] !== false
            controller.triggerLoadedChaptersMetaInfoRefresh()
            updateFixedReadingPosition()
            fixedSpreadShown()
        })
    }
    function spreadRowPages() {
        const rows = {}
        for (let s = 0; s < fixedSpreads.spreads.length; ++s) {
            const pages = fixedSpreads.pagesOf(s)
            for (let i = 0; i < pages.length; ++i)
                rows[pages[i]] = pages[0]
        }
        return rows
    }
    function sendFixedSpreadRows() {
        const placements = fixedSpreadRowsActive ? fixedSpreads.placements() : null
        shownSpreadRows = JSON.stringify(placements)
        let rows = null
        if (placements) {
            rows = {}
            for (const page in placements)
                rows[controller.frameNameFromIndex(Number(page))] = placements[page]
        }
        controller.postJsJob("", "setFixedSpreadRows(" + JSON.stringify(rows) + ");")
    }
    function applySpreadRowHeights() {
        if (!fixedSpreadRowsActive)
            return
        const entries = controller.loadedChaptersMetaInfo
        for (let s = 0; s < fixedSpreads.spreads.length; ++s) {
            const pages = fixedSpreads.pagesOf(s)
            if (pages.length < 2)
                continue
            const loaded = entries.filter(e => pages.indexOf(e.index) !== -1)
            if (loaded.length === 0)
                continue
            let tallest = 0
            for (let i = 0; i < loaded.length; ++i) {
                const size = fixedPageSizes[loaded[i].index]
                tallest = Math.max(tallest, size ? size.height : 0)
            }
            loaded.sort((a, b) => a.index - b.index)
            if (tallest > 0)
                loaded[0].height = tallest
            for (let j = 1; j < loaded.length; ++j)
                loaded[j].height = 0
        }
    }
    function refreshFixedSpread() {
        if (!controller.isFixedLayout || !ready || controller.loadedChaptersMetaInfo.length === 0)
            return
        const position = controller.readingPosition
        if (controller.isFixedLayoutPaginatedMode) {
            // The spread shown (or coming, after a jump) holds the page to
            // keep: the reading position follows a jump only once its
            // pages are in, and going by it meanwhile would undo the jump.
            let page = Math.max(0, position.chapterIndex)
            if (fixedShownPages.length > 0 && fixedShownPages.indexOf(page) === -1)
                page = fixedShownPages[0]
            const spreadIndex = fixedSpreads.spreadIndexOf(page)
            const pages = spreadIndex === -1 ? [page] : fixedSpreads.pagesOf(spreadIndex)
            if (JSON.stringify(pages) !== JSON.stringify(fixedShownPages))
                loading.unloadAllChaptersAndLoadNeeded(page, -1, "", "", -1)
            else
                sizing.updateZoomWidthHeightForChapters(false)
        } else if (shownSpreadRows !== JSON.stringify(fixedSpreadRowsActive ? fixedSpreads.placements() : null)) {
            loading.unloadAllChaptersAndLoadNeeded(Math.max(0, position.chapterIndex), -1, "", "", -1)
        }
    }
    function updateFixedReadingPosition() {
        if (!fixedSlide.provisional)
            pending.calculateReadingPositionNow()
    }
    function fixedSpreadShown() {
        if (!fixedSlideWaiting)
            return
        const entries = controller.loadedChaptersMetaInfo
        for (let i = 0; i < fixedShownPages.length; ++i) {
            const entry = entries.find(e => e.index === fixedShownPages[i])
            if (!entry || !entry.ready)
                return
        }
        fixedSlideWaiting = false
        controller.postJsJob("", "afterNextPaint();")
    }
    function fixedStepTowards(side) { return (side === "left") !== controller.isRtl ? -1 : 1 }
    function fixedOrigin() {
        return fixedSlide.sliding ? fixedSlideOrigin : Math.max(0, controller.readingPosition.chapterIndex)
    }
    function showFixedNeighbor(side) {
        const origin = fixedOrigin()
        const page = side === "" ? origin : fixedSpreads.neighbor(origin, fixedStepTowards(side))
        if (page === -1) {
            fixedSlide.shown()
            return
        }
        if (side !== "")
            arriveAtFlowingPage(page, fixedStepTowards(side))
        fixedViewPage = page
        fixedSlideWaiting = true
        loading.unloadAllChaptersAndLoadNeeded(page, page / Math.max(1, chaptersCount), "", "", -1)
    }
    readonly property bool fixedSpreadWide: {
        if (!controller.isFixedLayout)
            return false
        const entry = controller.loadedChaptersMetaInfo.find(
            e => e.index === controller.readingPosition.chapterIndex)
        return !!entry && entry.ready && entry.width > controller.zoomAdjustedWidth + 3
    }
}
