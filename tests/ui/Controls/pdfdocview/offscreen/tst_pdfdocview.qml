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

// The PDF reader view over the real document service on its thread, the real
// settings and data store, page table, navigator, page lists, panels, search,
// media store and read-aloud controller: documents written with QPdfWriter
// (1, 2, 4 and 5 pages), the 14-page paper and the broken files of the test
// data. Foreign and late answers are injected through the store's own signals.
TestCase {
    id: testCase
    name: "PdfDocView"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    readonly property url paperUrl: Qt.resolvedUrl("../../../../data/pdf/compressed.tracemonkey-pldi-09.pdf")
    readonly property url truncatedUrl: Qt.resolvedUrl("../../../../data/pdf/truncated.pdf")
    readonly property url notPdfUrl: Qt.resolvedUrl("../../../../data/pdf/not-a-pdf.pdf")
    readonly property url lockedUrl: Qt.resolvedUrl("../../../../data/pdf/encrypted-password.pdf")
    property var written: ({})

    ReaderPanels {
        id: readerPanels
        viewportWidth: testCase.width
    }
    BookHighlightsModel { id: highlights }
    RemoteTtsVoicesModel { id: voices }
    ListModel {
        id: colors
        ListElement { timestamp: 2; color: "#ffd700" }
        ListElement { timestamp: 1; color: "#ff0000" }
    }

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: viewComponent
        PdfDocView {
            width: testCase.width
            height: testCase.height
            remoteId: 7
            localId: 8
            title: "A <b>Book</b>"
            languageCode: "en"
            highlightsModel: highlights
            highlightColorsModel: colors
            remoteVoicesModel: voices
            filteredVoicesModel: null
            hasTtsCapability: false
            panels: readerPanels
        }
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
            const url = TestPdf.write(TestPdf.temporaryPath("pages-" + count + ".pdf"), sizes)
            verify(url.toString() !== "")
            written[count] = url
        }
        return written[count]
    }

    function makeView(url, props) {
        const view = createTemporaryObject(viewComponent, testCase, Object.assign({ source: url }, props || {}))
        verify(view)
        return view
    }

    function openView(url, props) {
        const view = makeView(url, props)
        tryVerify(() => view.ready, 30000, "document ready")
        tryVerify(() => view.tableView.rows > 0, 5000, "rows laid out")
        return view
    }

    function rowsOf(model) {
        const rows = []
        for (let i = 0; i < model.rowCount(); ++i)
            rows.push(model.data(model.index(i, 0), PdfPagesModel.PageIndices))
        return rows
    }

    function initTestCase() {
        verify(PdfStoreStarter.start(PdfStore))
    }

    function init() {
        readerPanels.closeAll()
        readerPanels.preference = "expanded"
        DataStore.settings.pdfSettings = {}
    }

    function cleanup() {
        PdfFaults.setLoadError(0)
    }

    // --- Document and rows ---------------------------------------------------

    function test_rowModels_data() {
        return [
            { tag: "1 page odd", n: 1, odd: true, two: [[0, -1]] },
            { tag: "1 page even", n: 1, odd: false, two: [[-1, 0]] },
            { tag: "2 pages odd", n: 2, odd: true, two: [[0, 1]] },
            { tag: "2 pages even", n: 2, odd: false, two: [[-1, 0], [1, -1]] },
            { tag: "4 pages odd", n: 4, odd: true, two: [[0, 1], [2, 3]] },
            { tag: "4 pages even", n: 4, odd: false, two: [[-1, 0], [1, 2], [3, -1]] },
            { tag: "5 pages odd", n: 5, odd: true, two: [[0, 1], [2, 3], [4, -1]] },
            { tag: "5 pages even", n: 5, odd: false, two: [[-1, 0], [1, 2], [3, 4]] }
        ]
    }
    function test_rowModels(data) {
        DataStore.settings.pdfSettings = { "spreads": data.odd ? "odd" : "even" }
        const view = makeView(pdfOf(data.n))
        // Nothing before the document.
        compare(rowsOf(view.privateState.singlePageModel), [])
        compare(rowsOf(view.privateState.twoPageModel), [])
        tryVerify(() => view.ready, 30000)
        const singles = []
        for (let i = 0; i < data.n; ++i)
            singles.push([i])
        compare(rowsOf(view.privateState.singlePageModel), singles)
        compare(rowsOf(view.privateState.twoPageModel), data.two)
        compare(view.pageCount, data.n)
        compare(view.tableView.firstPagePointSize, Qt.size(612, 792))
        // The spread flipped rebuilds the two-page rows.
        view.tableView.isOddSpread = !data.odd
        compare(rowsOf(view.privateState.twoPageModel), expectedTwoPageRows(data.n, !data.odd))
        compare(DataStore.settings.pdfSettings["spreads"], data.odd ? "even" : "odd")
    }

    function expectedTwoPageRows(n, odd) {
        const rows = []
        for (let i = 0; i < Math.ceil(n / 2); ++i)
            rows.push(odd ? [2 * i, 2 * i + 1 < n ? 2 * i + 1 : -1] : [2 * i - 1, 2 * i < n ? 2 * i : -1])
        if (!odd && n >= 2 && n % 2 === 0)
            rows.push([n - 1, -1])
        return rows
    }

    function test_loadingPopupUntilReady() {
        const view = makeView(pdfOf(2))
        compare(view.privateState._status === PdfStore.Null || view.privateState._status === PdfStore.Loading, true)
        const loader = findChild(view, "loadingPopupLoader")
        verify(loader.active)
        verify(loader.item.visible)
        tryVerify(() => view.ready, 30000)
        verify(!loader.active)
        // Loading again for the same document brings it back.
        PdfStore.documentLoading(view.source, PdfStore.Loading)
        verify(loader.active)
        verify(!view.ready)
    }

    // The busy popup lies on the window's overlay, outside the view: it
    // goes with the view's closing and its hiding, even while the document
    // is still being opened.
    function test_loadingPopupGoesWithTheView() {
        const view = makeView(pdfOf(2))
        const loader = findChild(view, "loadingPopupLoader")
        verify(loader.active)
        verify(loader.item.visible)
        view.visible = false
        verify(!loader.active)
        view.visible = true
        verify(loader.active)
        verify(loader.item.visible)
        view.closeView()
        verify(!loader.active)
        // Later answers bring it back no more.
        PdfStore.documentLoading(view.source, PdfStore.Loading)
        verify(!loader.active)
    }

    function test_loadingPopupGoneOnError() {
        const view = makeView(truncatedUrl)
        const loader = findChild(view, "loadingPopupLoader")
        tryVerify(() => view.privateState._status === PdfStore.Error, 10000)
        verify(!loader.active)
        // A failed open and a later error alike.
        PdfStore.error(view.source, PdfStore.Error)
        verify(!loader.active)
    }

    // Closing the message of a document that cannot be opened tells the
    // host once; the dialog closed because the view closed tells nothing.
    function test_failureDismissed() {
        const view = makeView(truncatedUrl)
        const spy = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "failureDismissed" })
        tryVerify(() => view.errorDialog.opened, 10000)
        view.errorDialog.close()
        tryCompare(spy, "count", 1)
        const other = makeView(notPdfUrl)
        const otherSpy = createTemporaryObject(spyComponent, testCase,
                                               { target: other, signalName: "failureDismissed" })
        tryVerify(() => other.errorDialog.opened, 10000)
        other.closeView()
        other.errorDialog.close()
        wait(50)
        compare(otherSpy.count, 0)
    }

    function test_answersForAnotherUrlIgnored() {
        const view = openView(pdfOf(4))
        const other = pdfOf(2)
        const before = rowsOf(view.privateState.singlePageModel)
        PdfStore.documentReady(other, { pageCount: 9, pageSizes: [], maxPageWidth: 1, maxPageHeight: 1,
                                        firstPagePointSize: Qt.size(1, 1) }, PdfStore.Ready)
        PdfStore.documentLoading(other, PdfStore.Loading)
        PdfStore.error(other, PdfStore.Error)
        compare(view.privateState._status, PdfStore.Ready)
        compare(view.pageCount, 4)
        compare(rowsOf(view.privateState.singlePageModel), before)
        verify(!view.errorDialog.opened)
    }

    // The message says in words what is wrong, naming the book, and the
    // keyboard is on its Close button: Space closes it.
    function test_badFileEndsInErrorDialog_data() {
        const damaged = "“A <b>Book</b>” can't be opened: its file is damaged or isn't a PDF."
        return [
            { tag: "truncated", url: truncatedUrl, text: damaged },
            { tag: "not a pdf", url: notPdfUrl, text: damaged },
            { tag: "password", url: lockedUrl, text: "“A <b>Book</b>” can't be opened: it is locked with a password." },
            // The PDF layer's own code for a file whose structure check ran
            // past its bounds.
            { tag: "past the bounds of its check", url: "", loadError: 7,
              text: "“A <b>Book</b>” can't be opened: it is too large or too complex to open here." }
        ]
    }
    function test_badFileEndsInErrorDialog(data) {
        let url = data.url
        if (data.loadError) {
            // A file of its own, which no document open holds.
            url = TestPdf.write(TestPdf.temporaryPath("load-error-" + data.loadError + ".pdf"), [Qt.size(612, 792)])
            PdfFaults.setLoadError(data.loadError)
        }
        const view = makeView(url)
        const dismissed = spy(view, "failureDismissed")
        tryVerify(() => view.privateState._status === PdfStore.Error, 10000, "status Error")
        PdfFaults.setLoadError(0)
        tryVerify(() => view.errorDialog.opened, 2000)
        compare(view.errorDialog.title, "Error")
        const text = findChild(view.errorDialog.contentItem, "pdfErrorText")
        compare(text.text, data.text)
        compare(text.textFormat, Text.PlainText)
        verify(!view.ready)
        verify(!findChild(view, "loadingPopupLoader").active)
        compare(view.tableView.firstPagePointSize, Qt.size(1, 1))
        const close = view.errorDialog.standardButton(Dialog.Close)
        verify(close)
        tryVerify(() => close.activeFocus, 2000, "the keyboard on Close")
        keyClick(Qt.Key_Space)
        tryVerify(() => !view.errorDialog.visible, 2000)
        compare(dismissed.count, 1)
    }

    // A view left with no room (no width yet, the window squeezed) in any
    // zoom and layout keeps its table quiet: the table never falls back on
    // the width of a delegate that has none.
    function test_noRoomKeepsTheTableQuiet_data() {
        const rows = []
        for (const mode of [Settings.Off, Settings.Auto, Settings.Page_Fit, Settings.Fill_Width]) {
            for (const two of [false, true])
                rows.push({ tag: "zoom " + mode + (two ? ", two pages" : ""), mode: mode, two: two })
        }
        return rows
    }
    function test_noRoomKeepsTheTableQuiet(data) {
        failOnWarning(/implicitWidth/)
        const view = openView(pdfOf(3))
        view.tableView.zoomMode = data.mode
        view.tableView.isTwoColumns = data.two
        wait(50)
        view.width = 0
        wait(100)
        view.width = testCase.width
        tryVerify(() => view.tableView.columnWidth(0) > 0, 2000, "the pages back")
    }

    // A failed open answers with a load code where the status goes: the
    // view ends in Error whatever the code.
    function test_failedOpenEndsInError_data() {
        return [{ tag: "code 1", code: 1 }, { tag: "code 3", code: 3 }, { tag: "code 2", code: 2 },
                { tag: "code 0", code: 0 }]
    }
    function test_failedOpenEndsInError(data) {
        const view = openView(pdfOf(1))
        PdfStore.documentReady(view.source, {}, data.code)
        compare(view.privateState._status, PdfStore.Error)
        tryVerify(() => view.errorDialog.opened)
    }

    function test_errorAfterOpenEmptiesRows() {
        const view = openView(pdfOf(4))
        PdfStore.error(view.source, 1)
        compare(view.privateState._status, PdfStore.Ready)
        PdfStore.error(view.source, PdfStore.Error)
        compare(view.privateState._status, PdfStore.Error)
        compare(rowsOf(view.privateState.singlePageModel), [])
        compare(rowsOf(view.privateState.twoPageModel), [])
        verify(!view.ready)
        tryVerify(() => view.errorDialog.opened)
        compare(view.tableView.firstPagePointSize, Qt.size(1, 1))
    }

    function test_sourceBackAndForthOpensAgain() {
        const a = pdfOf(4)
        const b = pdfOf(5)
        const view = openView(a)
        view.source = b
        tryVerify(() => view.ready && view.pageCount === 5, 10000)
        view.source = a
        compare(view.ready, false)
        tryVerify(() => view.ready && view.pageCount === 4, 10000, "the first document again")
    }

    function test_closesDocumentWhenDestroyed() {
        const url = pdfOf(2)
        const view = openView(url)
        const errors = spy(PdfStore, "error")
        view.destroy()
        wait(0)
        // A closed document answers a page request with the error for no
        // document (-1).
        PdfStore.requestTableOfContents(url)
        tryVerify(() => errors.count > 0, 5000)
        compare(errors.signalArguments[0][1], -1)
    }

    function test_readyWithOtherStatusBuildsRows() {
        const view = openView(pdfOf(2))
        PdfStore.documentReady(view.source, { pageCount: 3, pageSizes: [Qt.size(612, 792), Qt.size(612, 792),
                                                                        Qt.size(612, 792)],
                                              maxPageWidth: 612, maxPageHeight: 792,
                                              firstPagePointSize: Qt.size(612, 792) }, PdfStore.Loading)
        compare(view.privateState._status, PdfStore.Loading)
        compare(rowsOf(view.privateState.singlePageModel), [[0], [1], [2]])
        compare(rowsOf(view.privateState.twoPageModel), [[0, 1], [2, -1]])
        verify(findChild(view, "loadingPopupLoader").active)
        compare(view.tableView.firstPagePointSize, Qt.size(1, 1))
    }

    function test_noReadingPositionWithoutPages() {
        const view = makeView(notPdfUrl)
        const positions = spy(view, "updateReadingPosition")
        view.tableView.readingPositionUpdateRequested()
        verify(view.pageDebounceTimer.running)
        tryVerify(() => !view.pageDebounceTimer.running, 3000)
        compare(positions.count, 0)
    }

    // --- Navigation and reading position -----------------------------------

    function test_jumpBeforeRowsReplayedOnce() {
        const view = makeView(pdfOf(5))
        const jumped = spy(view.pageNavigator, "jumped")
        view.goToLocation(2, Qt.point(-1, -1), 0, true)
        view.goToLocation(3, Qt.point(-1, -1), 0, true)
        compare(jumped.count, 0)
        tryVerify(() => view.ready, 30000)
        tryCompare(view, "currentPage", 3)
        compare(jumped.count, 1)
        compare(jumped.signalArguments[0][0].page, 3)
        verify(view.backEnabled)
        wait(100)
        compare(jumped.count, 1)
    }

    function test_unrecordedMoveLeavesBack() {
        const view = openView(pdfOf(5))
        view.goToLocation(2, Qt.point(-1, -1), 0, false)
        tryCompare(view, "currentPage", 2)
        verify(!view.backEnabled)
        view.goToLocation(4, Qt.point(-1, -1), 0)
        tryCompare(view, "currentPage", 4)
        verify(view.backEnabled)
        view.back()
        tryCompare(view, "currentPage", 2)
        verify(view.forwardEnabled)
    }

    function test_oneReadingPositionAfterBurst() {
        const view = openView(pdfOf(5))
        view.goToLocation(2, Qt.point(-1, -1), 0, false)
        tryCompare(view, "currentPage", 2)
        const positions = spy(view, "updateReadingPosition")
        for (let i = 0; i < 6; ++i) {
            view.tableView.readingPositionUpdateRequested()
            wait(150)
        }
        compare(positions.count, 0)
        tryCompare(positions, "count", 1, 2000)
        wait(1200)
        compare(positions.count, 1)
        const record = positions.signalArguments[0][0]
        compare(record.chapter_index, 2)
        compare(record.page_position_in_book, 0.4)
        compare(record.percentage, 40)
        verify(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000Z$/.test(record.updated_at), record.updated_at)
        // Its own record coming back is not newer than the last report.
        view.goToLocation(0, Qt.point(-1, -1), 0, false)
        tryCompare(view, "currentPage", 0)
        view.applyReadingPosition(record)
        wait(50)
        compare(view.currentPage, 0)
    }

    function test_jumpToPosition() {
        const view = openView(pdfOf(5))
        const positions = spy(view, "updateReadingPosition")
        view.jumpToPosition(1)
        verify(!view.pageDebounceTimer.running)
        view.jumpToPosition(5)
        tryCompare(view, "currentPage", 4)
        verify(view.backEnabled)
        tryCompare(positions, "count", 1, 2000)
        compare(positions.signalArguments[0][0].chapter_index, 4)
        // Past the last page: refused (with an error line).
        view.goToPosition(5)
        view.goToPosition(-1)
        wait(50)
        compare(view.currentPage, 4)
    }

    // Back and Forward take the reader to a place to read on from: it is
    // kept as the reading position, as a turn's is.
    function test_backAndForwardKeepTheReadingPosition() {
        const view = openView(pdfOf(5))
        const positions = spy(view, "updateReadingPosition")
        view.jumpToPosition(4)
        tryCompare(view, "currentPage", 3)
        tryCompare(positions, "count", 1, 2000)
        view.back()
        tryCompare(view, "currentPage", 0)
        tryCompare(positions, "count", 2, 2000)
        compare(positions.signalArguments[1][0].chapter_index, 0)
        view.forward()
        tryCompare(view, "currentPage", 3)
        tryCompare(positions, "count", 3, 2000)
        compare(positions.signalArguments[2][0].chapter_index, 3)
    }

    // A page turned just before the book is closed, or before its view goes
    // with the window unclosed, is where the book opens again.
    function test_turnedPageKeptOnClose_data() {
        return [{ tag: "closed", close: true }, { tag: "view gone unclosed", close: false }]
    }
    function test_turnedPageKeptOnClose(data) {
        const url = pdfOf(5)
        const view = openView(url)
        const positions = spy(view, "updateReadingPosition")
        view.jumpToPosition(4)
        tryCompare(view, "currentPage", 3)
        verify(view.pageDebounceTimer.running)
        compare(positions.count, 0)
        if (data.close)
            view.closeView()
        view.destroy()
        wait(0)
        compare(positions.count, 1)
        const kept = positions.signalArguments[0][0]
        compare(kept.chapter_index, 3)

        const reopened = openView(url)
        compare(reopened.currentPage, 0)
        reopened.applyReadingPosition(kept)
        tryCompare(reopened, "currentPage", 3)
    }

    function test_newestPendingPositionWins_data() {
        return [{ tag: "older first", newerFirst: false }, { tag: "newer first", newerFirst: true }]
    }
    function test_newestPendingPositionWins(data) {
        const view = makeView(pdfOf(5))
        const older = { chapter_index: 1, updated_at: "2026-01-01T10:00:00.000Z" }
        const newer = { chapter_index: 3, updated_at: "2026-01-02T10:00:00.000Z" }
        if (data.newerFirst) {
            view.applyReadingPosition(newer)
            view.applyReadingPosition(older)
        } else {
            view.applyReadingPosition(older)
            view.applyReadingPosition(newer)
        }
        tryVerify(() => view.ready, 30000)
        tryCompare(view, "currentPage", 3)
        // A restored position is not a move to go back from.
        verify(!view.backEnabled)
        wait(100)
        compare(view.currentPage, 3)
    }

    function test_readyPositionAppliedOnlyWhenNewer() {
        const view = openView(pdfOf(5))
        view.privateState.readingPositionTimestamp = new Date(Date.UTC(2026, 0, 2))
        view.applyReadingPosition({ chapter_index: 2, updated_at: "2026-01-01T00:00:00.000Z" })
        wait(50)
        compare(view.currentPage, 0)
        view.applyReadingPosition({ chapter_index: 2, updated_at: "not a time" })
        wait(50)
        compare(view.currentPage, 0)
        view.applyReadingPosition({ chapter_index: 2, updated_at: "2026-01-03T00:00:00.000Z" })
        tryCompare(view, "currentPage", 2)
    }

    function test_bookmarks() {
        const view = openView(pdfOf(5), {})
        view.goToLocation(4, Qt.point(-1, -1), 0)
        tryCompare(view, "currentPage", 4)
        const place = view.bookmarkHere()
        compare(place.chapter_index, 4)
        compare(place.page, 5)
        compare(place.page_position_in_book, 0.8)
        verify(view.bookmarkInView({ page: 5 }))
        verify(!view.bookmarkInView({ page: 4 }))
        verify(!view.bookmarkInView({ page: 0 }))
        verify(!view.bookmarkInView({ page: 99 }))
        view.goToBookmark({ page: 0 })
        view.goToBookmark({ chapter_index: 9 })
        wait(50)
        compare(view.currentPage, 4)
        view.goToBookmark({ chapter_index: 1 })
        tryCompare(view, "currentPage", 1)
        // Two pages a row: a bookmark in the same spread is in view.
        view.privateState.twoColumns = true
        verify(view.tableView.isTwoColumns)
        verify(view.bookmarkInView({ page: 1 }))
        verify(view.bookmarkInView({ page: 2 }))
        verify(!view.bookmarkInView({ page: 3 }))
    }

    function test_goToHighlightWaitsForTextRects() {
        const view = openView(pdfOf(5))
        const jumped = spy(view.pageNavigator, "jumped")
        view.goToHighlight({ chapter_index: 3, start_x: 100, start_y: 700 })
        tryVerify(() => jumped.count >= 1)
        compare(jumped.signalArguments[0][0].page, 3)
        compare(jumped.signalArguments[0][0].location, Qt.point(100, 92))
        // The page's text comes as the page shows; the second move goes to
        // the top-left of its text rectangle holding the point.
        tryVerify(() => jumped.count === 2, 10000, "the move to the text")
        compare(jumped.signalArguments[1][0].location,
                view.textSelectionModel.topLeftOfTextSelection(3, Qt.point(100, 92)))
        compare(jumped.signalArguments[1][0].page, 3)
        // Out of the document: nothing.
        view.goToHighlight({ chapter_index: 40 })
        wait(50)
        compare(jumped.count, 2)
    }

    // --- Zoom --------------------------------------------------------------

    function test_zoomSteps_data() {
        return [
            { tag: "0.96 in", from: 0.96, zoom: "in", to: 1.1 },
            { tag: "0.96 out", from: 0.96, zoom: "out", to: 0.9 },
            { tag: "8 in held", from: 8, zoom: "in", to: 8 },
            { tag: "reset", from: 2.5, zoom: "reset", to: 1 }
        ]
    }
    function test_zoomSteps(data) {
        const view = openView(pdfOf(2))
        // Below 0.9 the pages fit the view both ways.
        verify(view.minScale < 0.9)
        // A free scale: no fitted mode.
        view.tableView.zoomMode = Settings.Off
        view.tableView.renderScale = data.from
        wait(50)
        if (data.zoom === "in")
            view.zoomIn()
        else if (data.zoom === "out")
            view.zoomOut()
        else
            view.resetScale()
        fuzzyCompare(view.renderScale, data.to, 1e-9)
        compare(view.tableView.zoomMode, Settings.Off)
        compare(DataStore.settings.pdfSettings["scale_mode"], "off")
        fuzzyCompare(DataStore.settings.pdfSettings["scale"], data.to, 1e-9)
    }

    // In a fitted mode a step starts from the scale the page is shown at,
    // whatever free scale is kept: "larger" makes the page larger. Letter
    // pages in a 1000 x 700 view: Auto shows them at 900 / 612, Page_Fit at
    // 700 / 792, the smallest scale there is.
    function test_zoomStepsFromTheFittedScale_data() {
        return [
            { tag: "Auto in", mode: Settings.Auto, zoom: "in", to: 1.6 },
            { tag: "Auto out", mode: Settings.Auto, zoom: "out", to: 1.4 },
            { tag: "Page_Fit in", mode: Settings.Page_Fit, zoom: "in", to: 1.0 },
            { tag: "Off in", mode: Settings.Off, zoom: "in", to: 1.1 }
        ]
    }
    function test_zoomStepsFromTheFittedScale(data) {
        const view = openView(pdfOf(2))
        view.tableView.renderScale = 1
        view.tableView.zoomMode = data.mode
        wait(50)
        const shown = view.tableView.effectiveRenderScalesForPages([0])[0]
        if (data.mode === Settings.Auto)
            fuzzyCompare(shown, 900 / 612, 1e-9)
        if (data.zoom === "in")
            view.zoomIn()
        else
            view.zoomOut()
        fuzzyCompare(view.renderScale, data.to, 1e-9)
        compare(view.tableView.zoomMode, Settings.Off)
        verify(data.zoom === "in" ? view.renderScale > shown : view.renderScale < shown)
    }

    function test_scaleBounds() {
        const view = openView(pdfOf(2))
        // Letter pages in a 1000 x 700 view.
        fuzzyCompare(view.minScale, Math.min(1000 / 612, 700 / 792), 1e-9)
        compare(view.maxScale, 8)
        view.tableView.zoomMode = Settings.Off
        view.tableView.renderScale = 20
        compare(view.renderScale, 8)
        compare(DataStore.settings.pdfSettings["scale"], 8)
        view.tableView.renderScale = 0.05
        fuzzyCompare(view.renderScale, view.minScale, 1e-9)
        view.zoomOut()
        fuzzyCompare(view.renderScale, view.minScale, 1e-9)
        // A move with a zoom is held but not stored.
        const stored = DataStore.settings.pdfSettings["scale"]
        view.goToLocation(1, Qt.point(-1, -1), 2, false)
        fuzzyCompare(view.renderScale, 2, 1e-9)
        compare(DataStore.settings.pdfSettings["scale"], stored)
    }

    // --- Settings restored and written back ----------------------------------

    function test_settingsRestored_data() {
        return [
            { tag: "none stored", stored: {}, scale: 1, mode: Settings.Auto, odd: true, two: false, scrolling: true,
              written: { scale_mode: "auto" } },
            { tag: "scale 12", stored: { scale: 12 }, scale: 8, mode: Settings.Auto, odd: true, two: false,
              scrolling: true, written: { scale: 8, scale_mode: "auto" } },
            { tag: "scale 0.05", stored: { scale: 0.05 }, scale: 0.1, mode: Settings.Auto, odd: true, two: false,
              scrolling: true, written: { scale: 0.1, scale_mode: "auto" } },
            { tag: "mode Page_Fit", stored: { scale_mode: "Page_Fit" }, scale: 1, mode: Settings.Page_Fit, odd: true,
              two: false, scrolling: true, written: { scale_mode: "page_fit" } },
            { tag: "mode unknown", stored: { scale_mode: "zoomy" }, scale: 1, mode: Settings.Auto, odd: true,
              two: false, scrolling: true, written: { scale_mode: "auto" } },
            { tag: "even, paged, null columns", stored: { spreads: "even", scrolling_view: false, two_columns: null },
              scale: 1, mode: Settings.Auto, odd: false, two: null, scrolling: false,
              written: { spreads: "even", scrolling_view: false, two_columns: null, scale_mode: "auto" } },
            { tag: "scale 1.14", stored: { scale: 1.14 }, scale: 1.14, mode: Settings.Auto, odd: true, two: false,
              scrolling: true, written: { scale: 1.14, scale_mode: "auto" } }
        ]
    }
    function test_settingsRestored(data) {
        DataStore.settings.pdfSettings = data.stored
        const view = makeView(pdfOf(2))
        fuzzyCompare(view.renderScale, data.scale, 1e-9)
        compare(view.tableView.zoomMode, data.mode)
        compare(view.tableView.isOddSpread, data.odd)
        compare(view.privateState.twoColumns, data.two)
        compare(view.tableView.verticalScrollingEnabled, data.scrolling)
        const stored = DataStore.settings.pdfSettings
        for (const key in data.written)
            compare(stored[key], data.written[key], key)
        compare(Object.keys(stored).sort(), Object.keys(data.written).sort())
    }

    function test_twoColumnsRuleAt800_data() {
        return [
            { tag: "no choice 802 wide", two: null, width: 802, shown: true },
            { tag: "no choice 801 wide", two: null, width: 801, shown: false },
            { tag: "one page wide", two: false, width: 1000, shown: false },
            { tag: "two pages narrow", two: true, width: 500, shown: true }
        ]
    }
    function test_twoColumnsRuleAt800(data) {
        DataStore.settings.pdfSettings = { two_columns: data.two }
        const view = openView(pdfOf(4))
        view.width = data.width
        // The table is the view less 2 px on the left.
        compare(view.tableView.width, data.width - 2)
        compare(view.tableView.isTwoColumns, data.shown)
        compare(view.tableView.pagesModel, data.shown ? view.privateState.twoPageModel : view.privateState.singlePageModel)
    }

    function test_liveSettings() {
        const view = makeView(pdfOf(1))
        compare(view.colorScheme, "")
        compare(view.readingTheme.name, "white")
        verify(view.turnPagesAutomatically)
        compare(view.pageAnimation, SystemAnimations.enabled ? "slide" : "none")
        DataStore.settings.updatePdfColorScheme("sepia")
        compare(view.colorScheme, "sepia")
        compare(view.tableView.readingTheme.name, "sepia")
        view.setTurnPagesAutomatically(false)
        compare(DataStore.settings.pdfSettings["auto_turn_pages"], false)
        verify(!view.turnPagesAutomatically)
        verify(!view.tableView.turnPagesAutomatically)
        DataStore.settings.updatePdfSettingsWithEntries({ "page_animation": "none" })
        compare(view.pageAnimation, "none")
    }

    // --- Keys, arrows and swipes -------------------------------------------

    function pagedView(count, extra) {
        DataStore.settings.pdfSettings = Object.assign({ scrolling_view: false, page_animation: "none",
                                                         two_columns: false }, extra || {})
        const view = openView(pdfOf(count))
        view.forceActiveFocus()
        tryVerify(() => view.tableView.paginatedRowCount() === (extra && extra.two_columns ? Math.ceil(count / 2) : count))
        return view
    }

    function test_scrolledLayoutKeysScroll() {
        DataStore.settings.pdfSettings = { scrolling_view: true, two_columns: false }
        const view = openView(pdfOf(5))
        view.forceActiveFocus()
        verify(!findChild(view, "prevIdxButton").visible)
        verify(!findChild(view, "nextIdxButton").visible)
        verify(!findChild(view, "pageSwipe").enabled)
        verify(!view.privateState.slidesPages)
        const height = view.tableView.height
        keyClick(Qt.Key_PageDown)
        tryCompare(view.tableView, "contentY", height)
        keyClick(Qt.Key_Down)
        tryCompare(view.tableView, "contentY", height + 40)
        keyClick(Qt.Key_Space)
        tryCompare(view.tableView, "contentY", 2 * height + 40)
        keyClick(Qt.Key_PageUp)
        tryCompare(view.tableView, "contentY", height + 40)
    }

    // Whatever moves the reader to another page (scroll keys, turns by key,
    // turns that slide) keeps the place reached, as the wheel does.
    function test_keysKeepTheReadingPosition_data() {
        return [
            { tag: "scrolled, Page Down", settings: { scrolling_view: true, two_columns: false },
              key: Qt.Key_PageDown, presses: 10 },
            { tag: "scrolled, Space", settings: { scrolling_view: true, two_columns: false },
              key: Qt.Key_Space, presses: 10 },
            { tag: "scrolled, Down", settings: { scrolling_view: true, two_columns: false },
              key: Qt.Key_Down, presses: 200 },
            { tag: "paged, Page Down", settings: { scrolling_view: false, two_columns: false,
                                                   page_animation: "none" },
              key: Qt.Key_PageDown, presses: 2 },
            { tag: "paged, Right", settings: { scrolling_view: false, two_columns: false,
                                               page_animation: "none" },
              key: Qt.Key_Right, presses: 2 },
            { tag: "paged, sliding", settings: { scrolling_view: false, two_columns: false,
                                                 page_animation: "slide" },
              key: Qt.Key_PageDown, presses: 2 }
        ]
    }

    function test_keysKeepTheReadingPosition(data) {
        DataStore.settings.pdfSettings = data.settings
        const view = openView(pdfOf(5))
        view.forceActiveFocus()
        const slide = findChild(view, "pageSlide")
        const positions = spy(view, "updateReadingPosition")
        // Pressed until the next page is reached, however tall the pages
        // are drawn.
        for (let i = 0; i < data.presses && view.currentPage < 1; ++i) {
            keyClick(data.key)
            tryVerify(() => !slide.sliding, 3000)
            wait(50)
        }
        tryVerify(() => view.currentPage >= 1, 3000)
        tryVerify(() => positions.count >= 1, 3000)
        wait(1200)
        const last = positions.signalArguments[positions.count - 1][0]
        compare(last.chapter_index, view.currentPage)
        compare(last.percentage, 100 * view.currentPage / 5)
    }

    // Scrolled down by the wheel or the keys, the page read is the one
    // that fills most of the view, not the one whose foot is still at the
    // view's top edge: the footer's page, its place and the reading
    // position kept turn to the second page once its top is above the
    // view's middle, and not before.
    function test_pageFillingMostOfTheViewIsCurrent_data() {
        return [
            { tag: "wheel", wheel: true },
            { tag: "Down", key: Qt.Key_Down }
        ]
    }

    function test_pageFillingMostOfTheViewIsCurrent(data) {
        DataStore.settings.pdfSettings = { scrolling_view: true, two_columns: false }
        const view = openView(pdfOf(5))
        const table = view.tableView
        view.forceActiveFocus()
        const positions = spy(view, "updateReadingPosition")
        // Where the second page's top stands in the view, as a share of
        // its height; above 1 while it is below the view.
        const secondTop = () => {
            const holder = table.itemAtCell(Qt.point(0, 1))
            const paper = holder ? holder.paperFor(1) : null
            return paper ? paper.mapToItem(table, 0, 0).y / table.height : 2
        }
        const step = () => {
            const before = table.contentY
            if (data.wheel)
                mouseWheel(table, table.width / 2, table.height / 2, 0, -120)
            else
                keyClick(data.key)
            tryVerify(() => table.contentY > before, 3000)
            // The wheel glides; the place is told once it has come to rest.
            let still = table.contentY
            tryVerify(() => { const now = table.contentY; const rests = now === still; still = now; return rests },
                      3000)
        }
        let steps = 0
        while (secondTop() > 0.68 && steps++ < 200)
            step()
        verify(secondTop() > 0.5 && secondTop() <= 0.68, "the second page's top below the middle: " + secondTop())
        compare(view.currentPage, 0)
        while (secondTop() > 0.42 && steps++ < 200)
            step()
        const share = secondTop()
        verify(share > 0.05 && share <= 0.42, "the second page's top above the middle: " + share)
        compare(table.getPageIndexAtCoordinate(table.contentX, table.contentY), 0,
                "the first page still at the view's top edge")
        tryCompare(view, "currentPage", 1)
        tryVerify(() => positions.count >= 1, 3000)
        tryVerify(() => positions.signalArguments[positions.count - 1][0].chapter_index === 1, 3000)
        const bookmark = view.bookmarkHere()
        compare(bookmark.page, 2)
    }

    function test_pagedKeysTurn() {
        const view = pagedView(5)
        const prev = findChild(view, "prevIdxButton")
        const next = findChild(view, "nextIdxButton")
        verify(prev.visible && next.visible)
        verify(!prev.enabled)
        verify(next.enabled)
        keyClick(Qt.Key_PageDown)
        tryVerify(() => view.tableView.paginatedRow() === 1)
        tryCompare(view, "currentPage", 1)
        verify(prev.enabled)
        keyClick(Qt.Key_Space)
        tryVerify(() => view.tableView.paginatedRow() === 2)
        keyClick(Qt.Key_PageUp)
        tryVerify(() => view.tableView.paginatedRow() === 1)
        // Arrow clicks turn too.
        mouseClick(next)
        tryVerify(() => view.tableView.paginatedRow() === 2)
        mouseClick(prev)
        tryVerify(() => view.tableView.paginatedRow() === 1)
    }

    // Line and character keys step within a row and turn at its edge.
    function test_pagedEdgeKeys() {
        const view = pagedView(5)
        const table = view.tableView
        keyClick(Qt.Key_PageDown)
        tryVerify(() => table.paginatedRow() === 1)
        wait(100)
        if (table.contentY + table.height + 40 >= table.contentHeight) {
            keyClick(Qt.Key_Down)
            tryVerify(() => table.paginatedRow() === 2)
        } else {
            const y = table.contentY
            keyClick(Qt.Key_Down)
            tryCompare(table, "contentY", y + 40)
            compare(table.paginatedRow(), 1)
        }
        tryVerify(() => table.paginatedRow() >= 1)
        const row = table.paginatedRow()
        // The row is no wider than the table: Right turns at once.
        verify(table.contentX + table.width + 40 >= table.contentWidth)
        keyClick(Qt.Key_Right)
        tryVerify(() => table.paginatedRow() === row + 1)
        // At the top of the row Up turns back.
        table.contentY = 0
        keyClick(Qt.Key_Up)
        tryVerify(() => table.paginatedRow() === row)
    }

    function test_arrowsInFullScreen() {
        const view = pagedView(5)
        const next = findChild(view, "nextIdxButton")
        compare(next.opacity, 1)
        view.fullScreen = true
        compare(next.opacity, 0)
        compare(next.width, 16)
        compare(next.height, view.height)
        compare(next.Accessible.name, "Next Chapter")
        compare(findChild(view, "prevIdxButton").Accessible.name, "Previous Chapter")
        // Only the arrow inside turns to point back.
        compare(findChild(view, "prevIdxButton").contentItem.rotation, 180)
        compare(findChild(view, "prevIdxButton").rotation, 0)
    }

    // Where a screen reader is told the arrows are is where they are drawn,
    // inside the window.
    function test_arrowsReportedWhereDrawn() {
        const view = pagedView(5)
        keyClick(Qt.Key_PageDown)
        tryVerify(() => view.tableView.paginatedRow() === 1)
        const windowBox = AccessibleProbe.drawnRect(testCase.Window.window.contentItem)
        for (const name of ["prevIdxButton", "nextIdxButton"]) {
            const arrow = findChild(view, name)
            verify(arrow.visible && arrow.enabled && arrow.width > 0 && arrow.height > 0, name)
            const reported = AccessibleProbe.of(arrow)
            compare(reported.name, name === "prevIdxButton" ? "Previous Chapter" : "Next Chapter")
            const drawn = AccessibleProbe.drawnRect(arrow)
            compare(reported.rect, drawn, name + " reported at " + JSON.stringify(reported.rect)
                                          + ", drawn at " + JSON.stringify(drawn))
            verify(drawn.y >= windowBox.y && drawn.y + drawn.height <= windowBox.y + windowBox.height,
                   name + " inside the window")
        }
        compare(findChild(view, "nextIdxButton").contentItem.rotation, 0)
    }

    function test_keysNotToBookWhileCovered() {
        const view = pagedView(5)
        readerPanels.open("settings")
        verify(!view.keysToBook)
        keyClick(Qt.Key_PageDown)
        wait(100)
        compare(view.tableView.paginatedRow(), 0)
        readerPanels.close("settings")
        verify(view.keysToBook)
    }

    // Two pages a row: on the last row the next arrow is off, so Page Down
    // and Space fall to scrolling instead of doing nothing.
    function test_noDeadArrowOnLastRowOfTwoPages() {
        const view = pagedView(4, { two_columns: true })
        const next = findChild(view, "nextIdxButton")
        const prev = findChild(view, "prevIdxButton")
        verify(next.enabled)
        keyClick(Qt.Key_PageDown)
        tryVerify(() => view.tableView.paginatedRow() === 1)
        tryCompare(view, "currentPage", 2)
        verify(!next.enabled)
        verify(prev.enabled)
        const nextShortcutsOn = view.keysToBook && !next.enabled
        verify(nextShortcutsOn)
        keyClick(Qt.Key_PageDown)
        wait(50)
        compare(view.tableView.paginatedRow(), 1)
        // Back on the first row of two pages the previous arrow is off.
        keyClick(Qt.Key_PageUp)
        tryVerify(() => view.tableView.paginatedRow() === 0)
        verify(!prev.enabled)
    }

    // Scrolled, Right and Left move across the pages while more of them
    // lies that way, and at the edge turn to the next or previous row, as
    // the EPUB and comic readers turn their pages. Pages fitted to the view
    // leave nothing to scroll sideways: the first press turns.
    function test_scrolledSideKeysTurn_data() {
        return [
            { tag: "auto", settings: { scale_mode: "Auto" }, fitted: true, nextPage: 1 },
            { tag: "fill width", settings: { scale_mode: "Fill_Width" }, fitted: true, nextPage: 1 },
            { tag: "page fit", settings: { scale_mode: "Page_Fit" }, fitted: true, nextPage: 1 },
            { tag: "fill width, two pages", settings: { scale_mode: "Fill_Width", two_columns: true }, fitted: true,
              nextPage: 2 },
            { tag: "zoomed in", settings: { scale_mode: "Off", scale: 2 }, fitted: false, nextPage: 1 },
        ]
    }
    function test_scrolledSideKeysTurn(data) {
        DataStore.settings.pdfSettings = Object.assign({ scrolling_view: true, two_columns: false }, data.settings)
        const view = openView(pdfOf(5))
        view.forceActiveFocus()
        const table = view.tableView
        waitForRendering(view)
        const positions = spy(view, "updateReadingPosition")
        if (data.fitted) {
            verify(table.contentWidth <= table.width,
                   "nothing to scroll sideways: " + table.contentWidth + " in " + table.width)
        } else {
            verify(table.contentWidth > table.width + 2 * 40, "a row wider than the view")
            keyClick(Qt.Key_Right)
            tryCompare(table, "contentX", 40)
            compare(view.currentPage, 0)
        }
        let presses = 0
        while (view.currentPage === 0 && presses < 100) {
            keyClick(Qt.Key_Right)
            ++presses
        }
        compare(view.currentPage, data.nextPage)
        if (data.fitted)
            compare(presses, 1)
        // The row turned to is shown from its top.
        tryVerify(() => table.itemAtCell(Qt.point(0, 1)) !== null
                        && Math.abs(table.contentY - table.itemAtCell(Qt.point(0, 1)).y) < 1, 5000,
                  "the next row at the top")
        tryVerify(() => positions.count > 0, 3000, "the turn is kept as the reading position")
        compare(positions.signalArguments[positions.count - 1][0].chapter_index, data.nextPage)
        // The turned row is shown from its left edge: Left turns back.
        compare(table.contentX, 0)
        keyClick(Qt.Key_Left)
        compare(view.currentPage, 0)
        tryCompare(table, "contentY", 0)
        compare(view.backEnabled, false, "a turn is no jump to come back from")
        // Nothing before the first row.
        keyClick(Qt.Key_Left)
        wait(50)
        compare(view.currentPage, 0)
        compare(table.contentY, 0)
    }

    // Home and End, alone or with Ctrl, go to the first and the last page,
    // shown from its top, in pages and in the scrolled layout; the place
    // reached is kept, and Back does not return from it (no jump).
    function test_homeAndEndKeys_data() {
        return [
            { tag: "paged", settings: { scrolling_view: false }, last: 4 },
            { tag: "paged, two pages", settings: { scrolling_view: false, two_columns: true }, last: 4 },
            { tag: "paged, sliding", settings: { scrolling_view: false, page_animation: "slide" }, last: 4 },
            { tag: "scrolled", settings: { scrolling_view: true }, last: 4 },
        ]
    }
    function test_homeAndEndKeys(data) {
        DataStore.settings.pdfSettings = Object.assign({ page_animation: "none", two_columns: false },
                                                       data.settings)
        const view = openView(pdfOf(5))
        view.forceActiveFocus()
        const table = view.tableView
        waitForRendering(view)
        const positions = spy(view, "updateReadingPosition")
        const steps = [
            { key: Qt.Key_End, modifiers: Qt.NoModifier, page: data.last },
            { key: Qt.Key_Home, modifiers: Qt.NoModifier, page: 0 },
            { key: Qt.Key_End, modifiers: Qt.ControlModifier, page: data.last },
            { key: Qt.Key_Home, modifiers: Qt.ControlModifier, page: 0 }
        ]
        for (const step of steps) {
            keyClick(step.key, step.modifiers)
            tryCompare(view, "currentPage", step.page, 5000)
            const row = table.getCellYOfPageIndex(step.page)
            if (data.settings.scrolling_view) {
                // The page's top at the view's top, as far as the end allows.
                tryVerify(() => table.itemAtCell(Qt.point(0, row)) !== null
                                && Math.abs(table.contentY - Math.min(table.itemAtCell(Qt.point(0, row)).y,
                                                                      table.contentHeight - table.height)) < 1,
                          5000, "page " + step.page + " at the top")
            } else {
                tryVerify(() => table.paginatedRow() === row, 5000, "row " + row + " shown")
                tryCompare(table, "contentY", 0)
            }
            tryVerify(() => positions.count > 0
                            && positions.signalArguments[positions.count - 1][0].chapter_index === step.page,
                      3000, "page " + step.page + " kept as the reading position")
            compare(view.backEnabled, false, "no jump to come back from")
        }
        // Not while the book is covered.
        readerPanels.open("settings")
        keyClick(Qt.Key_End)
        wait(100)
        compare(view.currentPage, 0)
        readerPanels.close("settings")
    }

    function test_swipesTurn() {
        const view = pagedView(5)
        const swipe = findChild(view, "pageSwipe")
        verify(swipe.enabled)
        verify(!swipe.following)
        verify(!view.privateState.canSwipe("left"))
        verify(view.privateState.canSwipe("right"))
        swipe.swiped("right")
        tryVerify(() => view.tableView.paginatedRow() === 1)
        swipe.swiped("left")
        tryVerify(() => view.tableView.paginatedRow() === 0)
        // On the first row a turn towards the left does nothing.
        view.privateState.turnTowards("left")
        wait(50)
        compare(view.tableView.paginatedRow(), 0)
    }

    function test_slideTurnsAndHoldsPosition() {
        const view = pagedView(5, { page_animation: "slide" })
        verify(view.privateState.slidesPages)
        const slide = findChild(view, "pageSlide")
        keyClick(Qt.Key_PageDown)
        tryVerify(() => view.tableView.paginatedRow() === 1, 3000)
        tryVerify(() => !slide.sliding, 3000)
        tryCompare(view, "currentPage", 1)
        // A finger's drag holds the reading position on the origin row.
        slide.beginDrag()
        verify(view.tableView.holdsPosition)
        slide.release("")
        tryVerify(() => !slide.sliding && !view.tableView.holdsPosition, 3000)
        compare(view.currentPage, 1)
    }

    // --- Panels and search -------------------------------------------------

    function test_searchAndMark() {
        readerPanels.preference = "docked"
        const view = openView(paperUrl)
        view.searchFor(" \t\n ")
        verify(!readerPanels.isShown("search"))
        const searchLoader = findChild(view, "searchLoader")
        verify(!searchLoader.active)
        view.searchFor("  program \n analysis  ")
        verify(readerPanels.isShown("search"))
        verify(searchLoader.active)
        tryCompare(view.bookSearch, "query", "program analysis")
        const result = { chapterIndex: 2, startOffset: 0, endOffset: 5, snippet: "x",
                         rects: [Qt.rect(72, 300, 40, 10)] }
        searchLoader.item.resultChosen(result)
        compare(view.tableView.searchResult, result)
        tryCompare(view, "currentPage", 2)
        verify(!view.backEnabled)
        // A new search removes the mark.
        view.searchFor("program")
        tryCompare(view.tableView, "searchResult", null)
    }

    // A search of the document that ends is said once with what it found.
    function test_searchSaysWhatItFound_data() {
        return [
            { tag: "none", query: "zqxwv", said: "No results" },
            { tag: "some", query: "TraceMonkey", said: "45 results" }
        ]
    }
    function test_searchSaysWhatItFound(data) {
        const view = openView(paperUrl)
        AccessibleProbe.recordFocusEvents(true)
        try {
            const alerts = () => AccessibleProbe.showings().filter(e => e.shown && e.role === Accessible.AlertMessage)
                                                        .map(e => e.name)
            view.searchFor(data.query)
            tryVerify(() => view.bookSearch.complete, 20000)
            tryVerify(() => alerts().length > 0, 3000)
            wait(100)
            compare(JSON.stringify(alerts()), JSON.stringify([data.said]))
        } finally {
            AccessibleProbe.recordFocusEvents(false)
            readerPanels.closeAll()
        }
    }

    function test_openSearchSelectsQuery() {
        const view = openView(pdfOf(2))
        view.openSearch()
        verify(readerPanels.isShown("search"))
        const loader = findChild(view, "searchLoader")
        verify(loader.active && loader.item !== null)
    }

    function test_chipRoomAndPanelsLoaders() {
        const view = openView(pdfOf(2))
        const tocLoader = findChild(view, "tocLoader")
        verify(!tocLoader.active)
        readerPanels.open("contents")
        verify(tocLoader.active)
        verify(tocLoader.item !== null)
        readerPanels.close("contents")
        verify(!tocLoader.active)
    }

    function test_highlightsPanelSignals() {
        const view = openView(pdfOf(2))
        const updates = spy(view, "highlightUpdateRequested")
        const deletes = spy(view, "highlightDeleteRequested")
        const tags = spy(view, "highlightTagsEditRequested")
        readerPanels.open("highlights")
        const loader = findChild(view, "highlightListOverlayLoader")
        tryVerify(() => loader.item !== null)
        loader.item.noteUpdateRequested(5, "my note")
        compare(updates.count, 1)
        compare(updates.signalArguments[0][0], 5)
        compare(updates.signalArguments[0][1], { "note": "my note" })
        loader.item.highlightDeleteRequested(6)
        compare(deletes.signalArguments[0][0], 6)
        loader.item.tagsEditRequested(7)
        compare(tags.signalArguments[0][0], 7)
    }

    // --- Area highlights -----------------------------------------------------

    function pageImageOf(view, pageIndex) {
        let image = null
        tryVerify(() => {
            const holder = view.tableView.itemAtCell(Qt.point(0, view.tableView.getCellYOfPageIndex(pageIndex)))
            image = holder ? holder.pageImageFor(pageIndex) : null
            return image !== null && image.width > 0
        }, 5000)
        return image
    }

    function test_areaHighlightRecordAndPicture() {
        const view = openView(pdfOf(2))
        const created = spy(view, "highlightCreated")
        const colorsAsked = spy(view, "highlightColorsRequested")
        const page = pageImageOf(view, 0)
        view.areaHighlight.start(0, page, Qt.rect(50, -40, 200, 150))
        const select = findChild(view, "areaSelect")
        verify(select.visible)
        compare(colorsAsked.count, 1)
        // Shifted down onto the page, its size kept.
        const top = page.mapToItem(select, 0, 0)
        compare(select.area.y, top.y)
        compare(select.area.width, 200)
        compare(select.area.height, 150)
        view.areaHighlight.finish("#80ff0000")
        verify(!select.visible)
        compare(view.areaHighlight.pageIndex, -1)
        compare(view.areaHighlight.tileId, -1)
        tryCompare(created, "count", 1, 10000)
        const record = created.signalArguments[0][0]
        compare(record.chapter_index, 0)
        compare(record.color, "#ff0000")
        compare(record.quote_image_width, 200)
        compare(record.quote_image_height, 150)
        const s = page.effectiveScale
        fuzzyCompare(record.start_y, 792, 1e-6)
        fuzzyCompare(record.start_y - record.end_y, 150 / s, 1e-6)
        fuzzyCompare(record.end_x - record.start_x, 200 / s, 1e-6)
        compare(record.added_at, record.updated_at)
        verify(record.added_at.endsWith(".000Z"))
        verify(record.quote_image_url !== "")
        verify(KeptFiles.exists(record.quote_image_url))
        compare(KeptFiles.imageSize(record.quote_image_url), Qt.size(200, 150))
        verify(record.quote_text === undefined)
    }

    function test_onlyLastAreaCreates() {
        const view = openView(pdfOf(2))
        const created = spy(view, "highlightCreated")
        const page = pageImageOf(view, 0)
        view.areaHighlight.start(0, page, Qt.rect(10, 10, 100, 100))
        view.areaHighlight.finish("#00ff00")
        view.areaHighlight.start(0, page, Qt.rect(10, 10, 120, 90))
        view.areaHighlight.finish("#0000ff")
        compare(view.areaHighlight.tileId, -2)
        tryCompare(created, "count", 1, 10000)
        wait(300)
        compare(created.count, 1)
        compare(created.signalArguments[0][0].color, "#0000ff")
    }

    function test_areaGivenUpWithoutColour() {
        const view = openView(pdfOf(2))
        const created = spy(view, "highlightCreated")
        const page = pageImageOf(view, 0)
        view.areaHighlight.start(0, page, Qt.rect(10, 10, 100, 100))
        findChild(view, "areaSelect").pressedAway()
        verify(!findChild(view, "areaSelect").visible)
        view.areaHighlight.finish("#ff0000")
        wait(300)
        compare(created.count, 0)
        compare(view.areaHighlight.tileId, 0)
    }

    function test_areaFromPageMenu() {
        const view = openView(pdfOf(2))
        const page = pageImageOf(view, 0)
        const menu = findChild(view, "pdfPageMenu")
        view.tableView.pageMenuRequested(0, page, Qt.point(150, 50))
        compare(menu.pageIndex, 0)
        compare(menu.page, page)
        compare(menu.position, Qt.point(150, 50))
        tryVerify(() => menu.opened)
        const item = findChild(menu.contentItem, "areaHighlightPageMenuItem")
        verify(item)
        compare(item.text, "Area highlight")
        item.triggered()
        const select = findChild(view, "areaSelect")
        verify(select.visible)
        // 200 x 150 with the pointer at the middle of its bottom edge, moved
        // down onto the page.
        const corner = page.mapToItem(select, 50, 0)
        compare(select.area, Qt.rect(corner.x, corner.y, 200, 150))
        const loader = findChild(view, "areaMenuLoader")
        verify(loader.active)
        // Picked "transparent", then a press away: nothing is made.
        const created = spy(view, "highlightCreated")
        loader.item.selectedColor = "transparent"
        select.pressedAway()
        verify(!select.visible)
        wait(200)
        compare(created.count, 0)
    }

    function test_keysToBookFollowsPanelFocus() {
        readerPanels.preference = "docked"
        const view = openView(pdfOf(2))
        verify(view.keysToBook)
        view.openSearch()
        tryVerify(() => readerPanels.isShown("search"))
        const panel = findChild(view, "searchPanel")
        panel.forceActiveFocus()
        verify(panel.activeFocus)
        verify(!view.keysToBook)
        view.tableView.forceActiveFocus()
        verify(view.keysToBook)
    }

    // Where the keyboard is after a place chosen in a panel or a panel put
    // away: on the page table, seen and of a size, told to a screen reader
    // by a name and a place; the keys turn the book's pages.
    function verifyKeysOnThePage(view, what) {
        const focused = testCase.Window.window.activeFocusItem
        verify(focused, what + ": nothing has the keyboard")
        verify(view.tableView.activeFocus, what + ": the keyboard is on " + focused + " " + focused.objectName)
        verify(focused.visible && focused.width > 0 && focused.height > 0,
               what + ": on an item unseen or of no size: " + focused)
        const reported = AccessibleProbe.of(focused)
        verify(reported.name !== undefined && reported.name !== ""
               && reported.rect.width > 0 && reported.rect.height > 0,
               what + ": reported as " + JSON.stringify(reported))
        verify(view.keysToBook, what + ": the keys go to the book")
    }

    // A place chosen in the contents (by the keyboard), the bookmarks, the
    // highlights or the search, or a panel put away with Escape: the keys
    // are back on the page, beside a docked panel too, and turn it.
    function test_keysBackOnThePage_data() {
        return [
            { tag: "contents over the book", panel: "contents", layout: "expanded" },
            { tag: "contents docked", panel: "contents", layout: "docked" },
            { tag: "contents closed by Escape", panel: "contents", layout: "expanded", escape: true },
            { tag: "a bookmark", panel: "contents", layout: "expanded", bookmark: true },
            { tag: "a bookmark, docked", panel: "contents", layout: "docked", bookmark: true },
            { tag: "a highlight", panel: "highlights", layout: "expanded" },
            { tag: "highlights closed by Escape", panel: "highlights", layout: "expanded", escape: true },
            { tag: "search over the book", panel: "search", layout: "expanded" },
            { tag: "search docked", panel: "search", layout: "docked" },
            { tag: "search closed by Escape", panel: "search", layout: "docked", escape: true }
        ]
    }
    function test_keysBackOnThePage(data) {
        readerPanels.preference = data.layout
        DataStore.settings.pdfSettings = { scrolling_view: false, page_animation: "none", two_columns: false }
        const view = openView(data.panel === "search" ? paperUrl
                                                      : Qt.resolvedUrl("../../../../data/pdf/three_level_outline.pdf"))
        view.forceActiveFocus()
        compare(readerPanels.docked, data.layout === "docked")
        // From a page inside the book: both arrows on, neither takes the
        // keyboard on the way.
        view.goToLocation(2, Qt.point(-1, -1), 0)
        tryCompare(view, "currentPage", 2)
        tryVerify(() => findChild(view, "prevIdxButton").enabled && findChild(view, "nextIdxButton").enabled)
        const start = view.currentPage
        let chosen = null
        if (data.panel === "contents") {
            readerPanels.open("contents")
            const loader = findChild(view, "tocLoader")
            tryVerify(() => findChild(view, "tocTree") !== null && findChild(view, "tocTree").visible, 10000)
            const tree = findChild(view, "tocTree")
            findChild(view, "contentsTab").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(tree.activeFocus, "on the contents")
            for (let i = 0; i < 3; ++i)
                keyClick(Qt.Key_Down)
            if (data.bookmark)
                chosen = () => loader.item.bookmarkChosen({ chapter_index: 4 })
        } else if (data.panel === "highlights") {
            readerPanels.open("highlights")
            const loader = findChild(view, "highlightListOverlayLoader")
            tryVerify(() => loader.item !== null)
            loader.item.forceActiveFocus()
            verify(findChild(view, "highlightsPanel").activeFocus, "on the highlights")
            chosen = () => loader.item.goToLocation(3, 5, 72, 700, 0)
        } else {
            view.searchFor("program")
            view.openSearch()
            const results = findChild(findChild(view, "searchPanel"), "searchResults")
            tryVerify(() => results.itemAtIndex(1) !== null, 20000, "results")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Down)
            verify(results.itemAtIndex(1).activeFocus, "on a result")
        }
        verify(!view.keysToBook, "the keys are the panel's")
        if (data.escape) {
            keyClick(Qt.Key_Escape)
            tryVerify(() => !readerPanels.isShown(data.panel), 5000, "the panel went away")
        } else {
            if (chosen)
                chosen()
            else
                keyClick(Qt.Key_Return)
            if (data.panel !== "highlights")
                tryVerify(() => view.currentPage !== start, 10000, "went there")
            tryVerify(() => readerPanels.isShown(data.panel) === (data.layout === "docked"), 5000,
                      "the panel stays only where it is docked")
        }
        wait(50)
        verifyKeysOnThePage(view, data.tag)
        const row = view.tableView.paginatedRow()
        const on = findChild(view, "nextIdxButton").enabled
        keyClick(on ? Qt.Key_PageDown : Qt.Key_PageUp)
        tryVerify(() => view.tableView.paginatedRow() === row + (on ? 1 : -1), 5000, "the key turned the page")
        readerPanels.closeAll()
    }

    // The header's button a panel was opened by, from the keyboard.
    Component {
        id: openerComponent
        Button { x: 10; y: 10; text: "Open the panel"; focusPolicy: Qt.TabFocus }
    }

    // Opened from its button by the keys, each panel hands the keys back to
    // that button as Escape puts it away, docked or over the book, rather
    // than to the page; the button wears its ring again.
    function test_escapeGivesKeysBackToTheButton_data() {
        const rows = []
        for (const panel of ["contents", "highlights", "search"]) {
            for (const layout of ["expanded", "docked"])
                rows.push({ tag: panel + " " + layout, panel: panel, layout: layout })
        }
        return rows
    }
    function test_escapeGivesKeysBackToTheButton(data) {
        readerPanels.preference = data.layout
        const view = openView(data.panel === "search" ? paperUrl
                                                      : Qt.resolvedUrl("../../../../data/pdf/three_level_outline.pdf"))
        const opener = createTemporaryObject(openerComponent, testCase)
        opener.forceActiveFocus(Qt.TabFocusReason)
        verify(opener.visualFocus)
        readerPanels.toggle(data.panel)
        tryVerify(() => readerPanels.isShown(data.panel))
        const panel = findChild(view, data.panel === "contents" ? "contentsPanel"
                                      : data.panel === "highlights" ? "highlightsPanel" : "searchPanel")
        verify(panel)
        tryVerify(() => panel.visible, 10000)
        // The keys into the panel, as Tab takes them there.
        if (!panel.activeFocus) {
            const first = panel.nextItemInFocusChain(true)
            verify(first)
            first.forceActiveFocus(Qt.TabFocusReason)
        }
        tryVerify(() => panel.activeFocus, 5000, "the keys are in the panel")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !readerPanels.isShown(data.panel), 5000, "the panel went away")
        verify(opener.activeFocus, "the keys are on " + testCase.Window.window.activeFocusItem)
        verify(opener.visualFocus, "the button wears its ring")
        readerPanels.closeAll()
    }

    // A highlight chosen while its panel is still being made (in the
    // window, taking clicks, before the loader calls it its item) is gone
    // to; over the book the panel is then put away after its handler.
    function test_highlightChosenAsThePanelComes_data() {
        return [ { tag: "docked", layout: "docked" }, { tag: "over the book", layout: "expanded" } ]
    }

    function test_highlightChosenAsThePanelComes(data) {
        readerPanels.preference = data.layout
        DataStore.settings.pdfSettings = { scrolling_view: false, page_animation: "none", two_columns: false }
        const view = openView(Qt.resolvedUrl("../../../../data/pdf/three_level_outline.pdf"))
        view.goToLocation(1, Qt.point(-1, -1), 0)
        tryCompare(view, "currentPage", 1)
        const loader = findChild(view, "highlightListOverlayLoader")
        verify(loader)
        let chosenWhile = -1
        const choose = () => {
            if (chosenWhile !== -1 || loader.children.length === 0)
                return
            chosenWhile = loader.status
            loader.children[0].goToLocation(3, 5, 72, 700, 0)
        }
        loader.childrenChanged.connect(choose)
        readerPanels.open("highlights")
        tryVerify(() => chosenWhile !== -1, 10000, "the panel came")
        loader.childrenChanged.disconnect(choose)
        compare(chosenWhile, Loader.Loading)
        tryCompare(view, "currentPage", 3, 5000)
        if (data.layout === "docked")
            tryCompare(loader, "status", Loader.Ready, 10000)
        else
            tryVerify(() => !readerPanels.isShown("highlights") && loader.status === Loader.Null, 5000, "put away")
        readerPanels.closeAll()
        readerPanels.preference = "expanded"
    }

    function test_closeViewReleasesPlayer() {
        const view = openView(pdfOf(1))
        const id = view.tableView.playerId
        view.closeView()
        verify(MediaStore.isStopped(id))
        verify(!MediaStore.isPaused(id))
    }

    // --- Read-aloud ----------------------------------------------------------

    function test_playingFlag() {
        const view = openView(pdfOf(2))
        const voice = spy(view, "voiceNeeded")
        // The page table's read-aloud controller follows the view's capability.
        compare(view.tableView.hasTtsCapability, false)
        compare(view.tableView.ttsController.hasTtsCapability, false)
        view.hasTtsCapability = true
        compare(view.tableView.ttsController.hasTtsCapability, true)
        // No voice: the start turns straight back to not playing.
        view.startPlayingMedia()
        tryCompare(voice, "count", 1, 5000)
        verify(!view.isMediaPlaying)
        const id = view.tableView.playerId
        view.privateState.isMediaPlaying = true
        MediaStore.playerPaused(id)
        verify(!view.isMediaPlaying)
        view.privateState.isMediaPlaying = true
        MediaStore.playerErrorOccurred(id)
        verify(!view.isMediaPlaying)
        // Another player's events change nothing.
        view.privateState.isMediaPlaying = true
        MediaStore.playerPaused(MediaStore.createPlayerId())
        verify(view.isMediaPlaying)
        // A stop counts once it has lasted 100 ms.
        MediaStore.playerStopped(id)
        verify(view.isMediaPlaying)
        tryCompare(view, "isMediaPlaying", false, 1000)
        view.pausePlayingMedia()
        verify(!view.isMediaPlaying)
    }

    function test_viewDestroyedWithStopPending() {
        const view = openView(pdfOf(1))
        const id = view.tableView.playerId
        view.privateState.isMediaPlaying = true
        failOnWarning(/.*/)
        MediaStore.playerStopped(id)
        MediaStore.playerStopped(id)
        view.destroy()
        wait(300)
    }

    // --- Settings sheet ------------------------------------------------------

    function test_sheetBindingsSurviveOwnWrites() {
        const view = openView(pdfOf(4))
        const loader = view.settingsLoader
        verify(!loader.active)
        readerPanels.open("settings")
        verify(loader.item !== null)
        const sheet = loader.item
        compare(sheet.width, Theme.size.settingsSheet)
        compare(sheet.verticalScrollingEnabled, true)
        compare(sheet.twoColumns, false)
        compare(sheet.zoomMode, Settings.Auto)
        // The sheet's own write reaches the table and the settings.
        sheet.verticalScrollingEnabled = false
        verify(!view.tableView.verticalScrollingEnabled)
        compare(DataStore.settings.pdfSettings["scrolling_view"], false)
        // And the view's later change still reaches the sheet.
        view.tableView.verticalScrollingEnabled = true
        compare(sheet.verticalScrollingEnabled, true)

        sheet.twoColumns = null
        compare(view.privateState.twoColumns, null)
        compare(DataStore.settings.pdfSettings["two_columns"], null)
        verify(view.tableView.isTwoColumns)
        compare(sheet.showsTwoPages, true)
        view.privateState.twoColumns = false
        compare(sheet.twoColumns, false)
        compare(sheet.showsTwoPages, false)

        sheet.zoomMode = Settings.Page_Fit
        compare(view.tableView.zoomMode, Settings.Page_Fit)
        compare(DataStore.settings.pdfSettings["scale_mode"], "page_fit")
        view.zoomIn()
        compare(sheet.zoomMode, Settings.Off)

        sheet.isOddSpread = false
        verify(!view.tableView.isOddSpread)
        compare(DataStore.settings.pdfSettings["spreads"], "even")
        view.tableView.isOddSpread = true
        compare(sheet.isOddSpread, true)

        sheet.colorSchemeChosen("night")
        compare(DataStore.settings.pdfSettings["color_scheme"], "night")
        compare(sheet.colorScheme, "night")
        sheet.pageAnimationChosen("none")
        compare(sheet.pageAnimation, "none")

        // Escape in the sheet ends the settings at once, and the sheet goes
        // once it has faded out.
        sheet.close()
        verify(!readerPanels.settingsOpen)
        tryVerify(() => !loader.active)
    }

    function test_sheetMadeAnewEachOpening() {
        const view = openView(pdfOf(4))
        readerPanels.open("settings")
        const first = view.settingsLoader.item
        verify(first !== null)
        compare(first.showsTwoPages, false)
        readerPanels.open("contents")
        verify(!readerPanels.settingsOpen)
        verify(view.settingsLoader.item === null)
        view.privateState.twoColumns = true
        readerPanels.open("settings")
        const second = view.settingsLoader.item
        verify(second !== null)
        compare(second.showsTwoPages, true)
        compare(second.twoColumns, true)
        verify(findChild(second.contentItem, "spreadsLoader").active)
    }

    function test_sheetZoomButtons() {
        const view = openView(pdfOf(2))
        readerPanels.open("settings")
        const sheet = view.settingsLoader.item
        // The pages are fitted (Auto): the steps start from the fitted scale.
        const before = view.tableView.effectiveRenderScalesForPages([0])[0]
        sheet.zoomIn()
        fuzzyCompare(view.renderScale, Math.round(before * 10) / 10 + 0.1, 1e-9)
        verify(view.renderScale > before)
        compare(DataStore.settings.pdfSettings["scale_mode"], "off")
        sheet.zoomOut()
        fuzzyCompare(view.renderScale, Math.round(before * 10) / 10, 1e-9)
    }

    // --- Host-facing properties --------------------------------------------

    function test_interfaceDefaults() {
        const view = makeView(pdfOf(1))
        compare(view.navigationInProgress, false)
        compare(view.currentScreenInChapter, 0)
        compare(view.screensInChapter, 0)
        compare(view.hasMedia, false)
        compare(view.listening, "tts")
        compare(view.pageRotation, 0)
        compare(view.tableView.rotationNorm, 0)
        view.pageRotation = -90
        compare(view.tableView.rotationNorm, 270)
        compare(view.Accessible.name, "PDF Document")
        compare(view.pageLabel, "")
    }

    function test_popupActiveAndClosePopup() {
        const view = openView(pdfOf(1))
        verify(!view.hasPopupActive)
        view.tableView.textHighlightMenuLoader.active = true
        verify(view.hasPopupActive)
        view.closePopup()
        verify(!view.hasPopupActive)
    }

    function test_pageLabelFromOutline() {
        const view = openView(Qt.resolvedUrl("../../../../data/pdf/three_level_outline.pdf"))
        // The outline's entries stand 72 points from their pages' tops.
        view.goToLocation(3, Qt.point(0, 300), 0)
        tryCompare(view, "pageLabel", "Chapter 2", 10000)
        view.goToLocation(1, Qt.point(0, 300), 0)
        tryCompare(view, "pageLabel", "Section 1.1")
        compare(view.chapterTitleAt(4, Qt.point(0, 300)), "Part Two")
        compare(view.chapterTitleAt(0, Qt.point(0, 0)), "")
        // A place above the first entry keeps the label it had.
        view.goToLocation(0, Qt.point(0, 0), 0)
        tryCompare(view, "currentPage", 0)
        compare(view.pageLabel, "Section 1.1")
    }

    // --- The place after a resize and a zoom ----------------------------------

    // The page that fills the view: the one under most of its height at
    // its middle column.
    function pageFillingView(view) {
        const table = view.tableView
        const counts = {}
        for (let k = 1; k < 20; ++k) {
            const x = table.contentX + table.width / 2
            const y = table.contentY + table.height * k / 20
            const holder = table.itemAtCell(table.cellAtPosition(Qt.point(x, y)))
            if (!holder)
                continue
            const page = table.getPageIndexAtCoordinate(x, y)
            counts[page] = (counts[page] || 0) + 1
        }
        let best = -1
        for (const page in counts) {
            if (best < 0 || counts[page] > counts[best])
                best = Number(page)
        }
        return best
    }

    // Scrolled through the paper at a zoom a few steps larger, then the
    // window resized: the footer names the page that fills the view, and a
    // zoom afterwards keeps that page in view.
    function test_placeFollowsResizeAndZoom_data() {
        return [
            { tag: "+3, 1001 x 733", steps: 3, into: 1.35, width: 1001, height: 733 },
            { tag: "+3, narrower than two pages", steps: 3, into: 1.35, width: 760, height: 600 },
            { tag: "+3, taller", steps: 3, into: 1.2, width: 1000, height: 1100 },
            { tag: "+1, 1001 x 733", steps: 1, into: 2.6, width: 1001, height: 733 },
            { tag: "fitted, 1001 x 733", steps: 0, into: 1.35, width: 1001, height: 733 },
            { tag: "fitted, narrow", steps: 0, into: 3.3, width: 640, height: 900 },
            // From a window of one page a row to one of two, and back.
            { tag: "+3, from 760 x 600 to 1001 x 733", steps: 3, into: 1.35, from: [760, 600], width: 1001,
              height: 733 },
            { tag: "fitted, from 760 x 600 to 1001 x 733", steps: 0, into: 1.35, from: [760, 600], width: 1001,
              height: 733 },
            { tag: "paged, +3, 1001 x 733", steps: 3, into: 0.35, width: 1001, height: 733, paged: true },
            { tag: "paged, +3, from 760 x 600 to 1001 x 733", steps: 3, into: 0.35, from: [760, 600], width: 1001,
              height: 733, paged: true },
            { tag: "paged, +3, dragged to 1001 x 733", steps: 3, into: 0.35, from: [700, 500], width: 1001,
              height: 733, paged: true, dragged: true },
            // A window dragged larger a step at a time.
            { tag: "+3, dragged to 1001 x 733", steps: 3, into: 1.35, from: [700, 500], width: 1001, height: 733,
              dragged: true },
            // The size changing while a zoom is still being laid out, and a
            // zoom asked for before the new size is laid out.
            { tag: "+2, resized mid-zoom to 1001 x 733", steps: 2, into: 1.35, width: 1001, height: 733,
              midZoom: true },
            { tag: "+2, resized mid-zoom from 760 x 600", steps: 2, into: 1.35, from: [760, 600], width: 1001,
              height: 733, midZoom: true },
            { tag: "fitted, resized mid-zoom to 640 x 900", steps: 0, into: 3.3, width: 640, height: 900,
              midZoom: true },
            // At the paper's end, the window made taller and wider: the
            // view comes back within the pages.
            { tag: "+3, at the end, taller", steps: 3, into: 20, from: [760, 600], width: 1001, height: 1100 },
            // Zoomed out twice at once (a key held), the second step
            // asked for before the first is laid out.
            { tag: "+3, 1001 x 733, zoomed out twice at once", steps: 3, into: 1.35, width: 1001, height: 733,
              outTwice: true },
            { tag: "+3, from 760 x 600, zoomed out twice at once", steps: 3, into: 1.7, from: [760, 600],
              width: 1001, height: 733, outTwice: true },
            { tag: "+3, zoomed before the size is laid out", steps: 3, into: 1.35, from: [760, 600], width: 1001,
              height: 733, zoomAfterResize: true },
        ]
    }
    function test_placeFollowsResizeAndZoom(data) {
        DataStore.settings.pdfSettings = { scrolling_view: !data.paged, page_animation: "none" }
        const view = openView(paperUrl, data.from ? { width: data.from[0], height: data.from[1] } : {})
        view.forceActiveFocus()
        const table = view.tableView
        waitForRendering(view)
        for (let i = 0; i < data.steps; ++i)
            view.zoomIn()
        waitForRendering(view)
        // Into the document by the wheel's own path, as a reader scrolls.
        const pageHeight = () => table.itemAtCell(Qt.point(0, 0)) ? table.itemAtCell(Qt.point(0, 0)).height : 0
        tryVerify(() => pageHeight() > 0)
        table.contentY = Math.min(table.contentHeight - table.height, data.into * pageHeight())
        tryVerify(() => pageFillingView(view) >= 0, 20000, "rows laid out where the view went")
        table.updateCurrentPosition()
        tryVerify(() => view.currentPage === pageFillingView(view), 20000,
                  "before the resize: page " + (view.currentPage + 1) + " of " + (pageFillingView(view) + 1))
        if (data.dragged) {
            for (let k = 1; k <= 10; ++k) {
                view.width = data.from[0] + (data.width - data.from[0]) * k / 10
                view.height = data.from[1] + (data.height - data.from[1]) * k / 10
                wait(k % 3 === 0 ? 20 : 0)
            }
        }
        if (data.midZoom)
            view.zoomIn()
        view.width = data.width
        view.height = data.height
        if (data.zoomAfterResize)
            view.zoomIn()
        waitForRendering(view)
        tryVerify(() => view.currentPage === pageFillingView(view), 20000,
                  "after the resize the footer reads page " + (view.currentPage + 1) + " while page "
                  + (pageFillingView(view) + 1) + " fills the view")
        const shown = pageFillingView(view)
        view.zoomOut()
        if (data.outTwice)
            view.zoomOut()
        waitForRendering(view)
        tryVerify(() => view.currentPage === pageFillingView(view), 20000,
                  "after zooming out the footer reads page " + (view.currentPage + 1) + " while page "
                  + (pageFillingView(view) + 1) + " fills the view")
        compare(pageFillingView(view), shown, "the page shown before zooming out")
        // The place kept is the one the view shows, read from the table
        // laid out at the new scale: the place the view would come back to.
        const navigator = table.pdfPageNavigator
        const placeShown = () => table._placeAt(table.contentX, table.contentY)
        tryVerify(() => navigator.currentPage === placeShown().page
                        && Math.abs(navigator.currentLocation.y - placeShown().location.y) < 1
                        && Math.abs(navigator.currentLocation.x - placeShown().location.x) < 1, 20000,
                  "the place kept " + JSON.stringify({ page: navigator.currentPage, x: navigator.currentLocation.x,
                                                       y: navigator.currentLocation.y })
                  + " is the one shown " + JSON.stringify({ page: placeShown().page, x: placeShown().location.x,
                                                            y: placeShown().location.y }))
    }
}
