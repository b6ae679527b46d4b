import QtQuick
import Core
import PaperloomDesktop

import "DocViewMath.js" as M

// Chapter sizing and zoom: the zoom of the text or of fixed-layout pages,
// and laying the loaded chapters out again when the view, the zoom or the
// text settings change, debounced by 100 ms. Over a run of such changes the
// first text in view when the run began is held, and the page shown once
// the chapters are laid out again is the one that holds it.
//
// Interface: `zoomPercent`, `fixedZoomMode` (the view's own zoom
// properties are aliases of them), `zoomBy(up)`, `resetScale()`,
// `takeOverFixedZoom()`, `followPageZoom()` (the web view's zoom changed),
// `updateZoomWidthHeightForChapters(textChanged)` (a layout wanted),
// `relayoutNow()`, `holdPlaceInView()`,
// `dropHeldPlace()`, `readerMoved()`, `heldPlace`, `pageLost()`, `layingOut` and `layoutOwed`. It asks the view through
// `relayoutStarting()` (the menu goes) and `flowingPagesToResize()`.
QtObject {
    id: sizing

    required property var controller
    required property var webView
    required property var fixedSpreads
    // Fixed-layout page sizes as measured (page index -> size).
    property var fixedPageSizes: ({})
    property bool scrolledByBook: false
    property bool pageUp: false
    property int chaptersCount: 0
    // A place is being gone to: the layout waits for it.
    property bool navigationPending: false
    // The place read is still to be worked out from the page shown (the
    // reader turned while a chapter was coming in): the layout waits for
    // it, or it would put the view back at the place before the turn.
    property bool placeOwed: false
    // A turn or a scroll is under way, from the press until the pages come
    // to rest: the place it goes to is read only once the page is there,
    // so the layout waits for it, or it would put the view back at the
    // place before the turn.
    property bool turning: false
    property int layoutRunInterval: 0

    property int zoomPercent: 100
    property int fixedZoomMode: Settings.Page_Fit

    property bool textChanged: false
    // The first text in view when a run of layout changes began
    // ({ frameName, index, offset }), and whether it is being taken: the
    // page shown once the chapters are laid out again is the one holding
    // it, however many changes the run has (a window being resized, A+
    // pressed a few times, going to full screen and back).
    property var heldPlace: null
    property bool takingPlace: false
    property int placeGeneration: 0
    property bool postponeLogged: false
    property real appliedZoomFactor: 0
    // Layouts made again because the page did not have the view's size yet.
    property int windowWaits: 0
    // A layout is owed or under way: from the change asked for until the
    // view is put back in the chapters laid out again. Until then the page
    // may show the old layout, or the place of a job that came before it.
    property bool puttingBack: false
    readonly property bool layingOut: layoutTimer.running || puttingBack
    // From a layout asked for until the view is put back in it, however
    // long it waits for chapters or a turn: unlike the timer, which stops
    // for a moment each time the layout is put off, this holds throughout.
    property bool layoutOwed: false

    signal relayoutStarting()
    signal flowingPagesToResize()
    // The page answered where it stands after the view was put back.
    signal pageScrollAnswered(var answer)

    readonly property Timer layoutTimer: Timer {
        objectName: "layoutTimer"
        interval: 100
        repeat: false
        onTriggered: sizing.performUpdateZoomWidthHeightForChapters()
    }
    readonly property Timer placeHoldTimer: Timer {
        interval: layoutRunInterval
        repeat: false
        onTriggered: sizing.dropHeldPlace()
    }

    function bool(value) { return value ? "true" : "false" }

    // The text (or a fixed page) at 100 %, as the zoom buttons reach it.
    function resetScale() {
        takeOverFixedZoom()
        if (zoomPercent === 100)
            return
        zoomPercent = 100
        updateZoomWidthHeightForChapters(false)
    }
    // The page zoomed itself (Ctrl with the wheel, a pinch): a fixed-layout
    // book takes it as its zoom; reflowable text turns it into steps of
    // the text's own zoom.
    function followPageZoom() {
        const zoomFactor = webView.zoomFactor
        if (controller.isFixedLayout) {
            if (Math.abs(zoomFactor - appliedZoomFactor) > 0.0005) {
                appliedZoomFactor = zoomFactor
                zoomPercent = M.clampPercent(Math.round(zoomFactor * 100), M.minFixedZoomPercent)
                fixedZoomMode = Settings.Off
            }
            return
        }
        if (zoomFactor === 1)
            return
        const up = zoomFactor > 1
        webView.zoomFactor = 1
        zoomBy(up)
    }
    function zoomBy(up) {
        takeOverFixedZoom()
        const next = M.zoomStep(zoomPercent, up, M.minPercentFor(controller.isFixedLayout))
        if (next === zoomPercent)
            return
        zoomPercent = next
        updateZoomWidthHeightForChapters(false)
    }
    function takeOverFixedZoom() {
        if (!controller.isFixedLayout || fixedZoomMode === Settings.Off)
            return
        zoomPercent = Math.round(webView.zoomFactor * 100)
        fixedZoomMode = Settings.Off
    }
    function fixedZoomFactor() {
        if (fixedZoomMode === Settings.Off)
            return zoomPercent / 100
        const page = Math.max(0, controller.readingPosition.chapterIndex)
        const spreadIndex = fixedSpreads.spreadIndexOf(page)
        let size = spreadIndex === -1 ? null : fixedSpreads.combinedSize(spreadIndex)
        let pages = spreadIndex === -1 ? 1 : Math.max(1, fixedSpreads.pagesOf(spreadIndex).length)
        if (!size) {
            const keys = Object.keys(fixedPageSizes).map(Number).sort((a, b) => a - b)
            if (keys.length > 0) {
                const first = fixedPageSizes[keys[0]]
                size = { width: first.width * (fixedSpreads.useSpreads ? 2 : 1), height: first.height }
            }
        }
        const mode = M.fittedZoomMode(fixedZoomMode, scrolledByBook,
                                      controller.isVerticalScrollingEnabled, size, webView.width, webView.height)
        return M.fixedZoom(mode, zoomPercent, size, pages, webView.width, webView.height,
                           webView.zoomFactor)
    }
    // The layout at once, without waiting for further changes.
    function relayoutNow() {
        layoutOwed = true
        layoutTimer.stop()
        performUpdateZoomWidthHeightForChapters()
    }
    function updateZoomWidthHeightForChapters(textChanged) {
        if (textChanged)
            sizing.textChanged = true
        holdPlaceInView()
        layoutOwed = true
        layoutTimer.restart()
    }
    // Takes the first text in view, unless a run of changes holds one
    // already. The job runs before any that lays the chapters out again,
    // so it reads the page as the reader saw it.
    function holdPlaceInView() {
        if (heldPlace !== null || takingPlace) {
            placeHoldTimer.stop()
            return
        }
        if (controller.isFixedLayout || !pageUp
                || controller.loadedChaptersMetaInfo.length === 0)
            return
        takingPlace = true
        const generation = placeGeneration
        controller.postJsJob("", "firstTextInView();", function (answer) {
            if (generation !== placeGeneration)
                return
            takingPlace = false
            const index = answer ? controller.indexForFrameName(answer.frameName) : -1
            if (index >= 0 && typeof answer.offset === "number" && answer.offset >= 0)
                heldPlace = { frameName: answer.frameName, index: index, offset: answer.offset,
                              inset: typeof answer.inset === "number" && isFinite(answer.inset) ? answer.inset : 0 }
            else
                console.log("No text in view to keep over the new layout:", JSON.stringify(answer))
        })
    }
    // The reader moved, or went elsewhere: what was in view is no longer
    // the place to come back to.
    function dropHeldPlace() {
        placeHoldTimer.stop()
        ++placeGeneration
        heldPlace = null
        takingPlace = false
    }
    // The reader moved (a turn came to rest, a scroll): the text held is no
    // longer the place to come back to. Where the layout is still owed
    // (the window took another size while the pages slid to the page
    // turned to), the text first in view there is held instead, before the
    // chapters are laid out again: else the view would be put back by the
    // place read, and the next change of the run would keep the first text
    // of the page shown in between, which in a narrower window begins on
    // the page before the one turned to.
    function readerMoved() {
        dropHeldPlace()
        if (layoutOwed && !puttingBack)
            holdPlaceInView()
    }
    // The page went with the jobs that were putting the view back: the
    // chapters are laid out afresh when it comes back.
    function pageLost() {
        dropHeldPlace()
        puttingBack = false
        layoutOwed = false
        windowWaits = 0
    }
    // With a run length set, a run of changes ends that long after the
    // view is put back with no further change asked for meanwhile: from
    // then on the page shown is what the reader has before them, and its
    // first text is the one to keep at the next change.
    function releaseHeldPlace() {
        puttingBack = false
        if (layoutTimer.running)
            return
        layoutOwed = false
        if (layoutRunInterval > 0)
            placeHoldTimer.restart()
    }
    function performUpdateZoomWidthHeightForChapters() {
        sizing.relayoutStarting()
        const entries = controller.loadedChaptersMetaInfo
        if (controller.isFixedLayout) {
            layoutOwed = false
            dropHeldPlace()
            sizing.flowingPagesToResize()
            const zoom = fixedZoomFactor()
            if (Math.abs(zoom - webView.zoomFactor) > 0.0005) {
                appliedZoomFactor = zoom
                webView.zoomFactor = zoom
                for (let i = 0; i < entries.length; ++i)
                    controller.setupHighlightsForChapter(entries[i].index, entries[i].name, chaptersCount)
            }
            return
        }
        if (controller.hasNotReadyChapters() || navigationPending || placeOwed || turning) {
            if (!postponeLogged)
                console.log("updateZoomInViewAndResize: chapters loading, a place being gone to or a turn under way, postponing zoom/height update")
            postponeLogged = true
            layoutTimer.restart()
            return
        }
        postponeLogged = false
        if (entries.length === 0) {
            console.log("updateZoomInViewAndResize: no frames to update, cannot update zoom and height")
            dropHeldPlace()
            puttingBack = false
            layoutOwed = false
            return
        }
        const names = entries.map(e => e.name)
        const changedText = sizing.textChanged
        sizing.textChanged = false
        controller.scrollingInProgress = true
        puttingBack = true
        const options = {
            frameNames: names,
            zoomFactor: (zoomPercent / 100).toFixed(2),
            screenWidth: controller.zoomAdjustedWidth,
            screenHeight: controller.zoomAdjustedHeight,
            textColumnWidth: controller.textColumnWidth,
            isFixedLayout: controller.isFixedLayout,
            isReflowableLayoutPaginatedMode: controller.isReflowableLayoutPaginatedMode,
            textChanged: changedText
        }
        controller.postJsJob("", "updateZoomAndHeightForFrames(" + JSON.stringify(options) + ");",
                             function (result) {
            // Putting the view back may take further page jobs; they hold
            // the scrolling flag themselves until the page is shown.
            controller.scrollingInProgress = false
            takeSizesAndPutBack(result)
            const now = controller.loadedChaptersMetaInfo
            for (let i = 0; i < now.length; ++i)
                controller.setupHighlightsForChapter(now[i].index, now[i].name, chaptersCount)
        })
    }
    function takeSizesAndPutBack(result) {
        if (!result || !result.updatedFramesHeights || result.totalHeight === 0) {
            console.log("updateZoomInViewAndResize: could not update zoom and height for frames, result: "
                        + JSON.stringify(result))
            releaseHeldPlace()
            return
        }
        // The page laid the chapters out in a window of another size than
        // the view's: its new size had not reached it yet. Put back now, a
        // chapter read across from its right end would be put where that
        // end was in the old window, a little off it in the new one (the
        // page's scroll counts from the left). Laid out again once the size
        // is there, within some two seconds.
        if (M.pageWindowBehind(result, controller.zoomAdjustedWidth, controller.zoomAdjustedHeight)
                && windowWaits < 20) {
            ++windowWaits
            layoutTimer.restart()
            return
        }
        windowWaits = 0
        const entries = controller.loadedChaptersMetaInfo
        let changed = false
        // The page answers with one { name, height, width, across,
        // rightToLeft } per chapter laid out. Every chapter's new size is taken, those before the
        // place read too: the place's scroll offset is their sum.
        const updated = result.updatedFramesHeights
        console.log("Chapters laid out again:", updated.map(u => u ? u.name + " " + u.width + "x" + u.height : u).join(", "))
        for (let i = 0; i < updated.length; ++i) {
            const size = updated[i]
            const entry = size ? entries.find(e => e.name === size.name) : undefined
            if (!entry) {
                console.log("updateZoomInViewAndResize: could not find chapter for frame name: "
                            + (size ? size.name : size))
                continue
            }
            entry.height = Number(size.height)
            entry.width = Number(size.width)
            entry.readsAcross = size.across === true
            entry.readsRightToLeft = size.rightToLeft === true
            changed = true
        }
        if (changed)
            controller.triggerLoadedChaptersMetaInfoRefresh()
        const position = controller.readingPosition
        // The text first in view before the change is on the page shown
        // after it: its share of its chapter is measured in the chapter
        // as laid out now.
        const held = heldPlace
        const heldEntry = held ? entries.find(e => e.name === held.frameName && e.index === held.index) : undefined
        if (heldEntry) {
            controller.scrollingInProgress = true
            controller.postJsJob("", "findPositionOfOffset(" + JSON.stringify(held.frameName) + ", "
                                     + JSON.stringify(String(held.offset)) + ");", function (answer) {
                controller.scrollingInProgress = false
                const share = typeof answer === "number" && isFinite(answer) && answer >= 0 ? answer : undefined
                if (share !== undefined) {
                    putBackAt(share, held.index, held.frameName, held.inset)
                    return
                }
                console.log("The text in view could not be found in its chapter again:", held.offset)
                putBackAtPlaceRead()
            })
            return
        }
        putBackAtPlaceRead()
    }
    // The place read: the first text of the page the reader turned to,
    // measured again in the laid-out chapter.
    function putBackAtPlaceRead() {
        const position = controller.readingPosition
        const cfi = position.cfi
        const name = position.chapterName
        // Scrolled, a chapter read across (a picture scroll) is put back at
        // the share across it the place read is: its CFI names no more than
        // its document when no text is at the window's edge, whose share is
        // measured against the chapter's size as it was before the change,
        // and put the scroll a little way off its start each time.
        const entry = controller.loadedChaptersMetaInfo.find(e => e.index === position.chapterIndex)
        if (entry && M.readsAcross(entry, controller.isReflowableLayoutPaginatedMode)) {
            putBackAt(undefined)
            return
        }
        if (cfi !== "" && name !== "") {
            controller.scrollingInProgress = true
            controller.postJsJob(name, "Paperloom.CFI.getPositionForCFI(" + JSON.stringify(cfi) + ");",
                                 function (answer) {
                controller.scrollingInProgress = false
                const share = typeof answer === "number" && isFinite(answer) && answer >= 0 ? answer : undefined
                if (share === undefined)
                    console.log("The place read could not be found in its chapter again, keeping its share")
                putBackAt(share)
            })
            return
        }
        putBackAt(undefined)
    }
    // Shows the page holding a share of a chapter (the reading position's
    // chapter unless another is named); without a share, the reading
    // position's own share of it. In a chapter read across, the place is
    // shown `inset` pixels into the window from the end it is read from.
    function putBackAt(shareOfPlace, chapterIndex, chapterName, inset) {
        const position = controller.readingPosition
        const index = chapterIndex === undefined ? position.chapterIndex : chapterIndex
        const name = chapterName === undefined ? position.chapterName : chapterName
        const shown = controller.onscreenChaptersMetaInfo(controller.loadedChaptersMetaInfo)
        const s = M.restoredScroll(shown, index, position.pagePositionInBook, chaptersCount,
                                   controller.zoomAdjustedWidth,
                                   controller.isReflowableLayoutPaginatedMode, shareOfPlace)
        const across = M.restoredShareAcross(shown, index, position.pagePositionInBook, chaptersCount,
                                             controller.zoomAdjustedWidth,
                                             controller.isReflowableLayoutPaginatedMode, shareOfPlace)
        if (s === null) {
            console.log("Chapter was not loaded yet. Postpone scrolling, chapterIndex:", index)
            releaseHeldPlace()
            return
        }
        if (name === "") {
            releaseHeldPlace()
            return
        }
        controller.scrollingInProgress = true
        controller.postJsJob("", "restoreScrollPositionForReflowable(" + JSON.stringify(name)
                                 + ", " + s + ", " + bool(controller.isReflowableLayoutPaginatedMode) + ", "
                                 + across + ", " + (inset || 0) + ");",
                                 function (answer) {
            controller.scrollingInProgress = false
            sizing.pageScrollAnswered(answer)
            releaseHeldPlace()
        })
    }
}
