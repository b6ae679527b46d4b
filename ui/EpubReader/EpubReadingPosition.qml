import QtQuick
import Controls

import "ReadingMath.js" as ReadingMath

// Where the reader is in an EPUB book: turns a scroll position into a
// reading position (chapter, share, position in the book, progress by
// characters, page number, CFI and page label), publishes it once scrolling
// has settled and applies stored positions newer than its own.
QtObject {
    id: root

    property int currentPage: -1
    property int currentScreenInChapter: -1
    property int screensInChapter: -1
    property string chapterName: ""
    property int chapterIndex: -1
    property int pageCount: 1000
    property bool epubReady: false
    property var epubDataModel: null
    property var tocModel: null
    property var epubController: null
    property bool isFirstPageOfFirstChapter: false
    property bool isLastPageOfLastChapter: false
    property bool isFixedLayout: false
    property bool isReflowableLayoutPaginatedMode: false
    property bool isFixedLayoutPaginatedMode: false
    property real zoomAdjustedWidth: 0
    property var onscreenChaptersMetaInfo: []

    readonly property real pagePositionInBook: d.pagePositionInBook
    readonly property real readingProgressInPercent: d.readingProgressInPercent
    readonly property string cfi: d.cfi
    // The first words shown from the place read on, as the page found them
    // (to be bounded where they are kept): asked of the page once it has
    // measured the place's CFI, empty until it answers.
    readonly property string firstWords: d.firstWords
    property string pageLabel: ""
    property string fragmentId: ""
    property int currentSliderPosition: currentPage

    // Test seam for timing: the clock that stamps published positions.
    property var now: function () { return new Date() }

    signal updateReadingPosition(var data)
    signal waitingForBookReadyFinished()
    signal readingPositionDeferred()
    signal ensureChapterVisibleRequested(int chapterIndex, real positionInBook, string cfi, string fragmentId,
                                         int startOffset)

    readonly property QtObject d: QtObject {
        property string cfi: ""
        property string firstWords: ""
        property real pagePositionInBook: -1
        property real readingProgressInPercent: 0
        property date updatedAt: new Date(0)
        property bool blockReadingPositionChange: false
        property date timeStampOfReadingPositionInProgress: new Date(0)
        property bool isRetrievingPageLabel: false
        property var pendingPageLabelRetrieval: ({})
        property var pendingApply: null
        // The place a press turns to, kept from the press until the page
        // has laid the turn out and told where it is (`turnedTo()`), and
        // the count of presses, so that a place the page measured before
        // the last press does not stand for it.
        property var turned: null
        property int turns: 0

        readonly property PositionSaveTimer debounceTimer: PositionSaveTimer {
            onTriggered: root._publish()
        }
        readonly property Timer readingPositionWaitingTimer: Timer {
            interval: 5000
            repeat: false
            onTriggered: root.waitingForBookReadyFinished()
        }
    }

    readonly property Timer debounceTimer: d.debounceTimer
    readonly property Timer readingPositionWaitingTimer: d.readingPositionWaitingTimer

    onEpubReadyChanged: {
        if (epubReady && d.blockReadingPositionChange) {
            console.log("Reading position waiting timer started")
            d.readingPositionWaitingTimer.start()
        } else {
            console.log("Reading position waiting timer stopped")
            d.readingPositionWaitingTimer.stop()
        }
    }

    function _axis() {
        return isReflowableLayoutPaginatedMode ? "width" : "height"
    }

    function _chaptersCount() {
        return epubDataModel ? epubDataModel.chaptersCount() : 0
    }

    // Until the book's figures are in, every chapter weighs the same.
    function chapterWeights() {
        const counts = epubDataModel ? epubController.numberList(epubDataModel.characterCountsPerChapter()) : []
        return ReadingMath.chapterWeights(counts.length > 0 ? counts : new Array(_chaptersCount()).fill(0))
    }

    function calculateRatioInChapterFromPositionInBook(chapterIndex, positionInBook, chaptersCount) {
        return ReadingMath.ratioInChapterFromPositionInBook(chapterIndex, positionInBook, chaptersCount)
    }

    function calculatePageNumberFromReadingPosition(chapterIndex, readingProgressInPercent, isFirst, isLast) {
        return ReadingMath.pageNumber(isFixedLayout, isReflowableLayoutPaginatedMode, chapterIndex,
                                      readingProgressInPercent, pageCount, !!isFirst, !!isLast)
    }

    function calculatePositionInBookForProgressValue(progress, pageCount) {
        return ReadingMath.positionInBookForProgressValue(progress, pageCount, chapterWeights(), isFixedLayout)
    }

    // `windowWidth`, where given, is the width of the page's window as the
    // page had it at that scroll (it takes the view's new size a while after
    // the view has it); else the view's.
    function _chapterAt(currentScrollPositionX, currentScrollPositionY, windowWidth) {
        const axis = _axis()
        const found = ReadingMath.chapterAtScrollPosition(onscreenChaptersMetaInfo,
                                                          axis === "width" ? currentScrollPositionX
                                                                           : currentScrollPositionY, axis)
        if (found.waiting)
            console.log("Stopping calculateReadingPosition. Waiting for chapter to fully load: "
                        + JSON.stringify(found.waitingEntry))
        // Scrolled, a chapter read across (a picture scroll, text set
        // vertically) is read as far as the window has gone across it, the
        // way it reads, not down it: its screens across are its pages.
        if (found.success && axis === "height" && !isFixedLayoutPaginatedMode) {
            const entry = onscreenChaptersMetaInfo.find(e => e.index === found.chapterIndex)
            const width = windowWidth > 0 ? windowWidth : zoomAdjustedWidth
            if (entry && ReadingMath.readsAcross(entry, width))
                found.ratio = ReadingMath.shareAcross(entry, currentScrollPositionX, width)
        }
        return found
    }

    function calculateReadingPosition(currentScrollPositionX, currentScrollPositionY, windowWidth) {
        const found = _chapterAt(currentScrollPositionX, currentScrollPositionY, windowWidth)
        if (!found.success) {
            if (found.waiting)
                console.log("calculateReadingPosition: a chapter shown is still loading, returning")
            else
                console.warn("calculateReadingPosition: could not calculate reading position, returning")
            return { chapterName: "", chapterIndex: -1, positionInRatioOfHeight: -1, pagePositionInBook: -1,
                     readingProgressInPercent: -1, currentPage: -1 }
        }
        const chapters = _chaptersCount()
        const weights = chapterWeights()
        if (weights.counts.length > 0 && weights.counts.length !== chapters)
            console.error("calculateReadingPosition: characterCountsPerChapter length doesn't match chapters count")
        const position = ReadingMath.pagePositionInBook(isFixedLayout, found.chapterIndex, found.ratio, chapters)
        const percent = ReadingMath.readingProgressPercent(weights, found.chapterIndex, found.ratio)
        return {
            chapterName: found.chapterName,
            chapterIndex: found.chapterIndex,
            positionInRatioOfHeight: found.ratio,
            pagePositionInBook: position,
            readingProgressInPercent: percent,
            currentPage: calculatePageNumberFromReadingPosition(found.chapterIndex, percent, false, false)
        }
    }

    function calculatePagePositionInBook(currentScrollPositionX, currentScrollPositionY) {
        const found = _chapterAt(currentScrollPositionX, currentScrollPositionY)
        if (!found.success) {
            console.warn("Could not calculate page position in book, not updating value: ",
                         currentScrollPositionX, currentScrollPositionY)
            return
        }
        d.pagePositionInBook = ReadingMath.pagePositionInBook(false, found.chapterIndex, found.ratio,
                                                              _chaptersCount())
    }

    function calculateAndUpdateReadingPosition(currentScrollPositionX, currentScrollPositionY, windowWidth) {
        const turns = d.turns
        const position = calculateReadingPosition(currentScrollPositionX, currentScrollPositionY, windowWidth)
        if (position.chapterIndex === -1) {
            root.readingPositionDeferred()
            return
        }
        const frameName = epubController.frameNameFromIndex(position.chapterIndex)
        const script = epubController.scriptCall("Paperloom.CFI.setCFIBasePath",
                                                 [epubDataModel.cfiPathForChapterIndex(position.chapterIndex)])
                + epubController.scriptCall("Paperloom.CFI.getCFIForPosition", [position.positionInRatioOfHeight])
        epubController.postJsJob(frameName, script, function (result) {
            console.log("CFI calculation result: ", result)
            // Measured after the last press: the page's account, with its
            // CFI, takes the place of the one the press named.
            if (turns === d.turns)
                d.turned = null
            d.cfi = typeof result === "string" ? result : ""
            _retrieveFirstWords(frameName, d.cfi)
            root.chapterName = position.chapterName
            root.chapterIndex = position.chapterIndex
            d.pagePositionInBook = position.pagePositionInBook
            d.readingProgressInPercent = position.readingProgressInPercent
            root.currentPage = calculatePageNumberFromReadingPosition(position.chapterIndex,
                                                                      position.readingProgressInPercent,
                                                                      isFirstPageOfFirstChapter,
                                                                      isLastPageOfLastChapter)
            _retrievePageLabel(frameName, position.positionInRatioOfHeight)
            d.debounceTimer.restart()
        })
    }

    function _publish() {
        if (d.blockReadingPositionChange) {
            console.log("blockReadingPositionChange is true, skipping reading position update")
            return
        }
        d.updatedAt = ReadingMath.wholeSecond(root.now())
        const turned = d.turned
        const record = turned !== null ? {
            "chapter_index": turned.chapterIndex,
            "page_position_in_book": turned.pagePositionInBook,
            "percentage": turned.readingProgressInPercent,
            "updated_at": d.updatedAt.toISOString()
        } : {
            "chapter_index": chapterIndex,
            "page_position_in_book": d.pagePositionInBook,
            "percentage": d.readingProgressInPercent,
            "updated_at": d.updatedAt.toISOString()
        }
        if (turned === null && d.cfi !== "")
            record["cfi"] = d.cfi
        console.log("about to update reading position from reader: " + JSON.stringify(record))
        root.updateReadingPosition(record)
    }

    // A press turns to a page (`ratio` the share of chapter `chapterIndex`
    // before it): that place is what is kept from the press on, until the
    // page has laid the turn out and measured it. The page takes a while to
    // lay a turn out and tell its place (a chapter's CFI is asked of it
    // after that), and an end that comes meanwhile (Quit, SIGTERM, SIGHUP,
    // the book closed) would else keep the page before the turn. Without a
    // CFI the place is gone to by its share of the book, the page it lies on.
    function turnedTo(chapterIndex, ratio) {
        const chapters = _chaptersCount()
        if (!(chapterIndex >= 0 && chapterIndex < chapters) || !(ratio >= 0 && ratio <= 1))
            return
        ++d.turns
        d.turned = {
            chapterIndex: chapterIndex,
            pagePositionInBook: ReadingMath.pagePositionInBook(isFixedLayout, chapterIndex, ratio, chapters),
            readingProgressInPercent: ReadingMath.readingProgressPercent(chapterWeights(), chapterIndex, ratio)
        }
        d.debounceTimer.restart()
    }

    // The press's place at a scroll position across the pages laid out.
    function turnedToScroll(scrollX, scrollY) {
        const found = _chapterAt(scrollX, scrollY)
        if (found.success)
            turnedTo(found.chapterIndex, found.ratio)
    }

    // The place reached last is kept at once when the book closes, whether
    // or not the wait after the last move has run out (and by the timer
    // itself when it goes unclosed).
    function publishPending() {
        d.debounceTimer.flush()
    }

    // `screen`: the size of a screen along the chapter (its width across
    // pages or a chapter read across, its height down); a chapter size
    // below 0 counts no screens.
    function updateScreensInChapter(scrollPositionXorYInChapter, widthOrHeightOfCurrentChapter, screen) {
        if (isFixedLayoutPaginatedMode) {
            if (currentScreenInChapter !== -1 || screensInChapter !== -1)
                console.error("updateScreensInChapter: should not be called in fixed layout mode, currentScreenInChapter:",
                              currentScreenInChapter)
            return
        }
        if (widthOrHeightOfCurrentChapter < 0) {
            currentScreenInChapter = -1
            screensInChapter = -1
            return
        }
        const screens = ReadingMath.screensInChapter(scrollPositionXorYInChapter, widthOrHeightOfCurrentChapter,
                                                     screen > 0 ? screen : zoomAdjustedWidth)
        currentScreenInChapter = screens.current
        screensInChapter = screens.count
    }

    // The words are the book's text: they are never logged. An answer for a
    // place no longer read is dropped.
    function _retrieveFirstWords(frameName, cfi) {
        d.firstWords = ""
        const loaded = epubController.loadedChaptersMetaInfo || []
        if (cfi === "" || !loaded.some(entry => entry.name === frameName))
            return
        const script = epubController.scriptCall("Paperloom.CFI.getWordsForCFI", [cfi])
        epubController.postJsJob(frameName, script, function (answer) {
            if (d.cfi === cfi)
                d.firstWords = typeof answer === "string" ? answer : ""
        })
    }

    function _retrievePageLabel(frameName, positionInRatioOfHeight) {
        if (d.isRetrievingPageLabel) {
            d.pendingPageLabelRetrieval = { frameName: frameName, positionInRatioOfHeight: positionInRatioOfHeight }
            return
        }
        const labelFound = function (answer) {
            const pending = d.pendingPageLabelRetrieval
            d.pendingPageLabelRetrieval = ({})
            if (pending.frameName !== undefined) {
                _retrievePageLabel(pending.frameName, pending.positionInRatioOfHeight)
                return
            }
            root.fragmentId = typeof answer === "string" ? answer : ""
            root.pageLabel = tocModel ? tocModel.pageLabelForFragmentId(root.chapterIndex, root.fragmentId) : ""
        }
        // A chapter let go since its place was measured (the reader went
        // elsewhere while it loaded) has no frame left to ask: the question
        // would go to the reader page itself, which has none of the
        // chapters' scripts. It is answered as a place without a label.
        const loaded = epubController.loadedChaptersMetaInfo || []
        if (!loaded.some(entry => entry.name === frameName)) {
            labelFound(undefined)
            return
        }
        d.isRetrievingPageLabel = true
        const script = epubController.scriptCall("Paperloom.Navigation.getNavigationLabelByLocation",
                                                 [{ progress: positionInRatioOfHeight }])
        epubController.postJsJob(frameName, script, function (answer) {
            d.isRetrievingPageLabel = false
            labelFound(answer)
        })
    }

    function applyReadingPosition(readingPosFromStorage) {
        console.log("Applying reading position", JSON.stringify(readingPosFromStorage))
        const record = readingPosFromStorage
        if (!record || record["chapter_index"] === null || record["chapter_index"] === undefined) {
            console.error("page data missing")
            return
        }
        if (!record["updated_at"]) {
            console.log("Missing updated at entry!")
            return
        }
        const stamp = new Date(record["updated_at"])
        if (isNaN(stamp.getTime()) || stamp.getTime() <= d.updatedAt.getTime()) {
            console.log("Reading position is outdated or already applied, skipping update")
            return
        }
        if (d.blockReadingPositionChange && d.timeStampOfReadingPositionInProgress.getTime() >= stamp.getTime()) {
            console.log("blockReadingPositionChange is true, skipping reading position update")
            return
        }
        d.timeStampOfReadingPositionInProgress = stamp
        d.blockReadingPositionChange = true
        d.turned = null
        const apply = function () { _goToStoredPlace(record, stamp) }
        if (epubReady) {
            apply()
        } else {
            // Applied in the order they came once the book is ready.
            const waiting = function () {
                if (!root.epubReady) {
                    console.error("epub ready not ready yet")
                    return
                }
                root.epubReadyChanged.disconnect(waiting)
                apply()
            }
            root.epubReadyChanged.connect(waiting)
        }
    }

    function _goToStoredPlace(record, stamp) {
        d.readingPositionWaitingTimer.stop()
        const chapters = _chaptersCount()
        let index = Number(record["chapter_index"])
        if (!(index >= 0 && index < chapters)) {
            console.error("Invalid chapter index in reading position: ", record["chapter_index"])
            index = 0
        }
        let position = record["page_position_in_book"]
        if (position === undefined || position === null || !(Number(position) >= 0)) {
            console.error("Invalid position in book in reading position: ", position)
            position = 0
        }
        position = Number(position)
        const storedCfi = typeof record["cfi"] === "string" ? record["cfi"] : ""
        root.ensureChapterVisibleRequested(index, position, storedCfi, "", -1)
        root.chapterIndex = index
        root.chapterName = epubController.frameNameFromIndex(index)
        d.updatedAt = stamp
        d.pagePositionInBook = position
        d.readingProgressInPercent = Number(record["percentage"]) || 0
        d.blockReadingPositionChange = false
        d.timeStampOfReadingPositionInProgress = new Date(0)
        root.currentPage = calculatePageNumberFromReadingPosition(index, d.readingProgressInPercent,
                                                                  isFirstPageOfFirstChapter, isLastPageOfLastChapter)
        d.cfi = storedCfi
        d.firstWords = ""
        const pending = d.pendingPageLabelRetrieval
        const ratio = pending.frameName !== undefined
                ? pending.positionInRatioOfHeight
                : calculateRatioInChapterFromPositionInBook(index, position, chapters)
        _retrievePageLabel(root.chapterName, ratio)
    }

    function waitForReadingPosAgain() {
        d.readingPositionWaitingTimer.start()
    }
}
