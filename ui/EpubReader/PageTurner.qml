import QtQuick

import "ReadingMath.js" as ReadingMath

// Page turning: a turn back or on (a spread, a screen of text that flows
// in a fixed-layout page, a page of reflowable text, waiting for the
// chapter beyond where it is not in yet), a turn towards a side of the
// screen, whether a swipe may start, and scrolling by keys: a scrolled book
// scrolls on and back (across a chapter wider than the window, the way it
// reads), and one read a document at a time goes on to the next document
// at the end of one, and back to the end of the one before.
//
// Interface: `turn(step)`, `turnPageTowards(side)`, `pageButtonOn(side)`,
// `canSwipe(side)`, `swipe(side)`, `scrollBy(dy)`, `scrollReading(step,
// across, down)`, `scrollByWheel(pixels, pastEnd, moved)`, `turnDocument(step)`,
// `hold(step)` (a press made while a navigation is under way, turned once
// it is over), `turnWaiting()` (a chapter became ready, the page scrolled),
// `slidesPages`, `navigationInProgress`, `layoutOwed`, `puttingBack`;
// `turnUnderWay` (a turn is being made); `holding` (the page is being
// brought back: turns are held until it is).
QtObject {
    id: turner

    required property var controller
    required property var fixedSpreads
    required property var fixedSlide
    // The page-turn buttons: back and on.
    required property var previousButton
    required property var nextButton
    // The parts it works with, handed in by the view.
    required property var loading
    required property var fixed
    property int chaptersCount: 0
    // Pages slide as they turn.
    property bool slidesPages: false
    // Going to a place is under way, or a chapter is still coming in: a
    // turn asked for meanwhile waits for it.
    property bool navigationInProgress: false
    // The chapters are to be laid out again, or are being (`puttingBack`:
    // the view is being put back in them). A layout puts the view back at
    // the place read as it begins, so a turn made meanwhile would be
    // undone: a press made while the view is put back, or while a layout is
    // owed with every chapter in (it is about to begin), waits for it; and
    // the turns waiting for a chapter wait for the layout owed as well,
    // which the same chapter lets begin.
    property bool layoutOwed: false
    property bool puttingBack: false
    readonly property bool turnUnderWay: turnLater.running

    // The turns waiting, on (above 0) or back: one for each press made
    // while the chapter it goes to, or a navigation, was not in yet, each
    // turned once, in order.
    property int turnAfterLoad: 0
    // The page is gone and being brought back (PageRecovery): turns asked
    // for meanwhile are held, and made one by one once the page is back at
    // the place read (nothing of the old page is there to turn).
    property bool holding: false
    property bool viewReady: false
    property int heldTurns: 0
    readonly property Timer heldTurnTimer: Timer {
        interval: 50
        repeat: true
        running: !turner.holding && turner.heldTurns !== 0
        onTriggered: turner.turnHeld()
    }
    // Ticks of the timer the page has been at rest for, back at its place.
    property int restingTicks: 0
    function turnHeld() {
        if (holding || heldTurns === 0 || !viewReady || navigationInProgress || layoutOwed || controller.scrollingInProgress
                || controller.loadedChaptersMetaInfo.length === 0 || controller.hasNotReadyChapters()) {
            restingTicks = 0
            return
        }
        // The place read is put back by a scroll of its own after the
        // chapter is ready: the turn waits for the page to rest a moment.
        if (++restingTicks < 4)
            return
        restingTicks = 0
        const step = heldTurns > 0 ? 1 : -1
        heldTurns -= step
        console.log("A turn held while the page came back:", step)
        turn(step)
    }

    onNavigationInProgressChanged: turnWaiting()
    onLayoutOwedChanged: turnWaiting()

    function pageButtonOn(side) {
        return (side === "left") !== controller.isRtl ? previousButton : nextButton
    }
    function fixedAtEdge(side) {
        const entry = controller.loadedChaptersMetaInfo.find(
            e => e.index === controller.readingPosition.chapterIndex)
        if (!entry)
            return true
        const x = controller.scrollPositionX
        if (side === "left")
            return x <= 3
        return x + controller.zoomAdjustedWidth >= entry.width - 3
    }
    // On (1) or back (-1) for a side of the screen: left is on in a book
    // read right to left.
    function stepTowards(side) {
        return (side === "right") !== controller.isRtl ? 1 : -1
    }
    function turnPageTowards(side) {
        if (holding && !controller.isVerticalScrollingEnabled) {
            turn(stepTowards(side))
            return
        }
        const button = pageButtonOn(side)
        if (controller.isVerticalScrollingEnabled) {
            // A screen on or back: across a chapter wider than the window
            // (a picture scroll, text set vertically), the way it reads, as
            // the same keys turn a page in every other book; else down.
            scrollReading(stepTowards(side), "screen", "screen")
            return
        }
        if (controller.isFixedLayout) {
            if (!button.enabled || (fixed.fixedSpreadWide && !fixedAtEdge(side))) {
                controller.scrollStep(side === "left" ? -controller.scrollStepX : controller.scrollStepX)
                return
            }
        }
        if (button.enabled)
            button.clicked()
        else if (button.keysTurn)
            hold(stepTowards(side))
    }
    // A press that comes while a navigation is under way turns once it is
    // over, rather than being lost.
    function hold(step) {
        turnAfterLoad += step < 0 ? -1 : 1
        turnWaiting()
    }
    function turn(step) {
        if (holding) {
            heldTurns += step
            return
        }
        if (controller.isFixedLayout) {
            if (fixed.canTurnWithin(step)) {
                fixed.turnWithin(step)
                return
            }
            const origin = fixedSlide.sliding && fixed.fixedViewPage !== -1 ? fixed.fixedViewPage
                                                                      : Math.max(0, controller.readingPosition.chapterIndex)
            const page = fixedSpreads.neighbor(origin, step)
            if (page === -1) {
                if (step > 0)
                    console.log("No spread after the page:", origin)
                return
            }
            fixed.arriveAtFlowingPage(page, step)
            controller.readingPosition.turnedTo(page, 0)
            if (slidesPages) {
                fixedSlide.slide((step < 0) !== controller.isRtl ? "left" : "right")
                return
            }
            loading.unloadAllChaptersAndLoadNeeded(page, page / Math.max(1, chaptersCount), "", "", -1)
            return
        }
        if (navigationInProgress || puttingBack || (layoutOwed && !controller.hasNotReadyChapters())) {
            hold(step)
            return
        }
        const w = controller.zoomAdjustedWidth
        const x = controller.scrollPositionX
        // A turn past the pages loaded waits for the chapter that way,
        // loading it first where it is not asked for yet. The chapter is
        // the one the page is at: the place read is counted only once the
        // chapters beside it are in, and may still be the one before.
        const chapter = chapterAt(x)
        const beyond = step > 0 ? x + w >= controller.totalWidthOfLoadedOnScreenChapters - 1
                                : x < 1
        const neighbour = chapter + (step > 0 ? 1 : -1)
        if (beyond && neighbour >= 0 && neighbour < chaptersCount
                && !(loading.isLoaded(neighbour) && controller.loadedChaptersMetaInfo.find(
                         e => e.index === neighbour).ready)) {
            turnAfterLoad += step < 0 ? -1 : 1
            // The page turned to is the neighbour's first, or back its last.
            controller.readingPosition.turnedTo(neighbour, step > 0 ? 0 : 0.999999)
            // A chapter shown alone keeps the page to itself a while
            // longer: the turn waits for the neighbour loaded after.
            if (!loading.isLoaded(neighbour) && loading.heldAlone < 0)
                loading.loadChapterIndexInPaginatedMode(neighbour, 0, "")
            return
        }
        const target = Math.max(0, x + step * w)
        controller.readingPosition.turnedToScroll(ReadingMath.pageStart(target, w), controller.scrollPositionY)
        if (slidesPages) {
            controller.slidePages(step)
            return
        }
        controller.calculateAndScrollToNewViewPageInReflowablePaginatedMode(target)
    }
    // The chapter whose pages lie at the scroll position across the pages.
    function chapterAt(x) {
        const entries = controller.onscreenChaptersMetaInfo(controller.loadedChaptersMetaInfo)
        let start = 0
        for (let i = 0; i < entries.length; ++i) {
            start += entries[i].width
            if (x + 1 < start)
                return entries[i].index
        }
        return controller.readingPosition.chapterIndex
    }
    // The next turn waiting, once nothing is being gone to or loaded and
    // the last scroll is done; the others follow it as the page reports
    // each scroll. One at a time: asked again before the one taken is made
    // (the chapter came in and the page reported in one go), it waits for
    // that one's scroll, rather than taking a second that only one turn
    // would make.
    function turnWaiting() {
        if (turnAfterLoad === 0 || turnLater.running || navigationInProgress || layoutOwed
                || controller.hasNotReadyChapters() || controller.scrollingInProgress)
            return
        const step = turnAfterLoad < 0 ? -1 : 1
        turnAfterLoad -= step
        turnLater.step = step
        turnLater.restart()
    }
    // The waiting turn is made on the next turn of the event loop by a timer
    // of the view's own, not Qt.callLater: a view that goes turns nothing.
    property Timer turnLater: Timer {
        property int step: 0
        interval: 0
        onTriggered: {
            turner.quietTicks = 0
            turner.turn(step)
        }
    }
    // A turn still waiting once the page has been quiet a while (the page
    // told its scroll while a chapter was being let go, and nothing told
    // after): taken then, so that no press waits for ever. Quiet for longer
    // than a page takes to slide, so that the turn before has been told.
    property int quietTicks: 0
    readonly property Timer waitingTurnTimer: Timer {
        interval: 100
        repeat: true
        running: turner.turnAfterLoad !== 0 && !turner.holding
        onTriggered: {
            if (turner.turnLater.running || turner.navigationInProgress || turner.layoutOwed
                    || turner.controller.scrollingInProgress || turner.controller.hasNotReadyChapters()) {
                turner.quietTicks = 0
                return
            }
            if (++turner.quietTicks < 4)
                return
            turner.quietTicks = 0
            turner.turnWaiting()
        }
    }
    function canSwipe(side) {
        if (controller.scrollsPerDocument) {
            const next = controller.readingPosition.chapterIndex + stepTowards(side)
            return next >= 0 && next < chaptersCount
        }
        if (!controller.isInPaginatedMode || !pageButtonOn(side).enabled)
            return false
        if (controller.isFixedLayout && fixed.fixedSpreadWide)
            return fixedAtEdge(side)
        return true
    }
    // A swipe towards a side: the page on that side, or the document.
    function swipe(side) {
        if (controller.scrollsPerDocument) {
            turnDocument(stepTowards(side))
            return
        }
        const button = pageButtonOn(side)
        if (button.enabled)
            button.clicked()
    }
    // A key's scroll of a scrolled book (the page's scrollByKey): `across`
    // and `down` are "screen", "line" (the arrow step) or "none".
    function scrollReading(step, across, down) {
        controller.scrollingInProgress = true
        const options = { step: step, across: across, down: down,
                          line: down === "line" ? controller.scrollStepY : controller.scrollStepX }
        controller.postJsJob("", "scrollByKey(" + JSON.stringify(options) + ");", function (answer) {
            controller.scrollingInProgress = false
            if (answer && answer.end && controller.scrollsPerDocument)
                turnDocument(step)
        })
    }
    // The wheel over a scrolled book, `pixels` on (above 0) or back: the
    // page scrolls as a key's scroll does, by that much. At the end of a
    // document read a document at a time, `pastEnd()` says whether the
    // wheel was turned far enough past it to go on to the next; `moved()`
    // is told when it scrolled.
    function scrollByWheel(pixels, pastEnd, moved) {
        controller.postJsJob("", "scrollByWheel(" + JSON.stringify({ delta: pixels }) + ");", function (answer) {
            if (!answer || !answer.end) {
                moved()
                return
            }
            if (controller.scrollsPerDocument && pastEnd())
                turnDocument(pixels)
        })
    }
    // The next document at its start, or the one before at its end.
    function turnDocument(step) {
        const next = controller.readingPosition.chapterIndex + (step < 0 ? -1 : 1)
        if (next < 0 || next >= chaptersCount)
            return
        const count = Math.max(1, chaptersCount)
        loading.unloadAllChaptersAndLoadNeeded(next, (step < 0 ? next + 0.999999 : next) / count, "", "", -1)
    }
    function scrollBy(dy) {
        controller.scrollingInProgress = true
        const x = controller.scrollPositionX
        const y = controller.scrollPositionY + dy
        controller.postJsJob("", "scroll(" + x + ", " + y + ");", function () {
            controller.scrollingInProgress = false
            console.log("scrolled with shortcut, newScrollPositionY: " + (controller.scrollPositionY + dy))
        })
    }
}
