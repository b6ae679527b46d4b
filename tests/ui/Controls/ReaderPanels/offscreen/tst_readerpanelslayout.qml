import QtQuick
import QtTest
import "../../../../../ui/Controls/Reader/readerpanels.js" as Layout

// The panels' arithmetic and state changes, by tables.
TestCase {
    name: "ReaderPanelsLayout"

    function test_resolveWidth_data() {
        return [
            { tag: "quarter of 1000", fraction: 0.25, width: 1000, want: 250 },
            { tag: "half goes up", fraction: 0.25, width: 1002, want: 251 },
            { tag: "quarter goes down", fraction: 0.25, width: 1001, want: 250 },
            { tag: "ceiling 0.4 of 1001", fraction: 0.9, width: 1001, want: 400 },
            { tag: "ceiling exactly", fraction: 0.4, width: 1001, want: 400 },
            { tag: "floor at 600", fraction: 0.25, width: 600, want: 240 },
            { tag: "floor beats ceiling", fraction: 0.4, width: 300, want: 240 },
            { tag: "no width yet", fraction: 0.25, width: 0, want: 240 },
            { tag: "zero share", fraction: 0, width: 2000, want: 240 },
            { tag: "negative share", fraction: -0.5, width: 2000, want: 240 },
            { tag: "wide reader", fraction: 0.3, width: 2000, want: 600 }
        ]
    }
    function test_resolveWidth(data) {
        compare(Layout.resolveWidth(data.fraction, data.width), data.want)
    }

    function test_isFraction_data() {
        return [
            { tag: "quarter", value: 0.25, want: true },
            { tag: "near one", value: 0.999, want: true },
            { tag: "zero", value: 0, want: false },
            { tag: "one", value: 1, want: false },
            { tag: "negative", value: -0.2, want: false },
            { tag: "digits", value: "0.3", want: false },
            { tag: "NaN", value: NaN, want: false },
            { tag: "infinity", value: Infinity, want: false },
            { tag: "null", value: null, want: false },
            { tag: "undefined", value: undefined, want: false },
            { tag: "bool", value: true, want: false }
        ]
    }
    function test_isFraction(data) {
        compare(Layout.isFraction(data.value), data.want)
    }

    function test_sides_data() {
        return [
            { tag: "contents", panel: "contents", side: "left", floats: false },
            { tag: "search", panel: "search", side: "left", floats: true },
            { tag: "highlights", panel: "highlights", side: "right", floats: false },
            { tag: "unknown", panel: "notes", side: "right", floats: false },
            { tag: "empty", panel: "", side: "right", floats: false }
        ]
    }
    function test_sides(data) {
        compare(Layout.sideOf(data.panel), data.side)
        compare(Layout.floats(data.panel), data.floats)
    }

    function test_geometry_data() {
        const both = { left: "contents", right: "highlights" }
        const quarter = { left: 0.25, right: 0.25 }
        return [
            { tag: "docked at 1000", panels: both, widths: quarter, pref: "docked", front: "right", width: 1000,
              layout: "docked", left: "contents", right: "highlights", insetLeft: 266, insetRight: 266, wl: 250, wr: 250 },
            { tag: "both dock at 872", panels: both, widths: quarter, pref: "docked", front: "right", width: 872,
              layout: "docked", left: "contents", right: "highlights", insetLeft: 256, insetRight: 256, wl: 240, wr: 240 },
            { tag: "front right at 871", panels: both, widths: quarter, pref: "docked", front: "right", width: 871,
              layout: "expanded", left: "", right: "highlights", insetLeft: 0, insetRight: 0, wl: 240, wr: 240 },
            { tag: "front left at 871", panels: both, widths: quarter, pref: "docked", front: "left", width: 871,
              layout: "expanded", left: "contents", right: "", insetLeft: 0, insetRight: 0, wl: 240, wr: 240 },
            { tag: "one docks at 616", panels: { left: "search", right: "" }, widths: quarter, pref: "docked", front: "left", width: 616,
              layout: "docked", left: "search", right: "", insetLeft: 256, insetRight: 0, wl: 240, wr: 240 },
            { tag: "one expands at 615", panels: { left: "search", right: "" }, widths: quarter, pref: "docked", front: "left", width: 615,
              layout: "expanded", left: "search", right: "", insetLeft: 0, insetRight: 0, wl: 240, wr: 240 },
            { tag: "empty front dock shows the other", panels: { left: "", right: "highlights" }, widths: quarter, pref: "expanded", front: "left", width: 2000,
              layout: "expanded", left: "", right: "highlights", insetLeft: 0, insetRight: 0, wl: 500, wr: 500 },
            { tag: "front right empty shows left", panels: { left: "contents", right: "" }, widths: quarter, pref: "expanded", front: "right", width: 2000,
              layout: "expanded", left: "contents", right: "", insetLeft: 0, insetRight: 0, wl: 500, wr: 500 },
            { tag: "expanded preference is one panel", panels: both, widths: quarter, pref: "expanded", front: "right", width: 3000,
              layout: "expanded", left: "", right: "highlights", insetLeft: 0, insetRight: 0, wl: 750, wr: 750 },
            { tag: "nothing open docks at 360", panels: { left: "", right: "" }, widths: quarter, pref: "docked", front: "right", width: 360,
              layout: "docked", left: "", right: "", insetLeft: 0, insetRight: 0, wl: 240, wr: 240 },
            { tag: "nothing open at 359", panels: { left: "", right: "" }, widths: quarter, pref: "docked", front: "right", width: 359,
              layout: "expanded", left: "", right: "", insetLeft: 0, insetRight: 0, wl: 240, wr: 240 },
            { tag: "unknown preference", panels: both, widths: quarter, pref: "sideways", front: "left", width: 3000,
              layout: "expanded", left: "contents", right: "", insetLeft: 0, insetRight: 0, wl: 750, wr: 750 },
            { tag: "kept 0.9 capped", panels: both, widths: { left: 0.9, right: 0.1 }, pref: "docked", front: "right", width: 2000,
              layout: "docked", left: "contents", right: "highlights", insetLeft: 816, insetRight: 256, wl: 800, wr: 240 }
        ]
    }
    function test_geometry(data) {
        const g = Layout.resolveGeometry(data.panels, data.widths, data.pref, data.front, data.width)
        compare(g.layout, data.layout)
        compare(g.rendered.left, data.left)
        compare(g.rendered.right, data.right)
        compare(g.inset.left, data.insetLeft)
        compare(g.inset.right, data.insetRight)
        compare(g.width.left, data.wl)
        compare(g.width.right, data.wr)
    }

    function test_maxDraggableWidth_data() {
        const quarter = { left: 0.25, right: 0.25 }
        return [
            { tag: "other empty at 1000", side: "left", panels: { left: "contents", right: "" }, width: 1000, want: 400 },
            { tag: "other open at 1000", side: "left", panels: { left: "contents", right: "highlights" }, width: 1000, want: 358 },
            { tag: "right, other open at 1000", side: "right", panels: { left: "search", right: "highlights" }, width: 1000, want: 358 },
            { tag: "floor at 700", side: "right", panels: { left: "search", right: "highlights" }, width: 700, want: 240 },
            { tag: "no room", side: "left", panels: { left: "", right: "" }, width: 300, want: 240 },
            { tag: "room floors", side: "left", panels: { left: "contents", right: "" }, width: 700.5, want: 280 },
            { tag: "unknown side is right", side: "bottom", panels: { left: "contents", right: "" }, width: 1000, want: 358 }
        ].map(row => Object.assign(row, { widths: quarter }))
    }
    function test_maxDraggableWidth(data) {
        compare(Layout.maxDraggableWidth(data.side, data.panels, data.widths, data.width), data.want)
    }

    function state(left, right, front, preference, settingsOpen) {
        return { left: left, right: right, front: front, preference: preference, settingsOpen: !!settingsOpen }
    }

    function compareState(got, want) {
        compare(got.left, want.left, "left")
        compare(got.right, want.right, "right")
        compare(got.front, want.front, "front")
        compare(got.preference, want.preference, "preference")
        compare(got.settingsOpen, want.settingsOpen, "settingsOpen")
    }

    function test_opened_data() {
        return [
            { tag: "expanded puts the other away", from: state("contents", "", "left", "expanded"), panel: "highlights",
              want: state("", "highlights", "right", "expanded") },
            { tag: "docked keeps the other", from: state("contents", "", "left", "docked"), panel: "highlights",
              want: state("contents", "highlights", "right", "docked") },
            { tag: "search replaces contents", from: state("contents", "highlights", "right", "docked"), panel: "search",
              want: state("search", "highlights", "left", "docked") },
            { tag: "settings empty the docks", from: state("contents", "highlights", "left", "docked"), panel: "settings",
              want: state("", "", "left", "docked", true) },
            { tag: "a panel closes settings", from: state("", "", "right", "expanded", true), panel: "contents",
              want: state("contents", "", "left", "expanded") },
            { tag: "unknown name goes right", from: state("contents", "", "left", "docked"), panel: "notes",
              want: state("contents", "notes", "right", "docked") }
        ]
    }
    function test_opened(data) {
        const before = JSON.stringify(data.from)
        compareState(Layout.opened(data.from, data.panel), data.want)
        compare(JSON.stringify(data.from), before, "argument untouched")
    }

    function test_closed_data() {
        return [
            { tag: "front flips to the open dock", from: state("contents", "highlights", "right", "docked"), panel: "highlights",
              want: state("contents", "", "left", "docked") },
            { tag: "front stays on an open dock", from: state("contents", "highlights", "right", "docked"), panel: "contents",
              want: state("", "highlights", "right", "docked") },
            { tag: "flips when both empty", from: state("contents", "", "left", "expanded"), panel: "contents",
              want: state("", "", "right", "expanded") },
            { tag: "not open leaves the docks", from: state("contents", "", "left", "expanded"), panel: "search",
              want: state("contents", "", "left", "expanded") },
            { tag: "settings", from: state("", "", "left", "docked", true), panel: "settings",
              want: state("", "", "left", "docked") }
        ]
    }
    function test_closed(data) {
        compareState(Layout.closed(data.from, data.panel), data.want)
    }

    function test_layoutSet_data() {
        return [
            { tag: "expanded, no side, front right", from: state("contents", "highlights", "right", "docked"), layout: "expanded", side: "",
              want: state("", "highlights", "right", "expanded") },
            { tag: "expanded, no side, front left", from: state("contents", "highlights", "left", "docked"), layout: "expanded", side: "",
              want: state("contents", "", "left", "expanded") },
            { tag: "expanded from the left chip", from: state("contents", "highlights", "right", "docked"), layout: "expanded", side: "left",
              want: state("contents", "", "left", "expanded") },
            { tag: "expanded, front dock empty", from: state("search", "", "right", "docked"), layout: "expanded", side: "",
              want: state("search", "", "left", "expanded") },
            { tag: "docked from an empty side", from: state("", "highlights", "right", "expanded"), layout: "docked", side: "left",
              want: state("", "highlights", "right", "docked") },
            { tag: "docked from the left chip", from: state("search", "highlights", "right", "docked"), layout: "docked", side: "left",
              want: state("search", "highlights", "left", "docked") }
        ]
    }
    function test_layoutSet(data) {
        compareState(Layout.layoutSet(data.from, data.layout, data.side), data.want)
    }

    function test_restored_data() {
        return [
            { tag: "empty map", stored: ({}), pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "null", stored: null, pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "undefined", stored: undefined, pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "false", stored: false, pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "string", stored: "docked", pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "docked, left 0.9", stored: { layout: "docked", width: { left: 0.9 } }, pref: "docked", l: 0.9, r: 0.25 },
            { tag: "both widths", stored: { layout: "expanded", width: { left: 0.3, right: 0.35 } }, pref: "expanded", l: 0.3, r: 0.35 },
            { tag: "unknown layout", stored: { layout: "floating" }, pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "layout not a string", stored: { layout: 1 }, pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "fraction as string", stored: { width: { left: "0.3", right: "0.3" } }, pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "zero and one", stored: { width: { left: 0, right: 1 } }, pref: "expanded", l: 0.25, r: 0.25 },
            { tag: "negative", stored: { width: { left: -0.3, right: 0.2 } }, pref: "expanded", l: 0.25, r: 0.2 },
            { tag: "width null", stored: { layout: "docked", width: null }, pref: "docked", l: 0.25, r: 0.25 },
            { tag: "width a number", stored: { width: 0.3 }, pref: "expanded", l: 0.25, r: 0.25 }
        ]
    }
    function test_restored(data) {
        const got = Layout.restored(data.stored, "expanded", 0.25, 0.25)
        compare(got.preference, data.pref)
        compare(got.leftFraction, data.l)
        compare(got.rightFraction, data.r)
    }
}
