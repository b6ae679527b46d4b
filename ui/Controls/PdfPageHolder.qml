import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// One row of the PDF page table: a page, or the two pages of a spread with
// their seam at the row's middle. Each page is a sheet of paper holding the
// page's image, its reading filter and its sharp tiles, and over them the
// page's highlights, the text selection, the read-aloud marks and the search
// mark. The holder is the only link between these items and the document
// service: it relays their requests and hands back the answers that are
// theirs. The table reuses holders; pooling cancels what a row still waits
// for, reuse asks every page afresh.
//
// This file is the row: its interface (what the table hands it, what it
// answers of its pages), the places of its two slots and the sheets in
// them. Each sheet (pdfpageholder/PdfPageSheet) puts its page's parts
// together, each in a file of its own beside it.
Rectangle {
    id: pageHolder

    // Typed as the native base: the table component uses this one as its
    // delegate, and the two cannot name each other.
    required property PdfTableViewCpp tableView
    required property var indexFilter
    required property Item selectionBand
    required property var ttsController
    required property var textSelectionModel
    required property var pageIndices
    required property int index

    // Set between the table's pooling and reuse; a row changed in place
    // while pooled is taken up by the reuse.
    property bool inPool: false
    property bool alive: true
    readonly property var _indices: pageIndices ? pageIndices : []

    signal pooled()
    signal reused()
    signal noteEditRequested(var options)

    color: tableView && tableView.debug ? "beige" : ThemeScope.color.surface

    Component.onDestruction: alive = false

    onPageIndicesChanged: {
        if (tableView)
            tableView.pageImagesChanged()
    }

    // The page at a point of the holder; -1 on no page of a spread.
    function getPageIndexAtPosition(pointInDelegateCoord) {
        if (!tableView || !tableView.isTwoColumns)
            return _indices.length > 0 ? _indices[0] : -1
        for (let slot = 0; slot < 2; ++slot) {
            const paper = pageRepeater.itemAt(slot)
            if (paper && paper.containsPointOrOnLeftRighMargins(pointInDelegateCoord))
                return paper.pageIndex
        }
        return -1
    }

    function pageImageFor(pageIndex) {
        if (pageIndex < 0)
            return null
        for (let slot = 0; slot < 2; ++slot) {
            const paper = pageRepeater.itemAt(slot)
            if (paper && paper.pageIndex === pageIndex)
                return paper.pageImage
        }
        return null
    }

    function paperFor(pageIndex) {
        for (let slot = 0; slot < 2; ++slot) {
            const paper = pageRepeater.itemAt(slot)
            if (paper && paper.pageIndex === pageIndex)
                return paper
        }
        return null
    }

    function visibleTextOffsetsForPageIndex(targetPageIndex) {
        const paper = targetPageIndex >= 0 ? paperFor(targetPageIndex) : null
        return paper ? paper.visibleTextOffsets() : null
    }

    // The place of each slot in the row: fillers share what the pages leave,
    // and in a spread of two the spacers put the seam at the middle.
    readonly property real _leftWidth: slotWidth(0)
    readonly property real _rightWidth: slotWidth(1)
    readonly property bool _spread: tableView !== null && tableView.isTwoColumns && _indices.length > 0
                                    && _indices[0] >= 0 && _indices[_indices.length - 1] >= 0
    readonly property real _leadingSpacer: _spread ? Math.max(_rightWidth - _leftWidth, 0) : 0
    readonly property real _trailingSpacer: _spread ? Math.max(_leftWidth - _rightWidth, 0) : 0
    readonly property real _filler: Math.max(0, (width - _leadingSpacer - _leftWidth - _rightWidth
                                                 - _trailingSpacer) / 2)

    function slotWidth(slot) {
        const paper = pageRepeater.count > slot ? pageRepeater.itemAt(slot) : null
        return paper && paper.visible ? paper.width : 0
    }

    function slotX(slot) {
        return _filler + _leadingSpacer + (slot === 1 ? _leftWidth : 0)
    }

    Text {
        visible: pageHolder.tableView !== null && pageHolder.tableView.debug
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        rotation: -90
        z: 20
        textFormat: Text.PlainText
        text: pageHolder.width.toFixed(1) + "x" + pageHolder.height.toFixed(1) + "\n"
              + pageHolder._indices.join(",")
    }

    Repeater {
        id: pageRepeater
        model: 2

        delegate: PdfPageSheet {
            holder: pageHolder
        }
    }
}
