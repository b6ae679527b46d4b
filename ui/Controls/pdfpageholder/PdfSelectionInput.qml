import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// Text selection on one page by the pointer, as the table reports it:
// whether the pointer is over the page's text, the selection from where the
// band started to where it ends (asked of the document service within the
// page's text), a word or a line chosen by a double or triple click, and
// the band's ends kept on the page across a zoom.
//
// Interface: the handles below.
Item {
    id: input

    // The row holding the page (PdfPageHolder), the page's sheet of paper
    // (PdfPageSheet) and its image (PdfSheetImage).
    required property Item holder
    required property Item sheet
    required property Item image

    Connections {
        target: input.sheet.tableView
        ignoreUnknownSignals: true

        function onMousePositionUpdated(positionInCell, rowIndex) {
            const view = input.sheet.tableView
            if (input.holder.index !== rowIndex || view.itemAtCell(Qt.point(0, rowIndex)) !== input.holder)
                return
            if (input.sheet.pageIndex < 0 || !input.sheet.textSelectionModel)
                return
            const p = input.holder.mapToItem(input.image, positionInCell.x, positionInCell.y)
            if (p.x < 0 || p.y < 0 || p.x > input.image.width || p.y > input.image.height)
                return
            const s = input.sheet.invertedScale
            view.isCursorOverText = input.sheet.textSelectionModel.isInsideTextSelection(input.sheet.pageIndex,
                                                                                    Qt.point(p.x * s, p.y * s))
        }

        function onSelectionBoundsUpdated(pageIndex, startPoint, endPoint) {
            const view = input.sheet.tableView
            const band = input.sheet.selectionBand
            if (input.sheet.pageIndex < 0 || pageIndex !== input.sheet.pageIndex || pageIndex !== band.endPageIdx)
                return
            if (view.docStatus !== PdfStore.Ready) {
                console.warn("Pdf Document not ready: " + view.docStatus)
                return
            }
            if (pageIndex < 0 || pageIndex >= view.pageCount) {
                console.warn("Invalid page index: " + pageIndex)
                return
            }
            const s = input.sheet.invertedScale
            const a = view.contentItem.mapToItem(input.image, startPoint.x, startPoint.y)
            const b = view.contentItem.mapToItem(input.image, endPoint.x, endPoint.y)
            let start = Qt.point(a.x * s, a.y * s)
            let end = Qt.point(b.x * s, b.y * s)
            if (!band.startTaken) {
                band.startPointInPageCoord = start
                band.startTaken = true
            }
            band.endPointInPageCoord = end
            const whole = input.sheet.textSelectionModel.pageRectsForPage(pageIndex)
            let bounds = []
            if (whole.valid) {
                const r = whole.boundingRect
                const clamp = p => Qt.point(Math.min(Math.max(p.x, r.left), r.right),
                                            Math.min(Math.max(p.y, r.top), r.bottom))
                start = clamp(start)
                end = clamp(end)
                bounds = whole.bounds
            }
            view.textSelectionAsked(pageIndex, start, end)
            PdfStore.requestTextSelection(view.source, pageIndex, start, end, bounds)
        }

        function pointOnPage(positionInContentItem) {
            const p = input.sheet.tableView.contentItem.mapToItem(input.image, positionInContentItem.x,
                                                            positionInContentItem.y)
            return Qt.point(p.x * input.sheet.invertedScale, p.y * input.sheet.invertedScale)
        }

        function wordOrRowAllowed(pageIndex) {
            const view = input.sheet.tableView
            if (input.sheet.pageIndex < 0 || pageIndex !== input.sheet.pageIndex || view.docStatus !== PdfStore.Ready)
                return false
            if (pageIndex < 0 || pageIndex >= view.pageCount) {
                console.warn("Invalid page index: " + pageIndex)
                return false
            }
            return true
        }

        function onWordSelectionInitiated(pageIndex, positionInContentItem) {
            if (!wordOrRowAllowed(pageIndex))
                return
            input.sheet.tableView.textSelectionAsked(pageIndex)
            PdfStore.requestWordSelection(input.sheet.tableView.source, pageIndex, pointOnPage(positionInContentItem),
                                          input.sheet.textSelectionModel.pageRectsForPage(pageIndex).bounds)
        }

        function onRowSelectionInitiated(pageIndex, positionInContentItem) {
            if (!wordOrRowAllowed(pageIndex))
                return
            input.sheet.tableView.textSelectionAsked(pageIndex)
            PdfStore.requestRowSelection(input.sheet.tableView.source, pageIndex, pointOnPage(positionInContentItem),
                                         input.sheet.textSelectionModel.pageRectsForPage(pageIndex).bounds)
        }

        function onZoomingCompletedChanged() {
            const view = input.sheet.tableView
            const band = input.sheet.selectionBand
            if (!view.zoomingCompleted || input.sheet.pageIndex < 0 || input.sheet.pageIndex !== band.startPageIdx)
                return
            const e = input.sheet.effectiveScale
            const sp = band.startPointInPageCoord
            const ep = band.endPointInPageCoord
            band.startPointInContentItem = input.image.mapToItem(view.contentItem, sp.x * e, sp.y * e)
            band.endPointInContentItem = input.image.mapToItem(view.contentItem, ep.x * e, ep.y * e)
        }
    }
}
