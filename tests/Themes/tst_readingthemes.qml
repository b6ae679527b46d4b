import QtQuick
import QtTest
import Themes

TestCase {
    name: "ReadingThemes"

    function init() {
        Theme.appearance = "light"
        SystemAppearance.dark = false
    }

    function test_table() {
        const names = Theme.readingThemes.map(t => t.name)
        compare(JSON.stringify(names), JSON.stringify(["white", "sepia", "night", "darkGrey", "lightGrey"]))
        for (const t of Theme.readingThemes)
            compare(Theme.isDarkPaper(t.paper), t.dark, t.name)
        compare(Theme.systemReadingThemes.light, "white")
        compare(Theme.systemReadingThemes.dark, "night")
    }

    // name, chosen colours, desktop dark, application appearance → the result.
    function test_resolve_data() {
        const accent = "#2c7aff"
        return [
            { tag: "sepia", name: "sepia", custom: null, desktopDark: false,
              expect: { name: "sepia", paper: "#fbf5df", text: "#684432", link: accent, dark: false, followsSystem: false } },
            { tag: "darkGrey, null colours", name: "darkGrey", custom: null, desktopDark: true,
              expect: { name: "darkGrey", paper: "#363636", text: "#ececec", link: accent, dark: true, followsSystem: false } },
            { tag: "system, desktop light", name: "system", custom: {}, desktopDark: false,
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: accent, dark: false, followsSystem: true } },
            { tag: "system, desktop dark", name: "system", custom: {}, desktopDark: true,
              expect: { name: "night", paper: "#111111", text: "#dfe0e6", link: accent, dark: true, followsSystem: true } },
            { tag: "system, desktop dark, application dark", name: "system", custom: {}, desktopDark: true, appearance: "dark",
              expect: { name: "night", paper: "#111111", text: "#dfe0e6", link: accent, dark: true, followsSystem: true } },
            { tag: "system, desktop light, application dark", name: "system", custom: undefined, desktopDark: false, appearance: "dark",
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: accent, dark: false, followsSystem: true } },
            { tag: "empty name", name: "", custom: {}, desktopDark: true,
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: accent, dark: false, followsSystem: false } },
            { tag: "unknown name", name: "Sepia", custom: {}, desktopDark: false,
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: accent, dark: false, followsSystem: false } },
            { tag: "empty chosen text", name: "sepia", custom: { text: "", link: null }, desktopDark: false,
              expect: { name: "sepia", paper: "#fbf5df", text: "#684432", link: accent, dark: false, followsSystem: false } },
            { tag: "other keys ignored", name: "sepia", custom: { background: "#000000" }, desktopDark: false,
              expect: { name: "sepia", paper: "#fbf5df", text: "#684432", link: accent, dark: false, followsSystem: false } },
            { tag: "night, chosen text", name: "night", custom: { text: "#ff0000" }, desktopDark: false,
              expect: { name: "custom-night", paper: "#111111", text: "#ff0000", link: accent, dark: true, followsSystem: false } },
            { tag: "white, black paper", name: "white", custom: { paper: "#000000" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#000000", text: "#191d44", link: accent, dark: true, followsSystem: false } },
            { tag: "white, paper 128", name: "white", custom: { paper: "#808080" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#808080", text: "#191d44", link: accent, dark: false, followsSystem: false } },
            { tag: "white, paper 127", name: "white", custom: { paper: "#7f7f7f" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#7f7f7f", text: "#191d44", link: accent, dark: true, followsSystem: false } },
            { tag: "system, chosen link, desktop dark", name: "system", custom: { link: "#00ff00" }, desktopDark: true,
              expect: { name: "custom-night", paper: "#111111", text: "#dfe0e6", link: "#00ff00", dark: true, followsSystem: true } },
            { tag: "system, chosen link, desktop light", name: "system", custom: { link: "#00ff00" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#ffffff", text: "#191d44", link: "#00ff00", dark: false, followsSystem: true } },
            { tag: "system, chosen paper, desktop light", name: "system", custom: { link: "#00ff00", paper: "#202020" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#202020", text: "#191d44", link: "#00ff00", dark: true, followsSystem: false } },
            { tag: "system, chosen paper, desktop dark", name: "system", custom: { paper: "#eeeeee" }, desktopDark: true,
              expect: { name: "custom-night", paper: "#eeeeee", text: "#dfe0e6", link: accent, dark: false, followsSystem: false } },
        ]
    }

    function test_resolve(data) {
        SystemAppearance.dark = data.desktopDark
        if (data.appearance)
            Theme.appearance = data.appearance
        const theme = Theme.readingTheme(data.name, data.custom)
        for (const key of ["name", "paper", "text", "link", "dark", "followsSystem"])
            compare(theme[key], data.expect[key], key)
    }

    function test_eachCallIsANewRecord() {
        const a = Theme.readingTheme("sepia", null)
        a.paper = "#000000"
        compare(Theme.readingTheme("sepia", null).paper, "#fbf5df")
        compare(Theme.readingThemes[1].paper, "#fbf5df")
    }

    QtObject {
        id: reader
        property var theme: Theme.readingTheme("system", {})
    }

    function test_bindingFollowsDesktop() {
        compare(reader.theme.name, "white")
        SystemAppearance.dark = true
        compare(reader.theme.name, "night")
        compare(reader.theme.followsSystem, true)
        SystemAppearance.dark = false
        compare(reader.theme.name, "white")
    }

    function test_isDarkPaper_data() {
        return [
            { tag: "accent", paper: "#2c7aff", dark: true },
            { tag: "sepia", paper: "#fbf5df", dark: false },
            { tag: "128 grey", paper: "#808080", dark: false },
            { tag: "127 grey", paper: "#7f7f7f", dark: true },
            { tag: "alpha plays no part", paper: "#00ffffff", dark: false },
            { tag: "named colour", paper: "black", dark: true },
        ]
    }

    function test_isDarkPaper(data) {
        compare(Theme.isDarkPaper(data.paper), data.dark)
    }

    function test_tagColor_data() {
        return [
            { tag: "empty", name: "", index: 0 },
            { tag: "7 characters", name: "fiction", index: 0 },
            { tag: "14 characters", name: "abcdefghijklmn", index: 0 },
            { tag: "6 characters", name: "poetry", index: 6 },
            { tag: "9 characters", name: "biography", index: 2 },
            { tag: "1 character", name: "x", index: 1 },
            { tag: "surrogate pair counts two", name: "\u{1F600}", index: 2 },
        ]
    }

    function test_tagColor(data) {
        const tags = ["#56ccf2", "#ac97ff", "#f2994a", "#f2c94c", "#f04eb9", "#79cf76", "#fe5a59"]
        verify(Qt.colorEqual(Theme.tagColor(data.name), tags[data.index]), data.name)
        Theme.appearance = "dark"
        verify(Qt.colorEqual(Theme.tagColor(data.name), tags[data.index]), data.name)
    }
}
