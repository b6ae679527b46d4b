import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../pdfdocview.js" as Doc

// The zoom of the reader view: a step larger or smaller from the scale the
// page is shown at, back to the natural size, and on every change of the
// table's scale the scale held within its bounds, the reading place kept
// and the scale stored.
//
// Interface: `zoomIn()`, `zoomOut()`, `reset()`, `scaleChanged()` (the
// table's scale changed).
QtObject {
    id: zoom

    required property PdfTableView tableView
    required property PdfPageNavigator pageNavigator
    property real minScale: 0
    property real maxScale: 8

    function zoomIn() {
        to(Doc.zoomStep(shownScale(), 1))
    }

    function zoomOut() {
        to(Doc.zoomStep(shownScale(), -1))
    }

    function reset() {
        to(1)
    }

    // The scale a step starts from is the one the page is shown at. In a
    // fitted mode that is the fitted scale, not the free scale kept for
    // Off, which may lie far below it: stepping from that one, "larger"
    // would shrink the page.
    function shownScale() {
        const view = tableView
        if (view.zoomMode === Settings.Off)
            return view.renderScale
        const page = Math.max(0, Math.min(pageNavigator.currentPage, view.pageCount - 1))
        const scale = view.effectiveRenderScalesForPages([page])[0]
        return scale > 0 && isFinite(scale) ? scale : view.renderScale
    }

    function to(scale) {
        const view = tableView
        const p = Qt.point(view.contentX, view.contentY)
        view.updateMousePositionInCellAndPdfPage(p)
        view.scaleContentsAroundPoint(p, scale)
    }

    // On every change of the scale: held within its bounds, the reading
    // place kept, and the scale stored.
    function scaleChanged() {
        const view = tableView
        const s = view.renderScale
        const held = Doc.clampScale(s, zoom.minScale, zoom.maxScale)
        if (held !== s) {
            view.renderScale = held
            return
        }
        if (pageNavigator.jumping)
            return
        const x = view.contentX
        const y = view.contentY
        const holder = view.itemAtCell(view.cellAtPosition(Qt.point(x, y)))
        if (holder) {
            const m = view.jumpLocationMargin
            const place = Qt.point((x - holder.x + m.x) / s, (y - holder.y + m.y) / s)
            pageNavigator.update(view.getPageIndexAtCoordinate(x, y), place, s)
        }
        if (Doc.scaleNeedsWrite(DataStore.settings.pdfSettings["scale"], s))
            DataStore.settings.updatePdfSettingsWithEntries({ "scale": s })
    }
}
