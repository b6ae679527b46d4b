import QtQuick
import "readerpanels.js" as Layout

// The state of the reader's side panels: which panel is open in each dock,
// whether the settings sheet is open, the shape the open panels take at the
// reader's present width, the docks' widths and the reader's lasting choice
// of shape. Draws nothing; the panel frame, the reader page's header and the
// book views read it and call its functions. Only the preference and the
// docks' shares last (preferences()/restore()); the shape is worked out
// again whenever the preference, the open panels or the width change.
QtObject {
    id: root

    readonly property real maxFraction: Layout.maxFraction
    readonly property int minWidth: Layout.minWidth
    readonly property int minColumnWidth: Layout.minColumnWidth
    readonly property int gap: Layout.gap
    readonly property real defaultFraction: Layout.defaultFraction

    // "contents" or "search", empty for none; open whether or not there is
    // room to show it.
    property string left: ""
    // "highlights", empty for none.
    property string right: ""
    property bool settingsOpen: false
    // The dock shown when only one panel can be: "left", or any other value
    // for the right dock.
    property string front: "right"
    // What the reader asked for: "expanded" or "docked".
    property string preference: "expanded"
    property real leftFraction: defaultFraction
    property real rightFraction: defaultFraction

    property real viewportWidth: 0
    // How far down the book's view the panels start; only carried here.
    property real top: 0

    readonly property var geometry: Layout.resolveGeometry({ left: left, right: right },
                                                           { left: leftFraction, right: rightFraction },
                                                           preference, front, viewportWidth)
    readonly property bool docked: geometry.layout === "docked"
    readonly property string shownLeft: geometry.rendered.left
    readonly property string shownRight: geometry.rendered.right
    readonly property real insetLeft: geometry.inset.left
    readonly property real insetRight: geometry.inset.right
    readonly property real leftWidth: geometry.width.left
    readonly property real rightWidth: geometry.width.right
    readonly property bool canDock: Layout.resolveGeometry({ left: left, right: right },
                                                           { left: leftFraction, right: rightFraction },
                                                           "docked", front, viewportWidth).layout === "docked"
    readonly property bool dockedShown: docked && (shownLeft !== "" || shownRight !== "")
    readonly property bool expandedShown: !docked && (shownLeft !== "" || shownRight !== "")
    readonly property bool floatingShown: !docked && (floats(shownLeft) || floats(shownRight))
    // Something to attend to instead of the book is on screen; a docked
    // panel leaves the book live.
    readonly property bool bookCovered: settingsOpen || expandedShown

    // The preference or a dock's share was set: the owner keeps preferences().
    signal saveRequested()

    function sideOf(panel) { return Layout.sideOf(panel) }
    function floats(panel) { return Layout.floats(panel) }
    function isFraction(value) { return Layout.isFraction(value) }
    function resolveWidth(fraction, width) { return Layout.resolveWidth(fraction, width) }
    function resolveGeometry(panels, widths, layout, frontSide, width) {
        return Layout.resolveGeometry(panels, widths, layout, frontSide, width)
    }
    function maxDraggableWidth(side, panels, widths, width) {
        return Layout.maxDraggableWidth(side, panels, widths, width)
    }
    function maxDragWidth(side) {
        return Layout.maxDraggableWidth(side, { left: left, right: right },
                                        { left: leftFraction, right: rightFraction }, viewportWidth)
    }

    function isShown(panel) {
        if (panel === "settings")
            return settingsOpen
        if (!panel)
            return false
        return shownLeft === panel || shownRight === panel
    }

    function _state() {
        return { left: left, right: right, settingsOpen: settingsOpen, front: front, preference: preference }
    }
    // Assigned in the order of the state's fields, so that bindings see the
    // docks before the settings sheet and the front.
    function _apply(next) {
        left = next.left
        right = next.right
        settingsOpen = next.settingsOpen
        front = next.front
        preference = next.preference
    }

    function open(panel) { _apply(Layout.opened(_state(), panel)) }
    function close(panel) { _apply(Layout.closed(_state(), panel)) }
    // What a header button does: a panel open but out of sight is brought
    // in front, not closed.
    function toggle(panel) {
        if (isShown(panel))
            close(panel)
        else
            open(panel)
    }
    function closeAll() {
        left = ""
        right = ""
        settingsOpen = false
    }
    // After a panel has taken the reader somewhere: what covers the book is
    // put away; a docked panel stays as a place to come back to.
    function dismiss() {
        if (bookCovered)
            closeAll()
    }

    function setLayout(layout, side) {
        _apply(Layout.layoutSet(_state(), layout, side))
        saveRequested()
    }
    // Callers clamp the width to minWidth .. maxDragWidth(side) first.
    function setWidth(side, width) {
        if (viewportWidth <= 0)
            return
        setFraction(side, width / viewportWidth)
    }
    function setFraction(side, fraction) {
        if (side === "left")
            leftFraction = fraction
        else
            rightFraction = fraction
        saveRequested()
    }

    function preferences() {
        return { layout: preference, width: { left: leftFraction, right: rightFraction } }
    }
    function restore(stored) {
        const taken = Layout.restored(stored, preference, leftFraction, rightFraction)
        preference = taken.preference
        leftFraction = taken.leftFraction
        rightFraction = taken.rightFraction
    }
}
