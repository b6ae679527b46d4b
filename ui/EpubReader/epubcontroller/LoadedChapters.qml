import QtQuick

import "../ReadingMath.js" as ReadingMath

// The chapters loaded in the page and the places brought into view: the
// record of loaded chapters (those on screen, whether all are ready, the
// record told again), a place in a chapter scrolled to (by its CFI, its
// fragment, its offset or its share of the book; a chapter not loaded is
// asked for, and a reading turn between fixed spreads reported as such),
// turns and slides of pages, the page dragged by a swipe, key steps over
// fixed pages, chapters let go, and the navigation labels of a chapter.
//
// Interface: the controller's functions of the same names, which forward
// here; `unloadAllChaptersAndLoadNeededRequested(...)`,
// `readingTurnRequested(...)` and `chaptersRemoved()`, which the controller
// passes on as its own.
QtObject {
    id: chapters

    // The controller this part works for: its layout, its record of the
    // loaded chapters (`loadedChaptersMetaInfo`), `scrollingInProgress`,
    // and the queue of the page's scripts.
    required property var controller
    // The helpers the controller's parts share (scriptCall, entryFor, ...).
    required property var helpers

    // The page dragged by a swipe: the latest offset asked for, and whether
    // one is on its way to the page.
    property real dragDx: NaN
    property bool dragSending: false
    // Slides asked of the page and not yet started there: until the page
    // has taken one, where the view stands is not yet where it goes.
    property int slidesAsked: 0
    // The number of the page up now, and of its latest word on its scroll
    // the view took.
    property real scrollPage: 0
    property real scrollStamp: 0

    signal unloadAllChaptersAndLoadNeededRequested(int chapterIndex, real positionInBook, string cfi,
                                                   string fragmentId, int startOffset)
    signal readingTurnRequested(int chapterIndex, real positionInBook, string cfi, string fragmentId,
                                int startOffset)
    signal chaptersRemoved()

    function onscreenChaptersMetaInfo(entries) {
        const list = entries === undefined ? controller.loadedChaptersMetaInfo : entries
        if (!controller.isFixedLayoutPaginatedMode)
            return list
        return list.filter(entry => entry.isOffscreen !== true)
    }

    function hasNotReadyChapters() {
        return controller.loadedChaptersMetaInfo.some(entry => !entry.ready)
    }

    function triggerLoadedChaptersMetaInfoRefresh() {
        const entries = controller.loadedChaptersMetaInfo
        controller.loadedChaptersMetaInfo = []
        controller.loadedChaptersMetaInfo = entries
    }

    function ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset, followsReading) {
        cfi = cfi === undefined || cfi === null ? "" : cfi
        fragmentId = fragmentId === undefined || fragmentId === null ? "" : fragmentId
        startOffset = startOffset === undefined ? -1 : startOffset
        followsReading = !!followsReading
        if (controller.spreadRowPages && controller.spreadRowPages[chapterIndex] !== undefined
                && controller.spreadRowPages[chapterIndex] !== chapterIndex) {
            chapterIndex = controller.spreadRowPages[chapterIndex]
            positionInBook = -1
            cfi = ""
            fragmentId = ""
            startOffset = -1
        }
        if (controller.isFixedLayoutPaginatedMode)
            ensureChapterVisibleInFixedLayoutPaginatedMode(chapterIndex, positionInBook, cfi, fragmentId,
                                                           startOffset, followsReading)
        else
            ensureChapterVisibleInVerticalScrollingAndReflowablePaginatedMode(chapterIndex, positionInBook, cfi,
                                                                              fragmentId, startOffset,
                                                                              followsReading)
    }

    // The fraction of a chapter's size where a place lies, from the page.
    function _findRatio(entry, positionInBook, cfi, fragmentId, startOffset, done) {
        if (cfi !== "") {
            controller.postJsJob(entry.name, helpers.call("Paperloom.CFI.getPositionForCFI", [cfi]),
                                 r => done(helpers.number(r)))
        } else if (fragmentId !== "") {
            controller.postJsJob("", helpers.call("findPositionOfFragmentId", [entry.name, fragmentId]),
                                 r => done(helpers.number(r)))
        } else if (startOffset !== -1) {
            controller.postJsJob("", helpers.call("findPositionOfOffset", [entry.name, startOffset]),
                                 r => done(helpers.number(r)))
        } else {
            done(positionInBook > 0
                 ? controller.readingPosition.calculateRatioInChapterFromPositionInBook(
                       entry.index, positionInBook, helpers.chaptersCount())
                 : 0)
        }
    }

    function ensureChapterVisibleInFixedLayoutPaginatedMode(chapterIndex, positionInBook, cfi, fragmentId,
                                                            startOffset, followsReading) {
        const entry = helpers.entryFor(chapterIndex)
        if (!entry || entry.isOffscreen) {
            if (followsReading)
                readingTurnRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
            else
                unloadAllChaptersAndLoadNeededRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
            return
        }
        _findRatio(entry, positionInBook, cfi, fragmentId, startOffset, ratio => {
            calculateAndScrollToPositionInChapter(controller.scrollPositionX, ratio * entry.height, chapterIndex)
        })
    }

    function ensureChapterVisibleInVerticalScrollingAndReflowablePaginatedMode(chapterIndex, positionInBook, cfi,
                                                                               fragmentId, startOffset,
                                                                               followsReading) {
        const sizeField = controller.isReflowableLayoutPaginatedMode ? "width" : "height"
        let chapterStart = 0
        let target = null
        const entries = controller.loadedChaptersMetaInfo
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i]
            if (!entry.ready) {
                console.log("Chapter was not loaded yet. Postpone scrolling, chapterIndex:", entry.index)
                return
            }
            if (entry.index < chapterIndex)
                chapterStart += entry[sizeField] ? entry[sizeField] : 0
            if (entry.index === chapterIndex) {
                target = entry
                break
            }
        }
        if (!target) {
            unloadAllChaptersAndLoadNeededRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
            return
        }
        const size = target[sizeField] ? target[sizeField] : 0
        _findRatio(target, positionInBook, cfi, fragmentId, startOffset, ratio => {
            const along = chapterStart + ratio * size
            if (controller.isReflowableLayoutPaginatedMode)
                calculateAndScrollToPositionInChapter(along, controller.scrollPositionY, chapterIndex, followsReading)
            else
                calculateAndScrollToPositionInChapter(controller.scrollPositionX, along, chapterIndex, followsReading)
        })
    }

    function calculateAndScrollToPositionInChapter(chapterX, chapterY, chapterIndex, followsReading) {
        chapterX = Math.round(chapterX)
        chapterY = Math.round(chapterY)
        if (controller.isReflowableLayoutPaginatedMode) {
            const x = ReadingMath.pageStart(chapterX, controller.zoomAdjustedWidth)
            // Only the page shown is not gone to again: two pages may count
            // as one page of the book (a cover of a few characters and the
            // page after it), and going from one to the other is a jump.
            if (x === ReadingMath.pageStart(controller.scrollPositionX, controller.zoomAdjustedWidth))
                return
            // Following what is read, a page away: the pages slide to the
            // page that holds it, wherever they stand by then (a slide to
            // the page before may still be under way, not yet reported).
            if (followsReading && controller.slidesPages
                    && ReadingMath.isOnePageAway(x, controller.scrollPositionX, controller.zoomAdjustedWidth)) {
                slidePagesTo(x)
                return
            }
            controller.scrollingInProgress = true
            controller.postJsJob("", helpers.call("scrollToAnotherPage", [x, true, false]),
                                 () => { controller.scrollingInProgress = false })
            return
        }
        controller.scrollingInProgress = true
        controller.postJsJob("", helpers.call("scroll", [chapterX, chapterY]),
                             () => { controller.scrollingInProgress = false })
    }

    function calculateAndScrollToNewViewPageInReflowablePaginatedMode(newScrollX) {
        controller.scrollingInProgress = true
        controller.postJsJob("", helpers.call("scrollToAnotherPage",
                                              [newScrollX, controller.isReflowableLayoutPaginatedMode, false]),
                             () => { controller.scrollingInProgress = false })
    }

    function slidePages(pages) {
        dragDx = NaN
        ++slidesAsked
        controller.postJsJob("", helpers.call("slidePage", [pages]), slideTaken)
    }

    function slidePagesTo(x) {
        dragDx = NaN
        ++slidesAsked
        controller.postJsJob("", helpers.call("slidePageTo", [x]), slideTaken)
    }

    // The page answered a slide asked of it (a page that went answers none:
    // the count is set back with it).
    function slideTaken() {
        slidesAsked = Math.max(0, slidesAsked - 1)
    }

    function beginPageDrag() {
        dragDx = NaN
        controller.postJsJob("", helpers.call("beginPageDrag"))
    }

    function dragPages(dx) {
        dragDx = dx
        if (dragSending)
            return
        dragSending = true
        controller.postJsJob("", helpers.call("dragPage", [dx]), () => {
            dragSending = false
            if (!isNaN(dragDx) && dragDx !== dx)
                dragPages(dragDx)
        })
    }

    function scrollStep(stepX) {
        if (!controller.isFixedLayout)
            return
        controller.scrollingInProgress = true
        controller.postJsJob("", helpers.call("scroll", [controller.scrollPositionX + stepX,
                                                         controller.scrollPositionY]),
                             () => { controller.scrollingInProgress = false })
    }

    function removeChaptersByName(frameNames) {
        if (!frameNames || frameNames.length === 0) {
            console.log("removeChaptersByName: frameNames is empty, cannot remove frames")
            return
        }
        if (hasNotReadyChapters()) {
            console.log("Chapter was not loaded yet. Dont remove chapters")
            return
        }
        controller.scrollingInProgress = true
        let script = ""
        const names = []
        for (let i = 0; i < frameNames.length; ++i) {
            const name = String(frameNames[i])
            names.push(name)
            const index = controller.indexForFrameName(name)
            if (index !== -1)
                controller.ttsController.clearParagraphsForChapterIndex(index)
            script += helpers.call("removeFrame", [name, controller.isReflowableLayoutPaginatedMode])
        }
        controller.loadedChaptersMetaInfo = controller.loadedChaptersMetaInfo.filter(
                    entry => names.indexOf(entry.name) === -1)
        chaptersRemoved()
        triggerLoadedChaptersMetaInfoRefresh()
        // A chapter let go above the one read moves the page up by its
        // height: the view goes on from where the page answered it stands.
        controller.postJsJob("", script + "scrollAnswer();", scrolled => {
            takeAnsweredScroll(scrolled)
            controller.scrollingInProgress = false
        })
    }

    // Whether the view takes the page's word on its scroll numbered `stamp`
    // by the page numbered `page`: only one of the page up now, given after
    // the latest it took. A report of a scroll and an
    // answer to a job come by two ways, and one given earlier may come
    // later (the answer of a job that let a slide of pages go on may come
    // after the slide's own reports): that one would put the view back to
    // where the page no longer stands, and nothing after would put it
    // right. A word without a number is taken.
    function takesPageScroll(stamp, page) {
        const n = Number(stamp)
        if (!(n > 0))
            return true
        if (Number(page) !== scrollPage || n <= scrollStamp)
            return false
        scrollStamp = n
        return true
    }
    // Whether an answer of the page's to a job says where it stands, and
    // is taken by takesPageScroll.
    function takesAnswer(answer) {
        return !!answer && isFinite(answer.scrollX) && isFinite(answer.scrollY)
               && takesPageScroll(answer.stamp, answer.page)
    }
    // A page came up, which numbers its words on its scroll by `page`; or
    // the page went, and no word of it is taken any more.
    function pageCameUp(page) {
        scrollPage = Number(page) || 0
        scrollStamp = 0
    }
    function pageLeft() {
        pageCameUp(-1)
    }

    // Where the page answered it stands as it kept a change of the chapters
    // loaded (one let go, one's new size), taken as the view's scroll with
    // that change: the page's own report of the scroll comes only with a
    // later frame, and until then the view would count from the scroll
    // before with the chapters after. Whether it moved.
    function takeAnsweredScroll(answer) {
        if (!takesAnswer(answer))
            return false
        const x = Number(answer.scrollX), y = Number(answer.scrollY)
        if (x === controller.scrollPositionX && y === controller.scrollPositionY)
            return false
        controller.scrollPositionX = x
        controller.scrollPositionY = y
        return true
    }

    function setNavigationLabels(frameName, chapterIndex) {
        const labels = controller.tocModel ? controller.tocModel.navigationLabelsForChapterIndex(chapterIndex) : []
        const fragments = []
        for (let i = 0; i < labels.length; ++i)
            fragments.push(labels[i].fragment)
        controller.postJsJob(frameName, helpers.call("Paperloom.Navigation.setNavigationLabels", [fragments]))
    }
}
