import QtQuick
import QtTest
import EpubReader
import PaperloomDesktop

import "../../../../ui/EpubReader/ReadingMath.js" as ReadingMath

TestCase {
    id: testCase
    name: "EpubControllerQml"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    Component { id: controllerComponent; EpubController {} }
    Component { id: viewComponent; FakeWebView {} }
    Component { id: bookComponent; FakeBookModel {} }
    Component { id: highlightsComponent; FakeHighlightsModel {} }
    Component { id: tocComponent; FakeTocModel {} }
    Component { id: voicesComponent; QtObject { function voices() { return [] } } }
    Component { id: spyComponent; SignalSpy {} }
    Component { id: sourcelessModelComponent; EpubDataModel {} }

    property var view: null
    property var book: null
    property var highlights: null

    function make(props) {
        view = createTemporaryObject(viewComponent, testCase)
        book = createTemporaryObject(bookComponent, testCase)
        highlights = createTemporaryObject(highlightsComponent, testCase)
        const base = { epubDataModel: book, tocModel: createTemporaryObject(tocComponent, testCase),
                       highlightsModel: highlights, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
                       languageCode: "en" }
        const all = Object.assign(base, props ? props : {})
        const controller = createTemporaryObject(controllerComponent, testCase, all)
        verify(controller)
        controller.mainWebView = view
        controller.jobQueueEnabled = true
        return controller
    }

    function entry(index, width, height, ready) {
        return { index: index, name: "chapter-frame-" + index, width: width, height: height,
                 ready: ready === undefined ? true : ready, isVerticalScrollingEnabled: false, isRtl: false,
                 isOffscreen: false, visibleRange: { startOffset: -1, endOffset: -1 } }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    // ---- The arithmetic, by tables ------------------------------------------

    function test_twoColumns_data() {
        return [
            { tag: "none chosen, 800 wide", fixed: false, chosen: null, width: 800, scale: 1, expected: true },
            { tag: "none chosen, 799 wide", fixed: false, chosen: null, width: 799, scale: 1, expected: false },
            { tag: "scaled text", fixed: false, chosen: null, width: 1200, scale: 2, expected: false },
            { tag: "chosen off", fixed: false, chosen: false, width: 2000, scale: 1, expected: false },
            { tag: "chosen on", fixed: false, chosen: true, width: 300, scale: 1, expected: true },
            { tag: "fixed layout", fixed: true, chosen: true, width: 2000, scale: 1, expected: false },
        ]
    }
    function test_twoColumns(data) {
        compare(ReadingMath.isTwoColumns(data.fixed, data.chosen, data.width, data.scale), data.expected)
    }

    function test_pageStart_data() {
        return [
            { tag: "1 px short", x: 1999, width: 1000, expected: 2000 },
            { tag: "right half", x: 2700, width: 1000, expected: 2000 },
            { tag: "exact", x: 3000, width: 1000, expected: 3000 },
            { tag: "2 px short", x: 1998, width: 1000, expected: 1000 },
        ]
    }
    function test_pageStart(data) {
        compare(ReadingMath.pageStart(data.x, data.width), data.expected)
    }

    function test_chapterAtScrollPosition_data() {
        const entries = [entry(3, 1000, 500), entry(4, 2000, 800), entry(5, 1000, 0)]
        return [
            { tag: "half a pixel before a chapter", entries: entries, pos: 999.5, axis: "width", index: 4, ratio: 0 },
            { tag: "inside", entries: entries, pos: 2000, axis: "width", index: 4, ratio: 0.5 },
            { tag: "heights", entries: entries, pos: 100, axis: "height", index: 3, ratio: 0.2 },
            { tag: "past the end", entries: entries, pos: 5000, axis: "width", index: -1, ratio: -1 },
            { tag: "one not ready after", entries: [entry(3, 1000, 500), entry(4, 1000, 500, false)], pos: 10,
              axis: "width", index: -1, ratio: -1, waiting: true },
        ]
    }
    function test_chapterAtScrollPosition(data) {
        const found = ReadingMath.chapterAtScrollPosition(data.entries, data.pos, data.axis)
        compare(found.chapterIndex, data.index)
        compare(found.ratio, data.ratio)
        compare(found.waiting, !!data.waiting)
    }

    function test_pageNumber_data() {
        return [
            { tag: "first page", fixed: false, paged: true, chapter: 0, pct: 0.3, first: true, last: false, expected: 0 },
            { tag: "last page", fixed: false, paged: true, chapter: 9, pct: 97.2, first: false, last: true, expected: 1000 },
            { tag: "elsewhere", fixed: false, paged: true, chapter: 4, pct: 43.26, first: false, last: false, expected: 433 },
            { tag: "half up", fixed: false, paged: false, chapter: 4, pct: 43.25, first: false, last: false, expected: 433 },
            { tag: "scrolled ignores flags", fixed: false, paged: false, chapter: 0, pct: 0.3, first: true, last: false, expected: 3 },
            { tag: "fixed page index 4", fixed: true, paged: false, chapter: 4, pct: 12, first: false, last: false, expected: 5 },
        ]
    }
    function test_pageNumber(data) {
        compare(ReadingMath.pageNumber(data.fixed, data.paged, data.chapter, data.pct, 1000, data.first, data.last),
                data.expected)
    }

    function test_weightsAndProgress_data() {
        return [
            { tag: "by characters", counts: [100, 300, 600], chapter: 1, ratio: 0.5, expected: 25 },
            { tag: "no text at all", counts: [0, 0, 0, 0], chapter: 2, ratio: 0.5, expected: 62.5 },
            { tag: "start", counts: [100, 300, 600], chapter: 0, ratio: 0, expected: 0 },
        ]
    }
    function test_weightsAndProgress(data) {
        const weights = ReadingMath.chapterWeights(data.counts)
        fuzzyCompare(ReadingMath.readingProgressPercent(weights, data.chapter, data.ratio), data.expected, 1e-9)
    }

    function test_progressValue_data() {
        return [
            { tag: "slider start", counts: [100, 300, 600], progress: -1, fixed: false, chapter: 0, negative: true },
            { tag: "inside second", counts: [100, 300, 600], progress: 250, fixed: false, chapter: 1, position: (1 + 0.5) / 3 },
            { tag: "end of book", counts: [100, 300, 600], progress: 1000, fixed: false, chapter: 2, position: 1 },
            { tag: "fixed rounds", counts: [1, 1, 1, 1], progress: 2.4, fixed: true, chapter: 2, position: 0.5 },
            { tag: "fixed clamps", counts: [1, 1, 1, 1], progress: 9, fixed: true, chapter: 3, position: 0.75 },
        ]
    }
    function test_progressValue(data) {
        const r = ReadingMath.positionInBookForProgressValue(data.progress, data.fixed ? 4 : 1000,
                                                             ReadingMath.chapterWeights(data.counts), data.fixed)
        compare(r.chapterIndex, data.chapter)
        if (data.negative)
            verify(r.pagePositionInBook < 0)
        else
            fuzzyCompare(r.pagePositionInBook, data.position, 1e-9)
    }

    // Before the book's figures are in (no counts yet), each chapter of the
    // book weighs the same: the progress and the slider's places are those
    // of its chapters, not of a book of no chapters.
    function test_progressBeforeTheFiguresAreIn_data() {
        return [
            { tag: "no figures yet", counts: [], progress: 62.5, slider: 2 },
            { tag: "figures in", counts: [100, 100, 600, 200], progress: 50, slider: 2 },
        ]
    }
    function test_progressBeforeTheFiguresAreIn(data) {
        const c = make()
        book.count = 4
        book.counts = data.counts
        const position = c.readingPosition
        const weights = position.chapterWeights()
        compare(weights.counts.length, 4)
        fuzzyCompare(ReadingMath.readingProgressPercent(weights, 2, 0.5), data.progress, 1e-9)
        compare(position.calculatePositionInBookForProgressValue(550, 1000).chapterIndex, data.slider)
    }

    function test_screensInChapter() {
        compare(ReadingMath.screensInChapter(2400, 5100, 1000), { current: 2, count: 6 })
        compare(ReadingMath.screensInChapter(0, 0, 0), { current: 0, count: 0 })
    }

    // ---- Highlights and the search mark ---------------------------------------

    function test_highlightStylesCoalesce() {
        const c = make()
        view.hold = true
        c.setHighlightStyle("chapter-frame-2", 7, JSON.stringify({ backgroundColor: "red" }))
        c.setHighlightStyle("chapter-frame-2", 7, JSON.stringify({ backgroundColor: "green" }))
        c.setHighlightStyle("chapter-frame-2", 7, JSON.stringify({ backgroundColor: "blue" }))
        compare(view.jobs.length, 1)
        view.release()
        compare(view.jobs.length, 2)
        view.release()
        const sent = view.scriptsOf("Paperloom.Highlights.setHighlightStyle")
        compare(sent.length, 2)
        compare(view.argsOf(sent[0], "Paperloom.Highlights.setHighlightStyle"), [7, { backgroundColor: "red" }])
        compare(view.argsOf(sent[1], "Paperloom.Highlights.setHighlightStyle"), [7, { backgroundColor: "blue" }])
        compare(sent[1].frame, "chapter-frame-2")
        compare(c.highlightStylesQueueLength(), 0)
        // The same colour twice while on its way: nothing more is sent.
        c.setHighlightStyle("chapter-frame-2", 7, JSON.stringify({ backgroundColor: "blue" }))
        c.setHighlightStyle("chapter-frame-2", 7, JSON.stringify({ backgroundColor: "blue" }))
        view.release()
        compare(view.jobs.length, 3)
        compare(c.highlightStylesQueueLength(), 0)
    }

    function test_invalidStyleRefused() {
        const c = make()
        // Each refusal is logged, once.
        for (let i = 0; i < 3; ++i)
            ignoreWarning(/refusing text that is not valid JSON/)
        c.setHighlightStyle("chapter-frame-2", 7, "{backgroundColor: 'red'}); alert(1); ({")
        c.addHighlight("chapter-frame-2", -1, { startOffset: 1, endOffset: 4, cfi: "" }, "not json")
        c.setHighlightsForChapter("chapter-frame-2", "[{\"id\": 1")
        wait(20)
        compare(view.jobs.length, 0)
        compare(c.highlightStylesQueueLength(), 0)
    }

    function test_highlightsWaitForModelAndKeptHighlights() {
        const c = make()
        highlights.isHighlightsLoaded = false
        highlights.lists = { 2: "[{\"id\":5,\"range\":{\"startOffset\":1,\"endOffset\":9},\"style\":{\"backgroundColor\":\"#ff0\"}}]",
                             3: "[]" }
        c.loadedChaptersMetaInfo = [entry(2, 1000, 700), entry(3, 1000, 700)]
        c.setSearchHighlight({ chapterIndex: 3, startOffset: 4, endOffset: 8 })
        tryCompare(view.jobs, "length", 1) // the search mark of chapter 3
        c.setupHighlightsForChapter(2, "chapter-frame-2", 10)
        c.setupHighlightsForChapter(3, "chapter-frame-3", 10)
        wait(20)
        compare(view.jobs.length, 1)
        highlights.isHighlightsLoaded = true
        tryCompare(view.jobs, "length", 5)
        compare(view.jobs[1].frame, "chapter-frame-2")
        compare(view.argsOf(view.jobs[1], "Paperloom.Highlights.setHighlights")[0][0].id, 5)
        compare(view.argsOf(view.jobs[2], "Paperloom.Search.setTerms"), [[]])
        compare(view.jobs[3].frame, "chapter-frame-3")
        compare(view.argsOf(view.jobs[4], "Paperloom.Search.setTerms"), [[{ startOffset: 4, endOffset: 8 }]])

        // A new highlight stored: the placeholder goes and the kept one is drawn, in one job.
        highlights.highlightAdded(12, { chapter_index: 2, start_offset: 3, end_offset: 9, color: "#abc" })
        tryCompare(view.jobs, "length", 6)
        const job = view.jobs[5]
        compare(job.frame, "chapter-frame-2")
        compare(view.argsOf(job, "Paperloom.Highlights.removeHighlight"), [-1])
        compare(view.argsOf(job, "Paperloom.Highlights.addHighlight"),
                [12, { startOffset: 3, endOffset: 9 }, { backgroundColor: "#abc" }])
        highlights.highlightEntryReady(12, { chapter_index: 2, start_offset: 3, end_offset: 9, color: "#def" })
        tryCompare(view.jobs, "length", 7)
        compare(view.scriptsOf("Paperloom.Highlights.removeHighlight").length, 1)
        // A chapter not loaded: nothing sent.
        highlights.highlightAdded(13, { chapter_index: 8, start_offset: 3, end_offset: 9, color: "#abc" })
        wait(20)
        compare(view.jobs.length, 7)
    }

    function test_searchMarksMove() {
        const c = make()
        c.loadedChaptersMetaInfo = [entry(3, 1000, 700), entry(5, 1000, 700)]
        c.setSearchHighlight({ chapterIndex: 3, startOffset: 1, endOffset: 2 })
        c.setSearchHighlight({ chapterIndex: 5, startOffset: 7, endOffset: 9 })
        tryCompare(view.jobs, "length", 3)
        compare(view.jobs[1].frame, "chapter-frame-3")
        compare(view.argsOf(view.jobs[1], "Paperloom.Search.setTerms"), [[]])
        compare(view.jobs[2].frame, "chapter-frame-5")
        compare(view.argsOf(view.jobs[2], "Paperloom.Search.setTerms"), [[{ startOffset: 7, endOffset: 9 }]])
        // Another result in the same chapter: only that chapter.
        c.setSearchHighlight({ chapterIndex: 5, startOffset: 20, endOffset: 22 })
        tryCompare(view.jobs, "length", 4)
        compare(view.jobs[3].frame, "chapter-frame-5")
        // The search text changed: the chapter that had the mark is cleared.
        c.setSearchHighlight(null)
        tryCompare(view.jobs, "length", 5)
        compare(view.argsOf(view.jobs[4], "Paperloom.Search.setTerms"), [[]])
        compare(c.searchHighlight, null)
        // A result in a chapter not loaded sends nothing now.
        c.setSearchHighlight({ chapterIndex: 8, startOffset: 1, endOffset: 2 })
        wait(20)
        compare(view.jobs.length, 5)
    }

    // ---- Page movement ---------------------------------------------------------

    function test_dragsCoalesce() {
        const c = make()
        c.isVerticalScrollingEnabled = false
        view.hold = true
        c.dragPages(10)
        c.dragPages(20)
        c.dragPages(30)
        c.dragPages(40)
        compare(view.jobs.length, 1)
        view.release()
        compare(view.jobs.length, 2)
        compare(view.argsOf(view.jobs[1], "dragPage"), [40])
        view.release()
        compare(view.jobs.length, 2)
        // The fourth equal to the first: nothing more.
        c.dragPages(50)
        c.dragPages(60)
        c.dragPages(50)
        view.release()
        compare(view.jobs.length, 3)
        // A slide made meanwhile cancels the pending move.
        c.dragPages(70)
        c.dragPages(80)
        c.slidePages(1)
        view.release()
        view.release()
        compare(view.jobs.length, 5)
        compare(view.argsOf(view.jobs[4], "slidePage"), [1])
        compare(view.scriptsOf("dragPage").length, 4)
    }

    function test_ensureVisibleInPages() {
        const c = make()
        c.isVerticalScrollingEnabled = false
        c.slidesPages = true
        c.loadedChaptersMetaInfo = [entry(0, 3000, 700), entry(1, 4000, 700), entry(2, 2000, 700)]
        // A place given as a position in the book, 1 px short of page 5's start.
        c.ensureChapterVisible(1, (1 + 1999 / 4000) / 10)
        tryCompare(view.jobs, "length", 1)
        compare(view.argsOf(view.jobs[0], "scrollToAnotherPage"), [5000, true, false])
        verify(c.scrollingInProgress)
        tryCompare(c, "scrollingInProgress", false)
        // The page shown already: nothing posted.
        c.scrollPositionX = 5000
        c.readingPosition.currentPage = c.readingPosition.calculateReadingPosition(5000, 0).currentPage
        c.ensureChapterVisible(1, (1 + 2600 / 4000) / 10)
        wait(20)
        compare(view.jobs.length, 1)
        // Following reading, one page on: a slide to that page, wherever
        // the pages stand by then; two pages on: a jump.
        c.scrollPositionX = 5000
        c.ensureChapterVisible(1, (1 + 3000 / 4000) / 10, "", "", -1, true)
        tryCompare(view.jobs, "length", 2)
        compare(view.argsOf(view.jobs[1], "slidePageTo"), [6000])
        c.ensureChapterVisible(2, 2.1 / 10, "", "", -1, true)
        tryCompare(view.jobs, "length", 3)
        compare(view.argsOf(view.jobs[2], "scrollToAnotherPage"), [7000, true, false])
        // Without following reading, one page on jumps.
        c.ensureChapterVisible(1, (1 + 3000 / 4000) / 10)
        tryCompare(view.jobs, "length", 4)
        compare(view.argsOf(view.jobs[3], "scrollToAnotherPage"), [6000, true, false])
        // A CFI: the page answers a fraction of the chapter.
        view.answers = [{ match: "Paperloom.CFI.getPositionForCFI(", answer: 0.5 }]
        c.ensureChapterVisible(2, 0, "epubcfi(/6/6!/4/2)")
        tryCompare(view.jobs, "length", 6)
        compare(view.jobs[4].frame, "chapter-frame-2")
        compare(view.argsOf(view.jobs[4], "Paperloom.CFI.getPositionForCFI"), ["epubcfi(/6/6!/4/2)"])
        compare(view.argsOf(view.jobs[5], "scrollToAnotherPage"), [8000, true, false])
        // No number from the page: the chapter's start.
        view.answers = [{ match: "findPositionOfOffset(", answer: "nope" }]
        c.ensureChapterVisible(1, 0, "", "", 42)
        tryCompare(view.jobs, "length", 8)
        compare(view.argsOf(view.jobs[6], "findPositionOfOffset"), ["chapter-frame-1", 42])
        compare(view.argsOf(view.jobs[7], "scrollToAnotherPage"), [3000, true, false])
    }

    function test_ensureVisibleElsewhere() {
        const c = make()
        const unload = spy(c, "unloadAllChaptersAndLoadNeededRequested")
        const turn = spy(c, "readingTurnRequested")
        c.loadedChaptersMetaInfo = [entry(0, 1000, 1500), entry(1, 1000, 2000, false)]
        // Scrolled: a chapter loading on the way drops the request.
        c.ensureChapterVisible(1, 0.15)
        wait(20)
        compare(view.jobs.length, 0)
        compare(unload.count, 0)
        c.loadedChaptersMetaInfo = [entry(0, 1000, 1500), entry(1, 1000, 2000)]
        view.answers = [{ match: "findPositionOfFragmentId(", answer: 0.25 }]
        c.ensureChapterVisible(1, 0, "", "note-3")
        tryCompare(view.jobs, "length", 2)
        compare(view.argsOf(view.jobs[1], "scroll"), [0, 2000])
        c.ensureChapterVisible(4, 0.45, "", "", -1, true)
        compare(unload.count, 1)
        compare(unload.signalArguments[0][0], 4)
        // Fixed layout in pages: an off-screen page counts as not loaded.
        c.isFixedLayout = true
        c.isVerticalScrollingEnabled = false
        const offscreen = entry(3, 800, 1000)
        offscreen.isOffscreen = true
        c.loadedChaptersMetaInfo = [entry(2, 800, 1000), offscreen]
        c.ensureChapterVisible(3, 0.3)
        compare(unload.count, 2)
        c.ensureChapterVisible(3, 0.3, "", "", -1, true)
        compare(turn.count, 1)
        // A jump into the second page of a row goes to the row's first page at its start.
        c.isVerticalScrollingEnabled = true
        c.spreadRowPages = { 2: 2, 3: 2 }
        c.loadedChaptersMetaInfo = [entry(2, 800, 1000)]
        c.ensureChapterVisible(3, 0.35, "epubcfi(/6/8!/4)", "x", 12)
        tryCompare(view.jobs, "length", 3)
        compare(view.argsOf(view.jobs[2], "scroll"), [0, 0])
        // scrollStep only moves a fixed-layout book.
        c.scrollStep(100)
        tryCompare(view.jobs, "length", 4)
        c.isFixedLayout = false
        c.scrollStep(100)
        wait(20)
        compare(view.jobs.length, 4)
    }

    function test_removeChapters() {
        const c = make()
        const removed = spy(c, "chaptersRemoved")
        c.loadedChaptersMetaInfo = [entry(1, 1000, 700), entry(2, 1000, 700, false)]
        c.removeChaptersByName([])
        c.removeChaptersByName(["chapter-frame-1"])
        wait(20)
        compare(view.jobs.length, 0)
        compare(c.loadedChaptersMetaInfo.length, 2)
        c.loadedChaptersMetaInfo = [entry(1, 1000, 700), entry(2, 1000, 700), entry(3, 1000, 700)]
        c.removeChaptersByName(["chapter-frame-1", "chapter-frame-3"])
        compare(removed.count, 1)
        compare(c.loadedChaptersMetaInfo.length, 1)
        verify(c.scrollingInProgress)
        tryCompare(view.jobs, "length", 1)
        compare(view.jobs[0].frame, "")
        verify(view.jobs[0].script.indexOf('removeFrame("chapter-frame-1",false);removeFrame("chapter-frame-3",false);') === 0)
        tryCompare(c, "scrollingInProgress", false)
    }

    // ---- Reading position --------------------------------------------------------

    function test_readingPositionPublishesOnceSettled() {
        const c = make()
        const published = spy(c, "updateReadingPosition")
        c.loadedChaptersMetaInfo = [entry(0, 1000, 2000), entry(1, 1000, 2000)]
        c.readingPosition.now = function () { return new Date(Date.UTC(2024, 2, 5, 10, 20, 30, 750)) }
        view.answers = [{ match: "Paperloom.CFI.getCFIForPosition(", answer: job => "epubcfi(/6/4!/4/2:" + job.script.length + ")" },
                        { match: "Paperloom.Navigation.getNavigationLabelByLocation(", answer: "sec-2" },
                        { match: "Paperloom.CFI.getWordsForCFI(", answer: "Call me Ishmael." }]
        c.readingPosition.calculateAndUpdateReadingPosition(0, 500)
        wait(300)
        c.readingPosition.calculateAndUpdateReadingPosition(0, 2500)
        wait(300)
        c.readingPosition.calculateAndUpdateReadingPosition(0, 3000)
        tryCompare(c.readingPosition, "chapterIndex", 1)
        const committed = Date.now()
        compare(published.count, 0)
        tryCompare(published, "count", 1, 2000)
        verify(Date.now() - committed >= 900)
        wait(1200)
        compare(published.count, 1)
        const record = published.signalArguments[0][0]
        compare(record.chapter_index, 1)
        fuzzyCompare(record.page_position_in_book, (1 + 0.5) / 10, 1e-9)
        fuzzyCompare(record.percentage, 15, 1e-9)
        compare(record.updated_at, "2024-03-05T10:20:30.000Z")
        verify(record.cfi.indexOf("epubcfi(") === 0)
        // The first words are asked of the chapter for the CFI measured,
        // and stay out of the reading position.
        const wordJobs = view.scriptsOf("Paperloom.CFI.getWordsForCFI")
        compare(view.argsOf(wordJobs[wordJobs.length - 1], "Paperloom.CFI.getWordsForCFI"), [record.cfi])
        compare(c.readingPosition.firstWords, "Call me Ishmael.")
        verify(!("first_words" in record))
        compare(c.readingPosition.pageLabel, "label:1:sec-2")
        // The position coming back from the store is not applied again.
        const goes = spy(c.readingPosition, "ensureChapterVisibleRequested")
        c.readingPosition.applyReadingPosition(record)
        compare(goes.count, 0)
        // The first script job sets the chapter's CFI base path as data.
        const cfiJobs = view.scriptsOf("Paperloom.CFI.setCFIBasePath")
        compare(view.argsOf(cfiJobs[0], "Paperloom.CFI.setCFIBasePath"), ["/6/2"])
        compare(cfiJobs[2].frame, "chapter-frame-1")
        compare(view.argsOf(cfiJobs[2], "Paperloom.CFI.getCFIForPosition"), [0.5])
    }

    function test_readingPositionDeferredAndNotFound() {
        const c = make()
        const deferred = spy(c.readingPosition, "readingPositionDeferred")
        c.loadedChaptersMetaInfo = [entry(0, 1000, 2000), entry(1, 1000, 2000, false)]
        c.readingPosition.calculateAndUpdateReadingPosition(0, 10)
        compare(deferred.count, 1)
        compare(view.jobs.length, 0)
        compare(c.readingPosition.chapterIndex, -1)
    }

    function test_storedPositions() {
        const c = make()
        const goes = spy(c.readingPosition, "ensureChapterVisibleRequested")
        const published = spy(c, "updateReadingPosition")
        c.readingPosition.applyReadingPosition({ page_position_in_book: 0.5, updated_at: "2024-01-01T00:00:00.000Z" })
        c.readingPosition.applyReadingPosition({ chapter_index: 2 })
        compare(goes.count, 0)
        // Not ready: waits, newer ones queue, an older one is dropped.
        c.readingPosition.applyReadingPosition({ chapter_index: 57, page_position_in_book: -3, percentage: 12,
                                                 updated_at: "2024-01-01T00:00:01.000Z" })
        c.readingPosition.applyReadingPosition({ chapter_index: 4, page_position_in_book: 0.45, percentage: 40,
                                                 updated_at: "2024-01-01T00:00:00.500Z" })
        compare(goes.count, 0)
        c.epubReady = true
        compare(goes.count, 1)
        compare(goes.signalArguments[0][0], 0) // 57 of 10 chapters: chapter 0
        compare(goes.signalArguments[0][1], 0)
        compare(c.readingPosition.chapterIndex, 0)
        c.readingPosition.applyReadingPosition({ chapter_index: 3, page_position_in_book: 0.35, percentage: 30,
                                                 cfi: "epubcfi(/6/8!/4/2)", updated_at: "2024-01-01T00:00:02.000Z" })
        compare(goes.count, 2)
        compare(goes.signalArguments[1][0], 3)
        compare(goes.signalArguments[1][2], "epubcfi(/6/8!/4/2)")
        compare(c.readingPosition.cfi, "epubcfi(/6/8!/4/2)")
        compare(c.readingPosition.currentPage, 300)
        compare(c.readingPosition.chapterName, "chapter-frame-3")
        wait(1100)
        compare(published.count, 0)
    }

    // ---- Narration and the voice ---------------------------------------------------

    function test_narrationPlaces() {
        const c = make()
        book.hasMediaOverlays = true
        book.mediaOverlayChapters = [2, 3]
        book.metadataChanged()
        verify(c.narrates)
        verify(!c.speaks)
        verify(c.playerId.playerId >= 0)
        verify(c.playerId.playerId !== c.ttsController.playerId.playerId)
        c.audioSource = "mixed"
        verify(c.narrates && c.speaks)
        compare(c.ttsController.narratedChapters, [2, 3])
        c.audioSource = "tts"
        verify(!c.narrates && c.speaks)
        c.audioSource = "narration"
        const clip = function (id, begin) {
            return { fragmentId: id, audioSrc: "a.mp3", clipBegin: begin, clipEnd: begin + 100, chapterIndex: 2 }
        }
        c.setSmilEntriesForChapterIndex(2, [clip("p1", 0), clip("p2", 100), clip("p3", 200)])
        view.answers = [{ match: "Paperloom.MediaOverlay.fragmentOffsets(", answer: { p1: 0, p2: 50, p3: 120 } }]
        c.narration.placeChapter(2, "chapter-frame-2")
        tryVerify(() => c.hasSmilFragmentOffsets(2))
        compare(view.argsOf(view.jobs[0], "Paperloom.MediaOverlay.fragmentOffsets"), [["p1", "p2", "p3"]])
        const p2 = c.smilEntryAtOffset(2, 60)
        compare(p2.fragmentId, "p2")
        compare(c.narration.place(p2, { 2: { startOffset: 40, endOffset: 110 } }), 0)
        compare(c.narration.place(p2, { 2: { startOffset: 60, endOffset: 110 } }), 0) // begun on an earlier page
        compare(c.narration.place(p2, { 2: { startOffset: 0, endOffset: 50 } }), 1)
        compare(c.narration.place(c.smilEntryAtOffset(2, 0), { 2: { startOffset: 60, endOffset: 110 } }), -1)
        compare(c.narration.place(p2, { 4: { startOffset: 0, endOffset: 10 } }), -1)
        compare(c.narration.place(p2, { 1: { startOffset: 0, endOffset: 10 } }), 1)
        compare(c.narration.place(p2, {}), 0)
        compare(c.narration.entryInView({ 1: { startOffset: 0, endOffset: 9 }, 2: { startOffset: 130, endOffset: 300 } }).fragmentId, "p3")
        compare(c.narration.entryInView({ 2: { startOffset: -1, endOffset: -1 } }), null)
        // Fixed layout asks nothing of the page.
        c.isFixedLayout = true
        c.setSmilEntriesForChapterIndex(3, [clip("q1", 0)])
        c.narration.placeChapter(3, "chapter-frame-3")
        wait(20)
        compare(view.jobs.length, 1)
    }

    function test_narrationEndsWithoutVoice() {
        const c = make()
        book.hasMediaOverlays = true
        book.mediaOverlayChapters = [2]
        book.metadataChanged()
        // "narration": before a chapter without narration, reading ends.
        c.narration.ended({ fragmentId: "p", audioSrc: "a", clipBegin: 0, clipEnd: 1, chapterIndex: 2 })
        wait(20)
        compare(view.jobs.length, 0)
        verify(!c.narration.waitsForPage)
        // Mixed, the next chapter in view: the voice reads it from what is in view.
        c.audioSource = "mixed"
        view.answers = [{ match: "chaptersInView(", answer: [{ frameName: "chapter-frame-3", startOffset: 40, endOffset: 900 }] }]
        const needed = spy(c, "voiceNeeded")
        c.narration.ended({ fragmentId: "p", audioSrc: "a", clipBegin: 0, clipEnd: 1, chapterIndex: 2 })
        tryCompare(view.jobs, "length", 1)
        compare(view.argsOf(view.jobs[0], "chaptersInView"), [true])
        // The voice waits for the chapter's text; none arrives here.
        tryVerify(() => c.narration.pendingSpeech !== null)
        verify(c.isMediaPlaying)
        c.narration.stopWaiting()
        compare(c.narration.pendingSpeech, null)
        // Mixed, not in view and pages not turning: narration waits for that chapter.
        c.isVerticalScrollingEnabled = false
        view.answers = [{ match: "chaptersInView(", answer: [{ frameName: "chapter-frame-2", startOffset: 0, endOffset: 90 }] }]
        c.narration.ended({ fragmentId: "p", audioSrc: "a", clipBegin: 0, clipEnd: 1, chapterIndex: 2 })
        tryVerify(() => c.narration.waitsForPage)
        compare(c.narration.speaksNext, 3)
        compare(needed.count, 0)
    }

    function test_sentenceHighlights() {
        const c = make()
        c.turnPagesAutomatically = true
        c.loadedChaptersMetaInfo = [entry(2, 1000, 3000), entry(3, 1000, 3000)]
        // Not loaded and not following the voice: logged, nothing drawn.
        c.ttsController.sentenceHighlightRequested(6, 10, 20)
        wait(20)
        compare(view.jobs.length, 0)
        // In view but ending past the visible part: the page moves to it, after the highlight is drawn.
        view.answers = [{ match: "checkChaptersBounds(", answer: [{ frameName: "chapter-frame-2", startOffset: 100, endOffset: 400 }] },
                        { match: "findPositionOfOffset(", answer: 0.5 }]
        c.ttsController.sentenceHighlightRequested(2, 390, 420)
        tryCompare(view.jobs, "length", 4)
        compare(view.jobs[0].frame, "")
        compare(view.jobs[1].frame, "chapter-frame-2")
        const drawn = view.argsOf(view.jobs[1], "Paperloom.Audio.highlightSpeechPosition")
        compare(drawn[0], { startOffset: 390, endOffset: 420 })
        compare(drawn[1].backgroundColor, "rgba(44, 122, 255, 0.3)")
        compare(view.argsOf(view.jobs[2], "findPositionOfOffset"), ["chapter-frame-2", 390])
        compare(view.argsOf(view.jobs[3], "scroll"), [0, 1500])
        compare(c.loadedChaptersMetaInfo[0].visibleRange, { startOffset: 100, endOffset: 400 })
        // Inside the visible part: only drawn.
        c.ttsController.sentenceHighlightRequested(2, 150, 200)
        tryCompare(view.jobs, "length", 6)
        // Two chapters away from the one in view: not followed.
        view.answers = [{ match: "checkChaptersBounds(", answer: [{ frameName: "chapter-frame-1", startOffset: 0, endOffset: 400 }] }]
        c.ttsController.sentenceHighlightRequested(3, 0, 20)
        tryCompare(view.jobs, "length", 8)
        wait(20)
        compare(view.jobs.length, 8)
        // The word highlight goes to the chapter's frame as data.
        c.ttsController.wordHighlightRequested(3, 5, 9)
        tryCompare(view.jobs, "length", 9)
        compare(view.jobs[8].frame, "chapter-frame-3")
        compare(view.argsOf(view.jobs[8], "Paperloom.Audio.highlightWordSpeechPosition")[0], { startOffset: 5, endOffset: 9 })
    }

    function test_voiceGoesOnIntoUnloadedChapter() {
        const c = make()
        c.isVerticalScrollingEnabled = false
        c.ttsController.newChapterIndexRequested(4, true)
        compare(book.paragraphsRequested.length, 0) // in pages, not turning: the voice stops there
        c.turnPagesAutomatically = true
        c.ttsController.newChapterIndexRequested(40, true)
        compare(book.paragraphsRequested.length, 0)
        c.ttsController.newChapterIndexRequested(4, true)
        // Only the chapter's text is read for the voice: no page is made.
        compare(book.paragraphsRequested, ["ch4.xhtml"])
        compare(book.requested, [])
        verify(c.narration.pendingSpeech !== null)
    }

    // A chapter's text as the book model hands it over, here an empty one:
    // what a model without a book answers.
    function emptyParagraphs() {
        const model = createTemporaryObject(sourcelessModelComponent, testCase)
        let answer = null
        model.paragraphsReady.connect((path, data) => { answer = data })
        model.requestParagraphs("none.xhtml")
        verify(answer !== null)
        return answer
    }

    // Pages come without their text: the voice asks once for the text of the
    // chapter it starts in, and starts there when that text comes.
    function test_voiceAsksForTheTextItStartsIn() {
        DataStore.settings.setTtsVoiceIdentifierForLanguage("v1", "eo", "remote")
        const c = make({ languageCode: "eo", hasTtsCapability: true })
        const errors = spy(c, "ttsErrorOccurred")
        c.startPlayingFromOffset(2, 0)
        compare(book.paragraphsRequested, ["ch2.xhtml"])
        compare(book.requested, [])
        verify(c.narration.pendingSpeech !== null)
        c.startPlayingFromOffset(2, 0)
        compare(book.paragraphsRequested, ["ch2.xhtml"])
        book.paragraphsReady("ch5.xhtml", emptyParagraphs())
        verify(!c.ttsController.hasParagraphDataForChapter(2))
        compare(errors.count, 0)
        book.paragraphsReady("ch2.xhtml", emptyParagraphs())
        verify(c.ttsController.hasParagraphDataForChapter(2))
        verify(c.narration.pendingSpeech === null)
        // It started there: this chapter has no text to read.
        compare(errors.count, 1)
        compare(errors.signalArguments[0][0], "There's no text to read aloud here.")
        c.ttsController.stopPlayerAndClearCachesAndRequests()
    }

    // Into a chapter in the page the voice goes on as it stands, even in
    // pages that do not turn by themselves, once it has the chapter's text.
    function test_voiceGoesOnIntoAChapterInThePage() {
        const c = make()
        c.isVerticalScrollingEnabled = false
        c.loadedChaptersMetaInfo = [entry(3, 1000, 3000), entry(4, 1000, 3000)]
        c.ttsController.newChapterIndexRequested(4, true)
        compare(book.paragraphsRequested, ["ch4.xhtml"])
        compare(book.requested, [])
        verify(c.narration.pendingSpeech !== null)
        book.paragraphsReady("ch4.xhtml", emptyParagraphs())
        verify(c.ttsController.hasParagraphDataForChapter(4))
        // Nothing to read there: on to the next, which is not in the page.
        compare(book.paragraphsRequested, ["ch4.xhtml"])
        verify(c.narration.pendingSpeech === null)
    }

    function test_voiceNeededWithoutVoice() {
        const c = make()
        const needed = spy(c, "voiceNeeded")
        c.isMediaPlaying = true
        c.startPlayingFromOffset(2, 0)
        compare(needed.count, 1)
        verify(!c.isMediaPlaying)
        const errors = spy(c, "ttsErrorOccurred")
        c.ttsController.errorOccurred("engine failed")
        compare(errors.count, 1)
    }

    // A chosen service voice reads only while the book may be read aloud.
    function test_voiceNeededWithoutTheCapability_data() {
        return [
            { tag: "capable", capable: true, needed: 0 },
            { tag: "not capable", capable: false, needed: 1 },
        ]
    }
    function test_voiceNeededWithoutTheCapability(data) {
        // A language of this test alone keeps the stored choice from the others.
        DataStore.settings.setTtsVoiceIdentifierForLanguage("v1", "eo", "remote")
        const c = make({ languageCode: "eo", hasTtsCapability: data.capable })
        const needed = spy(c, "voiceNeeded")
        c.startPlayingFromOffset(2, 0)
        compare(needed.count, data.needed)
        c.ttsController.stopPlayerAndClearCachesAndRequests()
    }

    function test_handOverAndPlayerEvents() {
        const c = make()
        book.hasMediaOverlays = true
        book.mediaOverlayChapters = [4]
        book.metadataChanged()
        c.audioSource = "mixed"
        const requested = spy(c, "mediaPlayWithParamsRequested")
        const unload = spy(c, "unloadAllChaptersAndLoadNeededRequested")
        const clip = function (id, begin) {
            return { fragmentId: id, audioSrc: "a.mp3", clipBegin: begin, clipEnd: begin + 100, chapterIndex: 4 }
        }
        // The voice reaches a narrated chapter whose clips are not loaded: narration waits, the page goes there.
        c.narration.handOver(4, true)
        verify(c.narration.waitsForPage)
        compare(unload.count, 1)
        compare(unload.signalArguments[0][0], 4)
        // Loaded: forward from its first clip going on by itself, backward from its last, as asked for.
        c.setSmilEntriesForChapterIndex(4, [clip("a", 0), clip("b", 100)])
        c.setSmilFragmentOffsets(4, { a: 0, b: 40 })
        c.narration.handOver(4, true)
        compare(requested.count, 1)
        compare(requested.signalArguments[0][0].fragmentId, "a")
        compare(requested.signalArguments[0][1], false)
        verify(c.isMediaPlaying)
        c.narration.handOver(4, false)
        compare(requested.signalArguments[1][0].fragmentId, "b")
        compare(requested.signalArguments[1][1], true)

        // The narration player playing a clip marks its element in the page.
        c.isMediaPlaying = false
        MediaStore.playerPlaying(c.playerId, c.smilEntryAtOffset(4, 40))
        verify(c.isMediaPlaying)
        verify(c.narrating)
        tryVerify(() => view.scriptsOf("Paperloom.MediaOverlay.highlightActiveAudio").length === 1)
        const mark = view.scriptsOf("Paperloom.MediaOverlay.highlightActiveAudio")[0]
        compare(mark.frame, "chapter-frame-4")
        compare(view.argsOf(mark, "Paperloom.MediaOverlay.highlightActiveAudio"), ["b"])
        // The voice's player starting: not narrating any more, the mark goes.
        MediaStore.playerPlaying(c.ttsController.playerId, c.smilEntryAtOffset(99, 0))
        verify(!c.narrating)
        tryVerify(() => view.scriptsOf("Paperloom.MediaOverlay.unhighlightActiveAudio").length === 1)
        // A stop is confirmed 100 ms later, when nothing of the book reads aloud.
        MediaStore.playerStopped(c.playerId)
        verify(c.isMediaPlaying)
        tryCompare(c, "isMediaPlaying", false, 1000)
        // Another player's events are not the book's.
        MediaStore.playerPlaying(MediaStore.createPlayerId(), c.smilEntryAtOffset(4, 0))
        verify(!c.isMediaPlaying)
    }

    // The book's own classes for its narration reach every chapter laid out,
    // the playback class follows the narration, and narration that cannot be
    // played is told.
    function test_narrationClassesAndFailures() {
        const c = make()
        book.hasMediaOverlays = true
        book.mediaOverlayChapters = [2]
        book.activeClass = "now-read"
        book.playbackClass = "reading-aloud"
        book.metadataChanged()
        const clip = { fragmentId: "p1", audioSrc: "a.mp3", clipBegin: 0, clipEnd: 100, chapterIndex: 2 }
        c.setSmilEntriesForChapterIndex(2, [clip])
        c.loadedChaptersMetaInfo = [entry(2, 800, 600)]
        c.narration.placeChapter(2, "chapter-frame-2")
        tryVerify(() => view.scriptsOf("Paperloom.MediaOverlay.setPlaybackActive").length === 1)
        const active = view.scriptsOf("Paperloom.MediaOverlay.setMediaActiveClass")
        compare(active.length, 1)
        compare(active[0].frame, "chapter-frame-2")
        compare(view.argsOf(active[0], "Paperloom.MediaOverlay.setMediaActiveClass"), ["now-read"])
        compare(view.argsOf(view.scriptsOf("Paperloom.MediaOverlay.setMediaPlaybackActiveClass")[0],
                            "Paperloom.MediaOverlay.setMediaPlaybackActiveClass"), ["reading-aloud"])
        compare(view.argsOf(view.scriptsOf("Paperloom.MediaOverlay.setPlaybackActive")[0],
                            "Paperloom.MediaOverlay.setPlaybackActive"), [false])
        // Narration playing: the chapters take the playback class.
        const failed = spy(c, "narrationFailed")
        MediaStore.playerPlaying(c.playerId, clip)
        verify(c.narrationPlays)
        tryVerify(() => view.scriptsOf("Paperloom.MediaOverlay.setPlaybackActive").length === 2)
        compare(view.argsOf(view.scriptsOf("Paperloom.MediaOverlay.setPlaybackActive")[1],
                            "Paperloom.MediaOverlay.setPlaybackActive"), [true])
        // Its sound file missing: the player fails, the reader is told once,
        // and the playback class goes.
        MediaStore.playerErrorOccurred(c.playerId)
        verify(!c.isMediaPlaying)
        compare(failed.count, 1)
        verify(String(failed.signalArguments[0][0]).indexOf("narration") !== -1)
        tryVerify(() => view.scriptsOf("Paperloom.MediaOverlay.setPlaybackActive").length === 3)
        compare(view.argsOf(view.scriptsOf("Paperloom.MediaOverlay.setPlaybackActive")[2],
                            "Paperloom.MediaOverlay.setPlaybackActive"), [false])
        // The voice's failures are the voice's to tell.
        MediaStore.playerErrorOccurred(c.ttsController.playerId)
        compare(failed.count, 1)
    }

    function test_narrationWithoutClassesOfItsOwn() {
        const c = make()
        book.hasMediaOverlays = true
        book.metadataChanged()
        c.narration.placeChapter(2, "chapter-frame-2")
        wait(50)
        compare(view.scriptsOf("Paperloom.MediaOverlay.setMediaActiveClass").length, 0)
        compare(view.scriptsOf("Paperloom.MediaOverlay.setPlaybackActive").length, 0)
    }

    function test_chapterLoadingKinds() {
        compare(EpubCppController.TypeOfChapterLoading.Top, 0)
        compare(EpubCppController.TypeOfChapterLoading.Bottom, 1)
        compare(EpubController.TypeOfChapterLoading.Paginated, 2)
    }
}
