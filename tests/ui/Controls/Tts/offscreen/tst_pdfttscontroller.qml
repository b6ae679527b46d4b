import QtQuick
import QtTest
import Controls
import Core
import PaperloomDesktop
import PaperloomTest
import ReadAloudTest
import Tts

// The PDF read-aloud controller on a scripted page table: where reading
// starts, what a pause and a resume do while answers are pending, which
// answers are ignored, how reading follows the reader, and the one automatic
// turn per row. The native controller below it is the real one, with the
// host's scriptable engine as the service's voice.
TestCase {
    id: testCase
    name: "PdfTtsController"
    width: 400
    height: 400
    when: windowShown

    readonly property url bookUrl: "file:///scripted/book.pdf"

    ScriptableTtsEngine {
        id: remoteEngine
        providerName: "remote"
    }

    RemoteTtsVoicesModel {
        id: voices
    }

    // A page row as the controller sees it: the visible text range of the
    // page it shows while that page is the table's current one.
    Component {
        id: holderComponent
        QtObject {
            property int page: 0
            property var range: ({ "startOffsetInPlainText": 0, "endOffsetInPlainText": 100 })
            function visibleTextOffsetsForPageIndex(pageIndex) {
                return pageIndex === page ? range : null
            }
        }
    }

    Component {
        id: plainItemComponent
        Item {}
    }

    Component {
        id: tableComponent
        PdfTableViewCpp {
            id: table
            width: 300
            height: 300
            property url source: testCase.bookUrl
            property string languageCode: "en"
            property var remoteVoicesModel: voices
            property QtObject textSelectionModel: QtObject {
                property var asked: []
                // A PDF character index maps to twice its value.
                function plainTextOffsetForPdfiumOffset(pageIndex, pdfiumOffset) {
                    asked.push([pageIndex, pdfiumOffset])
                    return 2 * pdfiumOffset
                }
            }
            property QtObject pdfPageNavigator: QtObject {
                property int currentPage: 1
                property point currentLocation: Qt.point(10.5, 20)
            }
            readonly property int currentPage: pdfPageNavigator.currentPage
            property bool verticalScrollingEnabled: true
            property bool holdsPosition: false
            property int rowOnScreen: 0
            property var rowItems: ({})
            property point topLeftCell: Qt.point(0, 0)
            property var turns: []
            property int pageCount: 4

            function cellAtPosition(x, y) {
                return topLeftCell
            }
            function itemAtCell(cell) {
                return rowItems[cell.y] ?? null
            }
            function getCellYOfPageIndex(pageIndex) {
                return pageIndex < 0 || pageIndex >= pageCount ? -1 : pageIndex
            }
            function paginatedRow() {
                return rowOnScreen
            }
            function followReadingToRow(row) {
                turns.push(row)
            }

            property PdfTtsController controller: PdfTtsController {
                tableView: table
                localBookId: 7
            }
        }
    }

    SignalSpy { id: voiceNeededSpy; signalName: "voiceNeeded" }
    SignalSpy { id: errorSpy; signalName: "errorOccurred" }

    property var table: null
    property var controller: null

    readonly property string pageText: "First one here. Second one there. Third one last."
    readonly property var pageOffsets: [0, 16, 34]

    function initTestCase() {
        LocalTtsModelsController.registerTtsEngine(remoteEngine)
        voices.setVoices([{ "identifier": "v1", "lang": "en-US", "name": "Ada", "langs": [] }])
    }

    function init() {
        DataStore.settings.setTtsVoiceIdentifierForLanguage("v1", "en", "remote")
        remoteEngine.clear()
        table = createTemporaryObject(tableComponent, testCase)
        verify(table)
        controller = table.controller
        voiceNeededSpy.target = controller
        voiceNeededSpy.clear()
        errorSpy.target = controller
        errorSpy.clear()
    }

    function cleanup() {
        if (controller)
            controller.stopPlayerAndClearCachesAndRequests()
        table = null
        controller = null
    }

    function giveText(page) {
        controller.setParagraphsForChapter(page, ReadAloudAudio.paragraphData(pageText, pageOffsets))
    }

    function answerOffset(page, location, offset, url) {
        PdfStore.offsetForLocationReady(url === undefined ? bookUrl : url, page, location, offset)
    }

    // Where the controller asked the engine to start: [chapter, offset] of
    // every synthesis request so far.
    function starts() {
        return remoteEngine.synthesisRequests.map(r => [r.chapterIndex, r.startOffset])
    }

    // --- starting at the reader's position ----------------------------------

    function test_startFromReadingPosition_data() {
        return [
            // An answer for another document, page or location is ignored; the
            // handler still acts on its own answer afterwards.
            { tag: "own answer", answers: [[1, 10.5, 20, 5, ""]], started: [[1, 10]] },
            { tag: "other document first", answers: [[1, 10.5, 20, 5, "file:///other.pdf"], [1, 10.5, 20, 6, ""]],
              started: [[1, 12]] },
            { tag: "other page first", answers: [[2, 10.5, 20, 5, ""], [1, 10.5, 20, 6, ""]], started: [[1, 12]] },
            { tag: "other location first", answers: [[1, 10, 20, 5, ""], [1, 10.5, 21, 5, ""], [1, 10.5, 20, 8, ""]],
              started: [[1, 16]] },
            { tag: "no character: page start", answers: [[1, 10.5, 20, -1, ""]], started: [[1, 0]] },
            { tag: "foreign answers only", answers: [[0, 10.5, 20, 5, ""], [1, 0, 0, 5, ""]], started: [] },
            // Once acted, the handler is gone: a repeat starts nothing more.
            { tag: "repeated answer", answers: [[1, 10.5, 20, 5, ""], [1, 10.5, 20, 9, ""]], started: [[1, 10]] },
        ]
    }

    function test_startFromReadingPosition(data) {
        giveText(1)
        controller.startTtsFromReadingPosition()
        compare(starts(), [])
        for (const a of data.answers)
            answerOffset(a[0], Qt.point(a[1], a[2]), a[3], a[4] === "" ? bookUrl : a[4])
        compare(starts(), data.started)
        if (data.started.length > 0)
            compare(table.textSelectionModel.asked[0][0], 1)
        compare(voiceNeededSpy.count, 0)
    }

    function test_secondRequestWins() {
        giveText(1)
        controller.startTtsFromReadingPosition()
        table.pdfPageNavigator.currentLocation = Qt.point(30, 40)
        controller.startTtsFromReadingPosition()
        // The first request's answer arrives late: ignored.
        answerOffset(1, Qt.point(10.5, 20), 5)
        compare(starts(), [])
        answerOffset(1, Qt.point(30, 40), 3)
        compare(starts(), [[1, 6]])
    }

    // The text of the page is not held: it is asked for, and reading starts
    // when the page's text arrives, not on another page's.
    function test_waitsForPageText() {
        controller.startTtsFromReadingPosition()
        answerOffset(1, Qt.point(10.5, 20), 5)
        compare(starts(), [])
        controller.setParagraphsForChapter(2, ReadAloudAudio.paragraphData(pageText, pageOffsets))
        compare(starts(), [])
        giveText(1)
        compare(starts(), [[1, 10]])
        // Only once.
        controller.setParagraphsForChapter(1, ReadAloudAudio.paragraphData(pageText, pageOffsets))
        compare(remoteEngine.synthesisRequests.length, 1)
    }

    // Pausing (cancelPendingStart) while the page's text is awaited: nothing
    // starts when it arrives. Pausing while the offset is awaited cancels
    // nothing.
    function test_pauseWhileAnswersPending_data() {
        return [
            { tag: "pause while text awaited", pauseAfterOffset: true, started: [] },
            { tag: "pause while offset awaited", pauseAfterOffset: false, started: [[1, 10]] },
        ]
    }

    function test_pauseWhileAnswersPending(data) {
        controller.startTtsFromReadingPosition()
        if (!data.pauseAfterOffset)
            controller.cancelPendingStart()
        answerOffset(1, Qt.point(10.5, 20), 5)
        if (data.pauseAfterOffset)
            controller.cancelPendingStart()
        giveText(1)
        compare(starts(), data.started)
    }

    function test_voiceNeeded_data() {
        return [
            { tag: "no voice for the language", lang: "xx", id: "", provider: "", capable: true, needed: true },
            { tag: "local voice not downloaded", lang: "en", id: "F1", provider: "supertonic", capable: true, needed: true },
            { tag: "service voice", lang: "en", id: "v1", provider: "remote", capable: true, needed: false },
            { tag: "service voice, book not to be read aloud", lang: "en", id: "v1", provider: "remote", capable: false,
              needed: true },
        ]
    }

    function test_voiceNeeded(data) {
        table.languageCode = data.lang
        controller.hasTtsCapability = data.capable
        if (data.id !== "")
            DataStore.settings.setTtsVoiceIdentifierForLanguage(data.id, data.lang, data.provider)
        voices.setVoices(data.lang === "xx" ? [] : [{ "identifier": "v1", "lang": "en-US", "name": "Ada", "langs": [] }])
        giveText(1)
        controller.startPlayingFromOffset(1, 16)
        compare(voiceNeededSpy.count, data.needed ? 1 : 0)
        compare(starts(), data.needed ? [] : [[1, 16]])
        voices.setVoices([{ "identifier": "v1", "lang": "en-US", "name": "Ada", "langs": [] }])
    }

    // --- resuming --------------------------------------------------------------

    function playSentenceOnPage(page, offset) {
        giveText(page)
        controller.startPlayingFromOffset(page, offset)
        compare(remoteEngine.answerAllSynthesis() > 0, true)
        tryVerify(() => controller.isPlaying(), 3000)
        MediaStore.pause(controller.playerId)
        tryVerify(() => MediaStore.isPaused(controller.playerId), 3000)
    }

    function test_unPause_data() {
        return [
            // The row at the top-left is not a page row: the player stays paused.
            { tag: "no page row at top-left", topRow: "none", ttsRow: "holder", range: [0, 100], outcome: "paused" },
            { tag: "sentence in view", topRow: "holder", ttsRow: "holder", range: [0, 100], outcome: "resumed" },
            { tag: "sentence scrolled out", topRow: "holder", ttsRow: "holder", range: [20, 40], outcome: "restart" },
            { tag: "page not current", topRow: "holder", ttsRow: "holder", range: [-1, -1], outcome: "restart" },
            { tag: "row of the page not laid out", topRow: "holder", ttsRow: "none", range: [0, 100], outcome: "restart" },
            { tag: "row is not a page row", topRow: "holder", ttsRow: "plain", range: [0, 100], outcome: "restart" },
            { tag: "row shows another page", topRow: "holder", ttsRow: "other", range: [0, 100], outcome: "restart" },
        ]
    }

    function test_unPause(data) {
        playSentenceOnPage(2, 16)
        compare(controller.chapterIndex, 2)
        const holder = createTemporaryObject(holderComponent, testCase, {
            page: 2, range: { "startOffsetInPlainText": data.range[0], "endOffsetInPlainText": data.range[1] } })
        const items = {}
        if (data.topRow === "holder")
            items[0] = holder
        else
            table.topLeftCell = Qt.point(0, 3)
        if (data.ttsRow === "holder")
            items[2] = holder
        else if (data.ttsRow === "plain")
            items[2] = createTemporaryObject(plainItemComponent, testCase)
        else if (data.ttsRow === "other")
            items[2] = createTemporaryObject(holderComponent, testCase, { page: 3 })
        table.rowItems = items
        const requestsBefore = remoteEngine.synthesisRequests.length
        if (data.outcome === "paused")
            ignoreWarning(/Could not find page holder for cell: /)
        controller.unPauseTts()
        if (data.outcome === "resumed") {
            tryVerify(() => controller.isPlaying(), 3000)
        } else {
            wait(50)
            verify(MediaStore.isPaused(controller.playerId))
        }
        // A restart asks the document service for the reading position first.
        const restarted = data.outcome === "restart"
        answerOffset(1, Qt.point(10.5, 20), 0)
        if (restarted)
            giveText(1)
        compare(remoteEngine.synthesisRequests.length > requestsBefore, restarted)
    }

    // --- following the reader ---------------------------------------------------

    function test_followReader_data() {
        return [
            { tag: "stopped: nothing", playing: false, range: [-1, -1], restart: false },
            { tag: "sentence still in view", playing: true, range: [0, 100], restart: false },
            { tag: "scrolled away", playing: true, range: [40, 90], restart: true },
            { tag: "page no longer current", playing: true, range: [-1, -1], restart: true },
        ]
    }

    function test_followReader(data) {
        giveText(2)
        controller.startPlayingFromOffset(2, 16)
        remoteEngine.answerAllSynthesis()
        if (data.playing) {
            tryVerify(() => controller.isPlaying(), 3000)
        } else {
            controller.stopPlayerAndClearCachesAndRequests()
            verify(!controller.isPlaying())
        }
        table.rowItems = { 0: createTemporaryObject(holderComponent, testCase, {
            page: 2, range: { "startOffsetInPlainText": data.range[0], "endOffsetInPlainText": data.range[1] } }) }
        const before = remoteEngine.synthesisRequests.length
        table.movementEnded()
        answerOffset(1, Qt.point(10.5, 20), 0)
        giveText(1)
        compare(remoteEngine.synthesisRequests.length > before, data.restart)
        if (data.restart)
            compare(starts()[starts().length - 1], [1, 0])
    }

    // --- highlights, turns and reading on -------------------------------------

    function test_sentenceAndWordOffsets() {
        controller.sentenceHighlightRequested(2, 16, 33)
        compare([controller.chapterIndex, controller.sentenceStartOffset, controller.sentenceEndOffset], [2, 16, 33])
        controller.wordHighlightRequested(2, 16, 21)
        compare([controller.wordStartOffset, controller.wordEndOffset], [16, 21])
        // A word of another page: warning, the word offsets stay.
        ignoreWarning(/Chapter index for word highlight is different/)
        controller.wordHighlightRequested(3, 0, 4)
        compare([controller.wordStartOffset, controller.wordEndOffset], [16, 21])
        controller.sentenceHighlightRequested(2, -1, -1)
        controller.wordHighlightRequested(2, -1, -1)
        compare([controller.chapterIndex, controller.sentenceStartOffset, controller.wordStartOffset], [2, -1, -1])
    }

    function test_automaticTurns_data() {
        return [
            { tag: "scrolling: no turn", auto: true, scrolling: true, holds: false, turns: [] },
            { tag: "turning off: no turn", auto: false, scrolling: false, holds: false, turns: [] },
            { tag: "finger holds: no turn", auto: true, scrolling: false, holds: true, turns: [] },
            // One turn per row: further sentences on the row turn nothing,
            // the row on screen turns nothing, a page past the end nothing.
            { tag: "one turn per row", auto: true, scrolling: false, holds: false, turns: [2, 3] },
        ]
    }

    function test_automaticTurns(data) {
        controller.turnPagesAutomatically = data.auto
        table.verticalScrollingEnabled = data.scrolling
        table.holdsPosition = data.holds
        table.rowOnScreen = 1
        controller.sentenceHighlightRequested(1, 0, 15)
        controller.sentenceHighlightRequested(2, 0, 15)
        controller.sentenceHighlightRequested(2, 16, 33)
        controller.sentenceHighlightRequested(2, 34, 48)
        controller.sentenceHighlightRequested(3, 0, 15)
        controller.sentenceHighlightRequested(9, 0, 15)
        compare(table.turns, data.turns)
    }

    // After a turn the next check of the view does not restart reading when
    // the row on screen is the row turned to; the following check does.
    function test_turnedRowSkipsOneCheck() {
        giveText(2)
        controller.turnPagesAutomatically = true
        table.verticalScrollingEnabled = false
        controller.startPlayingFromOffset(2, 16)
        remoteEngine.answerAllSynthesis()
        tryVerify(() => controller.isPlaying(), 3000)
        compare(table.turns, [2])
        table.rowOnScreen = 2
        table.rowItems = { 0: createTemporaryObject(holderComponent, testCase, { page: 2,
            range: { "startOffsetInPlainText": -1, "endOffsetInPlainText": -1 } }) }
        const before = remoteEngine.synthesisRequests.length
        table.pdfPageNavigator.currentPage = 2
        verify(controller.isPlaying())
        table.movementEnded()
        tryVerify(() => !controller.isPlaying(), 3000)
        answerOffset(2, Qt.point(10.5, 20), 0)
        verify(remoteEngine.synthesisRequests.length > before)
    }

    function test_readOnIntoPage_data() {
        return [
            { tag: "turning on", auto: true, page: 3, reads: true },
            { tag: "turning off", auto: false, page: 3, reads: false },
            { tag: "past the last page", auto: true, page: 4, reads: false },
        ]
    }

    function test_readOnIntoPage(data) {
        controller.turnPagesAutomatically = data.auto
        controller.newChapterIndexRequested(data.page, true)
        // Another page's text starts nothing.
        giveText(1)
        compare(starts(), [])
        const voice = DataStore.calculateVoiceParameters(voices.voices(), "en")
        controller.handleVoiceParametersChanges(voice)
        controller.setParagraphsForChapter(data.page, ReadAloudAudio.paragraphData(pageText, pageOffsets))
        compare(starts(), data.reads ? [[data.page, 0]] : [])
    }

    // A start replaces a wait to read on: the last one set wins.
    function test_startReplacesReadOn() {
        controller.turnPagesAutomatically = true
        controller.newChapterIndexRequested(3, true)
        controller.startTtsFromReadingPosition()
        answerOffset(1, Qt.point(10.5, 20), 5)
        controller.setParagraphsForChapter(3, ReadAloudAudio.paragraphData(pageText, pageOffsets))
        compare(starts(), [])
        giveText(1)
        compare(starts(), [[1, 10]])
    }
}
