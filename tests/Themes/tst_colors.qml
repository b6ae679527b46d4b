import QtQuick
import QtTest
import Themes

TestCase {
    name: "Colors"

    Colors { id: light; dark: false }
    Colors { id: dark; dark: true }
    Component { id: setComponent; Colors { dark: false } }
    Component { id: bareComponent; Colors {} }

    function test_rolesByAppearance_data() {
        return [
            { tag: "text", light: "#191d44", dark: "#ffffff" },
            { tag: "background", light: "#f5f6f9", dark: "#18181a" },
            { tag: "surface", light: "#ffffff", dark: "#242425" },
            { tag: "searchBackground", light: "#ffffff", dark: "#3a3b3d" },
            { tag: "cardShadow", light: Qt.rgba(0, 0, 0, 0.08), dark: Qt.rgba(23 / 255, 23 / 255, 24 / 255, 0.8) },
            { tag: "coverShadow", light: Qt.rgba(25 / 255, 29 / 255, 68 / 255, 0.4), dark: "transparent" },
            { tag: "shadow", light: Qt.rgba(25 / 255, 29 / 255, 68 / 255, 0.1), dark: Qt.rgba(23 / 255, 23 / 255, 24 / 255, 0.8) },
            { tag: "panelShadow", light: Qt.rgba(25 / 255, 29 / 255, 68 / 255, 0.06), dark: Qt.rgba(23 / 255, 23 / 255, 24 / 255, 0.5) },
            // The accent as words, and as a fill under white words: its
            // shades that read there.
            { tag: "link", light: "#1a4999", dark: "#abcaff" },
            { tag: "accentReadable", light: "#1a4999", dark: "#abcaff" },
            { tag: "accentFill", light: "#215cbf", dark: "#215cbf" },
            // A sample of the roles that are the same in both.
            { tag: "accent", light: "#2c7aff", dark: "#2c7aff" },
            { tag: "accentSoft", light: Qt.rgba(44 / 255, 122 / 255, 1, 0.1), dark: Qt.rgba(44 / 255, 122 / 255, 1, 0.1) },
            { tag: "focusRing", light: "#2c7aff", dark: "#2c7aff" },
            { tag: "border", light: Qt.rgba(133 / 255, 136 / 255, 159 / 255, 0.2), dark: Qt.rgba(133 / 255, 136 / 255, 159 / 255, 0.2) },
            { tag: "separator", light: Qt.rgba(158 / 255, 161 / 255, 192 / 255, 0.2), dark: Qt.rgba(158 / 255, 161 / 255, 192 / 255, 0.2) },
            { tag: "textOnAccent", light: "#ffffff", dark: "#ffffff" },
            { tag: "danger", light: "#fe5a59", dark: "#fe5a59" },
            { tag: "overlay", light: Qt.rgba(0, 1 / 255, 15 / 255, 0.6), dark: Qt.rgba(0, 1 / 255, 15 / 255, 0.6) },
            { tag: "coverHover", light: Qt.rgba(0, 0, 0, 0.34), dark: Qt.rgba(0, 0, 0, 0.34) },
            { tag: "disabled", light: "#727272", dark: "#727272" },
        ]
    }

    function test_rolesByAppearance(data) {
        verify(Qt.colorEqual(light[data.tag], data.light), `${data.tag} light: ${light[data.tag]}`)
        verify(Qt.colorEqual(dark[data.tag], data.dark), `${data.tag} dark: ${dark[data.tag]}`)
    }

    function test_coverShadowInDarkIsTransparent() {
        compare(dark.coverShadow.a, 0)
    }

    function test_popoverColorDefaultsToItself() {
        verify(light.popoverColor === light)
        verify(dark.popoverColor === dark)
    }

    function test_darkRequired() {
        ignoreWarning(/Required property dark was not initialized/)
        compare(bareComponent.createObject(null), null)
    }

    function test_darkSwitchKeepsObjectAndEmits() {
        const set = setComponent.createObject(null)
        const spy = createTemporaryObject(spyComponent, this, { target: set, signalName: "textChanged" })
        set.dark = true
        compare(spy.count, 1)
        verify(Qt.colorEqual(set.text, "#ffffff"))
        set.destroy()
    }

    Component { id: spyComponent; SignalSpy {} }

    function test_overridesHoldInBothAppearances_data() {
        return [ { tag: "text" }, { tag: "link" }, { tag: "background" }, { tag: "surface" } ]
    }

    function test_overridesHoldInBothAppearances(data) {
        const set = setComponent.createObject(null)
        set[data.tag] = "#123456"
        verify(Qt.colorEqual(set[data.tag], "#123456"))
        set.dark = true
        verify(Qt.colorEqual(set[data.tag], "#123456"))
        set.destroy()
    }

    function test_keyedColours() {
        verify(Qt.colorEqual(light.lists[""], light.accent))
        verify(Qt.colorEqual(light.lists["favorites"], "#f2c94c"))
        verify(Qt.colorEqual(light.lists["completed"], "#fe5a59"))
        compare(light.lists["nope"], undefined)
        verify(Qt.colorEqual(light.libraryAccess["public"], "#79cf76"))
        verify(Qt.colorEqual(light.libraryAccess["private"], "#fe5a59"))
        compare(light.libraryAccess["other"], undefined)
        const tags = ["#56ccf2", "#ac97ff", "#f2994a", "#f2c94c", "#f04eb9", "#79cf76", "#fe5a59"]
        compare(light.tags.length, 7)
        for (let i = 0; i < tags.length; ++i) {
            verify(Qt.colorEqual(light.tags[i], tags[i]))
            verify(Qt.colorEqual(dark.tags[i], tags[i]))
        }
    }
    // Relative luminance and contrast ratio of opaque sRGB colours, worked
    // out here rather than taken from the set.
    function linear(v) {
        return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
    }
    function contrast(a, b) {
        const lum = c => {
            const k = Qt.darker(c, 1.0)
            return 0.2126 * linear(k.r) + 0.7152 * linear(k.g) + 0.0722 * linear(k.b)
        }
        const la = lum(a), lb = lum(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // A message that says what went wrong reads by 4.5:1 where such messages
    // lie: the surface, the background, a field's fill and the pale grey of
    // a form's ground, in both appearances; the red of error borders and
    // marks stays as it was.
    function test_dangerTextReadable_data() {
        return [
            { tag: "light", dark: false, grounds: ["#ffffff", "#f5f6f9", "#f5f5f8", "#f3f3f5"] },
            { tag: "dark", dark: true, grounds: ["#242425", "#18181a", "#2f2f31"] },
        ]
    }

    function test_dangerTextReadable(data) {
        const set = data.dark ? dark : light
        for (const ground of data.grounds)
            verify(contrast(set.textDanger, ground) >= 4.5, `${set.textDanger} on ${ground}: ${contrast(set.textDanger, ground)}`)
        verify(Qt.colorEqual(set.danger, "#fe5a59"))
    }
}
