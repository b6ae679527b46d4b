import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes
import "../pdftablelayout.js" as Layout

// The pages drawn ahead of the reader, never seen: in pages, those of the
// rows either side of the one shown; scrolled, those of the two rows below
// the screen once every page on screen is drawn. Their renders wait in the
// service's store, so a turn or the next screen shows its pages at once. They
// are drawn by a fixed set of images, one for each page that can be ahead
// (two rows of two pages), made once: a page that stays ahead keeps its
// image (and its request), a page new ahead takes an image another page let
// go of. An image made and destroyed for every page ahead cost a scroll more
// than its frames did. It also tells whether every page on screen is drawn.
//
// Interface:
// - `neighborPages` (out): the pages ahead ({ pageIndex, width, height });
// - `screenDrawn` (out), `screenChanged()`: the rows on screen changed, or
//   their images;
// - `pageShown(page)`: whether a page is in a row on screen;
// - `clear()`: nothing ahead (the layout switched).
QtObject {
    id: ahead

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view
    required property var indexFilter
    required property var rowsModel
    // The source of the document, and what its pages are drawn on.
    property url source
    property color paperColor: "transparent"

    // Every rendering input the pages ahead depend on, so that they are
    // worked out again when one changes.
    readonly property var neighborPages: _neighborPages(indexFilter.minimumIndex, pagesAhead, view.zoomMode,
                                                        view.renderScale, view.maxAutoZoomPageWidth, view.height,
                                                        view.isTwoColumns, view.isOddSpread, view.rot90,
                                                        view.verticalScrollingEnabled, view.docStatus,
                                                        view.pagesModel, view.pageSizes)
    // Scrolled: the pages of the row below the screen, once every page on
    // screen is drawn (see updatePagesAhead).
    property var pagesAhead: []
    property bool screenDrawn: false
    readonly property int imagesAhead: 4

    function clear() {
        pagesAhead = []
    }

    function _neighborPages() {
        const v = view
        if (!rowsModel.sourceModel || v.docStatus !== Layout.DocumentReady)
            return []
        if (v.verticalScrollingEnabled)
            return pagesAhead
        return Layout.neighborPages(indexFilter.minimumIndex, v.paginatedRowCount(), v._sourceRowPageIndices,
                                    v.effectiveRenderScalesForPages, v.pagePointSize)
    }

    // Scrolled, the two rows below the screen are drawn ahead once the
    // screen is drawn, so that the next screen finds its page drawn and the
    // one after it on its way (the service draws them while this one is
    // read); a scroll faster than the service draws asks for nothing more
    // ahead. Once the screen has moved on, the pages drawn ahead that it
    // reached or passed are let go (their renders dropped unless they are
    // now on screen).
    function updatePagesAhead() {
        const v = view
        // A table that is closing asks for no page more.
        if (v.closing)
            return
        if (!v.verticalScrollingEnabled || v.docStatus !== Layout.DocumentReady || !rowsModel.sourceModel) {
            if (pagesAhead.length > 0)
                pagesAhead = []
            return
        }
        const next = Layout.pagesAhead(v.bottomRow, v.paginatedRowCount(), v._sourceRowPageIndices,
                                       v.effectiveRenderScalesForPages, v.pagePointSize)
        const same = next.length === pagesAhead.length
                     && next.every((p, i) => p.pageIndex === pagesAhead[i].pageIndex
                                   && p.width === pagesAhead[i].width && p.height === pagesAhead[i].height)
        if (same)
            return
        if (screenDrawn) {
            pagesAhead = next
            return
        }
        // Moved on before the screen is drawn: the pages still below it stay
        // on their way, those now on screen or passed are let go.
        const below = pagesAhead.filter(p => v.getCellYOfPageIndex(p.pageIndex) > v.bottomRow)
        if (below.length !== pagesAhead.length)
            pagesAhead = below
    }

    // Every row on screen shows its pages, drawn.
    function isScreenDrawn() {
        const v = view
        if (v.topRow < 0 || v.bottomRow < v.topRow)
            return false
        for (let row = v.topRow; row <= v.bottomRow; ++row) {
            const holder = v.itemAtCell(Qt.point(0, row))
            const indices = v._rowPageIndices(row)
            if (!holder || !v._sameIndices(holder.pageIndices, indices))
                return false
            for (const page of indices) {
                if (page < 0)
                    continue
                const image = holder.pageImageFor(page)
                if (!image || image.status !== Image.Ready)
                    return false
            }
        }
        return true
    }

    function screenChanged() {
        screenDrawn = isScreenDrawn()
        updatePagesAhead()
    }

    // Whether a page is in a row on screen: its holder asks for it itself.
    function pageShown(page) {
        const v = view
        if (!v.verticalScrollingEnabled)
            return v._sourceRowPageIndices(v.paginatedRow()).indexOf(page) >= 0
        const row = v.getCellYOfPageIndex(page)
        return row >= v.topRow && row <= v.bottomRow && v.topRow >= 0
    }

    function syncNeighborImages() {
        if (view.closing)
            return
        const wanted = neighborPages.slice(0, imagesAhead)
        const same = (image, p) => image.pageIndex === p.pageIndex && image.width === p.width
                                   && image.height === p.height
        const images = []
        for (let i = 0; i < neighborImages.count; ++i) {
            const image = neighborImages.itemAt(i)
            if (image)
                images.push(image)
        }
        const kept = images.map(image => image.pageIndex >= 0 && wanted.some(p => same(image, p)))
        images.forEach((image, i) => {
            if (!kept[i] && image.pageIndex >= 0)
                image.letGo()
        })
        for (const p of wanted) {
            if (images.some((image, i) => kept[i] && same(image, p)))
                continue
            const free = kept.indexOf(false)
            if (free < 0)
                break
            kept[free] = true
            images[free].take(p)
        }
    }

    onNeighborPagesChanged: syncNeighborImages()

    // The images stand among the table's rows, in its content.
    readonly property Repeater images: Repeater {
        id: neighborImages
        parent: ahead.view.contentItem
        model: ahead.imagesAhead
        onItemAdded: ahead.view.later(ahead.syncNeighborImages)
        delegate: AsyncPdfPageImage {
            id: neighborPage
            objectName: "pageAhead"
            pageIndex: -1
            width: 0
            height: 0
            opacity: 0
            source: ahead.source
            asynchronous: true
            paperColor: ahead.paperColor
            onPageIndexChanged: storeError = false

            // Draws `page` ({ pageIndex, width, height }) ahead. A render of
            // it still waiting from before (asked for while it was shown, or
            // ahead by another image) gives way to this one, unless the page
            // is shown and its holder waits for it.
            function take(page) {
                if (!ahead.pageShown(page.pageIndex))
                    PdfStore.cancelPageRequest(ahead.source, page.pageIndex, Date.now())
                width = page.width
                height = page.height
                pageIndex = page.pageIndex
            }

            // Let go with a turn or a scroll: a render still waiting for a
            // page that is neither drawn ahead nor shown any longer is
            // dropped, so that turning or scrolling quickly through a book
            // does not leave the service drawing the pages passed.
            function letGo() {
                dropRequest()
                pageIndex = -1
            }

            function dropRequest() {
                const page = pageIndex
                const stamp = timestamp()
                if (page < 0 || stamp <= 0)
                    return
                if (ahead.neighborPages.some(p => p.pageIndex === page) || ahead.pageShown(page))
                    return
                PdfStore.cancelPageRequest(ahead.source, page, stamp)
            }

            onRequestPage: function (pageNumber, imageSize, timestamp) {
                if (pageNumber > -1)
                    PdfStore.requestPage(ahead.source, pageNumber, imageSize, timestamp, true, paperColor)
            }
            onCancelRequestPage: function (timestamp) {
                PdfStore.cancelPageRequest(ahead.source, neighborPage.pageIndex, timestamp)
            }
            Connections {
                target: PdfStore
                function onPageRendered(url, pageIndex, size, img, timestamp) {
                    if (pageIndex === neighborPage.pageIndex && Utils.areUrlsEqual(url, ahead.source))
                        neighborPage.renderPage(pageIndex, size, img, timestamp)
                }
                function onError(url, status) {
                    if (Utils.areUrlsEqual(url, ahead.source))
                        neighborPage.storeError = true
                }
            }
            Component.onDestruction: {
                try {
                    dropRequest()
                } catch (e) {
                }
            }
        }
    }
}
