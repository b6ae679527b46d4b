import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Leafwork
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

    readonly property int currentPage: pdfPageNavigator ? pdfPageNavigator.currentPage : 0
    property real pageRotation: 0
    // The highlight menu loader and the read-aloud controller are the
    // component's own; they come with the page holder's menus and read-aloud.
    readonly property var textHighlightMenuLoader: null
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
    readonly property var neighborPages: _neighborPages(indexFilter.minimumIndex, zoomMode, renderScale,
                                                        maxAutoZoomPageWidth, height, isTwoColumns,
                                                        isOddSpread, rot90, verticalScrollingEnabled,
                                                        docStatus, pagesModel, pageSizes)
    readonly property var ttsController: null
    readonly property var playerId: ttsController ? ttsController.playerId : undefined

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
    ScrollBar.vertical: ScrollBar { id: vscroll }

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
        return Layout.columnWidth(root.docStatus, root.pageHolderWidth, vscroll.width)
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

    onVerticalScrollingEnabledChanged: {
        if (verticalScrollingEnabled) {
            indexFilter.enabled = false
            resetView()
        } else {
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
            return page < 0 ? 0 : page
        }
        return isTwoColumns ? 2 * cell.y : cell.y
    }

    function getPageIndexAtCoordinate(x, y) {
        return getPageIndexAtCell(cellAtPosition(Qt.point(x, y)), x, y)
    }

    function _neighborPages() {
        if (verticalScrollingEnabled || !sfpml.sourceModel || docStatus !== Layout.DocumentReady)
            return []
        return Layout.neighborPages(indexFilter.minimumIndex, paginatedRowCount(), _sourceRowPageIndices,
                                    effectiveRenderScalesForPages, pagePointSize)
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

    function forceViewAtCellAndOffset(cell, offset, rectPx) {
        positionViewAtCell(Qt.point(0, 0), TableView.Contain)
        const handler = function () {
            root.layoutChanged.disconnect(handler)
            if (rectPx !== undefined)
                root.positionViewAtCell(cell, TableView.Contain, offset, rectPx)
            else
                root.positionViewAtCell(cell, TableView.Contain, offset)
        }
        layoutChanged.connect(handler)
        Qt.callLater(() => root.forceLayout())
    }

    function resetView() {
        if (rows <= 0)
            return
        const row = getCellYOfPageIndex(currentPage)
        const onLeft = Layout.isPageOnLeft(currentPage, isTwoColumns, isOddSpread)
        if (verticalScrollingEnabled) {
            forceViewAtCellAndOffset(Qt.point(0, row), onLeft ? Qt.point(0, 0) : Qt.point(pageHolderWidth / 2, 0))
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
}
