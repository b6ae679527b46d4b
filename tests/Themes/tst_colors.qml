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
            // A sample of the roles that are the same in both.
            { tag: "accent", light: "#2c7aff", dark: "#2c7aff" },
            { tag: "link", light: "#2c7aff", dark: "#2c7aff" },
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
}
