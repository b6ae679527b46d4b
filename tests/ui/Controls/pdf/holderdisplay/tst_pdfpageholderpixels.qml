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
    name: "PdfPageHolderPixels"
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
    }

    function cleanup() {
        view = null
    }

    function colorAt(image, item, x, y) {
        const p = item.mapToItem(testCase, x, y)
        return image.pixel(Math.round(p.x), Math.round(p.y))
    }

    // An area highlight in the page's empty top-left margin, red.
    function addMarginHighlight() {
        const h = paperData.pageSizes[0].height
        highlights.append({ localId: 7, startX: 6, startY: h - 6, endX: 40, endY: h - 40, color: "#ff0000",
                            isAreaHighlight: true, areaImageUrl: "", areaImageWidth: 0, areaImageHeight: 0,
                            chapterIndex: 0, quoteText: "", note: "" })
    }

    // Red laid over the title line: multiplied on a light theme (white
    // paper turns pink, black ink stays black), screened on a dark one
    // (white stays white, black ink turns dark red). The dark theme here has
    // no page filter, so the page under the overlay is the same in both.
    function test_blendMultipliesOnLightScreensOnDark_data() {
        return [
            { tag: "light: multiply", dark: false },
            { tag: "dark: screen", dark: true }
        ]
    }

    function test_blendMultipliesOnLightScreensOnDark(data) {
        const theme = { name: "custom-test", paper: "#ffffff", text: "#000000", link: "#2c7aff",
                        dark: data.dark, followsSystem: false }
        makeView(paperUrl, paperData, { renderScale: 1, readingTheme: theme })
        compare(view.pageFilter, null)
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        tryCompare(paper.pageImage, "status", Image.Ready, 60000)
        tryVerify(() => textModel.areRectsReadyForPage(0), 60000)
        const title = textModel.pageRectsForPage(0).bounds[0]
        const h = paperData.pageSizes[0].height
        highlights.append({ localId: 7, startX: title.x, startY: h - title.y, endX: title.x + 200,
                            endY: h - (title.y + title.height), color: "#ff0000", isAreaHighlight: true,
                            areaImageUrl: "", areaImageWidth: 0, areaImageHeight: 0, chapterIndex: 0,
                            quoteText: "", note: "" })
        waitForRendering(view)
        wait(200)
        const image = grabImage(testCase)
        image.save("screenshots/pdfblend-" + (data.dark ? "dark" : "light") + ".png")
        let pink = 0, darkRed = 0, white = 0, black = 0
        for (let x = 2; x < 198; x += 2) {
            for (let y = 2; y < title.height - 2; y += 2) {
                const c = colorAt(image, paper, title.x + x, title.y + y)
                if (c.r > 0.9 && c.g > 0.4 && c.g < 0.6)
                    ++pink
                else if (c.r > 0.4 && c.r < 0.6 && c.g < 0.1)
                    ++darkRed
                else if (c.r > 0.95 && c.g > 0.95)
                    ++white
                else if (c.r < 0.1 && c.g < 0.1)
                    ++black
            }
        }
        if (data.dark) {
            verify(darkRed > 5 && white > 5 && pink === 0, "screen: " + [pink, darkRed, white, black])
        } else {
            verify(pink > 5 && black > 5 && darkRed === 0 && white === 0, "multiply: " + [pink, darkRed, white, black])
        }
        // Beside the highlight the page is its own.
        const plain = colorAt(image, paper, 10, 10)
        verify(plain.r > 0.95 && plain.g > 0.95, "paper " + plain)
    }

    function test_screenshotShowsThePaper() {
        makeView(paperUrl, paperData, { zoomMode: 3 })
        tryVerify(() => holderAt(0) !== null)
        const paper = paperOf(holderAt(0), 0)
        tryCompare(paper.pageImage, "status", Image.Ready, 60000)
        waitForRendering(view)
        const image = grabImage(testCase)
        image.save("screenshots/pdftable.png")
        // The page fills the width: white paper in the margin, dark ink in
        // the title line.
        const margin = colorAt(image, paper, 10, 10)
        verify(margin.r > 0.95 && margin.g > 0.95 && margin.b > 0.95, "paper " + margin)
        let ink = 0
        const title = textModel.pageRectsForPage(0).bounds
        const s = paper.pageImage.effectiveScale
        for (let x = 0; x < 200; x += 2) {
            const c = colorAt(image, paper, (title[0].x + x) * s, (title[0].y + title[0].height / 2) * s)
            if (c.r < 0.5)
                ++ink
        }
        verify(ink > 5, "ink pixels " + ink)
    }
}
