import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// The zoom of the comic: the fitted mode or the free percentage the
// settings hold, the zoom of each spread in a view of a given size, steps
// in and out, the wheel with Ctrl, the double click that zooms in and back
// and the pinch, each about the point it is made at, and what it changes
// stored in the comic settings.
//
// Interface:
// - `zoomMode`, `zoomPercent` (out), `zoomFor(spreadIndex, width, height)`;
// - `zoomBy(step, x, y)`, `zoomTo(percent, x, y)`, `wheelZoom(delta, x, y)`,
//   `toggleZoom(x, y)`, `pinchStarted(origin)`, `pinchScaled(scale)`,
//   `pinchFinished()`; points are in the page holder's coordinates;
// - `placeLost()`: no point of the spread could be held through a change,
//   and the views are to show the page again.
QtObject {
    id: zoom

    // The comic settings, as the view merges them.
    required property var settings
    required property FixedSpreads spreads
    // The page shown, and the views it is shown in.
    required property int page
    required property bool scrolling
    required property Item pageHolder
    required property ListView pagedView
    required property ListView scrolledView

    readonly property int zoomMode: DataStore.settings.scaleModeFromString(
        settings["scale_mode"] === undefined || settings["scale_mode"] === null
        ? "" : String(settings["scale_mode"]))
    readonly property int zoomPercent: Comic.percentOfScale(settings["scale"])
    readonly property int minZoomPercent: Comic.minZoomPercent
    readonly property int maxZoomPercent: Comic.maxZoomPercent
    readonly property int zoomStepPercent: Comic.zoomStepPercent
    readonly property int automaticZoomMaxWidth: Comic.automaticZoomMaxWidth
    readonly property int doubleClickZoom: Comic.doubleClickZoom
    property var zoomedFrom: null
    property real wheelZoomDelta: 0
    property real pinchStartPercent: 100
    property point pinchOrigin: Qt.point(0, 0)
    property Item pinched: null
    // What a pinch under way draws the spread with, until it ends.
    readonly property Scale pinchScale: Scale {}

    signal placeLost()

    onZoomModeChanged: if (zoomMode !== Settings.Off) zoomedFrom = null

    function zoomFor(spreadIndex, width, height) {
        return Comic.zoomFor(spreads.combinedSize(spreadIndex), Comic.columnsOf(spreads.spreads[spreadIndex]),
                             zoomMode, zoomPercent, width, height)
    }
    function percentOnScreen() {
        const view = scrolling ? scrolledView : pagedView
        const spreadIndex = Math.max(0, spreads.spreadIndexOf(page))
        return Comic.percentOnScreen(spreads.combinedSize(spreadIndex), Comic.columnsOf(spreads.spreads[spreadIndex]),
                                     zoomMode, zoomPercent, view.width, view.height)
    }
    function zoomBy(step, x, y) {
        zoomTo(Comic.zoomBase(zoomMode, zoomPercent, percentOnScreen()) + step,
               x === undefined ? NaN : x, y === undefined ? NaN : y)
    }
    function zoomTo(percent, x, y) {
        const clamped = Comic.clampPercent(percent)
        zoomAround(x === undefined ? NaN : x, y === undefined ? NaN : y, function () {
            DataStore.settings.updateComicSettingsWithEntries({ "scale": clamped / 100 })
            DataStore.settings.updateComicZoomMode(Settings.Off)
        })
    }
    function wheelZoom(delta, x, y) {
        const result = Comic.wheelZoom(wheelZoomDelta, delta)
        wheelZoomDelta = result.rest
        if (result.percent !== 0)
            zoomBy(result.percent, x, y)
    }
    function toggleZoom(x, y) {
        const from = zoomedFrom
        if (zoomMode === Settings.Off && (from !== null || zoomPercent > 100)) {
            zoomedFrom = null
            zoomAround(x, y, function () {
                if (from !== null)
                    DataStore.settings.updateComicSettingsWithEntries({ "scale": from.scale })
                DataStore.settings.updateComicZoomMode(from !== null ? from.mode : Settings.Page_Fit)
            })
            return
        }
        const remembered = { mode: zoomMode, scale: Comic.scaleOrOne(settings["scale"]) }
        zoomTo(percentOnScreen() * doubleClickZoom, x, y)
        zoomedFrom = remembered
    }
    function zoomAround(x, y, change) {
        const view = scrolling ? scrolledView : pagedView
        if (isNaN(x) || isNaN(y)) {
            x = view.width / 2
            y = view.height / 2
        }
        const holder = scrolling ? scrolledView : pagedView.currentItem
        const anchor = holder ? holder.anchorAt(x, y) : null
        change()
        if (anchor === null)
            placeLost()
        else
            holder.showAnchor(anchor, x, y)
    }
    function pinchStarted(origin) {
        pinchStartPercent = percentOnScreen()
        pinchOrigin = origin
        pinched = scrolling ? scrolledView.contentItem
                            : (pagedView.currentItem ? pagedView.currentItem.content : null)
        if (pinched) {
            const at = pageHolder.mapToItem(pinched, origin.x, origin.y)
            pinchScale.origin.x = at.x
            pinchScale.origin.y = at.y
            pinched.transform = [pinchScale]
        }
    }
    function pinchScaled(scale) {
        const clamped = Comic.pinchClamp(scale, pinchStartPercent)
        pinchScale.xScale = clamped
        pinchScale.yScale = clamped
    }
    function pinchFinished() {
        const scale = pinchScale.xScale
        pinchScale.xScale = 1
        pinchScale.yScale = 1
        if (pinched) {
            pinched.transform = []
            pinched = null
        }
        if (Comic.pinchChanges(scale))
            zoomTo(pinchStartPercent * scale, pinchOrigin.x, pinchOrigin.y)
    }
}
