import QtQuick
import QtTest
import Themes

TestCase {
    id: testCase
    name: "ReadingThemes"

    Component { id: readingColors; ReadingColors {} }
    Component { id: plainColors; Colors { dark: false } }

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
    // On a paper of one's own the scheme's text is re-inked as the links are,
    // to its nearest shade that reads there; a text colour of one's own stays
    // as chosen. Links are drawn in the accent where it reaches 4.5:1 on the paper
    // (night, black), else in its nearest shade that does: darker on white,
    // sepia, light grey and the light papers of one's own, lighter on dark
    // grey; a link colour of one's own stays as chosen.
    function test_resolve_data() {
        const accent = "#2c7aff"
        const onWhite = "#166cff", onSepia = "#0863ff", onDarkGrey = "#659eff"
        return [
            { tag: "sepia", name: "sepia", custom: null, desktopDark: false,
              expect: { name: "sepia", paper: "#fbf5df", text: "#684432", link: onSepia, dark: false, followsSystem: false } },
            { tag: "darkGrey, null colours", name: "darkGrey", custom: null, desktopDark: true,
              expect: { name: "darkGrey", paper: "#363636", text: "#ececec", link: onDarkGrey, dark: true, followsSystem: false } },
            { tag: "system, desktop light", name: "system", custom: {}, desktopDark: false,
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: onWhite, dark: false, followsSystem: true } },
            { tag: "system, desktop dark", name: "system", custom: {}, desktopDark: true,
              expect: { name: "night", paper: "#111111", text: "#dfe0e6", link: accent, dark: true, followsSystem: true } },
            { tag: "system, desktop dark, application dark", name: "system", custom: {}, desktopDark: true, appearance: "dark",
              expect: { name: "night", paper: "#111111", text: "#dfe0e6", link: accent, dark: true, followsSystem: true } },
            { tag: "system, desktop light, application dark", name: "system", custom: undefined, desktopDark: false, appearance: "dark",
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: onWhite, dark: false, followsSystem: true } },
            { tag: "empty name", name: "", custom: {}, desktopDark: true,
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: onWhite, dark: false, followsSystem: false } },
            { tag: "unknown name", name: "Sepia", custom: {}, desktopDark: false,
              expect: { name: "white", paper: "#ffffff", text: "#191d44", link: onWhite, dark: false, followsSystem: false } },
            { tag: "empty chosen text", name: "sepia", custom: { text: "", link: null }, desktopDark: false,
              expect: { name: "sepia", paper: "#fbf5df", text: "#684432", link: onSepia, dark: false, followsSystem: false } },
            { tag: "other keys ignored", name: "sepia", custom: { background: "#000000" }, desktopDark: false,
              expect: { name: "sepia", paper: "#fbf5df", text: "#684432", link: onSepia, dark: false, followsSystem: false } },
            { tag: "night, chosen text", name: "night", custom: { text: "#ff0000" }, desktopDark: false,
              expect: { name: "custom-night", paper: "#111111", text: "#ff0000", link: accent, dark: true, followsSystem: false } },
            { tag: "white, black paper", name: "white", custom: { paper: "#000000" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#000000", text: "#646dc6", link: accent, dark: true, followsSystem: false } },
            { tag: "white, paper 128", name: "white", custom: { paper: "#808080" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#808080", text: "#121532", link: "#00163c", dark: false, followsSystem: false } },
            { tag: "white, paper 127", name: "white", custom: { paper: "#7f7f7f" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#7f7f7f", text: "#11142f", link: "#001538", dark: true, followsSystem: false } },
            { tag: "system, chosen link, desktop dark", name: "system", custom: { link: "#00ff00" }, desktopDark: true,
              expect: { name: "custom-night", paper: "#111111", text: "#dfe0e6", link: "#00ff00", dark: true, followsSystem: true } },
            { tag: "system, chosen link, desktop light", name: "system", custom: { link: "#00ff00" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#ffffff", text: "#191d44", link: "#00ff00", dark: false, followsSystem: true } },
            { tag: "system, chosen paper, desktop light", name: "system", custom: { link: "#00ff00", paper: "#202020" }, desktopDark: false,
              expect: { name: "custom-white", paper: "#202020", text: "#7981ce", link: "#00ff00", dark: true, followsSystem: false } },
            { tag: "system, chosen paper, desktop dark", name: "system", custom: { paper: "#eeeeee" }, desktopDark: true,
              expect: { name: "custom-night", paper: "#eeeeee", text: "#676b84", link: "#005efd", dark: false, followsSystem: false } },
        ]
    }

    // On every paper of one's own, the scheme's text and links read by 4.5:1;
    // a text colour of one's own is drawn as chosen, even where it is hard to
    // read.
    function test_ownPaperReadable_data() {
        const rows = []
        for (const t of Theme.readingThemes) {
            for (const paper of ["#808080", "#777777", "#6f6f6f", "#000000", "#ffffff", "#2c7aff", "#ffff00"])
                rows.push({ tag: t.name + " on " + paper, name: t.name, paper: paper })
        }
        return rows
    }

    function test_ownPaperReadable(data) {
        const theme = Theme.readingTheme(data.name, { paper: data.paper })
        verify(contrast(theme.text, theme.paper) >= 4.5, theme.text + " on " + theme.paper)
        verify(contrast(theme.link, theme.paper) >= 4.5, theme.link + " on " + theme.paper)
        compare(Theme.readingTheme(data.name, { paper: data.paper, text: "#888888" }).text, "#888888")
        // The controls' inks too: the accent, the grey of what is off, and
        // the accent on its own soft fill laid over the paper.
        verify(contrast(theme.accent, theme.paper) >= 4.5, theme.accent + " on " + theme.paper)
        verify(contrast(theme.disabled, theme.paper) >= 4.5, theme.disabled + " on " + theme.paper)
        const fill = Qt.color(theme.accentSoft)
        const ground = Qt.darker(theme.paper, 1.0)
        const filled = Qt.rgba(fill.r * fill.a + ground.r * (1 - fill.a), fill.g * fill.a + ground.g * (1 - fill.a),
                               fill.b * fill.a + ground.b * (1 - fill.a), 1)
        verify(contrast(theme.accent, filled) >= 4.5, theme.accent + " on " + theme.accentSoft + " over " + theme.paper)
        verify(contrast(theme.textOnAccent, theme.accent) >= 4.5, theme.textOnAccent + " on " + theme.accent)
    }

    // The scheme's own papers keep the controls' colours they were drawn
    // for, whatever text or link colour of one's own is chosen.
    function test_schemePapersKeepControlInks_data() {
        const rows = []
        for (const t of Theme.readingThemes) {
            rows.push({ tag: t.name, name: t.name, custom: null })
            rows.push({ tag: t.name + " with own text and link", name: t.name, custom: { text: "#888888", link: "#00ff00" } })
        }
        return rows
    }
    function test_schemePapersKeepControlInks(data) {
        const theme = Theme.readingTheme(data.name, data.custom)
        const set = createTemporaryObject(readingColors, testCase, { readingTheme: theme })
        const plain = createTemporaryObject(plainColors, testCase, {
            dark: theme.dark, text: theme.text, link: theme.link, surface: theme.paper, background: theme.paper })
        verify(set && plain)
        for (const role of ["accent", "accentSoft", "accentBorder", "accentTint", "accentHover", "disabled",
                            "focusRing", "iconAccent", "iconOnAccentSoft", "selection", "text", "surface",
                            "iconText", "textOnAccent"])
            compare(set[role], plain[role], role)
    }

    function test_resolveEveryTheme_data() {
        return [
            { tag: "white", paper: "#ffffff", link: "#166cff" },
            { tag: "sepia", paper: "#fbf5df", link: "#0863ff" },
            { tag: "night", paper: "#111111", link: "#2c7aff" },
            { tag: "darkGrey", paper: "#363636", link: "#659eff" },
            { tag: "lightGrey", paper: "#acacac", link: "#00399a" },
        ]
    }

    function test_resolveEveryTheme(data) {
        const theme = Theme.readingTheme(data.tag, null)
        compare(theme.paper, data.paper)
        compare(theme.link, data.link)
        verify(contrast(theme.link, theme.paper) >= 4.5, theme.link + " on " + theme.paper)
        // A link colour of one's own is drawn as chosen, even where it is
        // hard to read.
        compare(Theme.readingTheme(data.tag, { link: "#2c7aff" }).link, "#2c7aff")
    }

    // Relative luminance and contrast ratio of opaque sRGB colours, worked
    // out here rather than taken from the theme.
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

    // A colour, a paper and a ratio → the nearest shade that reaches it:
    // the colour itself where it does; else the same hue with its lightness
    // moved the least way that reaches the ratio once drawn in 8-bit
    // channels (down on light papers, up on dark ones, whichever is nearer
    // on a mid grey); black or white where no shade of the hue reaches it.
    function test_readableShade_data() {
        return [
            { tag: "accent on white", color: "#2c7aff", paper: "#ffffff", wanted: 4.5, shade: "#166cff" },
            { tag: "accent on sepia", color: "#2c7aff", paper: "#fbf5df", wanted: 4.5, shade: "#0863ff" },
            { tag: "accent on night, kept", color: "#2c7aff", paper: "#111111", wanted: 4.5, shade: "#2c7aff" },
            { tag: "accent on dark grey, lighter", color: "#2c7aff", paper: "#363636", wanted: 4.5, shade: "#659eff" },
            { tag: "accent on light grey", color: "#2c7aff", paper: "#acacac", wanted: 4.5, shade: "#00399a" },
            { tag: "accent on black, kept", color: "#2c7aff", paper: "#000000", wanted: 4.5, shade: "#2c7aff" },
            { tag: "accent on a grey nearer black, lighter", color: "#2c7aff", paper: "#6f6f6f", wanted: 4.5,
              shade: "#ecf3ff" },
            { tag: "accent on a grey nearer white, darker", color: "#2c7aff", paper: "#777777", wanted: 4.5,
              shade: "#000714" },
            { tag: "accent on yellow", color: "#2c7aff", paper: "#ffff00", wanted: 4.5, shade: "#0b65ff" },
            { tag: "accent on itself", color: "#2c7aff", paper: "#2c7aff", wanted: 4.5, shade: "#00163d" },
            { tag: "a green on white", color: "#4caf50", paper: "#ffffff", wanted: 4.5, shade: "#3a863d" },
            { tag: "a grey on mid grey, no shade reaches 7", color: "#999999", paper: "#808080", wanted: 7,
              shade: "#000000" },
        ]
    }

    function test_readableShade(data) {
        const shade = Theme.readableShade(data.color, data.paper, data.wanted)
        compare(shade.toString(), data.shade)
        if (data.shade === "#000000" || data.shade === "#ffffff")
            return
        verify(contrast(shade, data.paper) >= data.wanted, contrast(shade, data.paper))
        const color = Qt.darker(data.color, 1.0)
        if (data.shade === data.color)
            return
        // The same hue and saturation.
        verify(Math.abs(shade.hslHue - color.hslHue) * 360 < 1.5, shade.hslHue * 360 + " against " + color.hslHue * 360)
        verify(Math.abs(shade.hslSaturation - color.hslSaturation) < 0.03, shade.hslSaturation)
        // No shade nearer the colour reaches the ratio, either way.
        const moved = Math.abs(shade.hslLightness - color.hslLightness)
        for (let step = 0.005; step < moved - 0.004; step += 0.005) {
            for (const way of [-1, 1]) {
                const nearer = Qt.hsla(color.hslHue, color.hslSaturation,
                                       Math.min(1, Math.max(0, color.hslLightness + way * step)), 1)
                verify(contrast(nearer, data.paper) < data.wanted,
                       nearer + " is nearer and reaches " + contrast(nearer, data.paper))
            }
        }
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
