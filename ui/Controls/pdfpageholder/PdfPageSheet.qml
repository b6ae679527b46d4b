import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// One page of a row of the page table: a sheet of paper holding the page's
// image with its reading filter and sharp tiles, its edge, and over them
// the page's highlights, the text selection, the read-aloud marks and the
// search mark; it takes the text selection by the pointer and pinches.
// The sheet follows the page its slot of the row shows; the menus opened
// from its rectangles are placed and moved with them here.
//
// This file puts the page's parts together (each in a file of its own
// beside it): PdfSheetImage, PdfPageHighlights, PdfPageSelection,
// PdfReadAloudMarks, PdfSearchMark, PdfSelectionInput and PdfPagePinch.
//
// Interface: `index` (the slot of the row), `pageIndex`, `pageImage`, the
// scales; `containsPointOrOnLeftRighMargins()`, `visibleTextOffsets()`,
// `resetPinchTransform()`, `pinchEnded()`; for its parts, `openMenu` and
// the menu placing functions.
Rectangle {
    id: paper

    // The row holding the page (PdfPageHolder).
    required property Item holder

    required property int index
    property alias pageIndex: pdfPageImage.pageIndex
    readonly property alias pageImage: pdfPageImage
    readonly property var tableView: paper.holder.tableView
    readonly property var textSelectionModel: paper.holder.textSelectionModel
    readonly property var selectionBand: paper.holder.selectionBand
    readonly property real effectiveScale: pdfPageImage.effectiveScale
    readonly property real invertedScale: pdfPageImage.invertedEffectiveScale
    readonly property bool dark: tableView && tableView.readingTheme ? !!tableView.readingTheme.dark : false
    // The open menu opened from a rectangle of this page, if any.
    property var openMenu: null

    x: paper.holder.slotX(index)
    y: 0
    width: pdfPageImage.width
    height: pdfPageImage.height
    visible: pageIndex >= 0
    rotation: tableView ? tableView.pageRotation : 0
    color: ThemeScope.color.surface

    function rowPage() {
        const list = paper.holder._indices
        return list.length > index ? list[index] : -1
    }

    // Another page is set at once: the image drops the picture of
    // the one it showed and asks for the new one, and everything
    // that follows the page is worked out once. The same page again
    // passes through -1, so that the image drops its picture and
    // asks anew.
    function followRow() {
        const page = rowPage()
        if (page !== pdfPageImage.pageIndex) {
            pdfPageImage.pageIndex = page
            return
        }
        pdfPageImage.pageIndex = -1
        pdfPageImage.pageIndex = page
    }

    Component.onCompleted: pdfPageImage.pageIndex = rowPage()

    Connections {
        target: paper.holder
        function onPageIndicesChanged() {
            if (!paper.holder.inPool && paper.rowPage() !== paper.pageIndex)
                paper.followRow()
        }
        function onPooled() {
            pdfPageImage.sendCancelRequest()
            pdfPageImage.pooled = true
            pdfPageImage.stopAskingForRects()
        }
        function onReused() {
            pdfPageImage.pooled = false
            paper.followRow()
        }
    }

    function containsPointOrOnLeftRighMargins(pointInDelegateCoord) {
        const p = paper.holder.mapToItem(pdfPageImage, pointInDelegateCoord.x, pointInDelegateCoord.y)
        if (p.y < 0 || p.y > pdfPageImage.height)
            return false
        if (p.x < 0 && index !== 0)
            return false
        if (p.x > pdfPageImage.width && index !== 1)
            return false
        return true
    }

    // The first and the last sentence of the page at least partly on
    // screen, as plain-text offsets; -1 off the current page.
    function visibleTextOffsets() {
        const none = { "startOffsetInPlainText": -1, "endOffsetInPlainText": -1 }
        if (!tableView || pageIndex !== tableView.currentPage)
            return none
        const content = tableView.contentItem
        let topLeft = content.mapToItem(pdfPageImage, tableView.contentX, tableView.contentY)
        let bottomRight = content.mapToItem(pdfPageImage, tableView.contentX + tableView.width,
                                            tableView.contentY + tableView.height)
        const s = pdfPageImage.effectiveScale
        if (s > 0) {
            topLeft = Qt.point(topLeft.x / s, topLeft.y / s)
            bottomRight = Qt.point(bottomRight.x / s, bottomRight.y / s)
        }
        const first = textSelectionModel.firstVisibleTextSelectionForPage(pageIndex, topLeft)
        const last = textSelectionModel.lastVisibleTextSelectionForPage(pageIndex, bottomRight)
        const firstIndex = first.valid ? first.startIndex : 0
        const lastIndex = last.valid ? last.startIndex : 0
        return {
            "startOffsetInPlainText": textSelectionModel.plainTextOffsetForPdfiumOffset(pageIndex, firstIndex),
            "endOffsetInPlainText": textSelectionModel.plainTextOffsetForPdfiumOffset(pageIndex, lastIndex)
        }
    }

    function itemRectInView(item, r, corner) {
        const a = item.mapToItem(tableView, r.x + r.width / 2, r.y + r.height)
        const c = corner === "right" ? item.mapToItem(tableView, r.x + r.width, r.y)
                                     : item.mapToItem(tableView, r.x, r.y)
        return { anchor: a, top: c.y }
    }

    function placeMenuAt(item, corner) {
        const loader = tableView.textHighlightMenuLoader
        const place = itemRectInView(item, Qt.rect(0, 0, item.width, item.height), corner)
        loader.positionInWindow = place.anchor
        loader.highlightedRowTopInViewY = place.top
    }

    // While the menu is open it follows its rectangle as the view
    // scrolls; the follower ends when the menu or the rectangle goes.
    function followScrolling(item, corner, menu) {
        const view = tableView
        const follower = function () {
            const loader = view.textHighlightMenuLoader
            let gone = false
            try {
                gone = !item || !item.visible && item.width === 0 && item.height === 0
            } catch (e) {
                gone = true
            }
            if (gone || !loader || loader.item !== menu || !menu.visible) {
                view.contentYChanged.disconnect(follower)
                view.contentXChanged.disconnect(follower)
                return
            }
            paper.placeMenuAt(item, corner)
            const p = loader.correctPositionOnTableView()
            menu.x = p.x
            menu.y = p.y
        }
        view.contentYChanged.connect(follower)
        view.contentXChanged.connect(follower)
        return follower
    }

    function stopFollowing(follower) {
        tableView.contentYChanged.disconnect(follower)
        tableView.contentXChanged.disconnect(follower)
    }

    function isoNow() {
        const now = new Date()
        now.setMilliseconds(0)
        return now.toISOString()
    }


    // --- The page image, its filter and tiles ----------------------

    PdfSheetImage {
        id: pdfPageImage
        holder: paper.holder
        sheet: paper
    }

    // The paper's edge, over the tiles, which would hide it. On an
    // opaque page it is the edge's colour laid on the paper, which
    // is what shows under it: the software renderer fills an
    // opaque edge as a plain rectangle, where a translucent one is
    // blended a row at a time, split over threads, four times a
    // page in every frame.
    Rectangle {
        objectName: "paperEdge"
        anchors.fill: pdfPageImage
        color: "transparent"
        border.width: 1
        border.color: paper.holder.tableView && paper.holder.tableView.pagePaper.a === 1
                      ? Qt.tint(paper.holder.tableView.pagePaper, Theme.borderAccentColor)
                      : Theme.borderAccentColor
    }

    // --- Highlights ------------------------------------------------

    PdfPageHighlights {
        anchors.fill: parent
        holder: paper.holder
        sheet: paper
        image: pdfPageImage
    }

    // --- The text selection ----------------------------------------

    PdfPageSelection {
        anchors.fill: parent
        holder: paper.holder
        sheet: paper
        image: pdfPageImage
    }

    // --- Read-aloud marks ------------------------------------------

    PdfReadAloudMarks {
        anchors.fill: parent
        holder: paper.holder
        sheet: paper
        image: pdfPageImage
    }

    // --- The search mark -------------------------------------------

    PdfSearchMark {
        sheet: paper
    }

    // --- What a screen reader reads of the page ---------------------

    PdfPageText {
        anchors.fill: parent
        holder: paper.holder
        sheet: paper
        image: pdfPageImage
    }

    // --- Text selection input --------------------------------------

    PdfSelectionInput {
        holder: paper.holder
        sheet: paper
        image: pdfPageImage
    }

    // --- Pinch zoom ------------------------------------------------

    transform: [
        Scale {
            id: pinchScale
            xScale: 1
            yScale: 1
        },
        Translate {
            id: pinchShift
        }
    ]

    PdfPagePinch {
        id: pagePinch
        holder: paper.holder
        sheet: paper
        image: pdfPageImage
        pinchScale: pinchScale
        pinchShift: pinchShift
    }

    function resetPinchTransform() {
        pagePinch.resetPinchTransform()
    }

    // Folds a finished pinch into the table's render scale and puts
    // the point under the fingers back under them. `q` is the centroid
    // in the page's own coordinates.
    function pinchEnded(q, pinchFactor) {
        pagePinch.pinchEnded(q, pinchFactor)
    }
}
