import QtQuick
import Controls
import Core
import PaperloomDesktop

// Reads a PDF document aloud: a chapter of the native controller is one page
// (its zero-based index), and a page's text is what the reader view hands in
// once the document service has split it into sentences.
//
// Two kinds of offset meet here and are never mixed: plain-text offsets into
// a page's text (everything of the native controller, the highlight offsets
// and the page view's visible ranges) and the PDF library's character
// indexes (the document service's answers, text selections), which the
// table's text model turns into the former.
//
// The table is typed by its native base: the table component creates this
// controller, and naming it here would make the two depend on each other.
TtsController {
    id: root

    property int chapterIndex: -1
    property int sentenceStartOffset: -1
    property int sentenceEndOffset: -1
    property int wordStartOffset: -1
    property int wordEndOffset: -1
    property bool turnPagesAutomatically: false
    // Whether the book may be read aloud at all: without it no voice reads.
    property bool hasTtsCapability: true
    required property PdfTableViewCpp tableView

    property QtObject d: QtObject {
        // The handler waiting for the answer of the last
        // startTtsFromReadingPosition(); null when none is awaited.
        property var pendingOffsetHandleer: null
        // The one handler waiting for a page's text, to start reading or to
        // read on into a page; null when none.
        property var pendingStartHandler: null
        // In pages: the row turned to as the voice went on to it, until the
        // next check of the view.
        property int rowTurnedTo: -1
    }

    readonly property Connections tableViewConnections: Connections {
        target: root.tableView
        function onMovementEnded() {
            root.skipTtsToNewReadingPositionIfOutOfView()
        }
        function onCurrentPageChanged() {
            root.skipTtsToNewReadingPositionIfOutOfView()
        }
    }

    signal voiceNeeded()

    // The page holder is the row item of the table; it is known here only by
    // what it offers, so that this file needs no import of its component.
    function _asPageHolder(item) {
        return item && typeof item.visibleTextOffsetsForPageIndex === "function" ? item : null
    }

    function startPlayingFromOffset(chapterIndex, offset) {
        const voice = DataStore.calculateVoiceParameters(tableView.remoteVoicesModel.voices(),
                                                         tableView.languageCode)
        if (!root.hasTtsCapability || !DataStore.canReadAloud(voice)) {
            root.voiceNeeded()
            return
        }
        startPlaying(chapterIndex, offset, voice)
    }

    // Runs `start` once the page's text is held: the text comes apart from
    // the offset at which reading starts, and reading cannot start before it.
    function startOnceTextReady(chapterIndex, start) {
        cancelPendingStart()
        if (hasParagraphDataForChapter(chapterIndex)) {
            start()
            return
        }
        const handler = function (readyChapterIndex) {
            if (readyChapterIndex !== chapterIndex)
                return
            root.cancelPendingStart()
            start()
        }
        console.log("TTS waits for the text of page", chapterIndex)
        d.pendingStartHandler = handler
        paragraphsForChapterReady.connect(handler)
        // The page view asks for a page's text only when it lays the page
        // out, and not again for text it has had.
        PdfStore.requestPageData(tableView.source, tableView.languageCode, chapterIndex)
    }

    function cancelPendingStart() {
        if (!d.pendingStartHandler)
            return
        paragraphsForChapterReady.disconnect(d.pendingStartHandler)
        d.pendingStartHandler = null
    }

    function startTtsFromReadingPosition() {
        const currentPage = tableView.pdfPageNavigator.currentPage
        const navigatorLocation = tableView.pdfPageNavigator.currentLocation
        const currentLocation = Qt.point(navigatorLocation.x, navigatorLocation.y)
        cancelPendingStart()
        // Only the last request's answer may start reading.
        if (d.pendingOffsetHandleer) {
            PdfStore.offsetForLocationReady.disconnect(d.pendingOffsetHandleer)
            d.pendingOffsetHandleer = null
        }
        const handler = function (source, page, location, pdfiumOffset) {
            if (!Utils.areUrlsEqual(source, root.tableView.source) || page !== currentPage
                    || location.x !== currentLocation.x || location.y !== currentLocation.y)
                return
            PdfStore.offsetForLocationReady.disconnect(handler)
            root.d.pendingOffsetHandleer = null
            const offset = pdfiumOffset < 0 ? 0 : pdfiumOffset
            // Jumps through the table of contents come one after another, and
            // the page jumped to may not have been laid out yet.
            root.startOnceTextReady(currentPage, function () {
                const plainTextOffset = root.tableView.textSelectionModel.plainTextOffsetForPdfiumOffset(currentPage,
                                                                                                        offset)
                root.startPlayingFromOffset(currentPage, plainTextOffset)
            })
        }
        d.pendingOffsetHandleer = handler
        PdfStore.offsetForLocationReady.connect(handler)
        PdfStore.requestOffsetForLocation(tableView.source, currentPage, currentLocation)
    }

    // Resumes where reading paused while the sentence is still in view;
    // otherwise starts again at the reader's position.
    function unPauseTts() {
        const cell = tableView.cellAtPosition(tableView.contentX, tableView.contentY)
        const currentChapterIndex = chapterIndex
        if (!_asPageHolder(tableView.itemAtCell(cell))) {
            console.warn("Could not find page holder for cell: ", cell)
            return
        }
        const ttsChapterCellY = tableView.getCellYOfPageIndex(currentChapterIndex)
        if (ttsChapterCellY < 0) {
            startTtsFromReadingPosition()
            return
        }
        const ttsDelegateItem = tableView.itemAtCell(Qt.point(0, ttsChapterCellY))
        if (!ttsDelegateItem) {
            console.log("Could not find delegate item for TTS chapter cell. Cell Y: ", ttsChapterCellY)
            startTtsFromReadingPosition()
            return
        }
        const ttsDelegatePageHolder = _asPageHolder(ttsDelegateItem)
        if (!ttsDelegatePageHolder) {
            startTtsFromReadingPosition()
            return
        }
        const startEndOffsets = ttsDelegatePageHolder.visibleTextOffsetsForPageIndex(currentChapterIndex)
        if (!startEndOffsets) {
            startTtsFromReadingPosition()
            return
        }
        if (!isCurrentTtsPlaybackInRange(currentChapterIndex, startEndOffsets.startOffsetInPlainText,
                                         startEndOffsets.endOffsetInPlainText))
            startTtsFromReadingPosition()
        else
            resumePlayer()
    }

    // Reading follows the reader: run when the table stops moving and when
    // its current page changes.
    function skipTtsToNewReadingPositionIfOutOfView() {
        if (d.rowTurnedTo !== -1) {
            const turnedTo = d.rowTurnedTo === tableView.paginatedRow()
            d.rowTurnedTo = -1
            // The voice is on the page turned to, though the page may not be
            // laid out yet to tell.
            if (turnedTo && !tableView.verticalScrollingEnabled)
                return
        }
        if (!isPlaying())
            return
        const currentChapterIndex = chapterIndex
        const ttsDelegateItem = tableView.itemAtCell(tableView.cellAtPosition(tableView.contentX,
                                                                              tableView.contentY))
        const ttsDelegatePageHolder = _asPageHolder(ttsDelegateItem)
        if (!ttsDelegatePageHolder)
            return
        const startEndOffsets = ttsDelegatePageHolder.visibleTextOffsetsForPageIndex(currentChapterIndex)
        if (!startEndOffsets || startEndOffsets.startOffsetInPlainText < 0) {
            stopPlayerAndClearCachesAndRequests()
            startTtsFromReadingPosition()
            return
        }
        if (!isCurrentTtsPlaybackInRange(currentChapterIndex, startEndOffsets.startOffsetInPlainText,
                                         startEndOffsets.endOffsetInPlainText)) {
            stopPlayerAndClearCachesAndRequests()
            startTtsFromReadingPosition()
        }
    }

    onSentenceHighlightRequested: function (chapterIndex, startOffset, endOffset) {
        // The page's sentence highlight recomputes on a change of
        // sentenceStartOffset and reads chapterIndex then.
        root.chapterIndex = chapterIndex
        root.sentenceStartOffset = startOffset
        root.sentenceEndOffset = endOffset
        if (turnPagesAutomatically && !tableView.verticalScrollingEnabled && !tableView.holdsPosition) {
            const row = tableView.getCellYOfPageIndex(chapterIndex)
            if (row !== -1 && row !== tableView.paginatedRow() && row !== d.rowTurnedTo) {
                d.rowTurnedTo = row
                tableView.followReadingToRow(row)
            }
        }
    }

    onWordHighlightRequested: function (chapterIndex, startOffset, endOffset) {
        if (root.chapterIndex !== chapterIndex) {
            console.warn("Chapter index for word highlight is different from current chapter in TTS controller. Current chapter in TTS controller: ",
                         root.chapterIndex, " requested chapter index: ", chapterIndex)
            return
        }
        root.chapterIndex = chapterIndex
        root.wordStartOffset = startOffset
        root.wordEndOffset = endOffset
    }

    // The document service outlives the table: an answer awaited when the
    // table goes must not reach a handler of a controller that is gone.
    Component.onDestruction: {
        cancelPendingStart()
        if (d.pendingOffsetHandleer) {
            PdfStore.offsetForLocationReady.disconnect(d.pendingOffsetHandleer)
            d.pendingOffsetHandleer = null
        }
    }

    // The voice reads on (or back) into a page whose text is not held: the
    // text is asked for without turning to the page, and reading goes on
    // there once it is in.
    onNewChapterIndexRequested: function (chapterIndex, isForward) {
        if (!turnPagesAutomatically || tableView.getCellYOfPageIndex(chapterIndex) === -1)
            return
        cancelPendingStart()
        const handler = function (readyChapterIndex) {
            if (readyChapterIndex !== chapterIndex)
                return
            root.cancelPendingStart()
            root.goOnToChapter(chapterIndex, isForward)
        }
        d.pendingStartHandler = handler
        paragraphsForChapterReady.connect(handler)
        PdfStore.requestPageData(tableView.source, tableView.languageCode, chapterIndex)
    }
}
