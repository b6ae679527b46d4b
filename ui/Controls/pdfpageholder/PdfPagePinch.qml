import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// Pinching a page: the page follows the fingers by a transform of its
// sheet while they move, and a pinch that ends more than a tenth larger or
// smaller is folded into the table's scale, the point under the fingers
// put back under them.
//
// Interface: `resetPinchTransform()`, `pinchEnded(q, factor)`; the sheet's
// transform, a scale and a shift, is handed in.
Item {
    id: pagePinch

    // The row holding the page (PdfPageHolder), the page's sheet of paper
    // (PdfPageSheet) and its image (PdfSheetImage).
    required property Item holder
    required property Item sheet
    required property Item image
    required property Scale pinchScale
    required property Translate pinchShift

    PinchHandler {
        id: pinch
        parent: pagePinch.sheet
        target: null
        minimumScale: pagePinch.sheet.tableView && pagePinch.image.effectiveScale > 0
                      ? pagePinch.sheet.tableView.minScale / pagePinch.image.effectiveScale : 0.1
        maximumScale: pagePinch.sheet.tableView && pagePinch.image.effectiveScale > 0
                      ? Math.max(1, pagePinch.sheet.tableView.maxScale / pagePinch.image.effectiveScale) : 10
        minimumRotation: pagePinch.sheet.tableView ? pagePinch.sheet.tableView.pageRotation : 0
        maximumRotation: pagePinch.sheet.tableView ? pagePinch.sheet.tableView.pageRotation : 0
        grabPermissions: PointerHandler.CanTakeOverFromAnything

        property point startCentroid: Qt.point(0, 0)
        property point startScene: Qt.point(0, 0)

        onActiveChanged: {
            if (active) {
                pagePinch.sheet.z = 10
                startCentroid = centroid.position
                startScene = centroid.scenePosition
                pagePinch.pinchScale.origin.x = startCentroid.x
                pagePinch.pinchScale.origin.y = startCentroid.y
            } else {
                pagePinch.sheet.pinchEnded(centroid.position, pagePinch.pinchScale.xScale)
            }
        }
        onUpdated: {
            if (!active)
                return
            pagePinch.pinchScale.xScale = activeScale
            pagePinch.pinchScale.yScale = activeScale
            // The fingers' shift, in the paper's own (turned) frame.
            const a = pagePinch.sheet.mapFromItem(null, startScene.x, startScene.y)
            const b = pagePinch.sheet.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
            pagePinch.pinchShift.x += (b.x - a.x) * pagePinch.pinchScale.xScale
            pagePinch.pinchShift.y += (b.y - a.y) * pagePinch.pinchScale.yScale
            startScene = centroid.scenePosition
        }
    }

    LoggingCategory {
        id: pinchLog
        name: "pdf.multipageview"
    }

    function resetPinchTransform() {
        pagePinch.pinchScale.xScale = 1
        pagePinch.pinchScale.yScale = 1
        pagePinch.pinchShift.x = 0
        pagePinch.pinchShift.y = 0
        pagePinch.sheet.scale = 1
    }

    // Folds a finished pinch into the table's render scale and puts
    // the point under the fingers back under them. `q` is the centroid
    // in the page's own coordinates.
    function pinchEnded(q, pinchFactor) {
        pagePinch.sheet.z = 0
        const view = pagePinch.sheet.tableView
        const eff = pagePinch.image.effectiveScale
        const inPage = Qt.point(q.x / eff, q.y / eff)
        const f = pagePinch.image.mapToItem(view, q.x, q.y)
        const sourceWidth = pagePinch.image.sourceSize.width
        const ratio = sourceWidth > 0 ? sourceWidth * pinchFactor / sourceWidth : NaN
        console.debug(pinchLog, "pinch ended on page", pagePinch.sheet.pageIndex, "with scale", pinchFactor.toFixed(3),
                      "ratio", isFinite(ratio) ? ratio.toFixed(3) : ratio, "centroid", q, inPage,
                      "wrt flickable", f, "page at", pagePinch.holder.x.toFixed(2), pagePinch.holder.y.toFixed(2),
                      "contentX/Y were", view.contentX.toFixed(2), view.contentY.toFixed(2))
        if (!(ratio > 1.1 || ratio < 0.9))
            return
        const p = Qt.point(inPage.x * eff * ratio, inPage.y * eff * ratio)
        resetPinchTransform()
        view.renderScale = view.renderScale * ratio
        view.resetZoomMode()
        view.forceLayout()
        // The page's place in its row counts too: the right page of a
        // spread, a page centred in a wider row.
        const box = pagePinch.sheet.mapToItem(pagePinch.holder, Qt.rect(0, 0, pagePinch.sheet.width, pagePinch.sheet.height))
        const hx = pagePinch.holder.x + box.x
        const hy = pagePinch.holder.y + box.y
        const w = pagePinch.image.width
        const h = pagePinch.image.height
        switch (view.rotationNorm) {
        case 90:
            view.contentX = hx + view.originX + h - p.y - f.x
            view.contentY = hy + view.originY + p.x - f.y
            break
        case 180:
            view.contentX = hx + view.originX + w - p.x - f.x
            view.contentY = hy + view.originY + h - p.y - f.y
            break
        case 270:
            view.contentX = hx + view.originX + p.y - f.x
            view.contentY = hy + view.originY + w - p.x - f.y
            break
        default:
            view.contentX = hx + view.originX + p.x - f.x
            view.contentY = hy + view.originY + p.y - f.y
            break
        }
        console.debug(pinchLog, "contentX/Y adjusted to", view.contentX.toFixed(2), view.contentY.toFixed(2),
                      pagePinch.holder.y.toFixed(2))
        view.returnToBounds()
    }
}
