import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// The page table in pages (Vertical Scrolling off): the filter lets one row
// through, and a turn moves it to the row before or after, or to a row
// chosen; a turn that reading asks for slides where turns slide; whether
// the row on screen has been drawn. Switching between the layouts keeps the
// page read, and the scrolled layout finds its pages across where they
// were.
//
// Interface: the functions below, which the table offers under its own
// names; `scrollingChanged()` when the table's layout switches.
QtObject {
    id: paged

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view
    required property var indexFilter
    required property var rowsModel

    // Where the scrolled pages stood across, kept while the pages are turned
    // so that scrolling again finds them where they were.
    property real scrolledContentX: 0

    function scrollingChanged() {
        const v = view
        if (v.verticalScrollingEnabled) {
            indexFilter.enabled = false
            v.resetView(scrolledContentX)
        } else {
            scrolledContentX = v.contentX
            const row = v.getCellYOfPageIndex(v.currentPage)
            indexFilter.enabled = true
            v.later(() => v.switchToPageAtCellYInPaginatedMode(row))
        }
    }

    function paginatedRow() {
        return indexFilter.minimumIndex
    }

    function paginatedRowCount() {
        return rowsModel.sourceModel ? rowsModel.sourceModel.rowCount() : 0
    }

    function switchToNextPageIfPossible() {
        if (!indexFilter.enabled || indexFilter.minimumIndex >= paginatedRowCount() - 1)
            return
        indexFilter.minimumIndex = indexFilter.minimumIndex + 1
        view.positionViewAtCell(Qt.point(0, 0), TableView.AlignTop | TableView.AlignLeft)
        view.updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }

    function switchToPreviousPageIfPossible() {
        if (!indexFilter.enabled || indexFilter.minimumIndex <= 0)
            return
        indexFilter.minimumIndex = indexFilter.minimumIndex - 1
        view.updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }

    function switchToPageAtCellYInPaginatedMode(minIndex) {
        if (minIndex < 0 || minIndex >= paginatedRowCount()) {
            console.warn("Incorrect cell Y: " + minIndex)
            return
        }
        indexFilter.minimumIndex = minIndex
        const v = view
        v.later(() => v.updateCurrentPositionInPdfNavigatorAfterLayoutChange())
    }

    function showPaginatedRow(row) {
        if (!indexFilter.enabled || row < 0 || row > paginatedRowCount() - 1)
            return
        indexFilter.minimumIndex = row
        view.positionViewAtCell(Qt.point(0, 0), TableView.AlignTop | TableView.AlignLeft)
        view.updateCurrentPositionInPdfNavigatorAfterLayoutChange()
    }

    function followReadingToRow(row) {
        const onScreen = paginatedRow()
        if (view.slidesReadingTurns && (row === onScreen - 1 || row === onScreen + 1))
            view.readingTurnRequested(row)
        else
            switchToPageAtCellYInPaginatedMode(row)
    }

    // Whether the row on screen has been drawn: the holder at cell (0, 0)
    // shows table row 0's pages and each of its page images is ready.
    function pagesDrawn() {
        const v = view
        if (v.rows <= 0)
            return false
        const holder = v.itemAtCell(Qt.point(0, 0))
        if (!holder)
            return false
        const indices = v._rowPageIndices(0)
        if (!v._sameIndices(holder.pageIndices, indices))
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
