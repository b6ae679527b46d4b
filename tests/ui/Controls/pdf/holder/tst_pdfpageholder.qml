import QtQuick
import QtTest
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomTest
import PaperloomPdfTest
import Themes

// The real page table with its page holders over the real document service:
// a written document of mixed page sizes (one landscape), and the 14-page
// paper of the test data. Late and foreign answers are injected through the
// store's own signals.
TestCase {
    id: testCase
    name: "PdfPageHolder"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    // Points: portrait letter, a narrow page, a landscape page, small, letter.
    readonly property var mixedSizes: [Qt.size(612, 792), Qt.size(300, 400), Qt.size(792, 612),
                                       Qt.size(400, 300), Qt.size(612, 792)]
    property url mixedUrl: ""
    property var mixedData: null
    readonly property url paperUrl: Qt.resolvedUrl("../../../../data/pdf/compressed.tracemonkey-pldi-09.pdf")
    property var paperData: null

    Rectangle { id: swatch; width: 4; height: 4; color: "red" }

    // A picture to answer with, as the service would hand it over.
    function anImage() {
        let picture = null
        swatch.grabToImage(result => picture = result.image)
        tryVerify(() => picture !== null)
        return picture
    }

    PdfPagesModel { id: singles }
    PdfPagesModel { id: spreads }
    PdfTextSelectionModel { id: textModel }
    ListModel { id: highlights }
    ListModel {
        id: colors
        ListElement { color: "#ffd700" }
        ListElement { color: "#ff0000" }
    }

    Component { id: navigatorComponent; PdfPageNavigator {} }

    SignalSpy { id: readySpy; target: PdfStore; signalName: "documentReady" }

    // What the reader view does with the service's answers for its document.
    Connections {
        target: PdfStore
        function onPageRectsReady(url, pageIndex, selection) {
            if (testCase.view && Utils.areUrlsEqual(url, testCase.view.source))
                textModel.setPageRectsForPage(pageIndex, selection)
        }
        function onPageSentencesDataReady(url, pageIndex, data) {
            if (!testCase.view || !Utils.areUrlsEqual(url, testCase.view.source))
                return
            textModel.setPageSentencesForPage(pageIndex, data)
            testCase.view.ttsController.setParagraphsForChapter(pageIndex, data.paragraphData)
        }
        function onTextSelectionRectsReady(url, pageIndex, start, end, selection) {
            if (!testCase.view || !Utils.areUrlsEqual(url, testCase.view.source))
                return
            textModel.setTextSelection(pageIndex, selection)
            const last = testCase.view.textSelectionAnswered(pageIndex, start, end)
            if (last && testCase.view.waitingHighlightMenu && textModel.hasAnyTextSelection())
                testCase.view.textHighlightMenuLoader.requestMenuForNewHighlight()
        }
    }

    property var view: null

    Component {
        id: viewComponent
        PdfTableView {
            width: 1000
            height: 700
            remoteId: 1
            localId: 2
            languageCode: "en"
            rotationNorm: 0
            minScale: 0.1
            maxScale: 8
            firstPagePointSize: pageSizes.length > 0 ? pageSizes[0] : Qt.size(1, 1)
            docStatus: PdfStore.Ready
            maxPageHeight: 792
            maxPageWidth: 792
            textSelectionModel: textModel
            highlightsModel: highlights
            tocModel: null
            highlightColorsModel: colors
            remoteVoicesModel: null
            filteredVoicesModel: null
            hasTtsCapability: true
        }
    }

    function openDocument(url) {
        readySpy.clear()
        PdfStore.requestDocument(2, 1, url)
        tryVerify(() => {
            for (let i = 0; i < readySpy.count; ++i) {
                if (Utils.areUrlsEqual(readySpy.signalArguments[i][0], url))
                    return true
            }
            return false
        }, 10000, "document opened")
        for (let i = 0; i < readySpy.count; ++i) {
            if (Utils.areUrlsEqual(readySpy.signalArguments[i][0], url))
                return readySpy.signalArguments[i][1]
        }
        return null
    }

    function initTestCase() {
        verify(PdfStoreStarter.start(PdfStore))
        mixedUrl = TestPdf.write(TestPdf.temporaryPath("mixed.pdf"), mixedSizes)
        verify(mixedUrl.toString() !== "")
        mixedData = openDocument(mixedUrl)
        compare(mixedData.pageCount, 5)
        paperData = openDocument(paperUrl)
        compare(paperData.pageCount, 14)
    }

    function rows(count, two, odd) {
        const list = []
        if (!two) {
            for (let i = 0; i < count; ++i)
                list.push([i])
            return list
        }
        if (odd) {
            for (let i = 0; i < Math.ceil(count / 2); ++i)
                list.push([2 * i, 2 * i + 1 < count ? 2 * i + 1 : -1])
        } else {
            for (let i = 0; i < Math.ceil(count / 2); ++i)
                list.push([2 * i - 1, 2 * i < count ? 2 * i : -1])
            if (count % 2 === 0)
                list.push([count - 1, -1])
        }
        return list
    }

    // A table over one of the two documents; `two` for odd spreads.
    function makeView(url, data, props) {
        const all = Object.assign({
            source: url,
            pdfPageNavigator: createTemporaryObject(navigatorComponent, testCase),
            pageCount: data.pageCount,
            pageSizes: data.pageSizes,
            maxPageWidth: data.maxPageWidth,
            maxPageHeight: data.maxPageHeight,
            zoomMode: 0
        }, props || {})
        const two = all.isTwoColumns === true
        const model = two ? spreads : singles
        model.setData(rows(data.pageCount, two, all.isOddSpread !== false))
        all.pagesModel = model
        const v = createTemporaryObject(viewComponent, testCase, all)
        verify(v)
        view = v
        waitForRendering(v)
        return v
    }

    function holderAt(row) {
        return view.itemAtCell(Qt.point(0, row))
    }

    // The page of a view of single pages that shows most of itself in
    // the view: the page the reader is on.
    function pageFillingMostOfTheView() {
        let best = -1
        let bestArea = 0
        for (let page = 0; page < view.pageCount; ++page) {
            const holder = holderAt(page)
            const paper = holder ? paperOf(holder, 0) : null
            if (!paper || !paper.visible)
                continue
            const r = paper.mapToItem(view, 0, 0, paper.width, paper.height)
            const w = Math.min(r.x + r.width, view.width) - Math.max(r.x, 0)
            const h = Math.min(r.y + r.height, view.height) - Math.max(r.y, 0)
            if (w > 0 && h > 0 && w * h > bestArea) {
                best = page
                bestArea = w * h
            }
        }
        return best
    }

    function paperOf(holder, slot) {
        // The two page slots are the holder's children with a pageImage.
        const found = []
        for (let i = 0; i < holder.children.length; ++i) {
            const child = holder.children[i]
            if (child.pageImage !== undefined)
                found.push(child)
        }
        return found[slot]
    }

    function init() {
        highlights.clear()
        textModel.clearSelection()
        for (let i = 0; i < 14; ++i)
            textModel.clearSelectionForPageIndex(i)
    }

    function cleanup() {
        view = null
    }

    // --- Layout and hit test ---------------------------------------------------

    function test_spreadSeamAtMiddle() {
        makeView(mixedUrl, mixedData, { isTwoColumns: true, renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        const holder = holderAt(0)
        compare(holder.pageIndices, [0, 1])
        const left = paperOf(holder, 0)
        const right = paperOf(holder, 1)
        compare(left.width, 612)
        compare(right.width, 300)
        // The seam lies at the holder's middle however unequal the pages.
        compare(left.x + left.width, holder.width / 2)
        compare(right.x, holder.width / 2)
        compare(left.y, 0)
        compare(right.y, 0)

        // Hit test: the left page takes what lies left of it, the right page
        // what lies right of it; below the shorter page nothing.
        const mid = holder.width / 2
        compare(holder.getPageIndexAtPosition(Qt.point(mid - 10, 100)), 0)
        compare(holder.getPageIndexAtPosition(Qt.point(mid, 100)), 0)
        compare(holder.getPageIndexAtPosition(Qt.point(mid + 10, 100)), 1)
        compare(holder.getPageIndexAtPosition(Qt.point(2, 100)), 0)
        compare(holder.getPageIndexAtPosition(Qt.point(holder.width - 2, 100)), 1)
        compare(holder.getPageIndexAtPosition(Qt.point(mid + 10, 500)), -1)
        // Below the shorter page of a spread the table answers the row's
        // first page, not the document's page 0.
        compare(view.getPageIndexAtCoordinate(holder.x + mid + 10, holder.y + 500), 0)
    }

    function test_rowWithMissingPage() {
        makeView(mixedUrl, mixedData, { isTwoColumns: true, renderScale: 0.5 })
        // Row 2 of odd spreads over five pages is [4, -1].
        view.positionViewAtCell(Qt.point(0, 2), TableView.AlignTop)
        tryVerify(() => holderAt(2) !== null)
        const holder = holderAt(2)
        compare(holder.pageIndices, [4, -1])
        const page = paperOf(holder, 0)
        verify(page.visible)
        verify(!paperOf(holder, 1).visible)
        // The lone page is centred.
        fuzzyCompare(page.x + page.width / 2, holder.width / 2, 0.5)
        compare(holder.getPageIndexAtPosition(Qt.point(2, 10)), 4)
        compare(holder.getPageIndexAtPosition(Qt.point(holder.width - 2, 10)), -1)
        // The table turns "no page" into the row's own page.
        compare(view.getPageIndexAtCoordinate(holder.x + holder.width - 2, holder.y + 10), 4)
        compare(view.pageAt(Qt.point(2, holder.y - view.contentY + 10)), null)
    }

    function test_evenSpreadRows() {
        makeView(mixedUrl, mixedData, { isTwoColumns: true, isOddSpread: false, renderScale: 0.5 })
        tryVerify(() => holderAt(0) !== null)
        const holder = holderAt(0)
        compare(holder.pageIndices, [-1, 0])
        const page = paperOf(holder, 1)
        fuzzyCompare(page.x + page.width / 2, holder.width / 2, 0.5)
        compare(holder.getPageIndexAtPosition(Qt.point(2, 10)), -1)
        compare(holder.getPageIndexAtPosition(Qt.point(holder.width - 2, 10)), 0)
        compare(view.getPageIndexAtCoordinate(2, 10), 0)
    }

    function test_onePageModeHitTest() {
        makeView(mixedUrl, mixedData, { renderScale: 0.5 })
        tryVerify(() => holderAt(1) !== null)
        const holder = holderAt(1)
        compare(holder.pageIndices, [1])
        const page = paperOf(holder, 0)
        fuzzyCompare(page.x + page.width / 2, holder.width / 2, 0.5)
        compare(holder.getPageIndexAtPosition(Qt.point(1, 1)), 1)
        compare(holder.getPageIndexAtPosition(Qt.point(holder.width - 1, holder.height - 1)), 1)
        compare(holder.pageImageFor(1), page.pageImage)
        compare(holder.pageImageFor(0), null)
    }

    function test_landscapePageSized() {
        makeView(mixedUrl, mixedData, { renderScale: 1 })
        view.positionViewAtCell(Qt.point(0, 2), TableView.AlignTop)
        tryVerify(() => holderAt(2) !== null)
        const page = paperOf(holderAt(2), 0)
        compare(page.width, 792)
        compare(page.height, 612)
        compare(page.pageImage.pagePointSize, Qt.size(792, 612))
    }

    // --- Page answers --------------------------------------------------------------

    function test_pagesDrawnAndTextAsked() {
        const before = PdfStoreStarter.requestCounts(PdfStore)
        makeView(mixedUrl, mixedData, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        const image = paperOf(holderAt(0), 0).pageImage
        tryCompare(image, "status", Image.Ready, 60000)
        // Drawing a page brings its text rectangles (highlights and selection
        // use them), not its sentences: nothing reads it aloud.
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        verify(view.pagesDrawn())
        const asked = PdfStoreStarter.requestCounts(PdfStore)
        compare(asked.pageData, before.pageData)
        verify(asked.pageRects > before.pageRects)
        verify(!view.ttsController.hasParagraphDataForChapter(0))
    }

    // A page the service keeps is shown in the turn its image asks for it,
    // not one frame later with a queued answer.
    function test_keptPageShownAtOnce() {
        makeView(paperUrl, paperData, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        const image = paperOf(holderAt(0), 0).pageImage
        tryCompare(image, "status", Image.Ready, 60000)
        const before = PdfStoreStarter.requestCounts(PdfStore)
        image.pageIndex = -1
        image.pageIndex = 0
        compare(image.status, Image.Ready)
        compare(image.timestamp(), 0)  // nothing outstanding
        const after = PdfStoreStarter.requestCounts(PdfStore)
        compare(after.cachedPages, before.cachedPages + 1)
        compare(after.pages, before.pages + 1)
    }

    // Without a reading filter the pages are asked for on the paper's colour
    // (they come opaque); under a filter, on nothing, and the pages shown
    // are asked for again.
    function test_pagesOnPaperUnlessFiltered() {
        makeView(paperUrl, paperData, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        const image = paper.pageImage
        tryCompare(image, "status", Image.Ready, 60000)
        verify(Qt.colorEqual(view.pagePaper, paper.color))
        verify(Qt.colorEqual(image.paperColor, paper.color))
        const stamp = image.timestamp()
        view.readingTheme = Theme.readingTheme("night", {})
        verify(view.pageFilter !== null)
        compare(image.paperColor.a, 0)
        // Asked for again, on nothing, and drawn so.
        tryCompare(image, "status", Image.Ready, 60000)
        view.readingTheme = Theme.readingTheme("white", {})
        verify(Qt.colorEqual(image.paperColor, paper.color))
    }

    // The paper's edge is drawn opaque on an opaque page, looking as the
    // translucent edge looks laid on the paper (a translucent one costs the
    // software renderer a blend a row at a time); under a reading filter the
    // page has no paper and the edge stays translucent.
    function test_paperEdgeOpaqueOnPaper() {
        makeView(paperUrl, paperData, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        const edge = findChild(paper, "paperEdge")
        verify(edge !== null)
        compare(Theme.borderAccentColor.a < 1, true)
        compare(edge.border.color.a, 1)
        verify(Qt.colorEqual(edge.border.color, Qt.tint(paper.color, Theme.borderAccentColor)))
        view.readingTheme = Theme.readingTheme("night", {})
        verify(Qt.colorEqual(edge.border.color, Theme.borderAccentColor))
        view.readingTheme = Theme.readingTheme("white", {})
        compare(edge.border.color.a, 1)
    }

    // A table over a document the service does not hold: its renders never
    // come, so answers can be injected through the store's signal.
    function test_staleAndForeignAnswersDropped() {
        const missing = "file://" + TestPdf.temporaryPath("not-open.pdf")
        makeView(missing, mixedData, { renderScale: 0.5 })
        tryVerify(() => holderAt(0) !== null)
        const image = paperOf(holderAt(0), 0).pageImage
        tryVerify(() => image.timestamp() > 0)
        const stamp = image.timestamp()
        const picture = anImage()
        compare(image.status, Image.Loading)
        // Another document, another page, an older stamp: ignored.
        PdfStore.pageRendered(mixedUrl, 0, Qt.size(10, 10), picture, stamp)
        compare(image.status, Image.Loading)
        PdfStore.pageRendered(missing, 1, Qt.size(10, 10), picture, stamp)
        compare(image.status, Image.Loading)
        PdfStore.pageRendered(missing, 0, Qt.size(10, 10), picture, stamp - 1)
        compare(image.status, Image.Loading)
        // Its own answer is taken.
        PdfStore.pageRendered(missing, 0, Qt.size(10, 10), picture, stamp)
        compare(image.status, Image.Ready)
    }

    function test_storeErrorPassedToImages() {
        const missing = "file://" + TestPdf.temporaryPath("error.pdf")
        makeView(missing, mixedData, { renderScale: 0.5 })
        tryVerify(() => holderAt(0) !== null)
        const image = paperOf(holderAt(0), 0).pageImage
        // The service's error for the document reaches the image (the
        // document is not open, so its render fails with one).
        tryVerify(() => image.storeError, 60000)
        image.storeError = false
        PdfStore.error(mixedUrl, 4)
        verify(!image.storeError)
        PdfStore.error(missing, 4)
        verify(image.storeError)
    }

    // --- Pooling and reuse ---------------------------------------------------------

    // A scroll a screen at a time faster than the service draws: the renders
    // and text of the pages it passed are dropped before they are drawn, and
    // only the pages on screen wait.
    function test_fastScrollDropsThePagesPassed() {
        // Stopped, the service keeps what it is asked in its queue; the
        // document need not be open for that.
        PdfStoreStarter.pause(PdfStore)
        try {
            const url = "file://" + TestPdf.temporaryPath("scrolled-through.pdf")
            makeView(url, paperData, { zoomMode: 3 })
            tryVerify(() => holderAt(0) !== null)
            const end = view.contentHeight - view.height
            while (view.contentY < end - 0.5) {
                view.contentY = Math.min(view.contentY + view.height, end)
                wait(0)
            }
            waitForRendering(view)
            const shown = []
            for (let row = view.topRow; row <= view.bottomRow; ++row)
                shown.push(row)
            verify(shown.length > 0 && shown[0] > 10)
            const waiting = PdfStoreStarter.rendersWaiting(PdfStore, url)
            verify(waiting.length > 0)
            for (let i = 0; i < waiting.length; ++i)
                verify(shown.indexOf(waiting[i]) >= 0, "page " + waiting[i] + " waits, rows shown: " + shown)
            const dataWaiting = PdfStoreStarter.shownPagesWaiting(PdfStore, url)
            for (let i = 0; i < dataWaiting.length; ++i)
                verify(shown.indexOf(dataWaiting[i]) >= 0, "text of page " + dataWaiting[i] + " waits")
        } finally {
            // The documents went with the stopped thread.
            view = null
            PdfStoreStarter.resume(PdfStore)
            mixedData = openDocument(mixedUrl)
            paperData = openDocument(paperUrl)
        }
    }

    // A page's text rectangles are asked for once the view has stood still
    // with the page on it: a scroll asks for the text of none of the pages it
    // passes (the next page's image would wait behind it), and the pages
    // where it stops get theirs.
    function test_textWaitsForTheViewToStandStill() {
        PdfStoreStarter.pause(PdfStore)
        try {
            const url = "file://" + TestPdf.temporaryPath("scrolled-for-text.pdf")
            makeView(url, paperData, { zoomMode: 3 })
            tryVerify(() => holderAt(0) !== null)
            const before = PdfStoreStarter.requestCounts(PdfStore).pageRects
            const end = view.contentHeight - view.height
            while (view.contentY < end - 0.5) {
                view.contentY = Math.min(view.contentY + view.height, end)
                wait(20)
            }
            compare(PdfStoreStarter.requestCounts(PdfStore).pageRects, before)
            compare(PdfStoreStarter.shownPagesWaiting(PdfStore, url), [])
            const shown = []
            for (let row = view.topRow; row <= view.bottomRow; ++row)
                shown.push(row)
            verify(shown.length > 0 && shown[0] > 10)
            tryVerify(() => PdfStoreStarter.shownPagesWaiting(PdfStore, url).length === shown.length)
            compare(PdfStoreStarter.shownPagesWaiting(PdfStore, url).sort((a, b) => a - b), shown)
        } finally {
            view = null
            PdfStoreStarter.resume(PdfStore)
            mixedData = openDocument(mixedUrl)
            paperData = openDocument(paperUrl)
        }
    }

    function test_poolingForgetsTextAndReuseAsksAgain() {
        makeView(paperUrl, paperData, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        const first = paperOf(holderAt(0), 0).pageImage
        tryCompare(first, "status", Image.Ready, 60000)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        // Scroll far away: row 0 is pooled and its page's text forgotten.
        view.positionViewAtCell(Qt.point(0, 10), TableView.AlignTop)
        tryVerify(() => holderAt(10) !== null)
        tryVerify(() => !textModel.areRectsReadyForPage(0))
        // Back again: the page is asked for afresh, text included, and drawn
        // (from the service's store of recent renders).
        view.positionViewAtCell(Qt.point(0, 0), TableView.AlignTop)
        tryVerify(() => holderAt(0) !== null)
        const again = paperOf(holderAt(0), 0).pageImage
        compare(again.pageIndex, 0)
        tryCompare(again, "status", Image.Ready, 60000)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
    }

    function test_rowChangedInPlace() {
        makeView(mixedUrl, mixedData, { isTwoColumns: true, renderScale: 0.5 })
        tryVerify(() => holderAt(0) !== null)
        const holder = holderAt(0)
        const right = paperOf(holder, 1)
        compare(right.pageIndex, 1)
        const seen = []
        right.pageImage.pageIndexChanged.connect(() => seen.push(right.pageImage.pageIndex))
        const changed = rows(5, true, true)
        changed[0] = [0, 3]
        spreads.setData(changed)
        tryCompare(right, "pageIndex", 3)
        // The slot goes straight to the new page, so that everything that
        // follows the page is worked out once, and the new page is asked
        // for and drawn.
        compare(seen, [3])
        tryCompare(right.pageImage, "status", Image.Ready, 60000)
        compare(paperOf(holder, 0).pageIndex, 0)
    }

    // --- Coordinates, zoom and input -----------------------------------------------

    function test_zoomAboutPointKeepsPlace() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        view.contentY = 200
        view.updateMousePositionInCellAndPdfPage(Qt.point(view.contentX + 300, view.contentY + 250))
        const holder = view.itemAtCell(view.cellAtPosition(Qt.point(view.contentX + 300, view.contentY + 250)))
        const fx = view.barioPointInCell.x, fy = view.barioPointInCell.y
        view.scaleContentsAroundPoint(Qt.point(view.contentX + 300, view.contentY + 250), 2)
        compare(view.renderScale, 2)
        compare(view.zoomMode, 0)
        verify(!view.zoomingCompleted)
        tryVerify(() => view.zoomingCompleted)
        const h = view.itemAtCell(Qt.point(0, holder.index))
        // The same row point lies under the same view point.
        fuzzyCompare(h.x + h.width * fx - view.contentX, 300, 1.5)
        fuzzyCompare(h.y + h.height * fy - view.contentY, 250, 1.5)
    }

    function test_wheelNotchesGlide() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        const lines = Qt.styleHints.wheelScrollLines
        const start = view.contentY
        let requested = 0
        view.readingPositionUpdateRequested.connect(() => ++requested)
        mouseWheel(view, 400, 300, 0, -120)
        mouseWheel(view, 400, 300, 0, -120)
        compare(requested, 2)
        tryCompare(view, "contentY", start + 2 * lines * 24, 2000)
        // Ctrl with a notch zooms by e^0.12 about the pointer.
        const scale = view.renderScale
        mouseWheel(view, 400, 300, 0, 120, Qt.NoButton, Qt.ControlModifier)
        fuzzyCompare(view.renderScale, scale * Math.exp(0.12), 1e-9)
        compare(requested, 3)
    }

    // Each step and jump is the reader's move: it asks for the place to be
    // kept; setting the place from outside does not.
    function test_stepsAndJumps() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        let requested = 0
        view.readingPositionUpdateRequested.connect(() => ++requested)
        view.stepBy(0, 1)
        compare(view.contentY, 40)
        view.stepBy(1, 0)
        compare(view.contentX, Math.min(40, view.contentWidth - view.width))
        view.jumpBackByHeight()
        compare(view.contentY, 0)
        view.jumpForwardByHeight()
        compare(view.contentY, view.height)
        // A screen down: the page that fills most of the view, whichever
        // the view's height makes it.
        verify(pageFillingMostOfTheView() >= 0)
        compare(view.pdfPageNavigator.currentPage, pageFillingMostOfTheView())
        compare(requested, 4)
        view.contentY = 792 * 3 + 10
        view.forceLayout()
        view.updateCurrentPosition()
        compare(view.pdfPageNavigator.currentPage, 3)
        compare(requested, 4)
    }

    // The view's vertical scroll bar (attached, so one of its children).
    function verticalBar() {
        for (let i = 0; i < view.children.length; ++i) {
            const child = view.children[i]
            if (child.orientation === Qt.Vertical && child.position !== undefined && child.size !== undefined
                    && child.didUserTouchIndicator !== undefined)
                return child
        }
        return null
    }

    // The point (in the view) on the bar's handle centre when the bar's
    // position is `position`.
    function barPoint(bar, position) {
        return bar.mapToItem(view, bar.width / 2, (position + bar.size / 2) * bar.height)
    }

    function placeAt(page) {
        view.contentY = 792 * page + 10
        view.forceLayout()
        view.updateCurrentPosition()
        compare(view.pdfPageNavigator.currentPage, page)
        verify(!view.pdfPageNavigator.backAvailable)
    }

    // Dragging the handle from page 3 to page 10 and letting go is a step in
    // the reading history; the bar going inactive afterwards adds nothing.
    function test_scrollBarDragRecordsJump() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        placeAt(3)
        const bar = verticalBar()
        verify(bar, "the vertical bar")
        let requested = 0
        view.readingPositionUpdateRequested.connect(() => ++requested)
        const from = barPoint(bar, bar.position)
        const to = barPoint(bar, (792 * 10 + 396) / view.contentHeight)
        mousePress(view, from.x, from.y)
        verify(bar.pressed)
        verify(bar.didUserTouchIndicator)
        // A frame between moves, as a person's drag has: the table lays
        // out the rows it scrolled to.
        for (let k = 1; k <= 8; ++k) {
            mouseMove(view, from.x, from.y + (to.y - from.y) * k / 8)
            wait(20)
        }
        mouseRelease(view, to.x, to.y)
        compare(view.getPageIndexAtCoordinate(view.contentX, view.contentY), 10)
        compare(view.pdfPageNavigator.currentPage, 10)
        compare(requested, 1)
        // The location is the place at the view's top-left in page points.
        fuzzyCompare(view.pdfPageNavigator.currentLocation.y,
                     view.contentY - 792 * 10 + view.jumpLocationMargin.y, 1.5)
        tryVerify(() => !bar.active, 5000)
        tryCompare(bar, "didUserTouchIndicator", false)
        compare(requested, 1)
        verify(view.pdfPageNavigator.backAvailable)
        view.pdfPageNavigator.back()
        compare(view.pdfPageNavigator.currentPage, 3)
        verify(!view.pdfPageNavigator.backAvailable)
    }

    // A click on the handle that leaves the view on its page updates the
    // place without a history step, and still asks to store the position.
    function test_scrollBarClickOnSamePageUpdates() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        placeAt(5)
        const bar = verticalBar()
        let requested = 0
        view.readingPositionUpdateRequested.connect(() => ++requested)
        const at = barPoint(bar, bar.position)
        mouseClick(view, at.x, at.y)
        compare(view.pdfPageNavigator.currentPage, 5)
        verify(!view.pdfPageNavigator.backAvailable)
        compare(requested, 1)
        tryVerify(() => !bar.active, 5000)
        compare(bar.didUserTouchIndicator, false)
        verify(!view.pdfPageNavigator.backAvailable)
    }

    // A flick coming to rest updates the place without a history step and
    // without asking to store the position.
    function test_flickAtRestUpdatesPlace() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        placeAt(0)
        const bar = verticalBar()
        let requested = 0
        view.readingPositionUpdateRequested.connect(() => ++requested)
        let wasActive = false
        const watch = () => { if (bar.active) wasActive = true }
        bar.activeChanged.connect(watch)
        view.flick(0, -4000)
        tryVerify(() => view.moving)
        tryVerify(() => !view.moving && !bar.active, 10000)
        bar.activeChanged.disconnect(watch)
        verify(wasActive)
        const page = pageFillingMostOfTheView()
        verify(page > 0)
        compare(view.pdfPageNavigator.currentPage, page)
        verify(!view.pdfPageNavigator.backAvailable)
        compare(requested, 0)
    }

    // --- Auto-scroll while selecting ------------------------------------------------------

    // A selection drag begun on page 1's text, its pointer then held at `y`
    // (view coordinates): the content moves by a fixed step a tick. Held
    // where it moves, until a quarter of `ticks` steps are seen (a loaded
    // machine runs fewer ticks in the same time); else for `ticks` ticks.
    function autoScrollSteps(startY, y, ticks, moves) {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        view.contentY = startY
        view.forceLayout()
        const row = view.cellAtPosition(Qt.point(10, view.contentY + view.height / 2)).y
        tryVerify(() => holderAt(row) !== null)
        const page = view.getPageIndexAtCoordinate(10, view.contentY + view.height / 2)
        const paper = paperOf(holderAt(row), 0)
        tryVerify(() => textModel.areRectsReadyForPage(page), 60000)
        const runs = textModel.pageRectsForPage(page).bounds
        // A run of text near the middle of the view.
        let pick = null
        for (let i = 0; i < runs.length && !pick; ++i) {
            const q = paper.pageImage.mapToItem(view, runs[i].x + 2, runs[i].y + runs[i].height / 2)
            if (q.y > view.height / 3 && q.y < 2 * view.height / 3)
                pick = q
        }
        verify(pick, "a text run in the middle of the view")
        mouseMove(view, pick.x, pick.y)
        tryVerify(() => view.isCursorOverText)
        mousePress(view, pick.x, pick.y)
        for (let k = 1; k <= 6; ++k)
            mouseMove(view, pick.x + 2 * k, pick.y + (y - pick.y) * k / 6)
        const steps = []
        let last = view.contentY
        const record = () => { steps.push(view.contentY - last); last = view.contentY }
        view.contentYChanged.connect(record)
        if (moves)
            tryVerify(() => steps.length >= ticks / 4, 20000, "ticks move the content")
        else
            wait(16 * ticks)
        view.contentYChanged.disconnect(record)
        // A copy: the release resets the band's points.
        const end = view.selectionBand.endPointInContentItem
        const bandEnd = Qt.point(end.x, end.y)
        mouseRelease(view, pick.x, y)
        return { steps: steps, bandEnd: bandEnd }
    }

    function test_autoScrollPastEdges_data() {
        const h = 700
        return [
            { tag: "20 px below the bottom", startY: 792, y: h + 20, step: 15 },
            { tag: "far below the bottom: capped", startY: 792, y: h + 60, step: 30 },
            { tag: "inside the bottom band", startY: 792, y: h - 4, step: 3 },
            { tag: "20 px above the top", startY: 792, y: -20, step: -15 },
            { tag: "far above the top: capped", startY: 792, y: -90, step: -30 },
            { tag: "between the bands: still", startY: 792, y: h - 20, step: 0 },
            { tag: "at the very top: still", startY: 0, y: -20, step: 0 },
        ]
    }

    function test_autoScrollPastEdges(data) {
        const result = autoScrollSteps(data.startY, data.y, 12, data.step !== 0)
        if (data.step === 0) {
            compare(result.steps.length, 0, "the content did not move")
            return
        }
        verify(result.steps.length >= 3, "ticks moved the content: " + result.steps.length)
        for (const step of result.steps)
            compare(step, data.step)
        // The band's end follows the held pointer into the content.
        const end = view.contentItem.mapFromItem(view, 0, data.y)
        fuzzyCompare(result.bandEnd.y, end.y, Math.abs(data.step) + 1)
    }

    // Letting go ends the auto-scroll.
    function test_autoScrollStopsAtRelease() {
        autoScrollSteps(792, 720, 4)
        const y = view.contentY
        wait(100)
        compare(view.contentY, y)
    }

    // --- Highlights and menus ---------------------------------------------------------

    function test_highlightDrawnMenuDeleteAndNote() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        const runs = textModel.pageRectsForPage(0).bounds
        const a = runs[0], b = runs[1]
        const h = paperData.pageSizes[0].height
        // A highlight over the page's first text, its corners in PDF points.
        highlights.append({ localId: 42, startX: a.x + 1, startY: h - (a.y + a.height / 2),
                            endX: b.x + b.width - 1, endY: h - (b.y + b.height / 2), color: "#ff0000", isAreaHighlight: false, areaImageUrl: "",
                            areaImageWidth: 0, areaImageHeight: 0, chapterIndex: 0, quoteText: "quoted",
                            note: "a note" })
        let rects = []
        tryVerify(() => {
            rects = findOverlays(paper, "#ff0000")
            return rects.length > 0
        }, 60000, "highlight rectangles drawn")
        // A click opens the editing menu below the rectangle.
        const rect = rects[0]
        mouseClick(rect, rect.width / 2, rect.height / 2)
        const loader = view.textHighlightMenuLoader
        tryVerify(() => loader.item !== null && loader.item.opened)
        const menu = loader.item
        verify(menu.highlightEditingMode)
        let deleted = []
        view.highlightDeleteRequested.connect(id => deleted.push(id))
        menu.deleteRequested()
        verify(view.confirmDeleteDialogLoader.active)
        view.confirmDeleteDialogLoader.highlightDeleteRequested(42)
        compare(deleted, [42])
        // Create or edit note: the note popup takes the highlight's fields.
        menu.noteUpdateRequested()
        const note = view.noteCreationEditLoader
        verify(note.active)
        compare(note.quoteText, "quoted")
        compare(note.note, "a note")
        compare(note.localId, "42")
        let updates = []
        view.highlightUpdateRequested.connect((id, patch) => updates.push([id, patch]))
        note.noteUpdateRequested("42", "new text")
        compare(updates.length, 1)
        compare(updates[0][0], 42)
        compare(JSON.stringify(updates[0][1]), JSON.stringify({ "note": "new text" }))
        note.active = false
        // A colour chosen and the menu closed: one update with the colour.
        updates = []
        menu.selectedColor = "#00ff00"
        menu.close()
        compare(updates.length, 1)
        compare(updates[0][0], 42)
        compare(updates[0][1].color, "#00ff00")
    }

    function findOverlays(root, color) {
        const found = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.overlayColor !== undefined && child.width > 0
                        && Qt.colorEqual(child.overlayColor, color))
                    found.push(child)
                walk(child)
            }
        }
        walk(root)
        return found
    }

    // The same with a screen reader there: the lines laid over the page
    // for it take no pointer.
    function test_newHighlightFromWordSelection_data() {
        return [{ tag: "alone", screenReader: false }, { tag: "with a screen reader", screenReader: true }]
    }

    function test_newHighlightFromWordSelection(data) {
        PdfStoreStarter.setScreenReader(data.screenReader)
        try {
            newHighlightFromWordSelection(data.screenReader)
        } finally {
            PdfStoreStarter.setScreenReader(false)
        }
    }

    function newHighlightFromWordSelection(screenReader) {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        if (screenReader)
            tryVerify(() => pageTextOf(paper).visible, 60000, "the page's lines came")
        const runs = textModel.pageRectsForPage(0).bounds
        const first = runs[Math.floor(runs.length / 2)]
        // A click on the first text line: the press clears the selection
        // and, none having come by the release, the menu is owed.
        const p = paper.pageImage.mapToItem(view, first.x + first.width / 2, first.y + first.height / 2)
        mouseMove(view, p.x, p.y)
        tryVerify(() => view.isCursorOverText)
        mousePress(view, p.x, p.y)
        verify(!textModel.hasAnyTextSelection())
        mouseRelease(view, p.x, p.y)
        verify(view.waitingHighlightMenu)
        // The word under a double click (the tap handler's signal): the
        // page asks the service, and the answer opens the owed menu.
        const c = view.mapToItem(view.contentItem, p.x, p.y)
        let answers = []
        const collect = (url, page, start, end, selection) => answers.push(selection)
        PdfStore.textSelectionRectsReady.connect(collect)
        view.wordSelectionInitiated(view.getPageIndexAtCoordinate(c.x, c.y), Qt.point(c.x, c.y))
        // The press's own band report may answer first, with nothing.
        tryVerify(() => answers.some(a => a.bounds.length === 1), 60000, "the word's selection came")
        PdfStore.textSelectionRectsReady.disconnect(collect)
        tryVerify(() => textModel.hasAnyTextSelection(), 60000)
        const loader = view.textHighlightMenuLoader
        tryVerify(() => loader.item !== null && loader.item.opened, 5000)
        const menu = loader.item
        let created = []
        view.highlightCreatedRequested.connect(d => created.push(d))
        menu.selectedColor = "#123456"
        const preview = findOverlays(paper, "#123456")
        verify(preview.length > 0, "the selection previews the colour")
        menu.close()
        compare(created.length, 1)
        const record = created[0]
        compare(record.chapter_index, 0)
        compare(record.color, "#123456")
        compare(record.note, "")
        compare(record.tags, [])
        verify(record.quote_text.length > 0)
        verify(/\.000Z$/.test(record.added_at))
        compare(record.added_at, record.updated_at)
        fuzzyCompare(record.position_percentage, 0, 1e-9)
        verify(!textModel.hasAnyTextSelection())
    }

    // A drag whose last answers come after its release, as on a busy
    // machine: the selection of its first half is in, the rest is dragged
    // and let go before the service answers. The menu opens on the last
    // answer and stays open, for the text of the whole drag (a menu opened
    // at the release went with the rectangles the next answer replaced).
    function test_menuForADragAnsweredAfterItsRelease() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        const runs = textModel.pageRectsForPage(0).bounds
        let run = null
        for (let i = Math.floor(runs.length / 2); i < runs.length && !run; ++i)
            if (runs[i].width > 200)
                run = runs[i]
        verify(run, "a long line")
        const at = k => paper.pageImage.mapToItem(view, run.x + 2 + (run.width - 4) * k, run.y + run.height / 2)
        const from = at(0)
        mouseMove(view, from.x, from.y)
        tryVerify(() => view.isCursorOverText)
        let answers = 0
        const count = () => ++answers
        PdfStore.textSelectionRectsReady.connect(count)
        mousePress(view, from.x, from.y)
        for (let k = 1; k <= 4; ++k)
            mouseMove(view, at(k / 10).x, from.y)
        tryVerify(() => textModel.hasAnyTextSelection(), 20000, "the first half selected")
        const half = textModel.userSelectedText()
        // The rest, and the release, with no event taken in between.
        answers = 0
        for (let k = 5; k <= 10; ++k)
            mouseMove(view, at(k / 10).x, from.y)
        mouseRelease(view, at(1).x, from.y)
        tryVerify(() => answers > 0, 20000, "the rest answered")
        wait(500)
        PdfStore.textSelectionRectsReady.disconnect(count)
        const whole = textModel.userSelectedText()
        verify(whole.length > half.length, "the whole drag selected: " + JSON.stringify([half, whole]))
        const loader = view.textHighlightMenuLoader
        tryVerify(() => loader.item !== null && loader.item.opened, 5000, "the menu opens")
        wait(500)
        verify(loader.item !== null && loader.item.opened, "the menu stays open")
        let created = []
        view.highlightCreatedRequested.connect(d => created.push(d))
        const menu = loader.item
        menu.selectedColor = "#123456"
        menu.close()
        compare(created.length, 1)
        compare(created[0].quote_text, whole)
    }

    // A word asked for while the band's request still waits in the
    // service: the service takes the band's request up into the word's and
    // answers only that, on the word's points. The table waits for no other
    // answer (it did, and the menu never came).
    function test_wordAskedOverTheBandsWaitingRequest() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        view.textSelectionAsked(0, Qt.point(10, 20), Qt.point(300, 20))
        verify(!view.textSelectionAnswered(0, Qt.point(10, 20), Qt.point(200, 20)), "an earlier request's answer")
        view.textSelectionAsked(0)
        verify(view.textSelectionAnswered(0, Qt.point(148, 22), Qt.point(152, 18)), "the word's answer")
        verify(view.textSelectionAnswered(0, Qt.point(148, 22), Qt.point(152, 18)))
    }

    // A colour picked with the mouse on the open menu: the press lands on the
    // menu, not on a new selection, so the highlight is made of the text the
    // menu was opened for.
    function test_colourClickedOnTheMenuKeepsTheSelection() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        const runs = textModel.pageRectsForPage(0).bounds
        const first = runs[Math.floor(runs.length / 2)]
        const paper = paperOf(holderAt(0), 0)
        const p = paper.pageImage.mapToItem(view, first.x + first.width / 2, first.y + first.height / 2)
        const c = view.mapToItem(view.contentItem, p.x, p.y)
        view.wordSelectionInitiated(view.getPageIndexAtCoordinate(c.x, c.y), Qt.point(c.x, c.y))
        tryVerify(() => textModel.hasAnyTextSelection(), 60000)
        view.textHighlightMenuLoader.requestMenuForNewHighlight()
        const loader = view.textHighlightMenuLoader
        tryVerify(() => loader.item !== null && loader.item.opened, 5000)
        const menu = loader.item
        let created = []
        view.highlightCreatedRequested.connect(d => created.push(d))
        const swatch = findChild(menu.contentItem, "highlightMenuColor:#ffd700")
        verify(swatch !== null)
        const onMenu = swatch.mapToItem(view, swatch.width / 2, swatch.height / 2)
        mouseMove(view, onMenu.x, onMenu.y)
        mouseClick(view, onMenu.x, onMenu.y)
        verify(textModel.hasAnyTextSelection(), "the selection stays while the menu is open")
        verify(menu.opened)
        verify(!view.waitingHighlightMenu)
        compare(String(menu.selectedColor), "#ffd700")
        menu.close()
        compare(created.length, 1)
        compare(created[0].color, "#ffd700")
        verify(created[0].quote_text.length > 0)
    }

    // --- Read-aloud marks and search mark ---------------------------------------------

    function test_readAloudMarks() {
        makeView(paperUrl, paperData, { renderScale: 1 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        // Read-aloud asks for the sentences of the page it reads.
        PdfStore.requestPageData(paperUrl, "en", 0)
        tryVerify(() => textModel.areSentencesReadyForPage(0), 60000)
        const tts = view.ttsController
        const sentenceMarks = () => findPlain(paper, Theme.ttsHighlightColorOpaque)
        compare(sentenceMarks().length, 0)
        tts.chapterIndex = 0
        tts.sentenceStartOffset = 0
        tryVerify(() => sentenceMarks().length > 0)
        // Another page being read clears the marks here.
        tts.chapterIndex = 1
        compare(sentenceMarks().length, 0)
        // A new page whose first sentence starts at the same offset is marked
        // all the same.
        tts.chapterIndex = 0
        tryVerify(() => sentenceMarks().length > 0)
        const sentences = sentenceMarks().length
        // A word whose rectangles have not come marks nothing.
        tts.wordStartOffset = 0
        tts.wordEndOffset = 4
        tts.wordHighlightRequested(0, 0, 4)
        compare(sentenceMarks().length, sentences)
        // On another page the word is never marked.
        tts.wordHighlightRequested(1, 0, 4)
        compare(sentenceMarks().length, sentences)
    }

    function findPlain(root, color) {
        const found = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.color !== undefined && child.opacity > 0.29 && child.opacity < 0.31
                        && child.width > 0 && Qt.colorEqual(child.color, color))
                    found.push(child)
                walk(child)
            }
        }
        walk(root)
        return found
    }

    function test_searchMark() {
        makeView(paperUrl, paperData, { renderScale: 0.5 })
        tryVerify(() => holderAt(1) !== null)
        const paper = paperOf(holderAt(1), 0)
        const marks = () => {
            const found = []
            for (let i = 0; i < paper.children.length; ++i) {
                const c = paper.children[i]
                if (c.color !== undefined && Qt.colorEqual(c.color, paper.ThemeScope.color.selection) && c.width > 0)
                    found.push(c)
            }
            return found
        }
        view.searchResult = { chapterIndex: 1, rects: [Qt.rect(10, 20, 30, 40)] }
        compare(marks().length, 1)
        compare(marks()[0].x, 5)
        compare(marks()[0].height, 20)
        view.searchResult = { chapterIndex: 2, rects: [Qt.rect(10, 20, 30, 40)] }
        compare(marks().length, 0)
        view.searchResult = null
        compare(marks().length, 0)
    }

    // --- Pinch ---------------------------------------------------------------------

    function test_pinchFoldsIntoRenderScale() {
        makeView(paperUrl, paperData, { renderScale: 1, zoomMode: 1 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        tryCompare(paper.pageImage, "status", Image.Ready, 60000)
        const scale = view.renderScale
        const mode = view.zoomMode
        // Within 10 % nothing changes.
        paper.pinchEnded(Qt.point(100, 100), 1.05)
        compare(view.renderScale, scale)
        compare(view.zoomMode, mode)
        paper.pinchEnded(Qt.point(100, 100), 2)
        fuzzyCompare(view.renderScale, scale * 2, 1e-9)
        compare(view.zoomMode, 0)
    }

    // --- What a screen reader reads ------------------------------------------

    SignalSpy { id: linesSpy; target: PdfStore; signalName: "pageLinesReady" }

    function pageTextOf(paper) {
        for (let i = 0; i < paper.children.length; ++i) {
            if (paper.children[i].objectName === "pageText")
                return paper.children[i]
        }
        return null
    }

    // The pages of the rows the table holds now.
    function pagesHeld() {
        const pages = []
        for (let row = 0; row < view.rows; ++row) {
            const holder = holderAt(row)
            if (!holder)
                continue
            for (let slot = 0; slot < 2; ++slot) {
                const paper = paperOf(holder, slot)
                if (paper && paper.visible && paper.pageIndex >= 0)
                    pages.push(paper.pageIndex)
            }
        }
        return pages
    }

    // Without a screen reader no page asks for its lines. With one, each
    // page shown holds its lines in reading order, named by their words and
    // placed where they are drawn, inside an object named by the page's
    // number; a jump ten pages on asks for the lines of the pages shown
    // there, and for none of the pages passed.
    function test_screenReaderReadsThePagesShown() {
        const before = PdfStoreStarter.requestCounts(PdfStore)
        makeView(paperUrl, paperData, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        wait(300)
        compare(PdfStoreStarter.requestCounts(PdfStore).pageLines, before.pageLines)
        compare(pageTextOf(paperOf(holderAt(0), 0)).visible, false)

        linesSpy.clear()
        PdfStoreStarter.setScreenReader(true)
        try {
            const sheet = paperOf(holderAt(0), 0)
            const first = pageTextOf(sheet)
            tryVerify(() => first.visible, 60000, "the first page's lines come")
            const shownFirst = pagesHeld()
            const title = "Trace-based Just-in-Time Type Specialization for Dynamic"
            const lastLine = "or that the same types will occur in subsequent loop iterations."
            const nodes = PdfStoreStarter.accessibleIn(view)
            const names = nodes.map(node => node.name)
            const page = names.indexOf("Page 1")
            const at = names.indexOf(title)
            verify(page >= 0 && at > page && names.indexOf("Languages") > at
                   && names.indexOf(lastLine) > names.indexOf("Languages"), names.slice(0, 8).join(" | "))
            // A section for the page, static text for its lines.
            compare(nodes[page].role, Accessible.Section)
            compare(nodes[at].role, Accessible.StaticText)
            // Placed on the sheet as drawn: the title across the page's top,
            // the last line low in its right half.
            const corner = sheet.mapToGlobal(0, 0)
            const titleRect = nodes[at].rect
            verify(titleRect.y > corner.y && titleRect.y < corner.y + sheet.height * 0.15, JSON.stringify(titleRect))
            verify(titleRect.width > sheet.width * 0.6)
            const lastRect = nodes[names.indexOf(lastLine)].rect
            verify(lastRect.x > corner.x + sheet.width / 2 && lastRect.y > corner.y + sheet.height * 0.85,
                   JSON.stringify(lastRect))

            view.positionViewAtCell(Qt.point(0, 10), TableView.AlignTop)
            tryVerify(() => holderAt(10) !== null && pageTextOf(paperOf(holderAt(10), 0)).visible, 60000,
                      "the lines of the page jumped to come")
            const shownThen = pagesHeld()
            wait(500)
            const shown = shownFirst.concat(shownThen)
            for (let i = 0; i < linesSpy.count; ++i)
                verify(shown.indexOf(linesSpy.signalArguments[i][1]) >= 0,
                       "page " + linesSpy.signalArguments[i][1] + " was not shown: " + shown.join(","))
            const asked = PdfStoreStarter.requestCounts(PdfStore).pageLines - before.pageLines
            verify(asked <= shown.length, asked + " asked for " + shown.join(","))
            // The first page's lines went with its row.
            verify(PdfStoreStarter.accessibleIn(view).map(node => node.name).indexOf(title) < 0)
        } finally {
            PdfStoreStarter.setScreenReader(false)
        }
    }

    // A page laid out as a table (a tide table under a line of prose, each
    // cell drawn on its own, a row at a time; a day of one digit, a height
    // with a space in it, notes some rows leave empty): the page's lines
    // are the table's rows, each its cells in the order drawn, the rows in
    // their order, and each line placed over its own row of the sheet, from
    // its first cell to its last.
    function test_screenReaderReadsATableRowByRow() {
        const table = [["Day", "High", "Low", "Height", "Wind", "Note"],
                       ["1", "01:00", "10:00", "2.0 m", "NW", "spring"],
                       ["2", "01:48", "10:47", "1.9 m", "W", ""],
                       ["3", "02:36", "11:35", "1.7 m", "SW", "neap soon"],
                       ["10", "04:13", "13:10", "1.4 m", "SE", "neap"]]
        const columns = [60, 100, 160, 220, 280, 330]
        const pixels = 10
        const texts = [{ text: "Tides at the harbour mouth", x: 60, y: 80 }]
        const rowsDrawn = [{ baseline: 80, first: 60, last: 60 }]
        for (let r = 0; r < table.length; ++r) {
            const baseline = 110 + 16 * r
            let last = columns[0]
            for (let c = 0; c < columns.length; ++c) {
                if (table[r][c] === "")
                    continue
                texts.push({ text: table[r][c], x: columns[c], y: baseline })
                last = columns[c]
            }
            rowsDrawn.push({ baseline: baseline, first: columns[0], last: last })
        }
        const url = TestPdf.writeTexts(TestPdf.temporaryPath("tides.pdf"), "Liberation Sans", pixels, texts)
        verify(url.toString() !== "")
        const data = openDocument(url)
        makeView(url, data, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        PdfStoreStarter.setScreenReader(true)
        try {
            const sheet = paperOf(holderAt(0), 0)
            tryVerify(() => pageTextOf(sheet).visible, 60000, "the table's lines come")
            const nodes = PdfStoreStarter.accessibleIn(view)
            const names = nodes.map(node => node.name)
            const page = names.indexOf("Page 1")
            verify(page >= 0, names.join(" | "))
            const expected = ["Tides at the harbour mouth"].concat(
                        table.map(row => row.filter(cell => cell !== "").join(" ")))
            compare(names.slice(page + 1, page + 1 + expected.length).join(" | "), expected.join(" | "))
            const corner = sheet.mapToGlobal(0, 0)
            const scale = sheet.width / data.pageSizes[0].width
            for (let i = 0; i < expected.length; ++i) {
                const rect = nodes[page + 1 + i].rect
                const row = rowsDrawn[i]
                const where = expected[i] + " at " + JSON.stringify(rect) + ", drawn from " + row.first + " on "
                              + row.baseline + " at a scale of " + scale
                // Its top above the row's letters, its foot at their
                // baseline; from the first cell to past the last one's start.
                verify(rect.y < corner.y + (row.baseline - pixels / 2) * scale
                       && rect.y + rect.height > corner.y + (row.baseline - pixels / 3) * scale
                       && rect.y + rect.height < corner.y + (row.baseline + pixels / 3) * scale, where)
                verify(Math.abs(rect.x - (corner.x + row.first * scale)) < 2 * scale + 1
                       && rect.x + rect.width > corner.x + (row.last + 3) * scale, where)
            }
        } finally {
            PdfStoreStarter.setScreenReader(false)
        }
    }

    // Two pages side by side: the left page's lines, then the right one's,
    // each page's inside its own section, each line over its own page.
    function test_screenReaderReadsASpreadPageByPage() {
        makeView(paperUrl, paperData, { isTwoColumns: true, renderScale: 0.5 })
        tryVerify(() => holderAt(0) !== null)
        PdfStoreStarter.setScreenReader(true)
        try {
            const left = paperOf(holderAt(0), 0)
            const right = paperOf(holderAt(0), 1)
            compare(left.pageIndex, 0)
            compare(right.pageIndex, 1)
            tryVerify(() => pageTextOf(left).visible && pageTextOf(right).visible, 60000, "both pages' lines came")
            const nodes = PdfStoreStarter.accessibleIn(view)
            const names = nodes.map(node => node.name)
            const lastOfFirst = names.indexOf("or that the same types will occur in subsequent loop iterations.")
            const firstOfNext = names.indexOf("Hence, recording and compiling a trace speculates that the path and")
            verify(names.indexOf("Page 1") < lastOfFirst && lastOfFirst < names.indexOf("Page 2")
                   && names.indexOf("Page 2") < firstOfNext, names.filter(name => name.startsWith("Page")).join(","))
            const rightCorner = right.mapToGlobal(0, 0)
            verify(nodes[lastOfFirst].rect.x < rightCorner.x)
            verify(nodes[firstOfNext].rect.x >= rightCorner.x)
        } finally {
            PdfStoreStarter.setScreenReader(false)
        }
    }
}
