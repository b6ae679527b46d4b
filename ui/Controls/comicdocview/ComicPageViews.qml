import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// What shows the comic's pages: the page holder beside the panels and above
// the footer, the view of one spread a screen (paged) and the view of all
// spreads one under another (scrolled), the spreads of one or two page
// images in them, the wheel (scrolling a tall spread, then turning; with
// Ctrl, zooming), the swipe, the double click and the pinch, and the
// message that the comic cannot be opened.
//
// Interface:
// - `pagedView`, `scrolledView` (out), the views; the page holder is the
//   part itself ("pageHolder"), whose coordinates the zoom takes;
// - the turns, the zoom and the place read are handed in, and asked.
Item {
    id: views

    objectName: "pageHolder"

    required property ComicBook book
    required property FixedSpreads spreads
    required property ComicReadingPlace place
    required property ComicPageTurns turns
    required property ComicViewZoom zoom
    required property ReaderPanels panels
    required property bool scrolling
    required property bool slides
    required property bool isRtl
    required property var readingTheme

    readonly property alias pagedView: pagedView
    readonly property alias scrolledView: scrolledView

    ListView {
        id: pagedView
        objectName: "pagedView"
        anchors.fill: parent
        visible: !views.scrolling
        clip: true
        orientation: ListView.Horizontal
        layoutDirection: views.isRtl ? Qt.RightToLeft : Qt.LeftToRight
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: width
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        cacheBuffer: Math.max(0, Math.round(width * 2))
        interactive: false
        readonly property bool spreadWide: currentItem !== null && currentItem.contentWidth > width + 1
        model: views.scrolling ? 0 : views.spreads.spreads.length
        delegate: SpreadPage {}

        onCurrentIndexChanged: {
            if (!moving && !views.turns.syncing && currentIndex !== views.spreads.spreadIndexOf(views.place.page))
                Qt.callLater(views.turns.syncViews)
        }
        onWidthChanged: Qt.callLater(views.turns.syncViews)
        onHeightChanged: Qt.callLater(views.turns.syncViews)

        WheelHandler {
            id: pagedWheel
            target: null
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            acceptedModifiers: Qt.KeyboardModifierMask
            property real accumulated: 0
            onWheel: event => {
                if (event.modifiers & Qt.ControlModifier) {
                    const at = pagedWheel.parent.mapToItem(views, event.x, event.y)
                    views.zoom.wheelZoom(event.angleDelta.y, at.x, at.y)
                    return
                }
                const item = pagedView.currentItem
                const delta = Comic.wheelTravel(event.pixelDelta.y, event.angleDelta.y)
                if (item) {
                    const y = Comic.wheelScroll(delta, item.contentY, item.contentHeight, item.height)
                    if (!isNaN(y)) {
                        item.contentY = y
                        accumulated = 0
                        return
                    }
                }
                if (turnCooldown.running)
                    return
                const result = Comic.wheelTurn(accumulated, delta)
                accumulated = result.accumulated
                if (result.turn !== 0) {
                    views.turns.turn(result.turn)
                    turnCooldown.restart()
                }
            }
        }
        Timer {
            id: turnCooldown
            interval: 300
            repeat: false
        }
    }

    PageSwipe {
        objectName: "pageSwipe"
        anchors.fill: pagedView
        enabled: !views.scrolling && !views.panels.bookCovered
        following: views.slides
        acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Mouse
        canSwipe: function (side) { return views.turns.canSwipe(side) }
        onDragStarted: views.turns.beginDrag()
        onDragged: dx => views.turns.dragBy(dx)
        onDragCancelled: views.turns.slideToPage(views.place.page)
        onSwiped: side => views.turns.turnTowards(side)
    }

    ListView {
        id: scrolledView
        objectName: "scrolledView"
        anchors.fill: parent
        visible: views.scrolling
        clip: true
        spacing: Theme.spacing.s
        cacheBuffer: Math.max(0, Math.round(height * 2))
        boundsBehavior: Flickable.StopAtBounds
        readonly property real widest: {
            let most = 0
            const count = views.spreads.spreads.length
            for (let i = 0; i < count; ++i) {
                const size = views.spreads.combinedSize(i)
                if (size)
                    most = Math.max(most, size.width * views.zoom.zoomFor(i, width, height))
            }
            return most
        }
        contentWidth: Math.max(width, widest)
        flickableDirection: contentWidth > width + 1 ? Flickable.HorizontalAndVerticalFlick : Flickable.VerticalFlick
        model: views.scrolling ? views.spreads.spreads.length : 0
        delegate: SpreadRow {}
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        onContentYChanged: Qt.callLater(views.turns.pageFromScroll)
        onWidthChanged: Qt.callLater(views.turns.syncViews)

        function anchorAt(x, y) {
            const index = indexAt(contentX + x, contentY + y)
            const row = index === -1 ? null : itemAtIndex(index)
            if (!row)
                return null
            return {
                index: index,
                x: (contentX + x - row.x - row.content.x) / Math.max(1, row.content.width),
                y: (contentY + y - row.y - row.content.y) / Math.max(1, row.content.height)
            }
        }
        function showAnchor(anchor, x, y) {
            forceLayout()
            positionViewAtIndex(anchor.index, ListView.Beginning)
            const row = itemAtIndex(anchor.index)
            if (!row)
                return
            const left = row.x + row.content.x + anchor.x * row.content.width - x
            const top = row.y + row.content.y + anchor.y * row.content.height - y
            contentX = Math.max(originX, Math.min(originX + contentWidth - width, left))
            contentY = Math.max(originY, Math.min(originY + contentHeight - height, top))
        }

        WheelHandler {
            id: scrolledWheel
            target: null
            acceptedModifiers: Qt.ControlModifier
            onWheel: event => {
                const at = scrolledWheel.parent.mapToItem(views, event.x, event.y)
                views.zoom.wheelZoom(event.angleDelta.y, at.x, at.y)
            }
        }
    }

    Label {
        objectName: "comicError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * Theme.spacing.l, 480)
        visible: views.book.error !== ""
        text: qsTr("This comic can't be opened.")
        textStyle: Theme.typography.settingLabel
        color: views.readingTheme.text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    component PageImage: RetainingImage {
        id: pageImage
        required property int page
        property real pageZoom: 1
        readonly property var naturalSize: {
            const entry = Comic.sizeOf(views.spreads.sizes, page)
            return entry === null ? { width: 0, height: 0 } : { width: Number(entry.width), height: Number(entry.height) }
        }
        readonly property real ratio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        readonly property real decodeScale: Comic.decodeScale(pageZoom, ratio)
        // The size asked of the provider, in device pixels.
        readonly property size decodeSize: Qt.size(Math.ceil(naturalSize.width * decodeScale),
                                                   Math.ceil(naturalSize.height * decodeScale))
        width: Math.round(naturalSize.width * pageZoom)
        height: Math.round(naturalSize.height * pageZoom)
        source: page === -1 ? "" : views.book.pageUrl(page)
        sourceSize: Qt.size(Comic.sourceSide(naturalSize.width, decodeScale, ratio),
                            Comic.sourceSide(naturalSize.height, decodeScale, ratio))
        fillMode: Image.Stretch
        smooth: true
        asynchronous: true

        Label {
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacing.m
            visible: pageImage.status === Image.Error
            text: qsTr("This page can't be shown.")
            textStyle: Theme.typography.settingLabel
            color: views.readingTheme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    component Spread: Item {
        id: spreadItem
        required property int spreadIndex
        property real zoom: 1
        readonly property var spread: views.spreads.spreads[spreadIndex] || ({})
        readonly property var size: views.spreads.combinedSize(spreadIndex) || { width: 0, height: 0 }
        readonly property real spine: Comic.spine(spread, views.spreads.sizes, zoom)
        width: Math.round(size.width * zoom)
        height: Math.round(size.height * zoom)

        PageImage {
            id: firstImage
            objectName: "firstPage"
            page: Comic.firstPage(spreadItem.spread)
            visible: page !== -1
            pageZoom: spreadItem.zoom
            x: Comic.firstX(spreadItem.spread, spreadItem.spine, spreadItem.width, width)
            y: (spreadItem.height - height) / 2
        }
        PageImage {
            objectName: "secondPage"
            page: Comic.secondPage(spreadItem.spread)
            visible: page !== -1
            pageZoom: spreadItem.zoom
            x: spreadItem.spine
            y: (spreadItem.height - height) / 2
        }
    }

    component ZoomGestures: Item {
        id: gestures
        anchors.fill: parent
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onDoubleTapped: (eventPoint, button) => {
                const at = gestures.mapToItem(views, eventPoint.position.x, eventPoint.position.y)
                views.zoom.toggleZoom(at.x, at.y)
            }
        }
        PinchHandler {
            id: pinch
            target: null
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: {
                if (active) {
                    const at = gestures.mapToItem(views, centroid.position.x, centroid.position.y)
                    views.zoom.pinchStarted(Qt.point(at.x, at.y))
                } else {
                    views.zoom.pinchFinished()
                }
            }
            onActiveScaleChanged: if (active) views.zoom.pinchScaled(activeScale)
        }
    }

    component SpreadPage: Flickable {
        id: spreadPage
        required property int index
        readonly property real zoom: views.zoom.zoomFor(index, width, height)
        readonly property Item content: spread
        width: pagedView.width
        height: pagedView.height
        clip: true
        contentWidth: Math.max(width, spread.width)
        contentHeight: Math.max(height, spread.height)
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        interactive: contentWidth > width + 1 || contentHeight > height + 1

        onWidthChanged: keepInBounds()
        onHeightChanged: keepInBounds()
        onContentWidthChanged: keepInBounds()
        onContentHeightChanged: keepInBounds()

        function showFromTop() {
            contentX = (contentWidth - width) / 2
            contentY = 0
        }
        function keepInBounds() {
            contentX = (contentWidth - width) / 2
            contentY = Math.max(0, Math.min(contentY, contentHeight - height))
        }
        function anchorAt(x, y) {
            return {
                x: (contentX + x - spread.x) / Math.max(1, spread.width),
                y: (contentY + y - spread.y) / Math.max(1, spread.height)
            }
        }
        function showAnchor(anchor, x, y) {
            contentX = Math.max(0, Math.min(contentWidth - width, spread.x + anchor.x * spread.width - x))
            contentY = Math.max(0, Math.min(contentHeight - height, spread.y + anchor.y * spread.height - y))
        }

        Spread {
            id: spread
            spreadIndex: spreadPage.index
            zoom: spreadPage.zoom
            x: (spreadPage.contentWidth - width) / 2
            y: (spreadPage.contentHeight - height) / 2
        }
        ZoomGestures {}
    }

    component SpreadRow: Item {
        id: spreadRow
        required property int index
        readonly property Item content: rowSpread
        width: scrolledView.contentWidth
        height: rowSpread.height

        Spread {
            id: rowSpread
            spreadIndex: spreadRow.index
            zoom: views.zoom.zoomFor(spreadRow.index, scrolledView.width, scrolledView.height)
            x: (spreadRow.width - width) / 2
            y: 0
        }
        ZoomGestures {}
    }
}
