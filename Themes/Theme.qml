pragma Singleton
import QtQuick
import Themes

import "contrast.js" as Contrast

// The design of the application as one object: appearance, colour sets, the
// colour set of what fills the main window, text styles, layout tokens and
// reading themes. Screens read colours by role through ThemeScope.color, text
// styles through `typography` and sizes through the token groups; the flat
// properties at the end serve the screens that predate the groups.
QtObject {
    id: theme

    // "light", "dark" or "auto"; bound by the application root to the
    // command-line value or the stored setting.
    property string appearance: "light"

    // The first "--appearance=" argument wins; taken as given, unvalidated.
    readonly property string appearanceArgument: {
        const prefix = "--appearance="
        const args = Qt.application.arguments
        for (let i = 0; i < args.length; ++i) {
            if (args[i].startsWith(prefix))
                return args[i].substring(prefix.length)
        }
        return ""
    }

    readonly property bool dark: appearance === "dark" || (appearance === "auto" && _d.windowsDark)

    // Each holds the same object for the singleton's life: ThemeScope keeps
    // the object it reads from `color`, and `_d.followsWindows` compares
    // `windowColor` with it by identity.
    readonly property Colors color: Colors { dark: theme.dark }
    readonly property Colors lightColor: Colors { dark: false }
    readonly property Colors darkColor: Colors { dark: true }

    // The colour set of what fills the main window (the reader's set while a
    // book is open); the title bar's colour scheme follows it.
    property QtObject windowColor: color

    readonly property Typography typography: Typography {}
    readonly property Spacing spacing: Spacing {}
    readonly property Radii radius: Radii {}
    readonly property Sizes size: Sizes {}
    readonly property Durations duration: Durations {}

    // Reading themes, in the order of the scheme picker; the first is the
    // fallback for an unknown name.
    readonly property var readingThemes: [
        { name: "white", paper: "#ffffff", text: "#191d44", dark: false },
        { name: "sepia", paper: "#fbf5df", text: "#684432", dark: false },
        { name: "night", paper: "#111111", text: "#dfe0e6", dark: true },
        { name: "darkGrey", paper: "#363636", text: "#ececec", dark: true },
        { name: "lightGrey", paper: "#acacac", text: "#323232", dark: false }
    ]
    // The least contrast of a link's text against the paper it is read on.
    readonly property real linkContrast: 4.5
    // The contrast a control's mark of thin strokes (an icon, a switch's
    // outline, a plus) is re-inked to on a paper of one's own: its strokes
    // cover only part of the pixels they cross (a one-pixel stroke of a
    // 24-unit icon drawn at 12 px lies half in each of two rows), so what is
    // drawn of it stands out by far less than its colour; taken to 11:1 (or
    // black or white, where the paper allows no more) it is seen by 3:1.
    readonly property real markContrast: 11
    // What Auto ("system") stands for while the desktop is light or dark.
    readonly property var systemReadingThemes: ({ light: "white", dark: "night" })

    // Older flat properties, following the application's own set.
    readonly property color primary: color.accent
    readonly property color secondary: color.textMuted
    readonly property color backgroundSecondaryColor: "#9EA1C0"
    readonly property color buttonTextColor: color.textOnAccent
    readonly property color buttonDisabledColor: color.disabled
    readonly property color textSelectionColor: "#9999ff"
    readonly property color modalDim: color.overlay
    // For the EPUB page's style sheet only: the accent at 0.3 opacity.
    readonly property string ttsHighlightColorForCss: "rgba(44, 122, 255, 0.3)"
    readonly property color ttsHighlightColorOpaque: color.accent
    readonly property color borderAccentColor: color.border
    readonly property real windowRadius: 10
    readonly property int toolBarLeftMargin: 16
    readonly property font baseFont: _d.baseFontLoader.font
    readonly property int smallFontSize: 12
    readonly property int baseFontSize: 14
    readonly property int mediumFontSize: 16
    readonly property int captionFontSize: 24
    readonly property string captionFontFamily: typography.headingFamily
    readonly property string baseFontFamily: typography.bodyFamily
    // The pixels one arrow key scrolls in the readers, as in the browsers.
    readonly property int arrowScrollStep: 40

    readonly property QtObject _d: QtObject {
        // The title bar is left to the desktop when the window shows the
        // application's own colours under "auto", or a reading theme that
        // follows the desktop.
        readonly property bool followsWindows: (theme.appearance === "auto" && theme.windowColor === theme.color)
                                               || (!!theme.windowColor && theme.windowColor.followsSystem === true)

        readonly property Binding colorSchemeBinding: Binding {
            target: ColorSchemeHints
            property: "requestedColorScheme"
            value: theme._d.followsWindows ? ColorSchemeHints.Unknown
                 : (theme.windowColor && theme.windowColor.dark) ? ColorSchemeHints.Dark
                 : ColorSchemeHints.Light
        }

        // The desktop's own scheme as last read while the title bar was left
        // to it; "auto" follows this.
        property bool windowsDark: false

        readonly property Connections windowsColorScheme: Connections {
            target: ColorSchemeHints
            function onColorSchemeChanged() { theme._d.readWindowsColorScheme() }
        }

        // The hints report the desktop's scheme only while nothing else is
        // requested, and a new request comes back later as a change notice.
        // Reading only while the title bar is left to the desktop, and keeping
        // the last reading otherwise, lets "auto" hold its colours while a
        // book with a light or dark reading theme is on screen.
        function readWindowsColorScheme() {
            if (followsWindows)
                windowsDark = ColorSchemeHints.colorScheme === ColorSchemeHints.Dark
        }

        // The fonts ship as static weights (this Qt has no variable axes);
        // the first loader's font is the base font, the others register the
        // weights the text styles use.
        readonly property FontLoader baseFontLoader: FontLoader {
            source: "qrc:/qt/qml/Themes/fonts/Montserrat-Regular.woff2"
        }
        readonly property list<FontLoader> weightLoaders: [
            FontLoader { source: "qrc:/qt/qml/Themes/fonts/Montserrat-Medium.woff2" },
            FontLoader { source: "qrc:/qt/qml/Themes/fonts/Montserrat-SemiBold.woff2" },
            FontLoader { source: "qrc:/qt/qml/Themes/fonts/Quicksand-Regular.ttf" },
            FontLoader { source: "qrc:/qt/qml/Themes/fonts/Quicksand-Medium.ttf" },
            FontLoader { source: "qrc:/qt/qml/Themes/fonts/Quicksand-Bold.ttf" }
        ]
    }

    onAppearanceChanged: _d.readWindowsColorScheme()

    // A stored scheme name ("system" for Auto) and the colours of one's own
    // (keys text, link, paper) resolved into one reading theme. Reads
    // SystemAppearance.dark only for Auto, so a binding over it follows the
    // desktop while a book is open.
    function readingTheme(name, customColors) {
        const followsSystem = name === "system"
        const schemeName = followsSystem
                ? (SystemAppearance.dark ? systemReadingThemes.dark : systemReadingThemes.light)
                : name
        let base = readingThemes[0]
        for (let i = 0; i < readingThemes.length; ++i) {
            if (readingThemes[i].name === schemeName) {
                base = readingThemes[i]
                break
            }
        }
        const custom = customColors || {}
        const chosen = key => typeof custom[key] === "string" && custom[key].length > 0
        // Links are drawn in the accent, or, on a paper it does not stand
        // out from enough to be read (4.5:1), in its nearest shade that
        // does; a link colour of one's own is drawn as chosen.
        const linkOn = paper => readableShade(color.accent, paper, linkContrast).toString()
        if (!chosen("text") && !chosen("link") && !chosen("paper")) {
            return {
                name: base.name, paper: base.paper, text: base.text, dark: base.dark,
                link: linkOn(base.paper), accent: color.accent.toString(), disabled: color.disabled.toString(),
                followsSystem: followsSystem
            }
        }
        // The scheme's text on a paper of one's own is re-inked as its links
        // are, to its nearest shade that reads there; a text colour of one's
        // own is drawn as chosen.
        const paper = chosen("paper") ? custom.paper : base.paper
        const text = chosen("text") ? custom.text : readableShade(base.text, paper, linkContrast).toString()
        // The controls drawn on a paper of one's own (a switch on or off, a
        // section's plus, a step's minus and plus, a chosen option, a pill)
        // are re-inked as the text is, to the shades that marks of thin
        // strokes need; the scheme's own papers keep the colours they were
        // drawn for. The roles left out keep the set's own.
        const accent = chosen("paper") ? readableShade(color.accent, paper, markContrast).toString()
                                       : color.accent.toString()
        return {
            name: "custom-" + base.name,
            paper: paper,
            text: text,
            link: chosen("link") ? custom.link : linkOn(paper),
            accent: accent,
            accentSoft: chosen("paper") ? readableSoftFill(accent, paper).toString() : undefined,
            disabled: chosen("paper") ? readableShade(color.disabled, paper, markContrast).toString()
                                      : color.disabled.toString(),
            iconText: chosen("paper") ? readableShade(text, paper, markContrast).toString() : undefined,
            // A re-inked accent may be light (on a dark paper): what is drawn
            // on an accent fill (the play button, an active tool) takes the
            // shade of white that reads on it.
            textOnAccent: chosen("paper") ? readableShade("#ffffff", accent, linkContrast).toString() : undefined,
            dark: isDarkPaper(paper),
            followsSystem: followsSystem && !chosen("paper")
        }
    }

    // The shade of `color` nearest to it (same hue, lightness moved the
    // least) that stands out from the opaque `paper` by `wanted`.
    function readableShade(color, paper, wanted) {
        return Contrast.nearestReadable(Qt.darker(color, 1.0), Qt.darker(paper, 1.0), wanted)
    }

    // The accent's soft fill under the accent itself (a chosen pill's name
    // lies on it) on the opaque `paper`: as thick as the accent's, and
    // thinner where that would take the ground so far towards the ink that
    // the name no longer reads by 4.5:1 on it (a mid-grey paper, where even
    // black or white reads by little more than that on the bare paper).
    function readableSoftFill(accent, paper) {
        const ink = Qt.darker(accent, 1.0)
        const ground = Qt.darker(paper, 1.0)
        const steps = 10
        for (let step = steps; step > 0; --step) {
            const fill = Qt.alpha(ink, color.accentSoft.a * step / steps)
            // A little over the ratio: the cores of the name's glyphs, drawn
            // on whole pixels of the fill, come a step short of the colour.
            if (Contrast.ratio(ink, Contrast.over(fill, ground)) >= linkContrast + 0.25)
                return fill
        }
        return Qt.alpha(ink, 0)
    }

    // Dark when the perceived brightness is under 128 of 255; computed on the
    // 8-bit channels so that exactly 128 is light.
    function isDarkPaper(paper) {
        const c = Qt.darker(paper, 1.0)
        const r = Math.round(c.r * 255), g = Math.round(c.g * 255), b = Math.round(c.b * 255)
        return 299 * r + 587 * g + 114 * b < 128000
    }

    // A tag keeps its colour everywhere: picked by the length of its name.
    function tagColor(name) {
        const tags = color.tags
        return tags[String(name ?? "").length % tags.length]
    }
}
