import QtQuick
import QtTest
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomTest
import PaperloomPdfTest
import Themes

// What the real page table shows of a page, its whole-page image and its
// sharp tiles put together, against QtPdf's own drawing of the page at the
// scale shown: a timetable written here (an A4 page of small condensed text
// in four columns, down to its foot) and the 14-page paper of the test data,
// at several window sizes and zooms. Once the page has settled every patch of
// it is QtPdf's drawing; while it comes in, every patch is either that or the
// whole-page image scaled, never the two (or two scales) laid one over the
// other, nor a copy put a pixel or two off.
TestCase {
    id: testCase
    name: "PdfPagePictures"
    width: 1375
    height: 790
    visible: true
    when: windowShown

    property url timetableUrl: ""
    property var timetableData: null
    readonly property url paperUrl: Qt.resolvedUrl("../../../../data/pdf/compressed.tracemonkey-pldi-09.pdf")
    property var paperData: null

    PdfPagesModel { id: singles }
    PdfTextSelectionModel { id: textModel }
    ListModel { id: highlights }
    ListModel {
        id: colors
        ListElement { color: "#ffd700" }
    }

    Component { id: navigatorComponent; PdfPageNavigator {} }

    SignalSpy { id: readySpy; target: PdfStore; signalName: "documentReady" }

    Connections {
        target: PdfStore
        function onPageRectsReady(url, pageIndex, selection) {
            if (testCase.view && Utils.areUrlsEqual(url, testCase.view.source))
                textModel.setPageRectsForPage(pageIndex, selection)
        }
    }

    property var view: null

    Component {
        id: viewComponent
        PdfTableView {
            remoteId: 1
            localId: 2
            languageCode: "en"
            rotationNorm: 0
            minScale: 0.1
            maxScale: 8
            firstPagePointSize: pageSizes.length > 0 ? pageSizes[0] : Qt.size(1, 1)
            docStatus: PdfStore.Ready
            textSelectionModel: textModel
            highlightsModel: highlights
            tocModel: null
            highlightColorsModel: colors
            remoteVoicesModel: null
            filteredVoicesModel: null
            hasTtsCapability: false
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
        }, 20000, "document opened")
        for (let i = 0; i < readySpy.count; ++i) {
            if (Utils.areUrlsEqual(readySpy.signalArguments[i][0], url))
                return readySpy.signalArguments[i][1]
        }
        return null
    }

    function initTestCase() {
        verify(PdfStoreStarter.start(PdfStore))
        timetableUrl = TestPdf.writeTimetable(TestPdf.temporaryPath("timetable.pdf"))
        verify(timetableUrl.toString() !== "")
        timetableData = openDocument(timetableUrl)
        compare(timetableData.pageCount, 2)
        paperData = openDocument(paperUrl)
        compare(paperData.pageCount, 14)
    }

    function makeView(url, data, size, props) {
        const list = []
        for (let i = 0; i < data.pageCount; ++i)
            list.push([i])
        singles.setData(list)
        const all = Object.assign({
            source: url,
            width: size.width,
            height: size.height,
            pdfPageNavigator: createTemporaryObject(navigatorComponent, testCase),
            pageCount: data.pageCount,
            pageSizes: data.pageSizes,
            maxPageWidth: data.maxPageWidth,
            maxPageHeight: data.maxPageHeight,
            pagesModel: singles
        }, props)
        const v = createTemporaryObject(viewComponent, testCase, all)
        verify(v)
        view = v
        return v
    }

    function paperOf(holder) {
        for (let i = 0; i < holder.children.length; ++i) {
            const child = holder.children[i]
            if (child.pageImage !== undefined && child.pageIndex >= 0)
                return child
        }
        return null
    }

    function cleanup() {
        view = null
    }

    function describe(answer) {
        return JSON.stringify({ blocks: answer.blocks, exact: answer.exact, preview: answer.preview,
                                blended: answer.blended, shifted: answer.shifted, error: answer.error })
               + " " + answer.worst
    }

    // zoomMode 3 fits the page to the view's width; 0 draws it at
    // renderScale. `fromFoot` scrolls the page's foot into view (where the
    // timetable's times run down to), otherwise its top is shown.
    function test_pageIsQtPdfsDrawing_data() {
        return [
            { tag: "timetable page 2, 1375x790, fit to width, its foot", doc: "timetable", page: 1,
              size: Qt.size(1375, 790), zoomMode: 3, fromFoot: true },
            { tag: "timetable page 2, 1375x790, fit to width, its top", doc: "timetable", page: 1,
              size: Qt.size(1375, 790), zoomMode: 3, fromFoot: false },
            { tag: "timetable page 1, 1000x700, fit to width, its foot", doc: "timetable", page: 0,
              size: Qt.size(1000, 700), zoomMode: 3, fromFoot: true },
            // Just under the whole-page image's cap: the image alone, at its
            // own size, no tiles.
            { tag: "timetable page 2, 1211x760, fit to width, its foot", doc: "timetable", page: 1,
              size: Qt.size(1211, 760), zoomMode: 3, fromFoot: true },
            { tag: "timetable page 2, 1300x760, zoom 1.27, its foot", doc: "timetable", page: 1,
              size: Qt.size(1300, 760), zoomMode: 0, renderScale: 1.27, fromFoot: true },
            { tag: "timetable page 2, 1300x760, zoom 1.44, its foot", doc: "timetable", page: 1,
              size: Qt.size(1300, 760), zoomMode: 0, renderScale: 1.44, fromFoot: true },
            { tag: "timetable page 1, 1375x790, zoom 1.61, its top", doc: "timetable", page: 0,
              size: Qt.size(1375, 790), zoomMode: 0, renderScale: 1.61, fromFoot: false },
            { tag: "timetable page 2, 1375x790, zoom 1.78, its foot", doc: "timetable", page: 1,
              size: Qt.size(1375, 790), zoomMode: 0, renderScale: 1.78, fromFoot: true },
            { tag: "timetable page 2, 1200x760, zoom 2.37, its top", doc: "timetable", page: 1,
              size: Qt.size(1200, 760), zoomMode: 0, renderScale: 2.37, fromFoot: false },
            { tag: "timetable page 1, 900x790, zoom 1", doc: "timetable", page: 0,
              size: Qt.size(900, 790), zoomMode: 0, renderScale: 1, fromFoot: false },
            { tag: "paper page 1, 1375x790, fit to width, its foot", doc: "paper", page: 0,
              size: Qt.size(1375, 790), zoomMode: 3, fromFoot: true },
            { tag: "paper page 2, 1375x790, zoom 1.33, its foot", doc: "paper", page: 1,
              size: Qt.size(1375, 790), zoomMode: 0, renderScale: 1.33, fromFoot: true },
            { tag: "paper page 3, 1280x720, zoom 1.75, its top", doc: "paper", page: 2,
              size: Qt.size(1280, 720), zoomMode: 0, renderScale: 1.75, fromFoot: false }
        ]
    }

    function test_pageIsQtPdfsDrawing(data) {
        const url = data.doc === "paper" ? paperUrl : timetableUrl
        const docData = data.doc === "paper" ? paperData : timetableData
        const props = { zoomMode: data.zoomMode }
        if (data.renderScale !== undefined)
            props.renderScale = data.renderScale
        const v = makeView(url, docData, data.size, props)
        tryVerify(() => v.rows > data.page && v.isColumnLoaded(0), 20000, "the table's rows")
        v.positionViewAtCell(Qt.point(0, data.page), TableView.AlignTop)
        let paper = null
        tryVerify(() => {
            const holder = v.itemAtCell(Qt.point(0, data.page))
            paper = holder ? paperOf(holder) : null
            return paper !== null && paper.pageIndex === data.page && paper.width > 0
        }, 20000, "the page's sheet")
        if (data.fromFoot) {
            const holder = v.itemAtCell(Qt.point(0, data.page))
            v.contentY = Math.max(0, holder.y + holder.height - v.height + 4)
        }

        // The frames while the page comes in: taken as fast as they can be,
        // from the first that shows the page's picture until the page has
        // stood still with every patch QtPdf's.
        const frames = []
        let last = null
        let settledFor = 0
        const deadline = Date.now() + 60000
        while (Date.now() < deadline) {
            wait(20)
            // The row's holder may change as the table lays its rows out.
            const holder = v.itemAtCell(Qt.point(0, data.page))
            paper = holder ? paperOf(holder) : null
            const image = paper ? paper.pageImage : null
            if (!image || image.pageIndex !== data.page || image.status !== Image.Ready) {
                if (PagePicture.verbose)
                    console.log("no page yet:", !!holder, !!paper, image ? image.status : "-")
                continue
            }
            last = PagePicture.compare(image, v, url, data.page, paper.color,
                                       PagePicture.verbose ? "screenshots/frame-" + frames.length : "")
            if (last.error !== undefined) {
                if (PagePicture.verbose)
                    console.log("no frame:", last.error, image.width, image.height, image.x, paper.x)
                continue
            }
            frames.push(last)
            if (PagePicture.verbose) {
                const p = image.mapToItem(null, 0, 0)
                console.log("frame", frames.length, describe(last), "api", GraphicsInfo.api, "at", p.x, p.y,
                            "size", image.width, image.height, "image", image.implicitWidth, image.implicitHeight)
            }
            settledFor = last.exact === last.blocks ? settledFor + 1 : 0
            // The sharp tiles come once the view has stood still a moment;
            // a few frames in a row all QtPdf's is the page settled.
            if (settledFor >= 3 && PdfStoreStarter.rendersWaiting(PdfStore, url).length === 0)
                break
        }
        verify(last !== null && settledFor >= 3,
               "the page settled as QtPdf draws it; last frame: " + (last ? describe(last) : "none"))
        verify(last.blocks > 20, "blocks of ink compared: " + last.blocks)

        // Once more a while later: nothing comes over the settled page.
        wait(300)
        const settled = PagePicture.compare(paper.pageImage, v, url, data.page, paper.color,
                                            "screenshots/pagepictures-" + data.doc + "-" + (data.page + 1))
        compare(settled.exact, settled.blocks, "settled: " + describe(settled))
        compare(settled.shifted, 0, "settled: " + describe(settled))

        // Scrolled by a fraction of a pixel, the settled page is drawn on
        // the pixel grid again, its tiles and its image alike.
        v.contentY += data.fromFoot ? -0.37 : 0.37
        let moved = null
        const movedBy = Date.now() + 20000
        do {
            wait(20)
            moved = PagePicture.compare(paper.pageImage, v, url, data.page, paper.color)
        } while ((moved.error !== undefined || moved.exact !== moved.blocks) && Date.now() < movedBy)
        verify(moved.error === undefined && moved.exact === moved.blocks, "moved by a fraction: " + describe(moved))

        for (let i = 0; i < frames.length; ++i) {
            const frame = frames[i]
            verify(frame.blended === 0 && frame.shifted === 0,
                   "frame " + i + " of " + frames.length + ": " + describe(frame))
        }
    }
}
