import QtQuick
import QtTest
import Controls
import Leafwork
import PaperloomTest
import PaperloomDesktop
import PaperloomPdfTest

// The spine of the PDF page table with a light row delegate: layouts, resets,
// paginated turns, read-aloud turns, the pages drawn ahead, the delayed jump
// and the page filter.
TestCase {
    id: testCase
    name: "PdfTableViewSpine"
    width: 800
    height: 600
    visible: true
    when: windowShown

    PdfPagesModel { id: singles }
    PdfPagesModel { id: spreads }
    PdfPagesModel { id: empty }

    function pageRows(count, two, odd) {
        const rows = []
        if (!two) {
            for (let i = 0; i < count; ++i)
                rows.push([i])
            return rows
        }
        if (odd) {
            for (let i = 0; i < Math.ceil(count / 2); ++i)
                rows.push([2 * i, 2 * i + 1 < count ? 2 * i + 1 : -1])
        } else {
            for (let i = 0; i < Math.ceil(count / 2); ++i)
                rows.push([2 * i - 1, 2 * i < count ? 2 * i : -1])
            if (count % 2 === 0)
                rows.push([count - 1, -1])
        }
        return rows
    }

    Component {
        id: navigatorComponent
        PdfPageNavigator {}
    }

    Component {
        id: viewComponent
        PdfTableView {
            id: view
            width: 800
            height: 600
            // A document that is not there: the spine needs none.
            source: "file://" + TestPdf.temporaryPath("paper.pdf")
            remoteId: 1
            localId: 2
            languageCode: "en"
            rotationNorm: 0
            minScale: 0.1
            maxScale: 8
            firstPagePointSize: Qt.size(612, 792)
            docStatus: 2
            maxPageHeight: 792
            maxPageWidth: 612
            textSelectionModel: null
            highlightsModel: null
            tocModel: null
            highlightColorsModel: null
            remoteVoicesModel: null
            filteredVoicesModel: null
            hasTtsCapability: true
            pageCount: 10
            pageSizes: {
                const list = []
                for (let i = 0; i < 10; ++i)
                    list.push(Qt.size(612, 792))
                return list
            }

            // Counts the table's re-layouts.
            property int relayouts: 0
            function updateLayoutInternal() {
                ++relayouts
                forceLayout()
                zoomingCompleted = true
            }

            delegate: Rectangle {
                id: holder
                required property var pageIndices
                required property int row
                color: "white"
                readonly property var images: [left, right]
                function pageImageFor(page) {
                    for (const image of images) {
                        if (image.pageIndex === page)
                            return image
                    }
                    return null
                }
                function getPageIndexAtPosition(point) {
                    if (pageIndices[0] >= 0)
                        return pageIndices[0]
                    return pageIndices.length > 1 ? pageIndices[1] : -1
                }
                QtObject {
                    id: left
                    property int pageIndex: holder.pageIndices.length > 0 ? holder.pageIndices[0] : -1
                    property int status: Image.Loading
                }
                QtObject {
                    id: right
                    property int pageIndex: holder.pageIndices.length > 1 ? holder.pageIndices[1] : -1
                    property int status: Image.Loading
                }
            }
        }
    }

    SignalSpy { id: layoutSpy; signalName: "layoutChanged" }
    SignalSpy { id: turnSpy; signalName: "readingTurnRequested" }
    SignalSpy { id: jumpSpy; signalName: "goToLocationRequested" }

    function makeView(props) {
        const navigator = createTemporaryObject(navigatorComponent, testCase)
        const all = Object.assign({ pdfPageNavigator: navigator }, props || {})
        const view = createTemporaryObject(viewComponent, testCase, all)
        verify(view)
        if (all.pagesModel === undefined) {
            singles.setData(pageRows(10, false, true))
            view.pagesModel = singles
        }
        waitForRendering(view)
        return view
    }

    function nextTurn() {
        wait(0)
        wait(0)
    }

    function init() {
        singles.clearData()
        spreads.clearData()
        empty.clearData()
    }

    function test_notReadyHasNoHolders() {
        const view = makeView({ docStatus: 1 })
        compare(view.rows, 10)
        compare(view.columnWidthProvider(0), 0)
        compare(view.itemAtCell(Qt.point(0, 0)), null)
        compare(view.neighborPages.length, 0)
    }

    function test_readyColumnAndRows() {
        const view = makeView({ zoomMode: 3 }) // Fill_Width
        compare(view.maxAutoZoomPageWidth, 800)
        compare(view.pageHolderWidth, 800)
        const holder = view.itemAtCell(Qt.point(0, 0))
        verify(holder)
        fuzzyCompare(holder.height, 792 * 800 / 612, 0.5)
        const scales = view.effectiveRenderScalesForRow(0)
        fuzzyCompare(scales[0], 800 / 612, 1e-9)
        compare(scales[1], 0)
    }

    function test_rowOutOfBounds() {
        const view = makeView({ renderScale: 1.5 })
        ignoreWarning("requested row out of model bounds: 10 vs 10")
        compare(view.effectiveRenderScalesForRow(10), [1.5, 1.5])
    }

    function test_pagePointSize() {
        const view = makeView()
        compare(view.pagePointSize(-1), Qt.size(0, 0))
        compare(view.pagePointSize(3), Qt.size(612, 792))
        ignoreWarning("requesting page is greater than page count: row: 10    tableView.pageSizes.length: 10")
        compare(view.pagePointSize(10), Qt.size(-1, -1))
    }

    function test_relayoutsMergedInOneTurn() {
        const view = makeView({ zoomMode: 1 })
        nextTurn()
        view.relayouts = 0
        view.width = 700
        view.height = 500
        view.width = 650
        view.rotationNorm = 90
        compare(view.relayouts, 0)
        nextTurn()
        compare(view.relayouts, 1)
        compare(view.itemAtCell(Qt.point(0, 0)).height, 792 * 650 / 612)

        // A change of zoom mode lays out at once; the same mode again does nothing.
        view.relayouts = 0
        view.zoomMode = 2
        compare(view.relayouts, 1)
        view.zoomMode = 2
        compare(view.relayouts, 1)
        nextTurn()
        compare(view.itemAtCell(Qt.point(0, 0)).height, 500)
    }

    function test_relayoutRaisesZoomingCompleted() {
        const view = makeView()
        layoutSpy.target = view
        layoutSpy.clear()
        view.zoomingCompleted = false
        view.zoomMode = 1
        verify(view.zoomingCompleted)
        compare(layoutSpy.count, 1)
    }

    function test_resetView_data() {
        return [
            { tag: "odd, page 4", two: true, odd: true, page: 4, row: 2, left: true },
            { tag: "odd, page 5", two: true, odd: true, page: 5, row: 2, left: false },
            { tag: "even, page 0", two: true, odd: false, page: 0, row: 0, left: false },
            { tag: "even, page 2", two: true, odd: false, page: 2, row: 1, left: false },
            { tag: "even, page 3", two: true, odd: false, page: 3, row: 2, left: true },
            { tag: "one column", two: false, odd: true, page: 6, row: 6, left: false }
        ]
    }
    function test_resetView(data) {
        spreads.setData(pageRows(10, data.two, data.odd))
        singles.setData(pageRows(10, false, true))
        const view = makeView({ isTwoColumns: data.two, isOddSpread: data.odd,
                                pagesModel: data.two ? spreads : singles })
        tryVerify(() => view.rows > 0)
        view.pdfPageNavigator.update(data.page, Qt.point(0, 0), 1)
        compare(view.currentPage, data.page)
        const calls = []
        view.layoutChanged.connect(() => calls.push(view.contentY))
        view.resetView()
        tryVerify(() => calls.length > 0)
        tryVerify(() => view.itemAtCell(Qt.point(0, data.row)) !== null, 5000, "row " + data.row + " is loaded")
        const holder = view.itemAtCell(Qt.point(0, data.row))
        waitForRendering(view)
        const expectedX = data.left ? 0 : Math.min(view.pageHolderWidth / 2, view.contentWidth - view.width)
        compare(view.contentY, Math.min(holder.y, view.contentHeight - view.height))
        compare(view.contentX, Math.max(0, expectedX))
    }

    function test_resetViewWithoutRows() {
        const view = makeView({ pagesModel: empty })
        layoutSpy.target = view
        layoutSpy.clear()
        view.resetView()
        nextTurn()
        compare(layoutSpy.count, 0)
    }

    function test_paginatedTurns() {
        spreads.setData(pageRows(10, true, true))
        const view = makeView({ isTwoColumns: true, pagesModel: spreads })
        nextTurn()
        view.pdfPageNavigator.update(9, Qt.point(0, 0), 1)
        view.verticalScrollingEnabled = false
        verify(view.indexFilter.enabled)
        tryCompare(view, "rows", 1)
        tryCompare(view.indexFilter, "minimumIndex", 4)
        // After the layout the row's first page is the reading position.
        tryCompare(view, "currentPage", 8)
        compare(view.paginatedRow(), 4)
        compare(view.paginatedRowCount(), 5)

        // Past the last row nothing turns.
        view.switchToNextPageIfPossible()
        compare(view.paginatedRow(), 4)
        view.contentY = 100
        view.switchToPreviousPageIfPossible()
        compare(view.paginatedRow(), 3)
        tryCompare(view, "currentPage", 6)
        // The previous turn keeps the content position.
        verify(view.contentY > 0)
        view.switchToNextPageIfPossible()
        compare(view.paginatedRow(), 4)
        compare(view.contentY, 0)
        tryCompare(view, "currentPage", 8)

        ignoreWarning("Incorrect cell Y: -1")
        view.switchToPageAtCellYInPaginatedMode(-1)
        ignoreWarning("Incorrect cell Y: 5")
        view.switchToPageAtCellYInPaginatedMode(5)
        compare(view.paginatedRow(), 4)

        view.showPaginatedRow(0)
        compare(view.paginatedRow(), 0)
        tryCompare(view, "currentPage", 0)
        view.showPaginatedRow(9)
        compare(view.paginatedRow(), 0)

        // Back to scrolling: every row again, the reading page shown.
        view.verticalScrollingEnabled = true
        verify(!view.indexFilter.enabled)
        tryCompare(view, "rows", 5)
        view.switchToNextPageIfPossible()
        compare(view.paginatedRow(), 0)
    }

    // Scrolling, paged, scrolling again: the pages stand across where they
    // stood, whether the view was at the left edge or moved across.
    function test_scrollingAcrossKeptOverPagedMode_data() {
        return [
            { tag: "left edge", renderScale: 1, x: 0 },
            { tag: "moved across", renderScale: 2, x: 150 },
        ]
    }
    function test_scrollingAcrossKeptOverPagedMode(data) {
        const view = makeView({ renderScale: data.renderScale })
        nextTurn()
        tryVerify(() => view.contentWidth > view.width, 2000, "wider than the view")
        view.contentX = data.x
        nextTurn()
        const x = view.contentX
        compare(x, data.x)
        view.verticalScrollingEnabled = false
        tryCompare(view, "rows", 1)
        nextTurn()
        view.verticalScrollingEnabled = true
        tryCompare(view, "rows", 10)
        waitForRendering(view)
        // Once the new layout has placed the reading row.
        wait(200)
        compare(view.contentX, x)
    }

    function test_holdsPosition() {
        const view = makeView()
        view.verticalScrollingEnabled = false
        tryCompare(view, "rows", 1)
        nextTurn()
        view.holdsPosition = true
        view.switchToNextPageIfPossible()
        nextTurn()
        nextTurn()
        compare(view.paginatedRow(), 1)
        compare(view.currentPage, 0)
        view.holdsPosition = false
        tryCompare(view, "currentPage", 1)
    }

    function test_followReadingToRow() {
        const view = makeView({ slidesReadingTurns: true })
        turnSpy.target = view
        turnSpy.clear()
        view.verticalScrollingEnabled = false
        tryCompare(view, "rows", 1)
        nextTurn()
        view.followReadingToRow(1)
        compare(turnSpy.count, 1)
        compare(turnSpy.signalArguments[0][0], 1)
        compare(view.paginatedRow(), 0)
        view.followReadingToRow(2)
        compare(turnSpy.count, 1)
        compare(view.paginatedRow(), 2)
        view.followReadingToRow(1)
        compare(turnSpy.count, 2)
        view.slidesReadingTurns = false
        view.followReadingToRow(3)
        compare(turnSpy.count, 2)
        compare(view.paginatedRow(), 3)
    }

    function test_neighborPages() {
        spreads.setData(pageRows(9, true, true)) // rows [0,1] [2,3] [4,5] [6,7] [8,-1]
        const view = makeView({ isTwoColumns: true, pagesModel: spreads, zoomMode: 0, renderScale: 2 })
        compare(view.neighborPages.length, 0) // scrolled, nothing drawn yet
        view.verticalScrollingEnabled = false
        tryCompare(view, "rows", 1)
        nextTurn()
        compare(view.neighborPages.map(p => p.pageIndex), [2, 3])
        compare(view.neighborPages[0].width, 1224)
        compare(view.neighborPages[0].height, 1584)
        view.showPaginatedRow(4)
        compare(view.neighborPages.map(p => p.pageIndex), [6, 7])
        view.showPaginatedRow(2)
        compare(view.neighborPages.map(p => p.pageIndex), [2, 3, 6, 7])
        view.renderScale = 1
        compare(view.neighborPages[0].width, 612)
        view.docStatus = 4
        compare(view.neighborPages.length, 0)
    }

    function test_turnsDropThePagesDrawnAheadForRowsPassed() {
        // The service's thread never runs here: every render asked for
        // waits in its queue unless it was cancelled.
        const source = "file://" + TestPdf.temporaryPath("turned-through.pdf")
        singles.setData(pageRows(12, false))
        const view = makeView({ pagesModel: singles, zoomMode: 0, renderScale: 1, source: source })
        view.verticalScrollingEnabled = false
        tryCompare(view, "rows", 1)
        nextTurn()
        compare(view.neighborPages.map(p => p.pageIndex), [1])
        compare(PdfStoreStarter.rendersWaiting(PdfStore, source), [1])
        // Turned through quickly: the pages drawn ahead for the rows passed
        // are no longer wanted.
        for (let i = 0; i < 6; ++i)
            view.switchToNextPageIfPossible()
        nextTurn()
        compare(view.paginatedRow(), 6)
        compare(view.neighborPages.map(p => p.pageIndex), [5, 7])
        // The page drawn ahead for the row now shown is still wanted.
        compare(PdfStoreStarter.rendersWaiting(PdfStore, source).sort((a, b) => a - b), [5, 6, 7])
    }

    // Marks the pages of the rows on screen drawn or not, as their images
    // would, and says so as the holders do.
    function markScreenDrawn(view, drawn) {
        for (let row = view.topRow; row <= view.bottomRow; ++row) {
            for (const image of view.itemAtCell(Qt.point(0, row)).images)
                image.status = drawn ? Image.Ready : Image.Loading
        }
        view.pageImagesChanged()
    }

    // Scrolled, the two rows below the screen are drawn ahead once the
    // screen is drawn; a scroll on before the next screen is drawn keeps
    // those still below it on their way (asked for once), and lets go of
    // those it reached or passed, whose renders waiting in the service are
    // dropped unless they are on screen.
    function test_scrollingDrawsTheRowBelowAhead() {
        const source = "file://" + TestPdf.temporaryPath("scrolled-ahead.pdf")
        singles.setData(pageRows(10, false))
        const view = makeView({ pagesModel: singles, zoomMode: 0, renderScale: 1, source: source })
        nextTurn()
        compare(view.topRow, 0)
        compare(view.bottomRow, 0)
        compare(view.neighborPages.length, 0)
        markScreenDrawn(view, true)
        nextTurn()
        compare(view.neighborPages.map(p => p.pageIndex), [1, 2])
        compare(view.neighborPages[0].width, 612)
        compare(view.neighborPages[0].height, 792)
        compare(PdfStoreStarter.rendersWaiting(PdfStore, source).sort((a, b) => a - b), [1, 2])

        // A screen further: page 1 is on screen, its holder asks for it;
        // page 2 stays on its way, not asked for again.
        markScreenDrawn(view, false)
        view.contentY = 600
        nextTurn()
        compare(view.bottomRow, 1)
        compare(view.neighborPages.map(p => p.pageIndex), [2])
        compare(PdfStoreStarter.rendersWaiting(PdfStore, source).sort((a, b) => a - b), [1, 2])
        // Once this screen is drawn the two rows after it are drawn ahead;
        // page 2 still is asked for once.
        markScreenDrawn(view, true)
        nextTurn()
        compare(view.neighborPages.map(p => p.pageIndex), [2, 3])
        compare(PdfStoreStarter.rendersWaiting(PdfStore, source).sort((a, b) => a - b), [1, 2, 3])

        // Far on before that screen is drawn: nothing is drawn ahead, and
        // pages 2 and 3, passed, are dropped.
        markScreenDrawn(view, false)
        view.contentY = 5 * 792
        tryVerify(() => view.topRow === 5)
        nextTurn()
        compare(view.neighborPages.length, 0)
        compare(PdfStoreStarter.rendersWaiting(PdfStore, source), [1])
    }

    // The images drawing the pages ahead, made with the table.
    function aheadImages(view) {
        const children = view.contentItem.children
        const images = []
        for (let i = 0; i < children.length; ++i) {
            if (children[i].objectName === "pageAhead")
                images.push(children[i])
        }
        return images
    }

    // The pages ahead are drawn by a fixed set of images made with the
    // table, none made or destroyed as the view moves on: a page that stays
    // ahead keeps its image, a page new ahead takes one let go of.
    function test_pagesAheadKeepTheirImages() {
        const source = "file://" + TestPdf.temporaryPath("ahead-images.pdf")
        singles.setData(pageRows(10, false))
        const view = makeView({ pagesModel: singles, zoomMode: 0, renderScale: 1, source: source })
        nextTurn()
        const images = aheadImages(view)
        compare(images.length, 4)
        const drawing = page => images.filter(image => image.pageIndex === page)
        markScreenDrawn(view, true)
        nextTurn()
        compare(view.neighborPages.map(p => p.pageIndex), [1, 2])
        compare(drawing(1).length, 1)
        compare(drawing(2).length, 1)
        const second = drawing(2)[0]
        compare(second.width, 612)
        compare(second.height, 792)

        markScreenDrawn(view, false)
        view.contentY = 600
        nextTurn()
        markScreenDrawn(view, true)
        nextTurn()
        compare(view.neighborPages.map(p => p.pageIndex), [2, 3])
        const now = aheadImages(view)
        compare(now.length, 4)
        verify(now.every(image => images.indexOf(image) >= 0))
        compare(drawing(2), [second])
        compare(drawing(1).length, 0)
        compare(drawing(3).length, 1)
        compare(PdfStoreStarter.rendersWaiting(PdfStore, source).sort((a, b) => a - b), [1, 2, 3])
    }

    function test_pagesDrawn() {
        const view = makeView()
        view.verticalScrollingEnabled = false
        tryCompare(view, "rows", 1)
        nextTurn()
        view.switchToNextPageIfPossible()
        // The holder may not have the new row yet; once it has, its image
        // decides.
        let holder = view.itemAtCell(Qt.point(0, 0))
        if (holder && holder.pageIndices[0] !== 1)
            verify(!view.pagesDrawn())
        tryVerify(() => view.itemAtCell(Qt.point(0, 0)) && view.itemAtCell(Qt.point(0, 0)).pageIndices[0] === 1)
        holder = view.itemAtCell(Qt.point(0, 0))
        verify(!view.pagesDrawn())
        holder.pageImageFor(1).status = Image.Ready
        verify(view.pagesDrawn())

        const none = makeView({ pagesModel: empty })
        verify(!none.pagesDrawn())
    }

    function test_delayedJump() {
        const view = makeView({ pagesModel: empty })
        jumpSpy.target = view
        jumpSpy.clear()
        view.pendingRow = 3
        view.pendingLocation = Qt.point(10, 20)
        view.pendingZoom = 1.5
        view.pendingRecorded = false
        empty.setData(pageRows(10, false, true))
        tryCompare(jumpSpy, "count", 1)
        const args = jumpSpy.signalArguments[0]
        compare(args[0], 3)
        compare(args[1], Qt.point(10, 20))
        compare(args[2], 1.5)
        compare(args[3], false)
        compare(view.pendingRow, -1)
        compare(view.pendingLocation, Qt.point(-1, -1))
        compare(view.pendingZoom, -1)
        compare(view.pendingRecorded, true)
        empty.setData(pageRows(4, false, true))
        nextTurn()
        compare(jumpSpy.count, 1)
    }

    function test_pageFilter() {
        const view = makeView()
        compare(view.pageFilter, null)
        view.readingTheme = { name: "night" }
        compare(view.pageFilter.invert, 1)
        compare(view.pageFilter.contrast, 0.9)
        compare(view.pageFilter.brightness, 1.2)
        compare(view.pageFilter.sepia, 0)
        view.readingTheme = { name: "custom-night" }
        compare(view.pageFilter, null)
        view.readingTheme = { name: "sepia" }
        compare(view.pageFilter.sepia, 1)
    }

    function test_resetZoomMode() {
        const view = makeView({ zoomMode: 3 })
        view.relayouts = 0
        view.resetZoomMode()
        compare(view.zoomMode, 0)
        compare(view.relayouts, 1)
    }
}
