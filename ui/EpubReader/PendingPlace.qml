import QtQuick
import EpubReader

import "DocViewMath.js" as M

// The place being gone to: kept while its chapter loads and gone to once
// the chapter is measured; a place asked for meanwhile waits (the latest
// one) and is gone to once the chapters are in, so that no jump is lost
// and the loaded set never has a gap. Also the reading position tried
// again while a chapter on screen is still being laid out.
//
// Interface: `pendingChapterIndex` (-1: none), `placing` (a place taken
// is being gone to), `queuedLoad`, `set(...)`,
// `clear()`, `take(index)` (the place pending for a chapter, now no longer
// pending), `queue(...)`, `runQueuedLoad()`, `applyPendingPosition(index,
// place)`, `show(...)` (go to a place now, or once the chapters are in),
// `retryReadingPosition()`, `calculateReadingPositionNow()`,
// `settleOwedPlace()` (a chapter is in).
// `placeAsked()` tells the view that the reader went elsewhere.
QtObject {
    id: pending

    required property var controller
    // The chapter loading, which shows the chapters of a place.
    required property var loading
    property int chaptersCount: 0

    property int pendingChapterIndex: -1
    // A place taken is being gone to: the page is asked where it is, then
    // scrolled there.
    property bool placing: false
    // A place is pending or being gone to.
    readonly property bool goingToPlace: pendingChapterIndex !== -1 || placing
    property real pendingPositionInBook: 0
    property string pendingCfi: ""
    property string pendingFragmentId: ""
    property int pendingStartOffset: -1
    // A jump asked for while chapters load waits here and runs once they are in.
    property var queuedLoad: null
    property int retryAttempts: 0
    // The tries ran out while a chapter was still coming in (a long one,
    // on a busy machine): the place read is reckoned once the chapters are.
    property bool placeOwed: false

    signal placeAsked()

    readonly property Timer retryTimer: Timer {
        interval: 200
        repeat: false
        onTriggered: {
            if (pending.canReckon()) {
                pending.calculateReadingPositionNow()
                return
            }
            pending.retryAttempts += 1
            if (pending.retryAttempts < 50)
                restart()
            else
                pending.placeOwed = pending.controller.hasNotReadyChapters()
        }
    }
    // The place read can be worked out where the page is now.
    function canReckon() {
        return !controller.hasNotReadyChapters() && pendingChapterIndex === -1 && !controller.scrollingInProgress
               && controller.readingPosition.calculateReadingPosition(controller.scrollPositionX,
                                                                      controller.scrollPositionY).chapterIndex !== -1
    }
    // A chapter is in: the place read owed since the tries ran out, if the
    // chapters are all in now.
    function settleOwedPlace() {
        if (placeOwed && canReckon())
            calculateReadingPositionNow()
    }

    function bool(value) { return value ? "true" : "false" }

    function clear() {
        pendingChapterIndex = -1
        pendingPositionInBook = 0
        pendingCfi = ""
        pendingFragmentId = ""
        pendingStartOffset = -1
    }
    function set(index, positionInBook, cfi, fragmentId, startOffset) {
        placeAsked()
        pendingPositionInBook = positionInBook
        pendingCfi = cfi || ""
        pendingFragmentId = fragmentId || ""
        pendingStartOffset = startOffset === undefined ? -1 : startOffset
        pendingChapterIndex = index
    }
    // The place pending for the chapter, taken: null when none is.
    function take(index) {
        if (pendingChapterIndex !== index)
            return null
        const place = { positionInBook: pendingPositionInBook, cfi: pendingCfi,
                        fragmentId: pendingFragmentId, startOffset: pendingStartOffset }
        clear()
        return place
    }
    // Forgets the place pending and the one waiting (and the one being
    // gone to: what was asked of the page went with it).
    function forget() {
        clear()
        queuedLoad = null
        placing = false
    }
    function queue(index, positionInBook, cfi, fragmentId, startOffset, viaController) {
        queuedLoad = { index: index, positionInBook: positionInBook, cfi: cfi, fragmentId: fragmentId,
                       startOffset: startOffset }
        if (viaController)
            queuedLoad.viaController = true
    }
    // A request made while chapters load is kept (the latest one) and run
    // once they are in, so the loaded set never has a gap.
    function runQueuedLoad() {
        if (queuedLoad === null || pendingChapterIndex !== -1 || controller.hasNotReadyChapters())
            return
        const next = queuedLoad
        queuedLoad = null
        pending.queuedLoadLater.next = next
        pending.queuedLoadLater.restart()
    }
    // The queued load runs on the next turn by a timer of the view's own,
    // not Qt.callLater: a view on its way out loads nothing.
    property Timer queuedLoadLater: Timer {
        property var next: null
        interval: 0
        onTriggered: {
            const next = pending.queuedLoadLater.next
            if (next.viaController)
                pending.controller.ensureChapterVisible(next.index, next.positionInBook, next.cfi, next.fragmentId,
                                                        next.startOffset)
            else
                pending.loading.unloadAllChaptersAndLoadNeeded(next.index, next.positionInBook, next.cfi,
                                                               next.fragmentId, next.startOffset)
        }
    }
    // A place asked for while chapters load is kept and gone to once
    // they are in, rather than lost.
    function show(chapterIndex, positionInBook, cfi, fragmentId, startOffset) {
        if (pendingChapterIndex !== -1 || controller.hasNotReadyChapters()) {
            queue(chapterIndex, positionInBook, cfi, fragmentId, startOffset, true)
            return
        }
        controller.ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
    }
    // At the page's scroll, or at `scrolled` ({ scrollX, scrollY, and the
    // page's window width }), where the page answers it has just scrolled
    // to before it reports it.
    function calculateReadingPositionNow(scrolled) {
        const known = scrolled && isFinite(scrolled.scrollX) && isFinite(scrolled.scrollY)
        const x = known ? scrolled.scrollX : controller.scrollPositionX
        const y = known ? scrolled.scrollY : controller.scrollPositionY
        placeOwed = false
        controller.readingPosition.calculateAndUpdateReadingPosition(x, y, known ? Number(scrolled.width) : 0)
    }
    function retryReadingPosition() {
        retryAttempts = 0
        placeOwed = false
        retryTimer.restart()
    }
    // Where the chapter starts in the page, with its entry: null when it is
    // not loaded.
    function chapterStart(index) {
        const entries = controller.onscreenChaptersMetaInfo(controller.loadedChaptersMetaInfo)
        let x = 0
        let y = 0
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].index === index)
                return { x: x, y: y, entry: entries[i] }
            if (!entries[i].ready)
                console.log("chapter before the one gone to is not ready:", entries[i].index)
            x += entries[i].width
            y += entries[i].height
        }
        return null
    }
    function applyPendingPosition(index, place) {
        const paged = controller.isReflowableLayoutPaginatedMode
        const start = chapterStart(index)
        if (start === null) {
            console.log("Could not find chapter with index: " + index)
            runQueuedLoad()
            return
        }
        const name = start.entry.name
        // Until the page is there, a turn waits: made while the place is
        // looked up, the scroll to it would undo it.
        placing = true
        const go = function (r, atPageStart) {
            placing = false
            // Measured now: while the place was looked up in the page, a
            // chapter may have been put before this one.
            const now = chapterStart(index) || start
            const target = M.shareTarget(now.x, now.y, M.finiteShare(r), now.entry.width, now.entry.height,
                                         controller.zoomAdjustedWidth, paged, atPageStart)
            if (paged && Math.abs(target.x - controller.scrollPositionX) <= 1) {
                console.log("The page to go to is shown already, no need to navigate")
                calculateReadingPositionNow()
                // Nor will a scroll report come for it (the page's came
                // while the chapter loaded). A chapter shown as the notice
                // that it is too large, the page brought back around it,
                // has the chapters beside it loaded now, as after a move:
                // the book reads on from it. Not so a chapter as it is
                // first shown, which may still be the one the watch ends
                // the page for: loaded beside it, a plain chapter would be
                // blamed with it, and it tried and drawn again alone.
                if (loading.book.shownAsTooLarge(index))
                    loading.loadOrUnloadChapters()
                runQueuedLoad()
                return
            }
            // A chapter wider than the window is shown from the end it is
            // read from (the page works out where across that is).
            const across = !paged && now.entry.width > controller.zoomAdjustedWidth + 1
            if (paged || across || target.y !== controller.scrollPositionY) {
                controller.scrollingInProgress = true
                placing = true
                controller.postJsJob("", "scrollOrTurnPage(" + target.x + ", " + target.y + ", "
                                     + bool(paged) + ");", function (scrolled) {
                    placing = false
                    controller.scrollingInProgress = false
                    loading.takePageScroll(scrolled)
                    calculateReadingPositionNow(scrolled)
                    runQueuedLoad()
                })
                return
            }
            calculateReadingPositionNow()
            loading.loadOrUnloadChapters()
            runQueuedLoad()
        }
        const byPosition = function () {
            if (place.positionInBook < 0)
                go(0, true)
            else
                go(controller.readingPosition.calculateRatioInChapterFromPositionInBook(
                       index, place.positionInBook, chaptersCount), true)
        }
        if (place.cfi !== "") {
            controller.postJsJob(name, "Paperloom.CFI.getPositionForCFI(" + JSON.stringify(place.cfi) + ");",
                                 function (answer) {
                if (typeof answer === "number" && isFinite(answer))
                    go(answer, false)
                else
                    byPosition()
            })
        } else if (place.fragmentId !== "") {
            controller.postJsJob("", "findPositionOfFragmentId(" + JSON.stringify(name) + ", "
                                 + JSON.stringify(place.fragmentId) + ");", answer => go(answer, false))
        } else if (place.startOffset !== -1) {
            controller.postJsJob("", "findPositionOfOffset(" + JSON.stringify(name) + ", "
                                 + JSON.stringify(String(place.startOffset)) + ");",
                                 answer => go(answer, false))
        } else {
            byPosition()
        }
    }
}
