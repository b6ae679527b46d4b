import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes
import QtQuick.Window

// The image of one page on its sheet: drawn at the scale of its row,
// asked of the document service (at once from the pages drawn ahead when
// there), its text rectangles asked once the view stands still; the
// reading filter laid over it, and the sharp tiles drawn over it once the
// view stands still with its pages drawn.
//
// Interface: the row and the sheet are handed in; the image's own
// properties (`pagePointSize`, `effectiveScale`, `invertedEffectiveScale`),
// `sendCancelRequest()`.
AsyncPdfPageImage {
    id: pdfPageImage

    // The row holding the page (PdfPageHolder) and the page's sheet of paper
    // (PdfPageSheet).
    required property Item holder
    required property Item sheet

    // The row went to the table's pool: its text rectangles are no longer
    // asked for.
    function stopAskingForRects() {
        rectsOnceStill.stop()
    }

    readonly property size pagePointSize: pageIndex >= 0 && pdfPageImage.holder.tableView
                                          ? pdfPageImage.holder.tableView.pagePointSize(pageIndex) : Qt.size(0, 0)
    readonly property real effectiveScale: {
        const view = pdfPageImage.holder.tableView
        if (!view)
            return 0
        // Besides what the scale function reads itself.
        pdfPageImage.holder.indexFilter ? pdfPageImage.holder.indexFilter.minimumIndex : 0
        view.zoomMode
        const row = pdfPageImage.holder.index
        const scales = row >= 0 && row < view.rows
                       ? view.effectiveRenderScalesForRow(row)
                       : view.effectiveRenderScalesForPages(pdfPageImage.holder._indices)
        const value = scales ? scales[pdfPageImage.sheet.index] : 0
        return isFinite(value) ? value : 0
    }
    readonly property real invertedEffectiveScale: effectiveScale === 0 || !isFinite(effectiveScale)
                                                   ? 1 : 1 / effectiveScale

    function sane(v) { return isFinite(v) && v > 0 ? v : 0 }

    // Cancels this image's own outstanding request.
    function sendCancelRequest() {
        const stamp = timestamp()
        if (stamp > 0) {
            PdfStore.cancelPageRequest(pdfPageImage.holder.tableView.source, pageIndex, stamp)
        } else if (pdfPageImage.holder.tableView.docStatus !== PdfStore.Ready) {
            console.warn("Request timestamp is 0 for page: " + pageIndex)
        }
    }

    x: 0
    y: 0
    width: sane(pagePointSize.width * effectiveScale)
    height: sane(pagePointSize.height * effectiveScale)
    source: pdfPageImage.holder.tableView ? pdfPageImage.holder.tableView.source : ""
    retainWhileLoading: true
    asynchronous: true
    fillMode: Image.PreserveAspectFit
    storeError: false
    paperColor: pdfPageImage.holder.tableView ? pdfPageImage.holder.tableView.pagePaper : "transparent"

    onRequestPage: function (pageNumber, imageSize, timestamp) {
        if (pageNumber <= -1)
            return
        const view = pdfPageImage.holder.tableView
        // A page drawn ahead is shown in the frame that brings
        // it on screen; another is asked for.
        if (PdfStore.hasCachedPage(view.source, pageNumber, imageSize, paperColor))
            renderPage(pageNumber, imageSize, PdfStore.cachedPage(view.source, pageNumber, imageSize, paperColor),
                       timestamp)
        else
            PdfStore.requestPage(view.source, pageNumber, imageSize, timestamp, false, paperColor)
        const tts = pdfPageImage.holder.ttsController
        if (!tts || tts.hasParagraphDataForChapter(pageNumber))
            return
        // A page's sentences cost the service a text call each:
        // while nothing is read aloud the page brings only its
        // text rectangles (highlights and selection use them),
        // and read-aloud asks for the sentences of the pages it
        // reads.
        if (tts.isPlaying())
            PdfStore.requestPageData(view.source, view.languageCode, pageNumber, true)
        else if (!pdfPageImage.holder.textSelectionModel || !pdfPageImage.holder.textSelectionModel.areRectsReadyForPage(pageNumber))
            rectsOnceStill.restart()
    }
    onCancelRequestPage: function (timestamp) {
        if (pageIndex > -1)
            PdfStore.cancelPageRequest(pdfPageImage.holder.tableView.source, pageIndex, timestamp)
    }

    // The page's text rectangles are asked for once the view has
    // stood still a moment with the page on it: loading a page's
    // text costs the service about as much as drawing the page,
    // and the next page's image would wait behind the text of
    // the pages a scroll passes.
    Timer {
        id: rectsOnceStill
        interval: 100
        onTriggered: {
            const view = pdfPageImage.holder.tableView
            const page = pdfPageImage.pageIndex
            if (!view || view.closing || page < 0 || pdfPageImage.pooled)
                return
            if (Date.now() - view.lastMoveTime < interval) {
                restart()
                return
            }
            const model = pdfPageImage.holder.textSelectionModel
            if (!model || !model.areRectsReadyForPage(page))
                PdfStore.requestPageRects(view.source, page)
        }
    }
    onStatusChanged: {
        if (pdfPageImage.holder.tableView)
            pdfPageImage.holder.tableView.pageImagesChanged()
    }
    onPageIndexChanged: storeError = false
    onWidthChanged: {
        const view = pdfPageImage.holder.tableView
        if (!view || !view.isColumnLoaded(0))
            return
        if (width > view.columnWidth(0) || width > view.width)
            view.later(view.updateLayoutInternal)
    }
    Component.onDestruction: {
        try {
            sendCancelRequest()
        } catch (e) {
        }
    }

    Connections {
        target: PdfStore
        function onPageRendered(url, renderedPage, size, img, timestamp) {
            if (renderedPage === pdfPageImage.pageIndex
                    && Utils.areUrlsEqual(url, pdfPageImage.holder.tableView.source))
                pdfPageImage.renderPage(renderedPage, size, img, timestamp)
        }
        function onTileRendered(url, renderedPage, tileId, image) {
            pageTiles.setTile(tileId, image)
        }
        function onError(url, status) {
            if (pdfPageImage.pageIndex >= 0 && Utils.areUrlsEqual(url, pdfPageImage.holder.tableView.source))
                pdfPageImage.storeError = true
        }
    }

    Connections {
        target: pdfPageImage.holder.tableView
        enabled: pdfPageImage.pageIndex >= 0
        function onRenderScaleChanged() {
            const view = pdfPageImage.holder.tableView
            if (view.zoomMode !== 0 || pdfPageImage.sheet.pageIndex < 0)
                return
            pdfPageImage.sourceSize.width = pdfPageImage.pagePointSize.width * view.renderScale
                                            * Screen.devicePixelRatio
            pdfPageImage.sourceSize.height = 0
            pdfPageImage.sheet.resetPinchTransform()
        }
    }

    ShaderEffect {
        id: filterLayer
        readonly property var filter: pdfPageImage.holder.tableView ? pdfPageImage.holder.tableView.pageFilter : null
        function value(key, fallback) {
            return filter && filter[key] !== undefined ? filter[key] : fallback
        }
        anchors.fill: parent
        visible: filter !== null && filter !== undefined
        property var source: pdfPageImage
        property real sepia: value("sepia", 0)
        property real invert: value("invert", 0)
        property real contrast: value("contrast", 1)
        property real brightness: value("brightness", 1)
        fragmentShader: "../resources/shaders/readingfilter.frag.qsb"
    }

    PdfPageTiles {
        id: pageTiles
        anchors.fill: parent
        pageIndex: pdfPageImage.pageIndex
        pooled: pdfPageImage.pooled
        viewport: pdfPageImage.holder.tableView
        // A page scrolled past, or under a view still moving,
        // asks for no tiles: the service draws a band of them at
        // once, and the next page's image would wait for it.
        settleTime: 100
        held: pdfPageImage.holder.tableView !== null && pdfPageImage.holder.tableView.screenDrawn === false
        paperColor: pdfPageImage.sheet.color
        filter: pdfPageImage.holder.tableView && pdfPageImage.holder.tableView.pageFilter ? pdfPageImage.holder.tableView.pageFilter : ({})
        onTileRequested: function (tileId, pageSize, rect) {
            PdfStore.requestTile(pdfPageImage.holder.tableView.source, pageTiles.pageIndex, pageSize, rect, tileId)
        }
        onTilesCancelled: function (tileIds) {
            PdfStore.cancelTiles(pdfPageImage.holder.tableView.source, tileIds)
        }
        Component.onDestruction: clear()
    }
}
