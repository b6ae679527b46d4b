import QtQuick
import QtQuick.Controls
import QtTest
import Themes

// A keyboard focus ring stands out from what lies around it by 3:1 at least,
// in the application's light and dark colours and on every reading theme's
// paper (and on papers of one's own), and the style's controls draw it so.
TestCase {
    id: testCase
    name: "FocusRing"
    width: 300
    height: 200
    visible: true
    when: windowShown

    // Relative luminance and contrast ratio of opaque sRGB colours, worked
    // out here rather than taken from the theme.
    function linear(v) {
        return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
    }
    function luminance(c) {
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b)
    }
    function contrast(a, b) {
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    Component {
        id: setComponent
        Colors {}
    }
    Component {
        id: scopedButton
        Rectangle {
            id: holder
            required property Colors colors
            property alias button: button
            width: 200
            height: 100
            color: colors.surface
            ThemeScope.color: colors
            Button { id: button; text: "Read"; x: 20; y: 20 }
        }
    }

    // Every set the program draws in: the application's two, each reading
    // theme's as the reader makes it (paper as surface and background), and
    // papers chosen by a reader, the mid greys being the hardest.
    function test_standsOut_data() {
        const rows = [
            { tag: "application light", dark: false, surface: "#ffffff", background: "#f5f6f9" },
            { tag: "application dark", dark: true, surface: "#242425", background: "#18181a" },
        ]
        for (const t of Theme.readingThemes)
            rows.push({ tag: "reading " + t.name, dark: t.dark, surface: t.paper, background: t.paper })
        for (const paper of ["#777777", "#808080", "#6f6f6f", "#2c7aff", "#ffff00", "#000000", "#ffffff"])
            rows.push({ tag: "own paper " + paper, dark: Theme.isDarkPaper(paper), surface: paper, background: paper })
        return rows
    }

    function test_standsOut(data) {
        const set = createTemporaryObject(setComponent, testCase,
                                          { dark: data.dark, surface: data.surface, background: data.background })
        const ring = set.focusRing
        compare(ring.a, 1, "an opaque ring: what it lies on cannot show through")
        const onSurface = contrast(ring, Qt.color(data.surface))
        const onBackground = contrast(ring, Qt.color(data.background))
        verify(onSurface >= 3, `${data.tag}: ${ring} on ${data.surface} is ${onSurface.toFixed(2)}:1`)
        verify(onBackground >= 3, `${data.tag}: ${ring} on ${data.background} is ${onBackground.toFixed(2)}:1`)

        // The style's button draws that ring where the set is in scope.
        const holder = createTemporaryObject(scopedButton, testCase, { colors: set })
        holder.button.forceActiveFocus(Qt.TabFocusReason)
        const drawn = holder.button.background.children[0]
        verify(drawn.visible)
        const ringOnPaper = contrast(drawn.border.color, holder.color)
        verify(ringOnPaper >= 3, `${data.tag}: drawn ring ${drawn.border.color} is ${ringOnPaper.toFixed(2)}:1`)
    }

    // The accent stays the ring wherever it stands out: only papers it does
    // not stand out from change it.
    function test_accentWhereItStandsOut_data() {
        return [
            { tag: "white", paper: "#ffffff", accent: true },
            { tag: "night", paper: "#111111", accent: true },
            { tag: "light grey", paper: "#acacac", accent: false },
        ]
    }

    function test_accentWhereItStandsOut(data) {
        const set = createTemporaryObject(setComponent, testCase,
                                          { dark: Theme.isDarkPaper(data.paper), surface: data.paper,
                                            background: data.paper })
        compare(Qt.colorEqual(set.focusRing, set.accent), data.accent)
    }
}
