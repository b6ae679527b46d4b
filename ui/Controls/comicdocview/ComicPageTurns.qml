import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// Turning the comic's spreads: a step on or back, towards a side of the
// screen (which way that is follows the direction), sliding to the spread
// when pages slide, dragging it with a swipe, the views brought to the
// place read, and in a scrolled comic the place read following the scroll.
//
// Interface:
// - `turn(step)`, `turnTowards(side)`, `stepTowards(side)`, `canSwipe(side)`,
//   `slideToPage(target)`;
// - `beginDrag()`, `dragBy(dx)`: a swipe following the pointer;
// - `syncViews()`: the views show the place read; `keepPage()`: the place
//   read taken again (the spreads changed);
// - `pageFromScroll()`: the scrolled view moved;
// - `syncing` (out): the views are being brought to the place.
QtObject {
    id: turns

    required property ComicBook book
    required property FixedSpreads spreads
    required property ComicReadingPlace place
    required property ListView pagedView
    required property ListView scrolledView
    required property bool scrolling
    required property bool slides
    required property bool isRtl

    property int slideTo: -1
    property bool syncing: false
    property real dragFromX: 0

    readonly property NumberAnimation spreadSlide: NumberAnimation {
        target: turns.pagedView
        property: "contentX"
        easing.type: Easing.OutCubic
        onFinished: turns.slid()
    }

    onScrollingChanged: Qt.callLater(syncViews)

    function turn(step) {
        const target = spreads.neighbor(place.page, step)
        if (target === -1)
            return
        if (slides)
            slideToPage(target)
        else
            place.goToPage(target)
    }
    function slideToPage(target) {
        const spreadIndex = spreads.spreadIndexOf(target)
        if (spreadIndex === -1 || !book.ready) {
            place.goToPage(target)
            return
        }
        spreadSlide.stop()
        syncing = true
        const from = pagedView.contentX
        pagedView.positionViewAtIndex(spreadIndex, ListView.Beginning)
        const to = pagedView.contentX
        pagedView.contentX = from
        const item = pagedView.itemAtIndex(spreadIndex)
        if (item)
            item.showFromTop()
        place.page = spreads.primaryPage(spreadIndex)
        slideTo = spreadIndex
        place.keepSoon()
        spreadSlide.from = from
        spreadSlide.to = to
        spreadSlide.duration = Comic.slideDuration(from, to, pagedView.width)
        spreadSlide.start()
    }
    function slid() {
        pagedView.currentIndex = slideTo
        slideTo = -1
        Qt.callLater(endSync)
    }
    function turnTowards(side) { turn(stepTowards(side)) }
    function stepTowards(side) { return Comic.stepTowards(side, isRtl) }
    function canSwipe(side) {
        if (spreads.neighbor(place.page, stepTowards(side)) === -1)
            return false
        const item = pagedView.currentItem
        if (!pagedView.spreadWide || !item)
            return true
        return Comic.atEdge(side, item.contentX, item.width, item.contentWidth)
    }
    function restX() {
        const item = pagedView.itemAtIndex(spreads.spreadIndexOf(place.page))
        return item ? item.x : pagedView.contentX
    }
    function beginDrag() {
        spreadSlide.stop()
        slideTo = -1
        syncing = true
        dragFromX = pagedView.contentX
    }
    function dragBy(dx) {
        pagedView.contentX = Comic.dragX(dragFromX, dx, restX(), pagedView.width,
                                         spreads.neighbor(place.page, stepTowards("left")) !== -1,
                                         spreads.neighbor(place.page, stepTowards("right")) !== -1)
    }
    function keepPage() { place.goToPage(place.page, false) }
    function syncViews() {
        const spreadIndex = spreads.spreadIndexOf(place.page)
        if (spreadIndex === -1)
            return
        spreadSlide.stop()
        slideTo = -1
        syncing = true
        if (scrolling) {
            scrolledView.forceLayout()
            scrolledView.positionViewAtIndex(spreadIndex, ListView.Beginning)
        } else {
            pagedView.forceLayout()
            pagedView.currentIndex = spreadIndex
            pagedView.positionViewAtIndex(spreadIndex, ListView.Beginning)
            if (pagedView.currentItem)
                pagedView.currentItem.showFromTop()
        }
        Qt.callLater(endSync)
    }
    function endSync() { syncing = false }
    function pageFromScroll() {
        if (syncing || !scrolling)
            return
        const spreadIndex = scrolledView.indexAt(scrolledView.contentX + scrolledView.width / 2,
                                                 scrolledView.contentY + Theme.spacing.s)
        if (spreadIndex === -1)
            return
        const first = spreads.primaryPage(spreadIndex)
        if (first !== place.page) {
            place.page = first
            place.keepSoon()
        }
    }
}
