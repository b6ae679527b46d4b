import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes
import "pdftablelayout.js" as Layout

// A PDF document as a table of page rows: one page a row, or spreads of two.
// In scrolling mode every row is in the table; in paginated mode an index
// filter lets one source row through. The scales of the pages follow the
// zoom mode; every change that alters the rows' sizes lays the table out
// again, those of one event-loop turn once.
PdfTableViewCpp {
    id: root

    // Given by the reader view.
    required property url source
    required property int remoteId
    required property int localId
    required property string languageCode
    required property real rotationNorm
    required property real minScale
    required property real maxScale
    required property size firstPagePointSize
    required property int docStatus
    required property real maxPageHeight
    required property real maxPageWidth
    required property PdfPageNavigator pdfPageNavigator
    required property var textSelectionModel
    required property var highlightsModel
    required property var tocModel
    required property var highlightColorsModel
    required property var remoteVoicesModel
    required property var filteredVoicesModel
    required property bool hasTtsCapability

    readonly property int currentPage: pdfPageNavigator ? pdfPageNavigator.currentPage : 0
    property real pageRotation: 0
    // The highlight menu, the deletion confirmation and the note popup are
    // the table's own; the page holders reach them through these.
    readonly property alias textHighlightMenuLoader: highlightMenuLoader
    readonly property alias confirmDeleteDialogLoader: confirmDeleteLoader
    readonly property alias noteCreationEditLoader: noteLoader
    readonly property alias selectionBand: selectionBand
    readonly property alias errorDialog: errorDialog
    property int pageCount: 0
    property PdfPagesModel pagesModel: null
    property real renderScale: 1.0
    readonly property real scrollStep: Theme.arrowScrollStep
    property var readingTheme: Theme.readingTheme("white", {})
    property bool turnPagesAutomatically: false
    readonly property var pageFilter: Layout.pageFilter(readingTheme ? readingTheme.name : "")
    property bool isOddSpread: true
    property bool isTwoColumns: false
    property bool verticalScrollingEnabled: true
    property bool holdsPosition: false
    property bool slidesReadingTurns: false
    property int zoomMode
    property bool rot90: rotationNorm === 90 || rotationNorm === 270
    property bool isCursorOverText: false
    property bool debug: false
    property int pendingRow: -1
    property point pendingLocation: Qt.point(0, 0)
    property real pendingZoom: -1
    property bool pendingRecorded: true
    property point jumpLocationMargin: Qt.point(0, 0)
    property point barioPointInCell: Qt.point(0, 0)
    property bool waitingHighlightMenu: false
    property var searchResult: null
    property var pageSizes: []
    readonly property real maxAutoZoomPageWidth: Layout.maxAutoZoomPageWidth(zoomMode, width, isTwoColumns)
    readonly property real pageHolderWidth: Layout.pageHolderWidth(zoomMode, width, maxAutoZoomPageWidth,
                                                                   isTwoColumns, rot90, maxPageWidth,
                                                                   maxPageHeight, renderScale)
    readonly property var neighborPages: _neighborPages(indexFilter.minimumIndex, _pagesAhead, zoomMode, renderScale,
                                                        maxAutoZoomPageWidth, height, isTwoColumns,
                                                        isOddSpread, rot90, verticalScrollingEnabled,
                                                        docStatus, pagesModel, pageSizes)
    // Scrolled: the pages of the row below the screen, once every page on
    // screen is drawn (see _updatePagesAhead).
    property var _pagesAhead: []
    // When the view last moved (Date.now()), and whether every page on
    // screen has its image: the page holders ask for a page's text once the
    // view stands still, and for its tiles once it stands still with its
    // pages drawn, so that no page's image waits behind them.
    property double lastMoveTime: 0
    property bool screenDrawn: false
    // What the page images are drawn on: the paper where no reading filter
    // is laid over the pages, so that they come opaque and are drawn as a
    // plain copy; under a filter, nothing (the paper would be filtered too).
    readonly property color pagePaper: pageFilter ? "transparent" : ThemeScope.color.surface
    onContentXChanged: lastMoveTime = Date.now()
    onContentYChanged: lastMoveTime = Date.now()
    // The document's read-aloud controller: handed to every page holder,
    // told of voice and speed changes, its errors shown in a dialog.
    // One read-aloud controller per open document, living as long as the table.
    readonly property PdfTtsController ttsController: PdfTtsController {
        tableView: root
        localBookId: root.localId
        turnPagesAutomatically: root.turnPagesAutomatically
        hasTtsCapability: root.hasTtsCapability
    }
    readonly property var playerId: ttsController.playerId

    // For the page holders and tests: the filter of paginated mode.
    readonly property alias indexFilter: indexFilter
    readonly property alias rowsModel: sfpml

    signal readingPositionUpdateRequested()
    signal pageImagesChanged()
    signal readingTurnRequested(int row)
    signal goToLocationRequested(int page, point location, real zoom, bool recorded)
    signal highlightCreatedRequested(var highlightData)
    signal highlightUpdateRequested(int localId, var highlightNewPatch)
    signal highlightDeleteRequested(int localId)
    signal highlightTagsEditRequested(int localId)
    signal searchRequested(string text)
    signal voiceNeeded()
    signal areaHighlightRequested(int pageIndex, Item page, rect area)
    signal pageMenuRequested(int pageIndex, Item page, point position)
    signal mousePositionUpdated(point positionInCell, int rowIndex)
    signal selectionBoundsUpdated(int pageIndex, point startPoint, point endPoint)
    signal wordSelectionInitiated(int pageIndex, point positionInContentItem)
    signal rowSelectionInitiated(int pageIndex, point positionInContentItem)

    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    boundsMovement: Flickable.StopAtBounds
    selectionBehavior: TableView.SelectRows
    selectionModel: ItemSelectionModel { model: sfpml }
    rowSpacing: 0
    animate: false
    pixelAligned: true
    clip: true

    ScrollBar.horizontal: ScrollBar {}
    ScrollBar.vertical: ScrollBar {
        id: vscroll
        // The user pressed the bar since it was last inactive.
        property bool didUserTouchIndicator: false
    }

    LoggingCategory {
        id: multiPageViewLog
        name: "pdf.multipageview"
    }

    model: SortFilterProxyModel {
        id: sfpml
        sourceModel: root.pagesModel
        dynamicSortFilter: true
        delayed: false
        filters: [
            IndexFilter {
                id: indexFilter
                enabled: false
                minimumIndex: 0
                maximumIndex: minimumIndex
            }
        ]
        onSourceModelChanged: root.resetView()
    }

    columnWidthProvider: function (column) {
        return Layout.columnWidth(root.docStatus, root.pageHolderWidth, vscroll.width, root.zoomMode)
    }

    rowHeightProvider: function (row) {
        return Layout.rowHeight(root._rowPageIndices(row), root.zoomMode, root.maxAutoZoomPageWidth, root.height,
                                root.renderScale, root.isTwoColumns, root.rot90, root.pagePointSize)
    }

    onZoomModeChanged: updateLayoutInternal()
    onRot90Changed: Qt.callLater(updateLayoutInternal)
    onWidthChanged: Qt.callLater(updateLayoutInternal)
    onHeightChanged: Qt.callLater(updateLayoutInternal)
    onMaxAutoZoomPageWidthChanged: {
        if (Layout.isFitted(zoomMode))
            Qt.callLater(updateLayoutInternal)
    }

    Connections {
        target: indexFilter
        function onMinimumIndexChanged() {
            // A call of its own each turn: the new row's sizes depend on its pages.
            if (root.zoomMode !== Layout.ZoomOff)
                Qt.callLater(() => root.updateLayoutInternal())
        }
    }

    // Where the scrolled pages stood across, kept while the pages are turned
    // so that scrolling again finds them where they were.
    property real _scrolledContentX: 0

    onVerticalScrollingEnabledChanged: {
        _pagesAhead = []
        if (verticalScrollingEnabled) {
            indexFilter.enabled = false
            resetView(_scrolledContentX)
        } else {
            _scrolledContentX = contentX
            const row = getCellYOfPageIndex(currentPage)
            indexFilter.enabled = true
            Qt.callLater(() => root.switchToPageAtCellYInPaginatedMode(row))
        }
    }

    onHoldsPositionChanged: {
        if (!holdsPosition && !verticalScrollingEnabled)
            updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }

    onRowsChanged: {
        if (rows > 0 && pendingRow >= 0) {
            console.info(multiPageViewLog, "initiating delayed jump to page", pendingRow, "loc", pendingLocation,
                         "zoom", pendingZoom)
            const page = pendingRow, zoom = pendingZoom, recorded = pendingRecorded
            const location = Qt.point(pendingLocation.x, pendingLocation.y)
            pendingRow = -1
            pendingLocation = Qt.point(-1, -1)
            pendingZoom = -1
            pendingRecorded = true
            goToLocationRequested(page, location, zoom, recorded)
        }
    }

    // --- Rows, scales and sizes ----------------------------------------------

    function _rowPageIndices(row) {
        if (row < 0 || row >= sfpml.count)
            return []
        const indices = sfpml.get(row, "pageIndices")
        return indices ? indices : []
    }

    function _sourceRowPageIndices(row) {
        const model = sfpml.sourceModel
        if (!model || row < 0 || row >= model.rowCount())
            return []
        const indices = model.data(model.index(row, 0), PdfPagesModel.PageIndices)
        return indices ? indices : []
    }

    function _sameIndices(a, b) {
        if (!a || !b || a.length !== b.length)
            return false
        for (let i = 0; i < a.length; ++i) {
            if (a[i] !== b[i])
                return false
        }
        return true
    }

    function effectiveRenderScalesForPages(pageIndices) {
        return Layout.effectiveRenderScalesForPages(pageIndices, zoomMode, maxAutoZoomPageWidth, height, renderScale,
                                                    pagePointSize)
    }

    function effectiveRenderScalesForRow(row) {
        if (sfpml.count <= row || row < 0) {
            console.warn("requested row out of model bounds: " + row + " vs " + sfpml.count)
            return [renderScale, renderScale]
        }
        return effectiveRenderScalesForPages(_rowPageIndices(row))
    }

    function pagePointSize(row) {
        if (row < 0)
            return Qt.size(0, 0)
        if (!pageSizes || row >= pageSizes.length) {
            console.warn("requesting page is greater than page count: row: " + row
                         + "    tableView.pageSizes.length: " + (pageSizes ? pageSizes.length : 0))
            return Qt.size(-1, -1)
        }
        return pageSizes[row]
    }

    function getCellYOfPageIndex(pageIndex) {
        return Layout.rowOfPage(pageIndex, pageCount, isTwoColumns, isOddSpread)
    }

    // The page at a content position, asked of the row's holder; without a
    // holder an estimate from the row.
    function getPageIndexAtCell(cell, x, y) {
        const holder = itemAtCell(cell)
        if (holder && typeof holder.getPageIndexAtPosition === "function") {
            const page = holder.getPageIndexAtPosition(contentItem.mapToItem(holder, x, y))
            if (page >= 0)
                return page
            // Beside or below the pages of a spread: the row's first page,
            // not the document's, so a position read there stays in the row.
            const indices = holder.pageIndices || []
            for (const entry of indices) {
                if (entry >= 0)
                    return entry
            }
            return 0
        }
        return isTwoColumns ? 2 * cell.y : cell.y
    }

    function getPageIndexAtCoordinate(x, y) {
        return getPageIndexAtCell(cellAtPosition(Qt.point(x, y)), x, y)
    }

    // The pages drawn ahead: in pages, those of the rows either side of the
    // one shown; scrolled, those of the row below the screen.
    function _neighborPages() {
        if (!sfpml.sourceModel || docStatus !== Layout.DocumentReady)
            return []
        if (verticalScrollingEnabled)
            return _pagesAhead
        return Layout.neighborPages(indexFilter.minimumIndex, paginatedRowCount(), _sourceRowPageIndices,
                                    effectiveRenderScalesForPages, pagePointSize)
    }

    // Scrolled, the two rows below the screen are drawn ahead once the
    // screen is drawn, so that the next screen finds its page drawn and the
    // one after it on its way (the service draws them while this one is
    // read); a scroll faster than the service draws asks for nothing more
    // ahead. Once the screen has moved on, the pages drawn ahead that it
    // reached or passed are let go (their renders dropped unless they are
    // now on screen).
    function _updatePagesAhead() {
        if (!verticalScrollingEnabled || docStatus !== Layout.DocumentReady || !sfpml.sourceModel) {
            if (_pagesAhead.length > 0)
                _pagesAhead = []
            return
        }
        const next = Layout.pagesAhead(bottomRow, paginatedRowCount(), _sourceRowPageIndices,
                                       effectiveRenderScalesForPages, pagePointSize)
        const same = next.length === _pagesAhead.length
                     && next.every((p, i) => p.pageIndex === _pagesAhead[i].pageIndex
                                   && p.width === _pagesAhead[i].width && p.height === _pagesAhead[i].height)
        if (same)
            return
        if (screenDrawn) {
            _pagesAhead = next
            return
        }
        // Moved on before the screen is drawn: the pages still below it stay
        // on their way, those now on screen or passed are let go.
        const below = _pagesAhead.filter(p => getCellYOfPageIndex(p.pageIndex) > bottomRow)
        if (below.length !== _pagesAhead.length)
            _pagesAhead = below
    }

    // Every row on screen shows its pages, drawn.
    function _screenDrawn() {
        if (topRow < 0 || bottomRow < topRow)
            return false
        for (let row = topRow; row <= bottomRow; ++row) {
            const holder = itemAtCell(Qt.point(0, row))
            const indices = _rowPageIndices(row)
            if (!holder || !_sameIndices(holder.pageIndices, indices))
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

    function _screenChanged() {
        screenDrawn = _screenDrawn()
        _updatePagesAhead()
    }

    onPageImagesChanged: Qt.callLater(_screenChanged)
    onBottomRowChanged: Qt.callLater(_screenChanged)
    onTopRowChanged: Qt.callLater(_screenChanged)

    // Whether a page is in a row on screen: its holder asks for it itself.
    function _pageShown(page) {
        if (!verticalScrollingEnabled)
            return _sourceRowPageIndices(paginatedRow()).indexOf(page) >= 0
        const row = getCellYOfPageIndex(page)
        return row >= topRow && row <= bottomRow && topRow >= 0
    }

    // --- Layout --------------------------------------------------------------

    function updateLayoutInternal() {
        forceLayout()
        zoomingCompleted = true
    }

    function resetZoomMode() {
        zoomMode = Layout.ZoomOff
    }

    // After the next layout, reports the page at the top-left of the row on
    // screen (paginated mode) unless a finger holds the position.
    function updateCurrentPositionInPdfNavigatorAfterLayoutChange() {
        const handler = function () {
            root.layoutChanged.disconnect(handler)
            if (root.holdsPosition)
                return
            const page = root.getPageIndexAtCell(Qt.point(0, 0), root.contentX, root.contentY)
            root.pdfPageNavigator.update(page, Qt.point(0, 0), root.renderScale)
        }
        layoutChanged.connect(handler)
        Qt.callLater(() => root.forceLayout())
    }

    // With `contentXAfter`, the view then stands at that x (within its
    // bounds): the column is wider than the view by the scroll bar, and
    // Contain alone would move it across.
    function forceViewAtCellAndOffset(cell, offset, rectPx, contentXAfter) {
        positionViewAtCell(Qt.point(0, 0), TableView.Contain)
        const handler = function () {
            root.layoutChanged.disconnect(handler)
            if (rectPx !== undefined)
                root.positionViewAtCell(cell, TableView.Contain, offset, rectPx)
            else
                root.positionViewAtCell(cell, TableView.Contain, offset)
            if (contentXAfter !== undefined)
                root.contentX = Math.max(0, Math.min(contentXAfter, root.contentWidth - root.width))
        }
        layoutChanged.connect(handler)
        Qt.callLater(() => root.forceLayout())
    }

    // A turn in the scrolled layout: the row comes with its top at the
    // view's top (as far as the content goes) and its left edge at the
    // view's left, as a turned page shows from its start.
    function showRowFromTop(row) {
        const handler = function () {
            root.layoutChanged.disconnect(handler)
            root.positionViewAtCell(Qt.point(0, row), TableView.AlignLeft | TableView.AlignTop)
        }
        layoutChanged.connect(handler)
        Qt.callLater(() => root.forceLayout())
    }

    function resetView(contentXAfter) {
        if (rows <= 0)
            return
        const row = getCellYOfPageIndex(currentPage)
        const onLeft = Layout.isPageOnLeft(currentPage, isTwoColumns, isOddSpread)
        if (verticalScrollingEnabled) {
            forceViewAtCellAndOffset(Qt.point(0, row), onLeft ? Qt.point(0, 0) : Qt.point(pageHolderWidth / 2, 0),
                                     undefined, contentXAfter)
        } else {
            Qt.callLater(() => root.switchToPageAtCellYInPaginatedMode(row))
        }
    }

    // --- Paginated mode ------------------------------------------------------

    function paginatedRow() {
        return indexFilter.minimumIndex
    }

    function paginatedRowCount() {
        return sfpml.sourceModel ? sfpml.sourceModel.rowCount() : 0
    }

    function switchToNextPageIfPossible() {
        if (!indexFilter.enabled || indexFilter.minimumIndex >= paginatedRowCount() - 1)
            return
        indexFilter.minimumIndex = indexFilter.minimumIndex + 1
        positionViewAtCell(Qt.point(0, 0), TableView.AlignTop | TableView.AlignLeft)
        updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }

    function switchToPreviousPageIfPossible() {
        if (!indexFilter.enabled || indexFilter.minimumIndex <= 0)
            return
        indexFilter.minimumIndex = indexFilter.minimumIndex - 1
        updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }

    function switchToPageAtCellYInPaginatedMode(minIndex) {
        if (minIndex < 0 || minIndex >= paginatedRowCount()) {
            console.warn("Incorrect cell Y: " + minIndex)
            return
        }
        indexFilter.minimumIndex = minIndex
        Qt.callLater(() => root.updateCurrentPositionInPdfNavigatorAfterLayoutChange())
    }

    function showPaginatedRow(row) {
        if (!indexFilter.enabled || row < 0 || row > paginatedRowCount() - 1)
            return
        indexFilter.minimumIndex = row
        positionViewAtCell(Qt.point(0, 0), TableView.AlignTop | TableView.AlignLeft)
        updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }

    function followReadingToRow(row) {
        const onScreen = paginatedRow()
        if (slidesReadingTurns && (row === onScreen - 1 || row === onScreen + 1))
            readingTurnRequested(row)
        else
            switchToPageAtCellYInPaginatedMode(row)
    }

    // Whether the row on screen has been drawn: the holder at cell (0, 0)
    // shows table row 0's pages and each of its page images is ready.
    function pagesDrawn() {
        if (rows <= 0)
            return false
        const holder = itemAtCell(Qt.point(0, 0))
        if (!holder)
            return false
        const indices = _rowPageIndices(0)
        if (!_sameIndices(holder.pageIndices, indices))
            return false
        for (const page of indices) {
            if (page < 0)
                continue
            const image = holder.pageImageFor(page)
            if (!image || image.status !== Image.Ready)
                return false
        }
        return true
    }

    // --- Pages, positions and coordinates -------------------------------------

    // The page under a point of the view, with that point in the page image;
    // null beside the pages.
    function pageAt(position) {
        const c = mapToItem(contentItem, position.x, position.y)
        const holder = itemAtCell(cellAtPosition(Qt.point(c.x, c.y)))
        if (!holder || typeof holder.getPageIndexAtPosition !== "function")
            return null
        const pageIndex = holder.getPageIndexAtPosition(contentItem.mapToItem(holder, c.x, c.y))
        if (pageIndex < 0)
            return null
        const page = holder.pageImageFor(pageIndex)
        if (!page)
            return null
        const p = mapToItem(page, position.x, position.y)
        if (p.x < 0 || p.y < 0 || p.x > page.width || p.y > page.height)
            return null
        return { "pageIndex": pageIndex, "page": page, "position": p }
    }

    // Follows the pointer: its place in its row anchors the next zoom, the
    // row's pages say whether it is over text, and the cursor shows it.
    function updateMousePositionInCellAndPdfPage(positionInContentItem) {
        const v = contentItem.mapToItem(root, positionInContentItem.x, positionInContentItem.y)
        const cell = cellAtPosition(Qt.point(positionInContentItem.x, positionInContentItem.y))
        const holder = itemAtCell(cell)
        if (!holder)
            return
        const inCell = mapToItem(holder, v.x, v.y)
        if (zoomingCompleted && holder.width > 0 && holder.height > 0)
            barioPointInCell = Qt.point(inCell.x / holder.width, inCell.y / holder.height)
        mousePositionUpdated(inCell, cell.y)
        if (!dragging && !pointHandler.isLeftButtonPressed) {
            if (isCursorOverText)
                Utils.setCursorShape(root, Qt.IBeamCursor)
            else
                Utils.unsetCursorShape(root)
        }
    }

    // Zooms to `newScale` keeping the row point last tracked under the
    // pointer at the view position of `originPoint`.
    function scaleContentsAroundPoint(originPoint, newScale) {
        const v = contentItem.mapToItem(root, originPoint.x, originPoint.y)
        const cell = cellAtPosition(Qt.point(originPoint.x, originPoint.y))
        if (!itemAtCell(cell)) {
            console.warn("No Current Page")
            return
        }
        renderScale = newScale
        resetZoomMode()
        forceLayout()
        const holder = itemAtCell(cell)
        const w = holder ? holder.width : 0
        const h = holder ? holder.height : 0
        zoomingCompleted = false
        animate = false
        positionViewAtCell(cell, TableView.AlignLeft | TableView.AlignTop,
                           Qt.point(w * barioPointInCell.x - v.x, h * barioPointInCell.y - v.y))
        Qt.callLater(updateLayoutInternal)
    }

    function _placeAt(x, y) {
        const cell = cellAtPosition(Qt.point(x, y))
        const holder = itemAtCell(cell)
        const page = getPageIndexAtCoordinate(x, y)
        if (!holder)
            return { "found": false, "page": page, "location": Qt.point(0, 0) }
        const scales = cell.y >= 0 && cell.y < rows ? effectiveRenderScalesForRow(cell.y) : [renderScale, renderScale]
        let scale = scales[0]
        if (!scale)
            scale = scales[1]
        if (!scale)
            scale = renderScale
        return {
            "found": true,
            "page": page,
            "location": Qt.point((x - holder.x + jumpLocationMargin.x) / scale,
                                 (y - holder.y + jumpLocationMargin.y) / scale)
        }
    }

    // Tells the navigator the page and place at the visible top-left.
    function updateCurrentPosition() {
        returnToBounds()
        const place = _placeAt(contentX, contentY)
        if (!place.found || !pdfPageNavigator)
            return
        pdfPageNavigator.update(place.page, place.location, renderScale)
    }

    // The keys' moves: the reader moved, so the place is kept as after a
    // turn of the wheel.
    function jumpBackByHeight() {
        contentY = Math.max(0, contentY - height)
        updateCurrentPosition()
        readingPositionUpdateRequested()
    }

    function jumpForwardByHeight() {
        contentY = Math.min(contentHeight - height, contentY + height)
        updateCurrentPosition()
        readingPositionUpdateRequested()
    }

    function stepBy(dx, dy) {
        if (dx !== 0)
            contentX = Math.max(0, Math.min(contentWidth - width, contentX + dx * scrollStep))
        if (dy !== 0)
            contentY = Math.max(0, Math.min(contentHeight - height, contentY + dy * scrollStep))
        updateCurrentPosition()
        readingPositionUpdateRequested()
    }

    NumberAnimation {
        id: wheelGlide
        target: root
        property: "contentY"
        duration: 300
        easing.type: Easing.OutExpo
        onRunningChanged: {
            if (!running)
                root.updateCurrentPosition()
        }
    }

    Timer {
        id: autoScrollTimer
        interval: 16
        repeat: true
        running: viewDragHandler.autoScrolling
        onTriggered: {
            const speed = viewDragHandler.scrollSpeed
            if ((root.atYEnd && speed > 0) || (root.atYBeginning && speed < 0))
                return
            root.contentY += speed
            viewDragHandler.postUpdateSelectionBand()
        }
    }

    // The pages drawn ahead (the rows either side of the one on screen in
    // pages, the rows below the screen scrolled), never seen: their renders
    // wait in the service's store, so a turn or the next screen shows its
    // pages at once. They are drawn by a fixed set of images, one for each
    // page that can be ahead (two rows of two pages), made once: a page
    // that stays ahead keeps its image (and its request), a page new ahead
    // takes an image another page let go of. An image made and destroyed
    // for every page ahead cost a scroll more than its frames did.
    readonly property int _imagesAhead: 4

    function _syncNeighborImages() {
        const wanted = neighborPages.slice(0, _imagesAhead)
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

    onNeighborPagesChanged: _syncNeighborImages()

    Repeater {
        id: neighborImages
        model: root._imagesAhead
        onItemAdded: Qt.callLater(root._syncNeighborImages)
        delegate: AsyncPdfPageImage {
            id: neighborPage
            objectName: "pageAhead"
            pageIndex: -1
            width: 0
            height: 0
            opacity: 0
            source: root.source
            asynchronous: true
            paperColor: root.pagePaper
            onPageIndexChanged: storeError = false

            // Draws `page` ({ pageIndex, width, height }) ahead. A render of
            // it still waiting from before (asked for while it was shown, or
            // ahead by another image) gives way to this one, unless the page
            // is shown and its holder waits for it.
            function take(page) {
                if (!root._pageShown(page.pageIndex))
                    PdfStore.cancelPageRequest(root.source, page.pageIndex, Date.now())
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
                if (root.neighborPages.some(p => p.pageIndex === page) || root._pageShown(page))
                    return
                PdfStore.cancelPageRequest(root.source, page, stamp)
            }

            onRequestPage: function (pageNumber, imageSize, timestamp) {
                if (pageNumber > -1)
                    PdfStore.requestPage(root.source, pageNumber, imageSize, timestamp, true, paperColor)
            }
            onCancelRequestPage: function (timestamp) {
                PdfStore.cancelPageRequest(root.source, neighborPage.pageIndex, timestamp)
            }
            Connections {
                target: PdfStore
                function onPageRendered(url, pageIndex, size, img, timestamp) {
                    if (pageIndex === neighborPage.pageIndex && Utils.areUrlsEqual(url, root.source))
                        neighborPage.renderPage(pageIndex, size, img, timestamp)
                }
                function onError(url, status) {
                    if (Utils.areUrlsEqual(url, root.source))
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

    // --- Rows -------------------------------------------------------------------

    delegate: PdfPageHolder {
        id: holder
        tableView: root
        indexFilter: root.indexFilter
        selectionBand: root.selectionBand
        ttsController: root.ttsController
        textSelectionModel: root.textSelectionModel

        onNoteEditRequested: function (options) {
            noteLoader.highlightColor = options.highlightColor
            noteLoader.quoteText = options.quoteText
            noteLoader.quoteImageUrl = options.quoteImageUrl
            noteLoader.quoteImageWidth = options.quoteImageWidth
            noteLoader.quoteImageHeight = options.quoteImageHeight
            noteLoader.note = options.note
            noteLoader.localId = String(options.localId)
            noteLoader.active = options.active
        }

        TableView.onPooled: {
            const indices = holder.pageIndices || []
            for (const page of indices) {
                if (page === -1 || page === undefined)
                    continue
                if (holder.textSelectionModel)
                    holder.textSelectionModel.clearSelectionForPageIndex(page)
                if (holder.ttsController)
                    holder.ttsController.clearParagraphsForChapterIndex(page)
            }
            holder.inPool = true
            holder.pooled()
        }
        TableView.onReused: {
            holder.inPool = false
            holder.reused()
        }
    }

    // --- Selection band and input -------------------------------------------------

    SelectionBand {
        id: selectionBand
        z: 2
        x: Math.min(startPointInContentItem.x, endPointInContentItem.x)
        y: Math.min(startPointInContentItem.y, endPointInContentItem.y)
        width: Math.abs(endPointInContentItem.x - startPointInContentItem.x)
        height: Math.abs(endPointInContentItem.y - startPointInContentItem.y)
    }

    HoverHandler {
        id: hoverHandler
        parent: root.contentItem
        enabled: !pointHandler.isLeftButtonPressed
        onPointChanged: root.updateMousePositionInCellAndPdfPage(point.position)
    }

    DragHandler {
        id: viewDragHandler
        parent: root.contentItem
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.Stylus
        acceptedButtons: Qt.LeftButton
        enabled: (pointHandler.isLeftButtonPressed && !pointHandler.pressedOnMenu && root.isCursorOverText) || active

        property bool autoScrolling: false
        property real scrollSpeed: 0
        property bool postponeSelectionUpdate: false

        readonly property real edge: 10
        readonly property real maxSpeed: 30

        onCentroidChanged: {
            const viewY = root.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y).y
            if (active) {
                if (viewY < edge) {
                    autoScrolling = true
                    scrollSpeed = -Math.min(maxSpeed, (edge - viewY) / 2)
                } else if (viewY > root.height - edge) {
                    autoScrolling = true
                    scrollSpeed = Math.min(maxSpeed, (viewY - (root.height - edge)) / 2)
                } else {
                    autoScrolling = false
                }
            }
            postUpdateSelectionBand()
        }
        onActiveChanged: {
            if (!active)
                autoScrolling = false
        }

        function postUpdateSelectionBand() {
            if (root.zoomingCompleted) {
                postponeSelectionUpdate = false
                doUpdateSelectionBand()
            } else {
                postponeSelectionUpdate = true
            }
        }

        // The band's end follows the pointer, where it is in the content now
        // (the content moves under a held pointer while auto-scrolling).
        function doUpdateSelectionBand() {
            if ((centroid.pressedButtons & Qt.LeftButton) === Qt.LeftButton) {
                const p = root.contentItem.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                const end = selectionBand.endPointInContentItem
                if (Math.abs(end.x - p.x) < 0.1 && Math.abs(end.y - p.y) < 0.1)
                    return
                selectionBand.endPointInContentItem = Qt.point(p.x, p.y)
                root.updateMousePositionInCellAndPdfPage(Qt.point(p.x, p.y))
            }
            root.selectionBoundsUpdated(selectionBand.startPageIdx, selectionBand.startPointInContentItem,
                                        selectionBand.endPointInContentItem)
        }
    }

    Connections {
        id: tableViewConnections
        target: root
        function onZoomingCompletedChanged() {
            if (root.zoomingCompleted && viewDragHandler.postponeSelectionUpdate) {
                viewDragHandler.postponeSelectionUpdate = false
                viewDragHandler.doUpdateSelectionBand()
            }
        }
    }

    PointHandler {
        id: pointHandler
        parent: root.contentItem
        acceptedButtons: Qt.LeftButton
        readonly property bool isLeftButtonPressed: (point.pressedButtons & Qt.LeftButton) === Qt.LeftButton
        property bool isLeftButtonPressedOutsideText: false
        property bool pressedOnMenu: false

        cursorShape: viewDragHandler.active ? Qt.IBeamCursor
                     : (root.dragging || isLeftButtonPressedOutsideText) ? Qt.ClosedHandCursor : undefined
        onCursorShapeChanged: Utils.setCursorShape(root, cursorShape)

        onIsLeftButtonPressedChanged: {
            if (isLeftButtonPressed)
                root._leftPressed(point.pressPosition, point.position)
            else
                root._leftReleased()
        }
    }

    // Whether a point of the content lies on the open highlight menu: a
    // press there belongs to the menu (a colour being picked), not to a new
    // selection, which would drop the one the menu is for.
    function _onHighlightMenu(positionInContentItem) {
        const menu = highlightMenuLoader.item
        if (!highlightMenuLoader.active || !menu || !menu.visible)
            return false
        const p = contentItem.mapToItem(root, positionInContentItem.x, positionInContentItem.y)
        return p.x >= menu.x && p.x < menu.x + menu.width && p.y >= menu.y && p.y < menu.y + menu.height
    }

    function _leftPressed(pressPosition, position) {
        pointHandler.pressedOnMenu = _onHighlightMenu(pressPosition)
        if (pointHandler.pressedOnMenu)
            return
        pointHandler.isLeftButtonPressedOutsideText = !isCursorOverText
        waitingHighlightMenu = false
        if (textSelectionModel)
            textSelectionModel.clearSelection()
        if (!isCursorOverText)
            return
        const pressedDelegate = itemAtCell(cellAtPosition(pressPosition))
        const currentDelegate = itemAtCell(cellAtPosition(position))
        if (!pressedDelegate || !currentDelegate) {
            console.warn("No current or pressed delegate found for selection band")
            return
        }
        const a = pressedDelegate.getPageIndexAtPosition(contentItem.mapToItem(pressedDelegate, pressPosition.x,
                                                                                pressPosition.y))
        const b = currentDelegate.getPageIndexAtPosition(contentItem.mapToItem(currentDelegate, position.x, position.y))
        selectionBand.startPageIdx = Math.min(a, b)
        selectionBand.endPageIdx = Math.max(a, b)
        selectionBand.startTaken = false
        selectionBand.startPointInContentItem = Qt.point(position.x, position.y)
    }

    function _leftReleased() {
        if (pointHandler.pressedOnMenu) {
            pointHandler.pressedOnMenu = false
            return
        }
        pointHandler.isLeftButtonPressedOutsideText = false
        if (textSelectionModel && textSelectionModel.hasAnyTextSelection()) {
            highlightMenuLoader.requestMenuForNewHighlight()
            selectionBand.startPointInPageCoord = Qt.point(0, 0)
            selectionBand.endPointInPageCoord = Qt.point(0, 0)
            selectionBand.startPointInContentItem = Qt.point(0, 0)
            selectionBand.endPointInContentItem = Qt.point(0, 0)
        } else {
            waitingHighlightMenu = true
        }
        selectionBand.startTaken = false
    }

    TapHandler {
        parent: root.contentItem
        acceptedButtons: Qt.RightButton
        onTapped: function (eventPoint) {
            const p = root.contentItem.mapToItem(root, eventPoint.position.x, eventPoint.position.y)
            const found = root.pageAt(p)
            if (found)
                root.pageMenuRequested(found.pageIndex, found.page, found.position)
        }
    }

    TapHandler {
        id: wordOrRowSeletion
        parent: root.contentItem
        acceptedButtons: Qt.LeftButton
        onTapped: function (eventPoint) {
            const p = eventPoint.position
            if (tapCount === 2)
                root.wordSelectionInitiated(root.getPageIndexAtCoordinate(p.x, p.y), Qt.point(p.x, p.y))
            else if (tapCount === 3)
                root.rowSelectionInitiated(root.getPageIndexAtCoordinate(p.x, p.y), Qt.point(p.x, p.y))
        }
    }

    WheelHandler {
        id: wheelHandler
        parent: root.contentItem
        orientation: Qt.Vertical
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: function (event) {
            event.accepted = true
            root.readingPositionUpdateRequested()
            root.handleWheel(event.modifiers, event.angleDelta, event.pixelDelta,
                             Qt.point(event.x, event.y))
        }
    }

    // One wheel event: Ctrl zooms about the pointer (content position),
    // pixels scroll at once, notches glide.
    function handleWheel(modifiers, angleDelta, pixelDelta, position) {
        if (modifiers & Qt.ControlModifier) {
            scaleContentsAroundPoint(position, renderScale * Math.exp(angleDelta.y / 1000))
            return
        }
        if (pixelDelta.y !== 0) {
            wheelGlide.stop()
            if (!(contentY <= 0 && pixelDelta.y > 0)) {
                contentY -= pixelDelta.y
                updateCurrentPosition()
            }
            return
        }
        if (angleDelta.y !== 0) {
            const step = angleDelta.y / 120 * Qt.styleHints.wheelScrollLines * 24
            const from = wheelGlide.running ? wheelGlide.to : contentY
            wheelGlide.to = Math.max(0, Math.min(contentHeight - height, from - step))
            wheelGlide.restart()
        }
    }

    // Where the scroll bar left the view: a step in the history when the user
    // let go of it, an update of the place when the view came to rest.
    Connections {
        target: vscroll
        function onPressedChanged() {
            if (vscroll.pressed) {
                vscroll.didUserTouchIndicator = true
                return
            }
            const place = root._placeAt(root.contentX, root.contentY)
            if (root.pdfPageNavigator) {
                if (place.page !== root.pdfPageNavigator.currentPage)
                    root.pdfPageNavigator.jump(place.page, place.location, root.renderScale)
                else
                    root.pdfPageNavigator.update(place.page, place.location, root.renderScale)
            }
            root.readingPositionUpdateRequested()
        }
        function onActiveChanged() {
            if (vscroll.active)
                return
            if (vscroll.didUserTouchIndicator) {
                vscroll.didUserTouchIndicator = false
                return
            }
            const place = root._placeAt(root.contentX, root.contentY)
            if (root.pdfPageNavigator)
                root.pdfPageNavigator.update(place.page, place.location, root.renderScale)
        }
    }

    // --- Highlight menu, deletion and notes -----------------------------------------

    TextHighlightMenuLoader {
        id: highlightMenuLoader
        parent: root
        areaHighlightVisible: true
        highlightColorsModel: root.highlightColorsModel
    }

    ConfirmationForHighlightDeletionLoader {
        id: confirmDeleteLoader
        parent: root
        active: false
        onHighlightDeleteRequested: function (localId) {
            root.highlightDeleteRequested(localId)
        }
    }

    NoteCreateEditPopup {
        id: noteLoader
        parent: root
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        onNoteUpdateRequested: function (localId, note) {
            root.highlightUpdateRequested(parseInt(localId), { "note": note })
        }
    }

    // --- Read-aloud -------------------------------------------------------------

    Connections {
        target: root.ttsController
        ignoreUnknownSignals: true
        function onVoiceNeeded() { root.voiceNeeded() }
        function onErrorOccurred(error) { root.handleTtsError(error) }
    }

    Connections {
        target: DataStore.settings
        ignoreUnknownSignals: true
        function onTtsVoiceIdentifierChanged(newTtsVoiceIdentifier, language, providerName) {
            root.updateVoiceParameters()
        }
        function onTtsSpeedChanged() {
            root.updateVoiceParameters()
        }
    }

    function updateVoiceParameters() {
        if (!ttsController)
            return
        const voices = remoteVoicesModel ? remoteVoicesModel.voices() : []
        ttsController.handleVoiceParametersChanges(DataStore.calculateVoiceParameters(voices, languageCode))
    }

    function handleTtsError(error) {
        console.error("TTS controller error: " + error)
        if (ttsController)
            ttsController.stopPlayerAndClearCachesAndRequests()
        errorLabel.text = error
        if (!errorDialog.opened)
            errorDialog.open()
    }

    // Takes the keyboard as the reader's other messages do, so Escape closes it.
    BookMessage {
        id: errorDialog
        objectName: "ttsErrorDialog"
        title: qsTr("Text-to-Speech Error")

        Column {
            anchors.fill: parent
            TextEdit {
                id: errorLabel
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: errorDialog.ThemeScope.color.text
                font.pixelSize: Theme.mediumFontSize
                font.weight: Font.DemiBold
                font.family: Theme.baseFontFamily
            }
        }
    }
}
