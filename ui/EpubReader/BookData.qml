import QtQuick
import PaperloomDesktop
import EpubReader
import ReaderEngine

import "DocViewMath.js" as M

// The book's data for the view: the book model with what the view keeps of
// it (the chapters count, the direction and pages the book declares, how it
// asks to be laid out), whether it could be read at all, and the answers
// to the book scheme's requests for this book's chapters.
//
// Interface: `toc` (the contents model it fills); `restart()` forgets what
// was read, before the file is read afresh; `described()` once the book's
// package is read; `chapterRead(index, chapterData)` as a chapter of the
// spine is handed to the page; `chapterTooLarge(index)` when the book scheme
// refused a chapter for what it pulls in (loaded again, its page is a
// notice); `chapterLoading(url)` and `chaptersHeld(urls)` tell the book
// scheme what the view does with the chapters' pages; `showAsTooLarge(index)`
// once the web engine took more for a chapter than a book may, and
// `shownAsTooLarge(index)` for either refusal (the book scheme serves the
// chapter's page as the book's notice from then on, until the file is read
// afresh); `servedWeight(index)`, what a chapter's page pulled in;
// `answerDelay` (for tests: a chapter's answer held back, as a long chapter
// comes on a busy machine).
EpubDataModel {
    id: book

    required property var toc

    // The book's figures (characters per chapter, the page sizes its
    // chapters declare), worked out beside the reading once the package is
    // read: nothing but them waits for them.
    property bool statisticsKnown: false
    property bool modelReady: false
    // The package is read and what it tells is handed on (its contents
    // too), or its failure is known.
    property bool bookKnown: false
    // The book's file could not be read at all (no package, no chapters),
    // and whether because it is past the reader's bounds.
    property bool failed: false
    property bool tooLarge: false
    property int chapterCount: 0
    property string direction: "ltr"
    // Per spine index, the layout its itemref gives it ("" for the book's).
    property var spineLayouts: []
    // The book asks to be scrolled rather than cut into pages.
    property bool scrolledByBook: false
    // ...one document of its spine at a time.
    property bool scrolledPerDocument: false
    // The sides the book gives its pages, the spread policy of each page and
    // of the book, and the sizes its pages declare (page index -> size).
    property var pageSides: []
    property var pageSpreadPolicies: []
    property string bookSpreadPolicy: "auto"
    property var declaredSizes: ({})
    // Chapters whose page is the notice that they are too large to show
    // (spine index -> true): refused by the book scheme's count, or the web
    // engine took past the book's bound for them.
    property var tooLargeChapters: ({})

    // For tests: how long the book scheme's answer for a chapter of the
    // spine is held back once it is read (a function of the spine index
    // answering milliseconds), as a long chapter comes on a busy machine;
    // null answers each at once.
    property var answerDelay: null

    signal described()
    signal chapterRead(int index, var chapterData)
    signal chapterTooLarge(int index)

    // The view loads a chapter's page, and holds these pages only: what the
    // book scheme counts against the book's budget.
    function chapterLoading(url) {
        EpubStore.bookSchemeHandler.chapterLoading(book.localId, url)
    }
    function chaptersHeld(urls) {
        EpubStore.bookSchemeHandler.chaptersHeld(book.localId, urls)
    }

    function markTooLarge(index) {
        const marked = Object.assign({}, tooLargeChapters)
        marked[index] = true
        tooLargeChapters = marked
    }
    function showAsTooLarge(index) {
        markTooLarge(index)
        EpubStore.bookSchemeHandler.refuseChapter(book.localId, book.chapterPathForSpineIndex(index))
    }
    // What the chapter's page pulled in, as the book scheme counted it.
    function servedWeight(index) {
        return EpubStore.bookSchemeHandler.servedWeight(book.localId, book.chapterPathForSpineIndex(index))
    }
    function shownAsTooLarge(index) {
        return tooLargeChapters[index] === true
    }

    function restart() {
        tooLargeChapters = {}
        EpubStore.bookSchemeHandler.bookReadAfresh(book.localId)
        statisticsKnown = false
        modelReady = false
        bookKnown = false
        failed = false
        tooLarge = false
    }

    onMetadataChanged: {
        chapterCount = chaptersCount()
        direction = pageProgressionDirection() === "rtl" ? "rtl" : "ltr"
        pageSides = isFixedLayout() ? pageSpreads() : []
        pageSpreadPolicies = isFixedLayout() ? itemSpreads() : []
        spineLayouts = itemLayouts()
        scrolledByBook = asksForScrolling()
        scrolledPerDocument = asksForOneDocumentAtATime()
        bookSpreadPolicy = M.spreadPolicyFor(spreadPolicy(), scrolledByBook)
        modelReady = true
        // A refused chapter's page, laid out by the reader's own scripts.
        EpubStore.bookSchemeHandler.setNoticePage(book.localId, tooLargeChapterPage())
        described()
    }
    onTocReady: toc => {
        book.toc.setData(toc)
        for (let i = 0; i < chaptersCount(); ++i)
            book.toc.calculateNavigationLabelsForChapterPath(i, chapterPathForSpineIndex(i))
    }
    onStatisticsReady: {
        console.log("statistics: total characters", totalCharacterCount, "per chapter",
                    JSON.stringify(characterCountsPerChapter()))
        statisticsKnown = true
        if (isFixedLayout()) {
            const declared = declaredPageSizes()
            const sizes = {}
            for (let i = 0; i < declared.length; ++i)
                if (declared[i] !== null && declared[i] !== undefined)
                    sizes[i] = declared[i]
            declaredSizes = sizes
        }
    }
    onDataReady: bookKnown = true
    onError: error => {
        console.log("epub model error:", error)
        // A book without a single chapter cannot be shown; a chapter
        // that fails on its own leaves the rest of the book readable.
        if (chaptersCount() === 0) {
            tooLarge = isTooLargeError(error)
            failed = true
        }
        bookKnown = true
    }

    Component.onDestruction: EpubStore.bookSchemeHandler.setNoticePage(book.localId, "")

    property Component heldAnswer: Component {
        Timer {
            property var answer
            running: true
            onTriggered: {
                answer()
                destroy()
            }
        }
    }

    property Connections schemeRequests: Connections {
        target: EpubStore.bookSchemeHandler
        function onDataRequested(localBookId, url, chapterPath) {
            if (localBookId !== book.localId)
                return
            // The page of a picture in the spine asks for the picture itself;
            // the engine's requests for style sheets are served sheets.
            const asStyleSheet = M.isStyleSheetRequest(String(url))
            const asResource = asStyleSheet || M.isPictureRequest(String(url))
            const answerPath = asStyleSheet ? chapterPath + "?paperloom-style"
                             : asResource ? chapterPath + "?paperloom-picture" : chapterPath
            const handler = function (pathFromModel, chapterData) {
                if (pathFromModel !== answerPath)
                    return
                book.chapterReady.disconnect(handler)
                const index = asResource ? -1 : book.spineIndexForChapterPath(chapterPath)
                const answer = function () {
                    if (index !== -1)
                        book.chapterRead(index, chapterData)
                    EpubStore.bookSchemeHandler.setChapterData(localBookId, url, chapterData)
                }
                const delay = index !== -1 && typeof book.answerDelay === "function" ? book.answerDelay(index) : 0
                if (delay > 0)
                    heldAnswer.createObject(book, { interval: delay, answer: answer })
                else
                    answer()
            }
            book.chapterReady.connect(handler)
            // Counted against the book's budget before it is read.
            const admission = EpubStore.bookSchemeHandler.admissionFor(localBookId, url)
            if (asStyleSheet)
                book.requestStyleSheet(chapterPath, admission)
            else
                book.requestData(chapterPath, asResource, admission)
        }
        function onChapterRefused(localBookId, chapterUrl, chapterPath) {
            if (localBookId !== book.localId)
                return
            const index = book.spineIndexForChapterPath(chapterPath)
            // Told once for each picture refused.
            if (index === -1 || book.shownAsTooLarge(index))
                return
            book.markTooLarge(index)
            book.chapterTooLarge(index)
        }
    }
}
