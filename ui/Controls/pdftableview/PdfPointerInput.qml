import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// The pointer over the page table: hovering tells the rows where it is
// (over text, the cursor says so) and anchors the next zoom; a press on
// text starts a selection whose band follows the pointer, scrolling the
// view near its top and bottom edges; a release opens the highlight menu
// for what was selected; a double or triple click selects a word or a
// line; a right click opens the page's menu. A press on the open highlight
// menu belongs to the menu.
//
// Interface: `updateMousePositionInCellAndPdfPage()`, `textSelectionAsked()`
// and `textSelectionAnswered()`, which the table offers under their own
// names; the rest goes out as the table's signals.
Item {
    id: input

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view
    required property Item selectionBand

    // The band's last request to the document service, until its answer
    // comes. On a busy machine the answers of a drag come after its
    // release, each one replacing the selection (and the rectangles a menu
    // opened on) of the one before: the menu waits for the last.
    property var owedSelection: null

    // A word or a line is asked for by a point (`start` and `end` left
    // out): the service may take it up in place of a band's request still
    // waiting, whose answer then never comes, so no answer is waited for.
    function textSelectionAsked(pageIndex, start, end) {
        owedSelection = start && end
                ? { page: pageIndex, start: Qt.point(start.x, start.y), end: Qt.point(end.x, end.y) }
                : null
    }

    // Whether, with this answer in, none of the band's is owed any longer.
    function textSelectionAnswered(pageIndex, start, end) {
        const o = owedSelection
        if (o && o.page === pageIndex && o.start.x === start.x && o.start.y === start.y
                && o.end.x === end.x && o.end.y === end.y)
            owedSelection = null
        return owedSelection === null
    }

    // Follows the pointer: its place in its row anchors the next zoom, the
    // row's pages say whether it is over text, and the cursor shows it.
    function updateMousePositionInCellAndPdfPage(positionInContentItem) {
        const v = view
        const p = v.contentItem.mapToItem(v, positionInContentItem.x, positionInContentItem.y)
        const cell = v.cellAtPosition(Qt.point(positionInContentItem.x, positionInContentItem.y))
        const holder = v.itemAtCell(cell)
        if (!holder)
            return
        const inCell = v.mapToItem(holder, p.x, p.y)
        if (v.zoomingCompleted && holder.width > 0 && holder.height > 0)
            v.barioPointInCell = Qt.point(inCell.x / holder.width, inCell.y / holder.height)
        v.mousePositionUpdated(inCell, cell.y)
        if (!v.dragging && !pointHandler.isLeftButtonPressed) {
            if (v.isCursorOverText)
                Utils.setCursorShape(v, Qt.IBeamCursor)
            else
                Utils.unsetCursorShape(v)
        }
    }

    // Whether a point of the content lies on the open highlight menu: a
    // press there belongs to the menu (a colour being picked), not to a new
    // selection, which would drop the one the menu is for.
    function onHighlightMenu(positionInContentItem) {
        const v = view
        const loader = v.textHighlightMenuLoader
        const menu = loader.item
        if (!loader.active || !menu || !menu.visible)
            return false
        const p = v.contentItem.mapToItem(v, positionInContentItem.x, positionInContentItem.y)
        return p.x >= menu.x && p.x < menu.x + menu.width && p.y >= menu.y && p.y < menu.y + menu.height
    }

    function pressed(pressPosition, position) {
        const v = view
        const band = selectionBand
        pointHandler.pressedOnMenu = onHighlightMenu(pressPosition)
        if (pointHandler.pressedOnMenu)
            return
        pointHandler.isLeftButtonPressedOutsideText = !v.isCursorOverText
        v.waitingHighlightMenu = false
        if (v.textSelectionModel)
            v.textSelectionModel.clearSelection()
        if (!v.isCursorOverText)
            return
        const pressedDelegate = v.itemAtCell(v.cellAtPosition(pressPosition))
        const currentDelegate = v.itemAtCell(v.cellAtPosition(position))
        if (!pressedDelegate || !currentDelegate) {
            console.warn("No current or pressed delegate found for selection band")
            return
        }
        const a = pressedDelegate.getPageIndexAtPosition(v.contentItem.mapToItem(pressedDelegate, pressPosition.x,
                                                                                  pressPosition.y))
        const b = currentDelegate.getPageIndexAtPosition(v.contentItem.mapToItem(currentDelegate, position.x,
                                                                                  position.y))
        band.startPageIdx = Math.min(a, b)
        band.endPageIdx = Math.max(a, b)
        band.startTaken = false
        band.startPointInContentItem = Qt.point(position.x, position.y)
    }

    function released() {
        const v = view
        const band = selectionBand
        if (pointHandler.pressedOnMenu) {
            pointHandler.pressedOnMenu = false
            return
        }
        pointHandler.isLeftButtonPressedOutsideText = false
        if (v.textSelectionModel && v.textSelectionModel.hasAnyTextSelection() && !owedSelection) {
            v.textHighlightMenuLoader.requestMenuForNewHighlight()
            band.startPointInPageCoord = Qt.point(0, 0)
            band.endPointInPageCoord = Qt.point(0, 0)
            band.startPointInContentItem = Qt.point(0, 0)
            band.endPointInContentItem = Qt.point(0, 0)
        } else {
            v.waitingHighlightMenu = true
        }
        band.startTaken = false
    }

    // The handlers go to the table's content once the table is handed in,
    // in this order: the content hands an event to the handler added last
    // first, so the press handler enables the drag before the drag sees the
    // press.
    Component.onCompleted: {
        const content = input.view.contentItem
        for (const handler of [hoverHandler, viewDragHandler, pointHandler, pageMenuTap, wordOrRowSeletion])
            handler.parent = content
    }

    HoverHandler {
        id: hoverHandler
        enabled: !pointHandler.isLeftButtonPressed
        onPointChanged: input.updateMousePositionInCellAndPdfPage(point.position)
    }

    DragHandler {
        id: viewDragHandler
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.Stylus
        acceptedButtons: Qt.LeftButton
        enabled: (pointHandler.isLeftButtonPressed && !pointHandler.pressedOnMenu && input.view.isCursorOverText)
                 || active

        property bool autoScrolling: false
        property real scrollSpeed: 0
        property bool postponeSelectionUpdate: false

        readonly property real edge: 10
        readonly property real maxSpeed: 30

        onCentroidChanged: {
            const v = input.view
            const viewY = v.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y).y
            if (active) {
                if (viewY < edge) {
                    autoScrolling = true
                    scrollSpeed = -Math.min(maxSpeed, (edge - viewY) / 2)
                } else if (viewY > v.height - edge) {
                    autoScrolling = true
                    scrollSpeed = Math.min(maxSpeed, (viewY - (v.height - edge)) / 2)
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
            if (input.view.zoomingCompleted) {
                postponeSelectionUpdate = false
                doUpdateSelectionBand()
            } else {
                postponeSelectionUpdate = true
            }
        }

        // The band's end follows the pointer, where it is in the content now
        // (the content moves under a held pointer while auto-scrolling).
        function doUpdateSelectionBand() {
            const v = input.view
            const band = input.selectionBand
            if ((centroid.pressedButtons & Qt.LeftButton) === Qt.LeftButton) {
                const p = v.contentItem.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                const end = band.endPointInContentItem
                if (Math.abs(end.x - p.x) < 0.1 && Math.abs(end.y - p.y) < 0.1)
                    return
                band.endPointInContentItem = Qt.point(p.x, p.y)
                input.updateMousePositionInCellAndPdfPage(Qt.point(p.x, p.y))
            }
            v.selectionBoundsUpdated(band.startPageIdx, band.startPointInContentItem, band.endPointInContentItem)
        }
    }

    Connections {
        id: tableViewConnections
        target: input.view
        function onZoomingCompletedChanged() {
            if (input.view.zoomingCompleted && viewDragHandler.postponeSelectionUpdate) {
                viewDragHandler.postponeSelectionUpdate = false
                viewDragHandler.doUpdateSelectionBand()
            }
        }
    }

    PointHandler {
        id: pointHandler
        acceptedButtons: Qt.LeftButton
        readonly property bool isLeftButtonPressed: (point.pressedButtons & Qt.LeftButton) === Qt.LeftButton
        property bool isLeftButtonPressedOutsideText: false
        property bool pressedOnMenu: false

        cursorShape: viewDragHandler.active ? Qt.IBeamCursor
                     : (input.view.dragging || isLeftButtonPressedOutsideText) ? Qt.ClosedHandCursor : undefined
        onCursorShapeChanged: Utils.setCursorShape(input.view, cursorShape)

        onIsLeftButtonPressedChanged: {
            if (isLeftButtonPressed)
                input.pressed(point.pressPosition, point.position)
            else
                input.released()
        }
    }

    TapHandler {
        id: pageMenuTap
        acceptedButtons: Qt.RightButton
        onTapped: function (eventPoint) {
            const v = input.view
            const p = v.contentItem.mapToItem(v, eventPoint.position.x, eventPoint.position.y)
            const found = v.pageAt(p)
            if (found)
                v.pageMenuRequested(found.pageIndex, found.page, found.position)
        }
    }

    TapHandler {
        id: wordOrRowSeletion
        acceptedButtons: Qt.LeftButton
        onTapped: function (eventPoint) {
            const v = input.view
            const p = eventPoint.position
            if (tapCount === 2)
                v.wordSelectionInitiated(v.getPageIndexAtCoordinate(p.x, p.y), Qt.point(p.x, p.y))
            else if (tapCount === 3)
                v.rowSelectionInitiated(v.getPageIndexAtCoordinate(p.x, p.y), Qt.point(p.x, p.y))
        }
    }

    Timer {
        id: autoScrollTimer
        interval: 16
        repeat: true
        running: viewDragHandler.autoScrolling
        onTriggered: {
            const v = input.view
            const speed = viewDragHandler.scrollSpeed
            if ((v.atYEnd && speed > 0) || (v.atYBeginning && speed < 0))
                return
            v.contentY += speed
            viewDragHandler.postUpdateSelectionBand()
        }
    }
}
