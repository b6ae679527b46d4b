import QtQuick
import QtTest
import Themes

TestCase {
    name: "Theme"

    Colors { id: lightReading; dark: false }
    Colors { id: darkReading; dark: true }
    Colors { id: followingReading; dark: false; followsSystem: true }

    function settle() {
        wait(0)
        wait(0)
    }

    function init() {
        Theme.appearance = "light"
        Theme.windowColor = Theme.color
        SystemAppearance.dark = false
        settle()
        Theme._d.windowsDark = false
        compare(Theme.dark, false)
    }

    function test_darkByAppearance_data() {
        return [
            { tag: "light", appearance: "light", desktopDark: true, dark: false },
            { tag: "dark", appearance: "dark", desktopDark: false, dark: true },
            { tag: "auto, desktop light", appearance: "auto", desktopDark: false, dark: false },
            { tag: "auto, desktop dark", appearance: "auto", desktopDark: true, dark: true },
            { tag: "capitalised", appearance: "Dark", desktopDark: true, dark: false },
            { tag: "empty", appearance: "", desktopDark: true, dark: false },
        ]
    }

    function test_darkByAppearance(data) {
        SystemAppearance.dark = data.desktopDark
        settle()
        Theme.appearance = data.appearance
        tryCompare(Theme, "dark", data.dark)
        compare(Theme.color.dark, data.dark)
        // The other two sets never change, whatever the appearance.
        compare(Theme.lightColor.dark, false)
        compare(Theme.darkColor.dark, true)
    }

    function test_colorSetStaysTheSameObject() {
        const set = Theme.color
        Theme.appearance = "dark"
        verify(Theme.color === set)
        verify(Qt.colorEqual(Theme.color.background, "#18181a"))
        Theme.appearance = "light"
        verify(Theme.color === set)
        verify(Qt.colorEqual(Theme.color.background, "#f5f6f9"))
    }

    function test_colorSchemeRequest_data() {
        return [
            { tag: "own colours, light", appearance: "light", window: "own", scheme: ColorSchemeHints.Light },
            { tag: "own colours, dark", appearance: "dark", window: "own", scheme: ColorSchemeHints.Dark },
            { tag: "own colours, auto", appearance: "auto", window: "own", scheme: ColorSchemeHints.Unknown },
            { tag: "own colours, Dark", appearance: "Dark", window: "own", scheme: ColorSchemeHints.Light },
            { tag: "light app, dark book", appearance: "light", window: "dark", scheme: ColorSchemeHints.Dark },
            { tag: "dark app, light book", appearance: "dark", window: "light", scheme: ColorSchemeHints.Light },
            { tag: "auto app, light book", appearance: "auto", window: "light", scheme: ColorSchemeHints.Light },
            { tag: "light app, book follows desktop", appearance: "light", window: "follows", scheme: ColorSchemeHints.Unknown },
            { tag: "no window colour", appearance: "auto", window: "null", scheme: ColorSchemeHints.Light },
        ]
    }

    function test_colorSchemeRequest(data) {
        Theme.appearance = data.appearance
        Theme.windowColor = { own: Theme.color, dark: darkReading, light: lightReading,
                              follows: followingReading, "null": null }[data.window]
        compare(ColorSchemeHints.requestedColorScheme, data.scheme)
    }

    function test_autoFollowsDesktop() {
        Theme.appearance = "auto"
        compare(ColorSchemeHints.requestedColorScheme, ColorSchemeHints.Unknown)
        SystemAppearance.dark = true
        tryCompare(Theme, "dark", true)
        compare(Theme.color.dark, true)
        SystemAppearance.dark = false
        tryCompare(Theme, "dark", false)
    }

    function test_autoHoldsWhileBookDecides() {
        Theme.appearance = "auto"
        SystemAppearance.dark = true
        tryCompare(Theme, "dark", true)

        // A light book takes the title bar; the notice that follows must not
        // turn the application's own colours light.
        Theme.windowColor = lightReading
        tryCompare(ColorSchemeHints, "colorScheme", ColorSchemeHints.Light)
        settle()
        compare(Theme.dark, true)

        // Closing the book leaves the title bar to the desktop again.
        Theme.windowColor = Theme.color
        compare(ColorSchemeHints.requestedColorScheme, ColorSchemeHints.Unknown)
        tryCompare(ColorSchemeHints, "colorScheme", ColorSchemeHints.Dark)
        compare(Theme.dark, true)
    }

    function test_lightAppWithFollowingBook() {
        Theme.windowColor = followingReading
        compare(ColorSchemeHints.requestedColorScheme, ColorSchemeHints.Unknown)
        SystemAppearance.dark = true
        tryCompare(Theme._d, "windowsDark", true)
        compare(Theme.dark, false)
    }

    function test_darkToAutoSettlesOnDesktop() {
        SystemAppearance.dark = false
        Theme.appearance = "dark"
        tryCompare(ColorSchemeHints, "colorScheme", ColorSchemeHints.Dark)
        Theme.appearance = "auto"
        tryCompare(ColorSchemeHints, "colorScheme", ColorSchemeHints.Light)
        tryCompare(Theme, "dark", false)
    }

    function test_flatProperties() {
        verify(Qt.colorEqual(Theme.primary, "#2c7aff"))
        verify(Qt.colorEqual(Theme.secondary, "#85889f"))
        verify(Qt.colorEqual(Theme.modalDim, Theme.color.overlay))
        compare(Theme.ttsHighlightColorForCss, "rgba(44, 122, 255, 0.3)")
        compare(Theme.windowRadius, 10)
        compare(Theme.captionFontFamily, "Quicksand")
        compare(Theme.baseFontFamily, "Montserrat")
        compare(Theme.arrowScrollStep, 40)
        compare(Theme.baseFont.family, "Montserrat")
    }

    function test_tokens() {
        compare(Theme.spacing.xxs, 4)
        compare(Theme.spacing.xxl, 40)
        compare(Theme.radius.pill, 100)
        compare(Theme.radius.picture, 8)
        compare(Theme.duration.bounce, 1400)
        compare(Theme.size.control, 40)
        compare(Theme.size.coverAspect, 1.4375)
        compare(Theme.size.notificationRing, 1.5)
        compare(Math.round(140 * Theme.size.coverAspect), 201)
        compare(Theme.size.sidebarBreakpoint, 1024)
        compare(Theme.size.lendingCoverBreakpoint, 1200)
        compare(Theme.size.summaryRows, 5)
    }

    // Sizes that the screens using them give in numbers: the screen's number
    // is the token's.
    function test_sizesOfTheirScreens_data() {
        return [
            { tag: "fieldIcon", value: 18 },
            { tag: "sortChevron", value: 8 },
            { tag: "searchIcon", value: 10 },
            { tag: "searchAction", value: 14 },
            { tag: "filterMenu", value: 374 },
            { tag: "smartQueryCount", value: 72 },
            { tag: "avatarChoice", value: 88 },
            { tag: "panelGutter", value: 56 },
            { tag: "dockEdge", value: 12 },
            { tag: "highlightBar", value: 3 },
            { tag: "tagsFilter", value: 150 },
            { tag: "toggleChevron", value: 10 },
            { tag: "highlightCover", value: 88 },
            { tag: "highlightColorDot", value: 20 },
            { tag: "highlightColorCell", value: 24 },
            { tag: "bookmarkDeleteIcon", value: 10 },
            { tag: "tocIndent", value: 15 },
            { tag: "settingsPickerList", value: 200 },
            { tag: "settingsPickerListHeight", value: 176 },
            { tag: "optionList", value: 229 },
            { tag: "previewButton", value: 36 },
            { tag: "previewIcon", value: 20 },
            { tag: "cardShadowBlur", value: 3 },
            { tag: "voiceNameGap", value: 2 },
            { tag: "cardShadowOffset", value: 1 },
            { tag: "shelfOptionIcon", value: 32 },
            { tag: "searchFormBottom", value: 15 },
            { tag: "searchResultPadding", value: 15 },
            { tag: "reviewRatingGap", value: 11 },
            { tag: "ratingStar", value: 10 },
            { tag: "ratingInputStar", value: 32 },
            { tag: "ratingInputRadius", value: 6 },
            { tag: "uploadRow", value: 31 },
            { tag: "uploadErrorGap", value: 10 },
            { tag: "uploadErrorIcon", value: 10 },
            { tag: "uploadRemoveIcon", value: 8 },
            { tag: "uploadRetryIcon", value: 10 }
        ]
    }

    function test_sizesOfTheirScreens(data) {
        compare(Theme.size[data.tag], data.value)
    }

    function test_sizeCount() {
        let count = 0
        for (const key in Theme.size) {
            if (typeof Theme.size[key] === "number")
                ++count
        }
        compare(count, 184)
    }

    function test_tokensSameInDark() {
        const before = JSON.stringify([Theme.spacing.m, Theme.radius.field, Theme.size.header, Theme.duration.normal])
        Theme.appearance = "dark"
        compare(JSON.stringify([Theme.spacing.m, Theme.radius.field, Theme.size.header, Theme.duration.normal]), before)
    }
}
