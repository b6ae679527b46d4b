import QtQuick
import EpubReader

import "DocViewMath.js" as M
import "ReadingMath.js" as ReadingMath

// Chapter loading and unloading: the record of the chapters in the page
// (the controller's meta info), loading a chapter into its frame, measuring
// it when it reports its document, letting go of chapters far from the
// view and loading those that come near as the reader scrolls, and the
// whole set loaded anew for a place elsewhere or another layout.
//
// Interface: `loadChapterIndex(index, whereToLoad, isOffscreen)`,
// `loadChapterIndexAtBottom(index)`, `loadChapterIndexInPaginatedMode(index,
// positionInBook, cfi)`, `isLoaded(index)`, `chapterFailed(name, index)`,
// `loadOrUnloadChapters()`, `unloadAllChaptersAndLoadNeeded(...)`,
// `reloadKeepingTextInView()`, `reloadRefused(index)`, `measureChapter(report)`,
// `updateScrollingPositionAndCalculateReadingPosition(x, y, skip)` (the
// page scrolled), `recountPlace()` (the book's figures came in),
// `updateScreensInChapter()`, `forgetLoads()`, `pageLost()` (the page
// went), `heldAlone` (a chapter that keeps the page to itself), `tellChaptersHeld()` (the book scheme is told which chapters'
// pages are held). `chapterDisplayed()` once a chapter is measured, for the
// view to end its loading animation; `gaveUp` once a chapter the reader
// waits for never came, even loaded again.
QtObject {
    id: loading

    required property var controller
    required property var book
    required property var webView
    // The parts it works with, handed in by the view: the place being gone
    // to, the held place of the layout, the fixed-layout pages and the
    // page turning.
    required property var pending
    required property var sizing
    required property var fixed
    required property var turner
    property int chaptersCount: 0
    property bool pageUp: false
    property var itemLayouts: []
    property var declaredPageSizes: ({})

    // A chapter loaded alone, to see what it takes by itself (-1 for
    // none): nothing is loaded beside it, nor let go, meanwhile.
    property int heldAlone: -1
    property bool hasPendingLoadOrUnloadChapters: false
    readonly property real viewSize: controller.isReflowableLayoutPaginatedMode
                                     ? controller.zoomAdjustedWidth : controller.zoomAdjustedHeight
    readonly property real topBottomLoadingMargin: M.loadingMargin(viewSize)

    signal chapterDisplayed()

    // How long a chapter loading in the page has to report itself loaded.
    property int loadTimeout: 20000
    // A chapter the reader waited for never came, even loaded again: the
    // view says the book can't be shown rather than wait for ever.
    property bool gaveUp: false
    // Per spine index: how a chapter loading was asked for ({ where,
    // offscreen }), and whether it is being loaded again after its first
    // load never reported.
    property var loadKinds: ({})
    property var reloaded: ({})
    // Per spine index: loaded again already because its document came
    // without the reader's scripts.
    property var withoutScripts: ({})

    // A chapter that never reports itself loaded (its document never came
    // to its frame, or its report was lost, as after the page's process
    // ended under load) is loaded again once; if it never reports again it
    // is let go, and when it was the one the reader waits for the view
    // gives up on the book, so nothing waits on it for ever.
    readonly property Timer loadWatchdog: Timer {
        repeat: false
        onTriggered: loading.loadsTimedOut()
    }

    function loadsTimedOut() {
        // A chapter whose document came is being measured, not stuck.
        const stuck = controller.loadedChaptersMetaInfo.filter(e => !e.ready && !e.reported)
        const again = stuck.filter(e => !reloaded[e.index])
        for (let i = 0; i < stuck.length; ++i) {
            if (!reloaded[stuck[i].index])
                continue
            console.warn("Chapter never reported itself loaded, also when loaded again; let go:", stuck[i].name)
            const waitedFor = pending.pendingChapterIndex === stuck[i].index
            chapterFailed(stuck[i].name, stuck[i].index)
            if (waitedFor || !controller.loadedChaptersMetaInfo.some(e => e.ready))
                gaveUp = true
        }
        if (gaveUp || again.length === 0)
            return
        for (let i = 0; i < again.length; ++i) {
            console.warn("Chapter never reported itself loaded, loading it again:", again[i].name)
            reloaded[again[i].index] = true
        }
        loadAgain(again)
    }
    // The chapter's page was refused for what it pulls in: its frame, if
    // the page still has it, is loaded again, and comes back as the notice
    // in its place (the book scheme serves nothing else for it now).
    function reloadRefused(index) {
        const entry = controller.loadedChaptersMetaInfo.find(e => e.index === index)
        if (entry)
            loadAgain([entry])
    }
    // The frames of these chapters go and come again, each where it was
    // asked for (a chapter shown already: where it stands to the one
    // read). They are taken out of the record first, as chapters still
    // loading keep the others in their frames.
    function loadAgain(again) {
        const names = again.map(e => e.name)
        controller.loadedChaptersMetaInfo = controller.loadedChaptersMetaInfo.filter(e => names.indexOf(e.name) === -1)
        controller.triggerLoadedChaptersMetaInfoRefresh()
        controller.removeChaptersByName(names)
        const read = controller.readingPosition.chapterIndex
        for (let i = 0; i < again.length; ++i) {
            const index = again[i].index
            const where = !controller.isVerticalScrollingEnabled ? EpubCppController.TypeOfChapterLoading.Paginated
                        : index < read ? EpubCppController.TypeOfChapterLoading.Top
                        : EpubCppController.TypeOfChapterLoading.Bottom
            const kind = loadKinds[index] || { where: where, offscreen: false }
            loadChapterIndex(index, kind.where, kind.offscreen)
        }
    }
    // The page went with what it was loading.
    function forgetLoads() {
        loadWatchdog.stop()
        loadKinds = {}
        reloaded = {}
        withoutScripts = {}
    }
    // The page says a chapter's document came without the reader's scripts
    // (as the first one after a renderer starts again may): it would never
    // report itself loaded, and is loaded again at once rather than when
    // the watchdog gives up on it. Once per chapter: should it come so
    // again, the watchdog has it.
    function loadWithoutScriptsAgain(name) {
        const entry = controller.loadedChaptersMetaInfo.find(e => e.name === name)
        if (!entry || entry.ready || withoutScripts[entry.index])
            return
        console.warn("Chapter came without the reader's scripts, loading it again:", name)
        withoutScripts[entry.index] = true
        loadAgain([entry])
    }

    // Where the page answered it stands, after the view put it somewhere:
    // counted as its own report of that scroll. The page's report of a
    // scroll comes with the scroll event of the next frame it draws, which
    // on a busy machine may come well after the view took itself for
    // settled (and none comes where the page was put where it stood); the
    // answer comes with the job that moved it, before the view goes on.
    function takePageScroll(answer) {
        if (!controller.takesAnswer(answer))
            return
        updateScrollingPositionAndCalculateReadingPosition(Number(answer.scrollX), Number(answer.scrollY), true)
    }
    function updateScrollingPositionAndCalculateReadingPosition(x, y, skip) {
        if (x === controller.scrollPositionX && y === controller.scrollPositionY
                && controller.scrollPositionY !== 0) {
            console.log("Scroll position did not change, skipping")
            return
        }
        controller.scrollPositionX = x
        controller.scrollPositionY = y
        if (!skip)
            sizing.readerMoved()
        const position = controller.readingPosition
        const loading = controller.hasNotReadyChapters()
        if (pending.pendingChapterIndex === -1 && !loading && !skip) {
            position.calculateAndUpdateReadingPosition(x, y)
            controller.allowTtsSkipToNewReadingPosition = true
        } else {
            console.log("scroll report while pending:", pending.pendingChapterIndex, "loading:", loading)
            if (!skip)
                pending.retryReadingPosition()
            if (position.pagePositionInBook < 0)
                position.calculatePagePositionInBook(x, y)
        }
        updateScreensInChapter()
        // A turn held meanwhile follows the one just made.
        turner.turnWaiting()
        const entries = controller.onscreenChaptersMetaInfo(controller.loadedChaptersMetaInfo)
        const paged = controller.isReflowableLayoutPaginatedMode
        const own = entries.find(e => e.index === position.chapterIndex)
        if (!own || !((paged ? own.width : own.height) > 0)) {
            console.log("chapter meta info not ready yet. skipping updating reading position")
            return
        }
        if (controller.isFixedLayoutPaginatedMode)
            return
        if (!loading)
            loadOrUnloadChapters()
    }
    // The book's figures came after its first page was shown: the progress
    // of the place read is worked out again with them. A place still being
    // gone to is counted with them once it is reached.
    function recountPlace() {
        if (pending.pendingChapterIndex !== -1 || controller.hasNotReadyChapters())
            return
        controller.readingPosition.calculateAndUpdateReadingPosition(controller.scrollPositionX,
                                                                     controller.scrollPositionY)
    }
    // The screens of the chapter read and where among them the reader is:
    // across pages, down a scrolled chapter, or, scrolled, across one wider
    // than the window (a picture scroll, text set vertically), the way it
    // reads. A scrolled page of fixed layout counts only when it reads
    // across.
    function updateScreensInChapter() {
        const scrolled = controller.isVerticalScrollingEnabled
        if (controller.isFixedLayout && !scrolled)
            return
        const paged = controller.isReflowableLayoutPaginatedMode
        const p = paged ? controller.scrollPositionX : controller.scrollPositionY
        const entries = controller.onscreenChaptersMetaInfo(controller.loadedChaptersMetaInfo)
        const position = controller.readingPosition
        const width = controller.zoomAdjustedWidth
        let start = 0
        for (let i = 0; i < entries.length; ++i) {
            const size = paged ? entries[i].width : entries[i].height
            if (p + 1 < start + size) {
                if (scrolled && ReadingMath.readsAcross(entries[i], width)) {
                    const room = Math.max(0, entries[i].width - width)
                    const x = Math.max(0, Math.min(room, controller.scrollPositionX))
                    const rtl = entries[i].readsRightToLeft !== undefined ? entries[i].readsRightToLeft : controller.isRtl
                    position.updateScreensInChapter(rtl ? room - x : x, entries[i].width, width)
                } else if (controller.isFixedLayout) {
                    position.updateScreensInChapter(0, -1, width)
                } else {
                    position.updateScreensInChapter(p - start, size, paged ? width : controller.zoomAdjustedHeight)
                }
                return
            }
            start += size
        }
    }

    function loadChapterIndex(index, whereToLoad, isOffscreen) {
        if (whereToLoad < EpubCppController.TypeOfChapterLoading.Top || whereToLoad > EpubCppController.TypeOfChapterLoading.Paginated) {
            console.log("loadChapterIndex: invalid whereToLoad: " + whereToLoad)
            return
        }
        if (index < 0 || index >= chaptersCount)
            return
        const path = book.chapterPathForSpineIndex(index)
        if (!path) {
            console.log("Could not find chapter path for index: " + index)
            return
        }
        const url = chapterUrl(path)
        const name = controller.frameNameFromIndex(index)
        const entries = controller.loadedChaptersMetaInfo
        let entry = entries.find(e => e.index === index)
        if (entry) {
            console.log("Chapter already loaded or loading: " + index)
        } else {
            entry = { index: index }
            entries.push(entry)
        }
        entry.height = webView.height
        entry.width = webView.width
        entry.name = name
        entry.ready = false
        entry.reported = false
        entry.isVerticalScrollingEnabled = controller.isVerticalScrollingEnabled
        entry.isRtl = controller.isRtl
        entry.isOffscreen = !!isOffscreen
        entry.visibleRange = { startOffset: -1, endOffset: -1 }
        entries.sort((a, b) => a.index - b.index)
        fixed.applySpreadRowHeights()
        controller.triggerLoadedChaptersMetaInfoRefresh()
        const fn = whereToLoad === EpubCppController.TypeOfChapterLoading.Top ? "loadChapterIndexAtTopAndReturnHeight"
                 : whereToLoad === EpubCppController.TypeOfChapterLoading.Bottom ? "loadChapterIndexAtBottomAndReturnHeight"
                 : "loadChapterInPaginatedModeAndReturnHeight"
        const options = { frameName: name, chapterUrl: url, isFixedLayout: controller.isFixedLayout,
                          isOffscreen: !!isOffscreen }
        loadKinds[index] = { where: whereToLoad, offscreen: !!isOffscreen }
        loadWatchdog.interval = loadTimeout
        loadWatchdog.restart()
        // What the page pulls in from here on is counted as this chapter's.
        book.chapterLoading(url)
        controller.scrollingInProgress = true
        controller.postJsJob("", fn + "(" + JSON.stringify(options) + ");", function (answer) {
            controller.scrollingInProgress = false
            if (!(answer > 0) || controller.indexForFrameName(name) !== index) {
                console.warn("Could not load chapter: " + url, answer, index, controller.indexForFrameName(name))
                chapterFailed(name, index)
                return
            }
            if (controller.isFixedLayoutPaginatedMode)
                fixed.showFixedSpread()
        })
    }
    function chapterUrl(path) {
        return webView.baseUrl + "/" + path.split("/").map(encodeURIComponent).join("/")
    }
    // The chapters whose pages the view still holds, for what the book may
    // make the engine hold.
    function tellChaptersHeld() {
        const urls = controller.loadedChaptersMetaInfo.map(e => chapterUrl(book.chapterPathForSpineIndex(e.index)))
        book.chaptersHeld(urls)
    }
    // A chapter that could not be loaded leaves nothing waiting for it.
    function chapterFailed(name, index) {
        delete reloaded[index]
        delete withoutScripts[index]
        delete loadKinds[index]
        const entries = controller.loadedChaptersMetaInfo
        const at = entries.findIndex(e => e.name === name)
        if (at !== -1)
            entries.splice(at, 1)
        controller.triggerLoadedChaptersMetaInfoRefresh()
        if (pending.pendingChapterIndex === index) {
            console.warn("The chapter of the pending position failed to load, position dropped:", index)
            pending.clear()
        }
        pending.runQueuedLoad()
    }
    function loadChapterIndexAtTop(index) { loadChapterIndex(index, EpubCppController.TypeOfChapterLoading.Top, false) }
    function loadChapterIndexAtBottom(index) { loadChapterIndex(index, EpubCppController.TypeOfChapterLoading.Bottom, false) }
    function isLoaded(index) {
        return controller.loadedChaptersMetaInfo.some(e => e.index === index)
    }
    function loadChapterIndexInPaginatedMode(index, positionInBook, cfi) {
        console.log("loadChapterIndexInPaginatedMode:", index, positionInBook, cfi)
        if (controller.isFixedLayout) {
            fixed.loadSpread(index)
            return
        }
        if (isLoaded(index))
            loadChapterIndexFromHiddenAreaIntoView(index)
        else if (index !== -1)
            loadChapterIndex(index, EpubCppController.TypeOfChapterLoading.Paginated, false)
    }
    // A chapter loaded already is shown by the page; where a place in it
    // was asked for, it is gone to now, as the chapter's own load would.
    function loadChapterIndexFromHiddenAreaIntoView(index) {
        const name = controller.frameNameFromIndex(index)
        controller.scrollingInProgress = true
        controller.postJsJob("", "bringChapterFromHiddenAreaIntoView(" + JSON.stringify({ frameName: name })
                                 + ");", function (answer) {
            controller.scrollingInProgress = false
            if (!answer || !answer.success || (answer.visibleIframes || []).indexOf(name) === -1) {
                console.log("Failed to bring chapter into view:", name)
                if (pending.pendingChapterIndex === index)
                    pending.clear()
                pending.calculateReadingPositionNow()
                pending.runQueuedLoad()
                return
            }
            // Only fixed-layout pages are set aside out of sight; the
            // reflowable chapters stay laid out beside each other.
            const entries = controller.loadedChaptersMetaInfo
            if (controller.isFixedLayout) {
                for (let i = 0; i < entries.length; ++i) {
                    if ((answer.offscreenIframes || []).indexOf(entries[i].name) !== -1)
                        entries[i].isOffscreen = true
                    if ((answer.visibleIframes || []).indexOf(entries[i].name) !== -1)
                        entries[i].isOffscreen = false
                }
                controller.triggerLoadedChaptersMetaInfoRefresh()
            }
            const entry = entries.find(e => e.index === index)
            if (pending.pendingChapterIndex === index && entry && entry.ready) {
                pending.applyPendingPosition(index, pending.take(index))
                return
            }
            pending.calculateReadingPositionNow()
            pending.runQueuedLoad()
        })
    }
    function loadOrUnloadChapters() {
        // A chapter shown alone keeps the page to itself.
        if (controller.isFixedLayoutPaginatedMode || heldAlone >= 0)
            return
        if (controller.scrollingInProgress) {
            hasPendingLoadOrUnloadChapters = true
            return
        }
        hasPendingLoadOrUnloadChapters = false
        const paged = controller.isReflowableLayoutPaginatedMode
        const p = paged ? controller.scrollPositionX : controller.scrollPositionY
        const entries = controller.onscreenChaptersMetaInfo(controller.loadedChaptersMetaInfo)
        const step = M.loadingStep(entries, p, viewSize, topBottomLoadingMargin, chaptersCount, paged)
        if (step.action === "wait") {
            console.log("chapter is not yet ready. Waiting for chapter to fully load: " + step.name)
        } else if (step.action === "remove") {
            controller.removeChaptersByName([step.name])
        } else if ((step.action === "below" || step.action === "above") && controller.scrollsPerDocument) {
            // One document at a time: the next is gone to, not added.
        } else if (step.action === "below") {
            if (paged)
                loadChapterIndexInPaginatedMode(step.index, 0, "")
            else
                loadChapterIndexAtBottom(step.index)
        } else if (step.action === "above") {
            if (paged)
                loadChapterIndexInPaginatedMode(step.index, 0, "")
            else
                loadChapterIndexAtTop(step.index)
        }
    }
    function unloadAllChaptersAndLoadNeeded(index, positionInBook, cfi, fragmentId, startOffset) {
        if (cfi === undefined) cfi = ""
        if (fragmentId === undefined) fragmentId = ""
        if (startOffset === undefined) startOffset = -1
        if (!(index >= 0 && index < chaptersCount)) {
            console.log("unloadAllChaptersAndLoadNeeded: invalid chapterIndexToLoad: " + index)
            return
        }
        if (pending.pendingChapterIndex !== -1 || controller.hasNotReadyChapters()) {
            console.log("unloadAllChaptersAndLoadNeeded: chapters loading, request kept for later:", index)
            pending.queue(index, positionInBook, cfi, fragmentId, startOffset, false)
            return
        }
        if (controller.isFixedLayout)
            fixed.sendFixedSpreadRows()
        const entries = controller.loadedChaptersMetaInfo
        if (controller.isVerticalScrollingEnabled) {
            const rows = controller.spreadRowPages
            if (rows && rows[index] !== undefined && rows[index] !== null && rows[index] !== index) {
                index = rows[index]
                positionInBook = -1
                cfi = ""
                fragmentId = ""
                startOffset = -1
            }
            if (entries.length > 0)
                controller.removeChaptersByName(entries.map(e => e.name))
            pending.set(index, positionInBook, cfi, fragmentId, startOffset)
            loadChapterIndexAtBottom(index)
            return
        }
        const keep = controller.isFixedLayout ? fixed.pagesAround(index) : [index - 1, index, index + 1]
        const remove = entries.filter(e => e.isVerticalScrollingEnabled
                                           || (!controller.isFixedLayout && e.isRtl !== controller.isRtl)
                                           || keep.indexOf(e.index) === -1).map(e => e.name)
        if (remove.length > 0)
            controller.removeChaptersByName(remove)
        if (!controller.isFixedLayout)
            pending.set(index, positionInBook, cfi, fragmentId, startOffset)
        loadChapterIndexInPaginatedMode(index, positionInBook, cfi)
    }
    // The chapters loaded again in another layout (scrolling or pages,
    // another direction), with the text first in view before on the
    // page shown after; without it, the place read.
    function reloadKeepingTextInView() {
        const position = controller.readingPosition
        const index = Math.max(0, position.chapterIndex)
        const held = sizing.heldPlace
        if (held !== null) {
            sizing.dropHeldPlace()
            unloadAllChaptersAndLoadNeeded(held.index, held.index === position.chapterIndex
                                           ? position.pagePositionInBook : -1, "", "", held.offset)
            return
        }
        const placeRead = function () {
            unloadAllChaptersAndLoadNeeded(index, position.pagePositionInBook,
                                           position.chapterIndex === index ? position.cfi : "", "", -1)
        }
        sizing.dropHeldPlace()
        if (!pageUp || controller.isFixedLayout
                || controller.loadedChaptersMetaInfo.length === 0) {
            placeRead()
            return
        }
        // Nothing is loaded or unloaded until the text is taken.
        controller.scrollingInProgress = true
        controller.postJsJob("", "firstTextInView();", function (answer) {
            controller.scrollingInProgress = false
            const at = answer ? controller.indexForFrameName(answer.frameName) : -1
            if (at >= 0 && typeof answer.offset === "number" && answer.offset >= 0)
                unloadAllChaptersAndLoadNeeded(at, at === position.chapterIndex ? position.pagePositionInBook : -1,
                                               "", "", answer.offset)
            else
                placeRead()
        })
    }
    // Counts the pages dropped (pageLost): a chapter measured in a page that
    // went since is not put in the record of the next. A job that ran as the
    // renderer ended is called back without a result after the page was
    // dropped, and would record a chapter whose frame is in no page.
    property int pageTurnover: 0
    function pageLost() {
        ++pageTurnover
        forgetLoads()
    }
    // A chapter reports its document: it is measured, its frame sized and
    // its entry made ready. One that draws more boxes over or blended into
    // what lies behind them than a book may is refused before it is shown.
    function measureChapter(obj) {
        const name = String(obj.name)
        const turnover = pageTurnover
        // Its document came: the watchdog, which waits for that, leaves it.
        const reporting = controller.loadedChaptersMetaInfo.find(e => e.name === name)
        if (reporting)
            reporting.reported = true
        // A pseudo-element that still draws apart after the reader's guard
        // weighs a whole chapter's layers.
        if (refuseLayered(name, Number(obj.surfacesLeft) > 0 ? Infinity : Number(obj.layeredPixels)))
            return
        // The frame may hold another document by now than the one that
        // reported (its chapter loaded again meanwhile): that report is not
        // measured in the frame's new document, which reports itself when
        // it comes.
        const origin = Number(obj.origin)
        if (!isFinite(origin)) {
            measureReported(obj, name, turnover)
            return
        }
        controller.postJsJob("", "frameDocumentOrigin(" + JSON.stringify(name) + ");", function (now) {
            if (turnover !== pageTurnover)
                return
            if (Number(now) === origin) {
                measureReported(obj, name, turnover)
                return
            }
            console.log("The document that reported went since, not measured:", name)
            if (reporting && reporting === controller.loadedChaptersMetaInfo.find(e => e.name === name))
                reporting.reported = false
        })
    }
    function measureReported(obj, name, turnover) {
        const script = controller.isFixedLayout ? "Paperloom.Fixed.getPageSize();"
                                                    : "Paperloom.Common.getContentSize();"
        controller.postJsJob(name, script, function (result) {
            if (turnover !== pageTurnover)
                return
            console.log("size of", name, JSON.stringify(result))
            let size = result
            const index = controller.indexForFrameName(name)
            if (controller.isFixedLayout
                    && M.flowsInPage(result, itemLayouts[index], declaredPageSizes[index])) {
                // Text that flows in a book of pages: a page of the
                // reading area's own size, at the zoom of one, or a page
                // of its spread.
                fixed.noteFlowingPage(index)
                size = fixed.flowingPageSize(index)
            } else if (!size || !(Number(size.height) > 0) || !isFinite(Number(size.height))) {
                // A page that says no size of its own takes the one
                // its book declares for it; a chapter that reports
                // none takes the view's, so nothing waits on it for
                // ever.
                const declared = controller.isFixedLayout ? declaredPageSizes[index] : undefined
                if (!declared)
                    console.error("Missing sizes for fixed layout chapter!!!, " + name + " "
                                  + JSON.stringify(result))
                size = declared ? { width: declared.width, height: declared.height }
                                : { width: controller.zoomAdjustedWidth,
                                    height: controller.zoomAdjustedHeight }
            }
            let width = size.width === undefined || size.width === null ? controller.zoomAdjustedWidth
                                                                        : Number(size.width)
            if (!isFinite(width) || width <= 0)
                width = controller.zoomAdjustedWidth
            const zw = controller.zoomAdjustedWidth
            if (controller.isReflowableLayoutPaginatedMode && width !== 0 && zw > 0)
                width = Math.ceil(width / zw) * zw
            const measured = { width: width, height: Number(size.height) }
            controller.scrollingInProgress = true
            const chapterIndex = controller.indexForFrameName(name)
            const readingIndex = controller.readingPosition.chapterIndex
            const options = {
                frameName: name,
                width: width,
                height: controller.isReflowableLayoutPaginatedMode ? controller.zoomAdjustedHeight
                                                                       : Number(size.height),
                isReflowableLayoutPaginatedMode: controller.isReflowableLayoutPaginatedMode,
                isBeforeInPaginatedMode: controller.isReflowableLayoutPaginatedMode
                                         && chapterIndex < readingIndex,
                isLoadingAtTop: controller.isVerticalScrollingEnabled && readingIndex > chapterIndex
            }
            if (controller.isFixedLayout)
                fixed.noteFixedPageSize(chapterIndex, measured)
            controller.postJsJob("", "setSizeForFrame(" + JSON.stringify(options) + ");", function (scrolled) {
                if (turnover !== pageTurnover) {
                    console.log("measured in a page that went, not recorded:", name)
                    return
                }
                controller.setNavigationLabels(name, chapterIndex)
                controller.scrollingInProgress = false
                // A chapter put above the one read moves the page down by
                // its height: the size is recorded with that scroll.
                const moved = controller.takeAnsweredScroll(scrolled)
                updateChaptersMetaInfo(obj, measured)
                if (moved)
                    updateScreensInChapter()
                if (controller.isFixedLayoutPaginatedMode)
                    fixed.showFixedSpread()
                if (fixed.flowingPages[chapterIndex] === true)
                    fixed.flowPage(chapterIndex, name)
                controller.setupHighlightsForChapter(chapterIndex, name, chaptersCount)
                controller.narration.placeChapter(chapterIndex, name)
            })
        })
    }
    // The surfaces the engine's compositor may keep for a chapter's boxes
    // drawn over a filter of what lies behind them or blended into it, at
    // four bytes a pixel: two dozen boxes the size of a 1920 by 1080
    // window. Books that blend a picture or two into the page use a few; a
    // thousand such boxes take gigabytes of this program's own memory
    // (where OpenGL is drawn by the processor), which stay once drawn, so
    // they are counted in the chapter before its frame is shown.
    readonly property real maxLayeredBytes: 192 * 1024 * 1024
    function refuseLayered(name, pixels) {
        if (!(pixels * 4 > maxLayeredBytes))
            return false
        const index = controller.indexForFrameName(name)
        if (index < 0 || book.shownAsTooLarge(index))
            return false
        console.warn("Chapter refused for the layers it would draw (" + Math.round(pixels * 4 / 1048576)
                     + " MB):", index)
        book.showAsTooLarge(index)
        reloadRefused(index)
        return true
    }
    function updateChaptersMetaInfo(report, size) {
        const index = controller.indexForFrameName(report.name)
        if (index < 0) {
            console.log("didLoadDocument: could not find index for frame name: " + report.name)
            pending.clear()
            pending.runQueuedLoad()
            return
        }
        let height = size.height
        if (height === undefined || height === null) {
            console.log("contentSize.height is undefined or null, cannot update chapters meta info")
            return
        }
        height = Number(height)
        if (isNaN(height)) {
            console.log("contentSize.height is not a number, cannot update chapters meta info")
            height = 0
        }
        const entries = controller.loadedChaptersMetaInfo
        let entry = entries.find(e => e.index === index)
        if (!entry) {
            console.log("chapter meta cache should already be present. Appending now:", index)
            entry = { index: index, isOffscreen: false, isRtl: controller.isRtl }
            entries.push(entry)
            entries.sort((a, b) => a.index - b.index)
        }
        entry.height = height
        entry.width = Number(size.width)
        // Which way the chapter reads across, when it is wider than the window.
        entry.readsRightToLeft = report.rightToLeft === true
        entry.name = report.name
        entry.ready = true
        delete reloaded[index]
        delete loadKinds[index]
        entry.isVerticalScrollingEnabled = controller.isVerticalScrollingEnabled
        entry.visibleRange = { startOffset: -1, endOffset: -1 }
        fixed.applySpreadRowHeights()
        controller.triggerLoadedChaptersMetaInfoRefresh()
        loading.chapterDisplayed()
        const place = pending.take(index)
        if (place !== null) {
            pending.applyPendingPosition(index, place)
            return
        }
        if (controller.isVerticalScrollingEnabled)
            loadOrUnloadChapters()
        pending.runQueuedLoad()
        pending.settleOwedPlace()
        turner.turnWaiting()
    }
}
