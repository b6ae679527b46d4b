import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// Moving through the scrolled page table: the keys' moves (a screen, a
// step), the wheel (Ctrl zooms about the pointer, pixels scroll at once,
// notches glide), the scroll bar (a step in the history when the reader
// lets go of it, an update of the place when the view comes to rest), and
// the page that fills most of the view and the place at its top-left
// told to the navigator.
//
// Interface: `jumpBackByHeight()`, `jumpForwardByHeight()`, `stepBy()`,
// `handleWheel()`, `updateCurrentPosition()`, which the table offers under
// its own names.
Item {
    id: scrolling

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view
    // The table's vertical scroll bar.
    required property ScrollBar bar

    // Tells the navigator the page that fills most of the view, and the
    // place at the view's top-left on it.
    function updateCurrentPosition() {
        const v = view
        v.returnToBounds()
        const place = v._placeInView()
        if (!place.found || !v.pdfPageNavigator)
            return
        v.pdfPageNavigator.update(place.page, place.location, v.renderScale)
    }

    // The keys' moves: the reader moved, so the place is kept as after a
    // turn of the wheel.
    function jumpBackByHeight() {
        const v = view
        v.contentY = Math.max(0, v.contentY - v.height)
        updateCurrentPosition()
        v.readingPositionUpdateRequested()
    }

    function jumpForwardByHeight() {
        const v = view
        v.contentY = Math.min(v.contentHeight - v.height, v.contentY + v.height)
        updateCurrentPosition()
        v.readingPositionUpdateRequested()
    }

    function stepBy(dx, dy) {
        const v = view
        const step = v.scrollStep
        if (dx !== 0)
            v.contentX = Math.max(0, Math.min(v.contentWidth - v.width, v.contentX + dx * step))
        if (dy !== 0)
            v.contentY = Math.max(0, Math.min(v.contentHeight - v.height, v.contentY + dy * step))
        updateCurrentPosition()
        v.readingPositionUpdateRequested()
    }

    // One wheel event: Ctrl zooms about the pointer (content position),
    // pixels scroll at once, notches glide.
    function handleWheel(modifiers, angleDelta, pixelDelta, position) {
        const v = view
        if (modifiers & Qt.ControlModifier) {
            v.scaleContentsAroundPoint(position, v.renderScale * Math.exp(angleDelta.y / 1000))
            return
        }
        if (pixelDelta.y !== 0) {
            wheelGlide.stop()
            if (!(v.contentY <= 0 && pixelDelta.y > 0)) {
                v.contentY -= pixelDelta.y
                updateCurrentPosition()
            }
            return
        }
        if (angleDelta.y !== 0) {
            const step = angleDelta.y / 120 * Qt.styleHints.wheelScrollLines * 24
            const from = wheelGlide.running ? wheelGlide.to : v.contentY
            wheelGlide.to = Math.max(0, Math.min(v.contentHeight - v.height, from - step))
            wheelGlide.restart()
        }
    }

    // The wheel's handler goes to the table's content once the table is
    // handed in.
    Component.onCompleted: wheelHandler.parent = scrolling.view.contentItem

    WheelHandler {
        id: wheelHandler
        orientation: Qt.Vertical
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: function (event) {
            event.accepted = true
            scrolling.view.readingPositionUpdateRequested()
            scrolling.handleWheel(event.modifiers, event.angleDelta, event.pixelDelta,
                                  Qt.point(event.x, event.y))
        }
    }

    NumberAnimation {
        id: wheelGlide
        target: scrolling.view
        property: "contentY"
        duration: 300
        easing.type: Easing.OutExpo
        onRunningChanged: {
            if (!running)
                scrolling.updateCurrentPosition()
        }
    }

    // Where the scroll bar left the view: a step in the history when the user
    // let go of it, an update of the place when the view came to rest.
    Connections {
        target: scrolling.bar
        function onPressedChanged() {
            const v = scrolling.view
            const bar = scrolling.bar
            if (bar.pressed) {
                bar.didUserTouchIndicator = true
                return
            }
            const place = v._placeInView()
            if (v.pdfPageNavigator) {
                if (place.page !== v.pdfPageNavigator.currentPage)
                    v.pdfPageNavigator.jump(place.page, place.location, v.renderScale)
                else
                    v.pdfPageNavigator.update(place.page, place.location, v.renderScale)
            }
            v.readingPositionUpdateRequested()
        }
        function onActiveChanged() {
            const v = scrolling.view
            const bar = scrolling.bar
            if (bar.active)
                return
            if (bar.didUserTouchIndicator) {
                bar.didUserTouchIndicator = false
                return
            }
            const place = v._placeInView()
            if (v.pdfPageNavigator)
                v.pdfPageNavigator.update(place.page, place.location, v.renderScale)
        }
    }
}
