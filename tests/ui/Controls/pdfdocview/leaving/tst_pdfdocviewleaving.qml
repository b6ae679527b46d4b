import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomTest
import PaperloomPdfTest
import PdfDocViewTest
import Themes
import Tts

// Leaving a PDF: the reader view in the book view loader, as the reader page
// holds it, over the real document service on its thread, the real settings,
// page table and navigator. A loader that lets its view go drops the view's
// context at once and deletes the view itself only on a later turn of the
// event loop (the page stack does the same with the whole reader page): work
// the view left for later must not run into it meanwhile. And a view that is
// being closed starts nothing: no document asked for again, no wait before
// keeping the place, no answer of the document service taken in.
//
// Before the view dropped what it left for later, leaving it right after a
// turn, a change of layout or a resize ended the test program (a crash, not
// a failure): this file runs on its own.
TestCase {
    id: testCase
    name: "PdfDocViewLeaving"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    readonly property url paperUrl: Qt.resolvedUrl("../../../../data/pdf/compressed.tracemonkey-pldi-09.pdf")
    property var written: ({})

    ReaderPanels {
        id: readerPanels
        viewportWidth: testCase.width
    }
    BookHighlightsModel { id: highlights }
    RemoteTtsVoicesModel { id: voices }
    ListModel {
        id: colors
        ListElement { timestamp: 1; color: "#ffd700" }
    }

    Component { id: spyComponent; SignalSpy {} }

    // The page stack of the window, the shelf at its bottom: a reader page
    // pushed on it holds the book view loader, as the reader page does.
    StackView {
        id: stack
        width: testCase.width
        height: testCase.height
        initialItem: Item {}
    }

    Component {
        id: pageComponent
        Item {
            property alias loader: loader
            required property string path

            BookViewLoader {
                id: loader
                anchors.fill: parent
                path: parent.path
                title: "The paper"
                contentType: "application/pdf"
                languageCode: "en"
                remoteId: 7
                localId: 8
                index: 0
                highlightColorsModel: colors
                highlightModel: highlights
                remoteVoicesModel: voices
                filteredVoicesModel: null
                hasTtsCapability: false
                panels: readerPanels
            }
        }
    }

    // The file of a local file URL, as the shelf gives a book's path.
    function pathOf(url) {
        return decodeURIComponent(url.toString().replace(/^file:\/\//, ""))
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    // A document of `count` letter pages, written once per count.
    function pdfOf(count) {
        if (written[count] === undefined) {
            const sizes = []
            for (let i = 0; i < count; ++i)
                sizes.push(Qt.size(612, 792))
            const url = TestPdf.write(TestPdf.temporaryPath("leaving-" + count + ".pdf"), sizes)
            verify(url.toString() !== "")
            written[count] = url
        }
        return written[count]
    }

    // The loader of a reader page pushed on the stack, showing the PDF at
    // `url` in the layout of `settings`, its document open and its rows laid
    // out.
    function openBook(url, settings) {
        DataStore.settings.pdfSettings = Object.assign({ page_animation: "none", two_columns: false }, settings)
        const page = stack.push(pageComponent, { path: pathOf(url) }, StackView.Immediate)
        verify(page)
        const loader = page.loader
        tryVerify(() => loader.item !== null, 5000, "the view made: " + loader.viewKind + " " + loader.status)
        tryVerify(() => loader.item.ready, 30000, "document ready")
        const view = loader.item
        tryVerify(() => view.tableView.rows > 0, 5000, "rows laid out")
        view.forceActiveFocus()
        // Let the opening's own later work run first.
        wait(300)
        return loader
    }

    function initTestCase() {
        verify(PdfStoreStarter.start(PdfStore))
    }

    function init() {
        readerPanels.closeAll()
        readerPanels.preference = "expanded"
    }

    function cleanup() {
        if (stack.depth > 1)
            stack.pop(null, StackView.Immediate)
        // The page popped goes on a later turn.
        wait(50)
    }

    // What a view leaves for a later turn of the event loop as it turns,
    // switches its layout, is resized or zoomed, and the view closed and its
    // page popped in the same turn, as Back does: the program goes on, and
    // nothing of that work runs into the view on its way out (it warned of
    // rows it found gone, and with the QML compiled ahead of time it could
    // crash there).
    function test_leftRightAfter_data() {
        return [
            { tag: "a turn in pages", scrolling: false, act: view => view.privateState.turnTowards("right") },
            { tag: "two turns in pages", scrolling: false, act: view => {
                view.privateState.turnTowards("right")
                view.privateState.turnTowards("right")
            } },
            { tag: "a turn back in pages", scrolling: false, act: view => {
                view.goToLocation(3, Qt.point(-1, -1), 0, false)
                view.privateState.turnTowards("left")
            } },
            { tag: "a turn by key in the scrolled layout", scrolling: true, act: view => keyClick(Qt.Key_End) },
            { tag: "the layout switched to pages", scrolling: true,
              act: view => view.tableView.verticalScrollingEnabled = false },
            { tag: "the layout switched to scrolling", scrolling: false,
              act: view => view.tableView.verticalScrollingEnabled = true },
            { tag: "resized", scrolling: false, act: view => view.width = view.width - 120 },
            { tag: "zoomed", scrolling: true, act: view => view.zoomIn() },
            { tag: "a place gone to", scrolling: true, act: view => view.goToPosition(4) },
            { tag: "a move before the rows, replayed", scrolling: false, act: view => {
                view.tableView.pendingRow = 2
                view.tableView.goToLocationRequested(2, Qt.point(-1, -1), 0, true)
            } }
        ]
    }
    function test_leftRightAfter(data) {
        const loader = openBook(pdfOf(6), { scrolling_view: data.scrolling })
        const view = loader.item
        data.act(view)
        failOnWarning(/.*/)
        view.closeView()
        stack.pop(StackView.Immediate)
        compare(stack.depth, 1)
        // Well past every later turn the view had asked for.
        wait(500)
    }

    // A view being closed asks for no document again, though its file
    // changes under it (the book's record came again as the shelf came
    // back): the service is asked for nothing, and the view does not open
    // it.
    function test_closedViewOpensNothing() {
        const loader = openBook(pdfOf(4), { scrolling_view: false })
        const view = loader.item
        const other = pdfOf(5)
        const loading = spy(PdfStore, "documentLoading")
        const ready = spy(PdfStore, "documentReady")
        view.closeView()
        loader.path = pathOf(other)
        compare(view.source, other)
        wait(800)
        compare(loading.count, 0, "the other document is not asked for")
        compare(ready.count, 0)
        compare(view.pageCount, 4)
    }

    // The place is kept as the view closes; turns made after it (a key
    // still on its way) start no new wait, and nothing more is kept.
    function test_closedViewKeepsThePlaceOnce() {
        const loader = openBook(pdfOf(5), { scrolling_view: false })
        const view = loader.item
        const kept = spy(view, "updateReadingPosition")
        view.privateState.turnTowards("right")
        verify(view.pageDebounceTimer.running)
        view.closeView()
        compare(kept.count, 1, "the place turned to is kept as the view closes")
        verify(!view.pageDebounceTimer.running)
        view.privateState.turnTowards("right")
        view.goToPosition(3)
        verify(!view.pageDebounceTimer.running, "no wait starts once the view is closed")
        wait(1300)
        compare(kept.count, 1)
    }

    // Answers of the document service for the view's own document that come
    // after it closed are not taken in: its pages, contents and its state
    // stay as they were.
    function test_closedViewTakesNoAnswers() {
        const loader = openBook(pdfOf(4), { scrolling_view: true })
        const view = loader.item
        const rows = view.tableView.rows
        view.closeView()
        PdfStore.documentLoading(view.source, PdfStore.Loading)
        PdfStore.documentReady(view.source, { pageCount: 9, pageSizes: [], maxPageWidth: 1, maxPageHeight: 1,
                                             firstPagePointSize: Qt.size(1, 1) }, PdfStore.Ready)
        PdfStore.error(view.source, PdfStore.Error)
        wait(200)
        verify(view.ready)
        compare(view.pageCount, 4)
        compare(view.tableView.rows, rows)
        verify(!view.errorDialog.opened)
    }
}
