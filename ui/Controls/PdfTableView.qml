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
//
// This file is where the table's parts are put together: its interface
// (what the reader view gives it, what it offers its rows and the view, its
// signals), its model of rows, the rows' sizes, the row delegate and the
// selection band. Each concern is a part of its own in pdftableview/, with
// a short interface at its top, and the table offers their functions under
// its own names:
// - PdfTableRows: the pages of a row, their scales and sizes, the page at a
//   point and the place on it;
// - PdfTableLayout: layouts, zoom about a point, the view brought to a cell;
// - PdfPagedRows: the table in pages, turns, switching the layout;
// - PdfPagesAhead: the pages drawn ahead, and whether the screen is drawn;
// - PdfTableScrolling: the keys' moves, the wheel and the scroll bar;
// - PdfPointerInput: hover, selection by the pointer, clicks, the page's
//   menu;
// - PdfHighlightMenus: the highlight menu, the deletion question and the
//   note;
// - PdfTableReadAloud: voice changes and read-aloud errors.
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
    readonly property TextHighlightMenuLoader textHighlightMenuLoader: highlightMenus.menuLoader
    readonly property ConfirmationForHighlightDeletionLoader confirmDeleteDialogLoader: highlightMenus.deleteLoader
    readonly property NoteCreateEditPopup noteCreationEditLoader: highlightMenus.noteEditor
    readonly property alias selectionBand: selectionBand
    readonly property BookMessage errorDialog: tableReadAloud.errorDialog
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
    readonly property var neighborPages: aheadPages.neighborPages
    // When the view last moved (Date.now()), and whether every page on
    // screen has its image: the page holders ask for a page's text once the
    // view stands still, and for its tiles once it stands still with its
    // pages drawn, so that no page's image waits behind them.
    property double lastMoveTime: 0
    readonly property alias screenDrawn: aheadPages.screenDrawn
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

    // Work left for a later turn goes through later() (PdfTableViewCpp), so
    // that none of it runs into the table once it is going.
    onZoomModeChanged: updateLayoutInternal()
    onRot90Changed: later(updateLayoutInternal)
    onWidthChanged: {
        tableLayout.owePlace()
        later(updateLayoutInternal)
    }
    onHeightChanged: {
        tableLayout.owePlace()
        later(updateLayoutInternal)
    }
    onMaxAutoZoomPageWidthChanged: {
        if (Layout.isFitted(zoomMode))
            later(updateLayoutInternal)
    }

    Connections {
        target: indexFilter
        function onMinimumIndexChanged() {
            // A call of its own each turn: the new row's sizes depend on its pages.
            if (root.zoomMode !== Layout.ZoomOff)
                root.later(() => root.updateLayoutInternal())
        }
    }

    onVerticalScrollingEnabledChanged: {
        aheadPages.clear()
        pagedRows.scrollingChanged()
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

    onPageImagesChanged: later(aheadPages.screenChanged)
    onBottomRowChanged: later(aheadPages.screenChanged)
    onTopRowChanged: later(aheadPages.screenChanged)

    // --- Rows, scales and sizes (PdfTableRows) ---------------------------------

    function _rowPageIndices(row) { return tableRows.rowPageIndices(row) }
    function _sourceRowPageIndices(row) { return tableRows.sourceRowPageIndices(row) }
    function _sameIndices(a, b) { return tableRows.sameIndices(a, b) }
    function effectiveRenderScalesForPages(pageIndices) { return tableRows.effectiveRenderScalesForPages(pageIndices) }
    function effectiveRenderScalesForRow(row) { return tableRows.effectiveRenderScalesForRow(row) }
    function pagePointSize(row) { return tableRows.pagePointSize(row) }
    function getCellYOfPageIndex(pageIndex) { return tableRows.getCellYOfPageIndex(pageIndex) }
    function getPageIndexAtCell(cell, x, y) { return tableRows.getPageIndexAtCell(cell, x, y) }
    function getPageIndexAtCoordinate(x, y) { return tableRows.getPageIndexAtCoordinate(x, y) }
    function pageAt(position) { return tableRows.pageAt(position) }
    function _placeAt(x, y) { return tableRows.placeAt(x, y) }
    function _placeInView() { return tableRows.placeInView() }

    // --- Layout (PdfTableLayout) -------------------------------------------------

    function updateLayoutInternal() { tableLayout.updateLayoutInternal() }
    function resetZoomMode() { tableLayout.resetZoomMode() }
    function updateCurrentPositionInPdfNavigatorAfterLayoutChange() {
        tableLayout.updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }
    function forceViewAtCellAndOffset(cell, offset, rectPx, contentXAfter) {
        tableLayout.forceViewAtCellAndOffset(cell, offset, rectPx, contentXAfter)
    }
    function showRowFromTop(row) { tableLayout.showRowFromTop(row) }
    function resetView(contentXAfter) { tableLayout.resetView(contentXAfter) }
    function scaleContentsAroundPoint(originPoint, newScale) { tableLayout.scaleContentsAroundPoint(originPoint, newScale) }

    // --- Paginated mode (PdfPagedRows) -------------------------------------------

    function paginatedRow() { return pagedRows.paginatedRow() }
    function paginatedRowCount() { return pagedRows.paginatedRowCount() }
    function switchToNextPageIfPossible() { pagedRows.switchToNextPageIfPossible() }
    function switchToPreviousPageIfPossible() { pagedRows.switchToPreviousPageIfPossible() }
    function switchToPageAtCellYInPaginatedMode(minIndex) { pagedRows.switchToPageAtCellYInPaginatedMode(minIndex) }
    function showPaginatedRow(row) { pagedRows.showPaginatedRow(row) }
    function followReadingToRow(row) { pagedRows.followReadingToRow(row) }
    function pagesDrawn() { return pagedRows.pagesDrawn() }

    // --- Moving and the pointer (PdfTableScrolling, PdfPointerInput) -------------

    function updateCurrentPosition() { tableScrolling.updateCurrentPosition() }
    function jumpBackByHeight() { tableScrolling.jumpBackByHeight() }
    function jumpForwardByHeight() { tableScrolling.jumpForwardByHeight() }
    function stepBy(dx, dy) { tableScrolling.stepBy(dx, dy) }
    function handleWheel(modifiers, angleDelta, pixelDelta, position) {
        tableScrolling.handleWheel(modifiers, angleDelta, pixelDelta, position)
    }
    function updateMousePositionInCellAndPdfPage(positionInContentItem) {
        pointerInput.updateMousePositionInCellAndPdfPage(positionInContentItem)
    }
    // The band's requests for the selection between its ends (a word's or a
    // line's without them), and their answers: true once the last one asked
    // has come.
    function textSelectionAsked(pageIndex, start, end) { pointerInput.textSelectionAsked(pageIndex, start, end) }
    function textSelectionAnswered(pageIndex, start, end) {
        return pointerInput.textSelectionAnswered(pageIndex, start, end)
    }

    // --- Read-aloud (PdfTableReadAloud) ------------------------------------------

    function updateVoiceParameters() { tableReadAloud.updateVoiceParameters() }
    function handleTtsError(error) { tableReadAloud.handleTtsError(error) }

    // --- The parts ---------------------------------------------------------------

    PdfTableRows {
        id: tableRows
        view: root
        rowsModel: sfpml
    }

    PdfTableLayout {
        id: tableLayout
        view: root
    }

    PdfPagedRows {
        id: pagedRows
        view: root
        indexFilter: indexFilter
        rowsModel: sfpml
    }

    PdfPagesAhead {
        id: aheadPages
        view: root
        indexFilter: indexFilter
        rowsModel: sfpml
        source: root.source
        paperColor: root.pagePaper
    }

    // --- Rows -------------------------------------------------------------------

    delegate: PdfPageHolder {
        id: holder
        tableView: root
        indexFilter: root.indexFilter
        selectionBand: root.selectionBand
        ttsController: root.ttsController
        textSelectionModel: root.textSelectionModel

        onNoteEditRequested: options => highlightMenus.editNote(options)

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

    PdfPointerInput {
        id: pointerInput
        view: root
        selectionBand: selectionBand
    }

    PdfTableScrolling {
        id: tableScrolling
        view: root
        bar: vscroll
    }

    // --- Highlight menu, deletion and notes -----------------------------------------

    PdfHighlightMenus {
        id: highlightMenus
        view: root
        highlightColorsModel: root.highlightColorsModel
    }

    // --- Read-aloud -------------------------------------------------------------

    PdfTableReadAloud {
        id: tableReadAloud
        view: root
        ttsController: root.ttsController
        remoteVoicesModel: root.remoteVoicesModel
        languageCode: root.languageCode
    }
}
