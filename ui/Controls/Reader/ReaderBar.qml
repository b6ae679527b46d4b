import QtQuick
import PaperloomStyle
import Themes

// The reader's header or footer. Folded (in fullscreen) it shrinks to a
// strip along its edge and opens over the book while hovered, held by its
// user, tapped open on a touch screen, or while the keyboard is in it. Only
// the bar's own height changes: the book is laid out for the strip, so that
// an opening bar covers the edge of the book rather than moving the
// reader's place.
//
// Its controls are hidden while it is folded, and so out of the Tab chain:
// the folded strip itself takes Tab instead, opens, and hands the keyboard
// on to its first control (its last, when reached by Shift+Tab), which
// shows with its ring; open, the bar is no stop of its own, and its
// controls are walked in order both ways. The bar folds again once the
// keyboard leaves it, so no hidden control is ever a Tab stop.
ToolBar {
    id: control

    property bool folded: false
    property bool held: false
    // Set by a touch-screen tap on the bar; cleared when `folded` changes
    // and by the user on the next touch elsewhere.
    property bool tappedOpen: false
    // The keyboard is on the bar, or came by keys to one of its controls.
    readonly property bool keyed: {
        const focused = keys.current
        return focused === control || (control.holds(focused) && focused.visualFocus === true)
    }
    readonly property bool open: !folded || held || hoverHandler.hovered || tappedOpen || keyed

    function holds(item) {
        for (let at = item; at; at = at.parent) {
            if (at === control)
                return true
        }
        return false
    }

    // The bar's own Tab stops, in the order Tab takes them.
    function tabStops() {
        const stops = []
        for (let at = control.nextItemInFocusChain(true); at && at !== control && control.holds(at)
             && stops.indexOf(at) < 0; at = at.nextItemInFocusChain(true))
            stops.push(at)
        return stops
    }

    height: open ? implicitHeight : Theme.size.readerStrip
    // A Tab stop only as a closed strip: open, its controls are the stops,
    // walked in their own order, and Shift+Tab from the first of them goes
    // on to what comes before the bar.
    focusPolicy: folded && !open ? Qt.TabFocus : Qt.NoFocus

    onFoldedChanged: tappedOpen = false

    // Tab or Shift+Tab brought the keys into the folded bar from outside:
    // to the strip itself or, the bar being a focus scope, to whichever of
    // its controls had them last. They go on to its first control (its
    // last, by Shift+Tab), so that every control is walked in order.
    function tookKeys(backwards) {
        const stops = control.tabStops()
        if (stops.length === 0)
            return
        const stop = stops[backwards ? stops.length - 1 : 0]
        if (stop !== keys.current)
            stop.forceActiveFocus(backwards ? Qt.BacktabFocusReason : Qt.TabFocusReason)
    }

    // What has the keyboard, as the window tells it (the bar opens as
    // soon as it is set, before it hands the keys on), and what had it
    // before.
    QtObject {
        id: keys
        property Item current: null
        property Item previous: null
    }
    Connections {
        target: control.Window.window
        function onActiveFocusItemChanged() {
            keys.previous = keys.current
            keys.current = control.Window.window ? control.Window.window.activeFocusItem : null
            const current = keys.current
            if (!control.folded || !current || !control.holds(current)
                    || (keys.previous && control.holds(keys.previous)))
                return
            const reason = current === control || current.focusReason === undefined ? control.focusReason
                                                                                    : current.focusReason
            if (reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason)
                control.tookKeys(reason === Qt.BacktabFocusReason)
        }
    }

    Component.onCompleted: contentItem.visible = Qt.binding(() => control.open)

    // The handlers belong to the bar itself, not to its content (where
    // declared children go), which is hidden exactly while they are needed.
    data: [
        HoverHandler {
            id: hoverHandler
        },
        TapHandler {
            acceptedDevices: PointerDevice.TouchScreen
            onTapped: control.tappedOpen = control.folded
        }
    ]
}
