.pragma library

// The arithmetic and the state changes of the reader's side panels: the
// width of a dock, the shape the open panels take at a reader width, how far
// a dock's edge may be dragged, and what opening, closing and choosing a
// shape do to the open panels. Pure functions over plain maps, so that
// ReaderPanels binds to them and tests read them by tables.

// The widest a dock may be, as a share of the reader's width.
var maxFraction = 0.4
// The narrowest a dock may be, in pixels: below it a chapter list is a
// column of broken words.
var minWidth = 240
// The narrowest reading column beside docked panels; below it a panel
// covers the book rather than squeezing it.
var minColumnWidth = 360
// The space between a dock and the reading area.
var gap = 16
// Each dock's share until the reader changes it.
var defaultFraction = 0.25

// Nearest whole number, halves going up.
function whole(x) {
    return Math.floor(x + 0.5)
}

// Finding one's way through the book is on the left; what was taken out of
// it is on the right.
function sideOf(panel) {
    return panel === "contents" || panel === "search" ? "left" : "right"
}

// Only search keeps its dock's width over the book when it is not docked.
function floats(panel) {
    return panel === "search"
}

function otherSide(side) {
    return side === "left" ? "right" : "left"
}

// The dock a side names: "left", or the right dock for every other value.
function dockOf(side) {
    return side === "left" ? "left" : "right"
}

function isOpen(name) {
    return typeof name === "string" && name.length > 0
}

// A number (not a string of digits), finite, strictly between 0 and 1.
function isFraction(value) {
    return typeof value === "number" && isFinite(value) && value > 0 && value < 1
}

// A share of the reader as a width in pixels. The floor is applied last and
// wins over the ceiling: a readable panel that cannot dock beats a dock too
// narrow to read.
function resolveWidth(fraction, viewportWidth) {
    const share = Math.min(maxFraction, fraction) * viewportWidth
    return whole(Math.max(minWidth, share))
}

// The shape record for the docks in `panels` ({left, right} names), the
// shares in `widths` ({left, right}), the preference, the front dock and the
// reader's width. Either every open panel docks beside a readable column,
// or one is shown over the book and the other waits out of sight.
function resolveGeometry(panels, widths, preference, front, viewportWidth) {
    const leftWidth = resolveWidth(widths.left, viewportWidth)
    const rightWidth = resolveWidth(widths.right, viewportWidth)
    const openLeft = isOpen(panels.left)
    const openRight = isOpen(panels.right)
    const taken = (openLeft ? leftWidth + gap : 0) + (openRight ? rightWidth + gap : 0)
    const fits = viewportWidth - taken >= minColumnWidth
    const width = { left: leftWidth, right: rightWidth }
    if (preference !== "docked" || !fits) {
        const showLeft = front === "left" ? openLeft : !openRight
        return {
            layout: "expanded",
            rendered: showLeft ? { left: openLeft ? panels.left : "", right: "" }
                               : { left: "", right: openRight ? panels.right : "" },
            inset: { left: 0, right: 0 },
            width: width
        }
    }
    return {
        layout: "docked",
        rendered: { left: openLeft ? panels.left : "", right: openRight ? panels.right : "" },
        inset: { left: openLeft ? leftWidth + gap : 0, right: openRight ? rightWidth + gap : 0 },
        width: width
    }
}

// The widest the dock on `side` may be dragged: the column beside it stays
// a reading column, and the floor still wins when there is no room.
function maxDraggableWidth(side, panels, widths, viewportWidth) {
    const other = otherSide(dockOf(side))
    const taken = isOpen(panels[other]) ? resolveWidth(widths[other], viewportWidth) + gap : 0
    const room = viewportWidth - taken - gap - minColumnWidth
    const ceiling = Math.min(maxFraction * viewportWidth, room)
    return Math.max(minWidth, Math.floor(ceiling))
}

// The panel state is a map {left, right, settingsOpen, front, preference};
// the functions below return the state after an action, leaving their
// argument untouched.
function copyState(state) {
    return {
        left: state.left, right: state.right, settingsOpen: state.settingsOpen,
        front: state.front, preference: state.preference
    }
}

// Settings take the whole reading area; a panel takes its dock, comes to
// the front, and when panels are shown one at a time puts the other away
// rather than parking it out of sight.
function opened(state, panel) {
    const next = copyState(state)
    if (panel === "settings") {
        next.left = ""
        next.right = ""
        next.settingsOpen = true
        return next
    }
    next.settingsOpen = false
    const side = sideOf(panel)
    next[side] = panel
    next.front = side
    if (next.preference === "expanded")
        next[otherSide(side)] = ""
    return next
}

// Falling back to one panel shows something: an empty front dock gives way
// to the other side, also when both are empty.
function closed(state, panel) {
    const next = copyState(state)
    if (panel === "settings") {
        next.settingsOpen = false
        return next
    }
    if (next.left === panel)
        next.left = ""
    if (next.right === panel)
        next.right = ""
    if (!isOpen(next[dockOf(next.front)]))
        next.front = otherSide(dockOf(next.front))
    return next
}

// The chip of the panel on `side` (or nothing, for an empty side) chose a
// shape. Expanded keeps one panel: the front one, or else the only one open.
function layoutSet(state, layout, side) {
    const next = copyState(state)
    next.preference = layout
    if (isOpen(side) && isOpen(next[dockOf(side)]))
        next.front = side
    if (layout === "expanded") {
        const keep = isOpen(next[dockOf(next.front)]) ? next.front : otherSide(dockOf(next.front))
        next[otherSide(dockOf(keep))] = ""
        next.front = keep
    }
    return next
}

// What a kept preferences record gives back, field by field: a missing,
// mistyped or out-of-range field leaves the present value. Returns
// {preference, leftFraction, rightFraction}.
function restored(stored, preference, leftFraction, rightFraction) {
    const result = { preference: preference, leftFraction: leftFraction, rightFraction: rightFraction }
    if (!stored || typeof stored !== "object")
        return result
    if (stored.layout === "docked" || stored.layout === "expanded")
        result.preference = stored.layout
    const width = stored.width && typeof stored.width === "object" ? stored.width : {}
    if (isFraction(width.left))
        result.leftFraction = width.left
    if (isFraction(width.right))
        result.rightFraction = width.right
    return result
}
