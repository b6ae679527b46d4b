import QtQuick
import QtTest
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomTest
import ReadAloudTest
import Tts

// Reading a PDF aloud over the real page table, the real document service
// and a four-page PDF written for the test: reading starts at the reader's
// position, the highlights appear on the page being read, and reading goes
// on into the next page. The table makes its own controller and its page
// holders carry the two highlights.
TestCase {
    id: testCase
    name: "PdfTtsIntegration"
    width: 800
    height: 700
    visible: true
    when: windowShown

    property url pdfUrl
    readonly property var pageLines: [
        ["Page one starts the book.", "It has a second sentence."],
        ["The second page is short.", "Reading starts on this line."],
        ["The third page follows on.", "It ends the reading here."],
        ["The fourth page closes it."]
    ]

    ScriptableTtsEngine {
        id: remoteEngine
        providerName: "remote"
        answerAtOnce: true
    }

    RemoteTtsVoicesModel { id: voices }
    PdfPagesModel { id: pages }
    PdfPageNavigator { id: navigator }
    PdfTextSelectionModel { id: textModel }

    Component {
        id: tableComponent
        PdfTableView {
            id: view
            width: 800
            height: 700
            source: testCase.pdfUrl
            remoteId: -1
            localId: 11
            languageCode: "en"
            rotationNorm: 0
            minScale: 0.1
            maxScale: 8
            firstPagePointSize: Qt.size(595, 842)
            docStatus: 2
            maxPageHeight: 842
            maxPageWidth: 595
            pdfPageNavigator: navigator
            textSelectionModel: textModel
            highlightsModel: null
            tocModel: null
            highlightColorsModel: null
            remoteVoicesModel: voices
            filteredVoicesModel: null
            hasTtsCapability: true
            pageCount: 4
            pageSizes: [Qt.size(595, 842), Qt.size(595, 842), Qt.size(595, 842), Qt.size(595, 842)]
            // Small pages: all four rows are laid out at once.
            renderScale: 0.25

            turnPagesAutomatically: true
        }
    }

    // The reader view's part: a page's text goes to the text model and to
    // the controller, for this document only.
    Connections {
        target: PdfStore
        function onPageSentencesDataReady(url, pageIndex, data) {
            if (!Utils.areUrlsEqual(url, testCase.pdfUrl) || !testCase.view)
                return
            textModel.setPageSentencesForPage(pageIndex, data)
            testCase.view.ttsController.setParagraphsForChapter(pageIndex, data.paragraphData)
            remoteEngine.setChapterText(pageIndex, data.paragraphData.plainText)
        }
    }

    property var view: null

    SignalSpy { id: readySpy; target: PdfStore; signalName: "documentReady" }

    function initTestCase() {
        ReadAloudAudio.startPdfStore(PdfStore)
        LocalTtsModelsController.registerTtsEngine(remoteEngine)
        voices.setVoices([{ "identifier": "v1", "lang": "en-US", "name": "Ada", "langs": [] }])
        DataStore.settings.setTtsVoiceIdentifierForLanguage("v1", "en", "remote")
        pdfUrl = ReadAloudAudio.writePdf("four.pdf", pageLines)
        PdfStore.requestDocument(11, -1, pdfUrl)
        tryVerify(() => readySpy.count > 0, 10000)
        pages.setData([[0], [1], [2], [3]])
    }

    function cleanupTestCase() {
        if (view)
            view.ttsController.stopPlayerAndClearCachesAndRequests()
        PdfStore.closeDocument(pdfUrl)
    }

    function holderOf(page) {
        return view.itemAtCell(Qt.point(0, view.getCellYOfPageIndex(page)))
    }

    // The sentence highlight of the page element showing `page`.
    function sentenceOf(page) {
        const holder = holderOf(page)
        if (!holder)
            return null
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === "sentenceHighlight" && child.pageIndex === page)
                    return child
                const below = walk(child)
                if (below)
                    return below
            }
            return null
        }
        return walk(holder)
    }

    SignalSpy { id: voiceNeededSpy; signalName: "voiceNeeded" }

    // The table owns its controller and hands it its book, itself and the
    // page-turning choice; the controller's call for a voice reaches the host.
    function test_tableOwnsItsController() {
        const table = createTemporaryObject(tableComponent, testCase, { pagesModel: pages })
        verify(table)
        const tts = table.ttsController
        verify(tts)
        compare(tts.tableView, table)
        compare(tts.localBookId, 11)
        compare(tts.turnPagesAutomatically, true)
        table.turnPagesAutomatically = false
        compare(tts.turnPagesAutomatically, false)
        compare(table.playerId, tts.playerId)
        voiceNeededSpy.target = table
        voiceNeededSpy.clear()
        tts.voiceNeeded()
        compare(voiceNeededSpy.count, 1)
    }

    // The read-aloud error takes the keyboard from the book, so Escape
    // closes it, as the reader's other messages do.
    function test_errorMessageTakesTheKeyboard() {
        const table = createTemporaryObject(tableComponent, testCase, { pagesModel: pages })
        verify(table)
        table.forceActiveFocus()
        table.ttsController.errorOccurred("The voice broke")
        const dialog = table.errorDialog
        tryVerify(() => dialog.opened, 2000)
        compare(dialog.title, "Text-to-Speech Error")
        tryVerify(() => dialog.activeFocus, 2000, "the message holds the keyboard")
        // What the reader does as its parts come up: the keyboard to the book.
        table.forceActiveFocus()
        tryVerify(() => dialog.activeFocus, 2000, "the message takes the keyboard back")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !dialog.visible, 2000)
    }

    function test_readsFromPositionIntoNextPage() {
        view = createTemporaryObject(tableComponent, testCase, { pagesModel: pages })
        verify(view)
        waitForRendering(view)
        tryVerify(() => holderOf(0) && holderOf(1) && holderOf(2), 3000, "rows laid out")
        // The reader is on page 2 (index 1), its top-left corner at the
        // second line of the page.
        navigator.update(1, Qt.point(44, 77), 1)
        compare(navigator.currentPage, 1)
        view.ttsController.startTtsFromReadingPosition()
        // The first sentence read is the one at the reader's position.
        tryVerify(() => remoteEngine.synthesisRequests.length > 0, 10000)
        const first = remoteEngine.synthesisRequests[0]
        compare(first.chapterIndex, 1)
        verify(first.text.indexOf("Reading starts") === 0, first.text)
        tryCompare(view.ttsController, "chapterIndex", 1, 5000)
        verify(view.ttsController.sentenceStartOffset >= 0)
        // The page being read shows the sentence; the others do not.
        tryVerify(() => sentenceOf(1) && sentenceOf(1).rects.length > 0, 5000)
        const rect = sentenceOf(1).rects[0]
        verify(rect.y > 64 && rect.y < 100, "the second line: " + rect.y)
        if (sentenceOf(0))
            compare(sentenceOf(0).rects.length, 0)
        // The voice goes on into the next page, whose text is asked for.
        tryVerify(() => {
            ReadAloudAudio.tick(200)
            return view.ttsController.chapterIndex === 2
        }, 20000, "reading reached page 3")
        const onNext = remoteEngine.synthesisRequests.filter(r => r.chapterIndex === 2)
        verify(onNext.length > 0)
        compare(onNext[0].startOffset, 0)
        verify(onNext[0].text.indexOf("The third page") === 0, onNext[0].text)
        // The highlight moved with it.
        tryVerify(() => sentenceOf(2) && sentenceOf(2).rects.length > 0, 5000)
        if (sentenceOf(1))
            compare(sentenceOf(1).rects.length, 0)
    }
}
