import QtQuick
import "contrast.js" as Contrast

// One complete set of colours by role. Controls read a role of the set their
// part of the interface uses (ThemeScope.color). Only the few roles that
// differ by appearance look at `dark`; roles defined from another role are
// bound to it, so a reading theme that overrides `text` or `surface` keeps
// every derived role consistent.
QtObject {
    id: set

    required property bool dark

    // The set that popups, menus and dialogs of this part of the interface
    // take when their scope has `popover` on. A reading theme points it at
    // the application's light or dark set.
    property QtObject popoverColor: set

    // A reading theme's set that follows the desktop's light/dark mode.
    property bool followsSystem: false

    // Writable roles: a reading theme overrides them.
    property color text: dark ? "#ffffff" : "#191d44"
    property color link: accentReadable
    property color background: dark ? "#18181a" : "#f5f6f9"
    property color surface: dark ? "#242425" : "#ffffff"
    // The colour of what is chosen or on, and the grey of what is off or
    // cannot be used: the same in both appearances, re-inked by a reading
    // theme on a paper they do not read on.
    property color accent: "#2c7aff"
    property color disabled: "#727272"
    // The accent's soft fill (a chosen pill's, a small button's), thinned
    // by a reading theme where the accent laid on it would not read.
    property color accentSoft: Qt.alpha(accent, 0.1)
    // An icon drawn in the text's colour: the text itself, unless a reading
    // theme re-inks its thin strokes for the paper.
    property color iconText: text
    // What is drawn on an accent fill: white, unless a reading theme that
    // re-inks the accent needs another ink to read on it.
    property color textOnAccent: "#ffffff"

    // Read-only roles that differ by appearance.
    readonly property color cardShadow: dark ? Qt.rgba(23 / 255, 23 / 255, 24 / 255, 0.8) : Qt.rgba(0, 0, 0, 0.08)
    readonly property color coverShadow: dark ? "transparent" : Qt.rgba(25 / 255, 29 / 255, 68 / 255, 0.4)
    readonly property color searchBackground: dark ? "#3a3b3d" : "#ffffff"
    readonly property color shadow: dark ? Qt.rgba(23 / 255, 23 / 255, 24 / 255, 0.8) : Qt.rgba(25 / 255, 29 / 255, 68 / 255, 0.1)
    readonly property color panelShadow: dark ? Qt.rgba(23 / 255, 23 / 255, 24 / 255, 0.5) : Qt.rgba(25 / 255, 29 / 255, 68 / 255, 0.06)

    // Read-only roles, the same in both appearances.
    readonly property color accentBorder: Qt.alpha(accent, 0.4)
    readonly property color accentTint: Qt.alpha(accent, 0.15)
    // A keyboard focus ring lies on the surface or on the background beside
    // it: opaque, and standing out from both by 3:1, the least that a focus
    // indicator needs to be seen. The accent where it does; a reading theme's
    // paper that it does not stand out from gets a darker (or lighter) one.
    readonly property color focusRing: Contrast.standingOut(accent, [surface, background], 3)
    // Icons a reader has to find stand out by 3:1 from what they lie on
    // (the least for what is not text), on the application's colours and
    // on every reading theme's paper alike: the muted and the accent icon
    // on the surface or the background, and the accent icon on the soft
    // accent fill of a small button (at rest and under the pointer). Where
    // the colour itself stands out it is kept, else it is taken darker (or
    // lighter) until it does. The muted icon is an outline of thin strokes
    // (the ribbon of no bookmark), which blend with the paper over most of
    // their pixels: its colour is taken to 6:1 for what is drawn of it to
    // stand out by 3:1.
    readonly property color iconMuted: Contrast.standingOut(textMuted, [surface, background], 6)
    readonly property color iconAccent: Contrast.standingOut(accent, [surface, background], 3)
    readonly property color iconOnAccentSoft: Contrast.standingOut(accent, [Contrast.over(accentSoft, surface),
                                                                            Contrast.over(accentHover, surface)], 3)
    // The set bookmark's red, as an icon: 3:1 on the paper of every scheme.
    readonly property color iconDanger: Contrast.standingOut(danger, [surface, background], 3)
    // Text a person must read stands out by 4.5:1 from what it lies on: the
    // muted and the green texts where they are read (a card's authors and
    // its Continue, a highlight's note), kept where they do, else taken
    // darker (or lighter). Strokes of text at its usual sizes and weights
    // cover only part of most pixels they cross, so what is drawn of a
    // colour stands out by about half as much as the colour itself: the
    // muted text is taken to 11:1 (or black or white, where the paper allows
    // no more) for half of its pixels to read by 4.5:1.
    readonly property color textMutedReadable: Contrast.standingOut(textMuted, [surface, background], 11)
    // The accent as the ink of words (a link, a secondary or outline
    // button's text, a chosen item's name): its shade that reads by 7:1 on
    // the surface, the background, the tinted panel and the accent's soft
    // fill over the surface and the panel, for the cores of its thin strokes
    // to reach 4.5:1, as the green of short labels does. The accent as a
    // fill under words (a primary button): its shade on which what is drawn
    // on it reads by 6:1, light strokes on a colour losing less of it.
    readonly property color accentReadable: Contrast.standingOut(accent, [surface, background, Contrast.over(tint, surface),
                                                                          Contrast.over(accentSoft, surface),
                                                                          Contrast.over(accentSoft, Contrast.over(tint, surface))], 7)
    readonly property color accentFill: Contrast.standingOut(accent, [textOnAccent], 6)
    // The green of a short label drawn in thin strokes: the strokes blend
    // with the ground over most of their pixels, so the colour itself is
    // taken to 7:1 for what is drawn of it to read by 4.5:1.
    readonly property color textSuccess: Contrast.standingOut(success, [surface, background], 7)
    // A message that says what went wrong stands out by 4.5:1 from the
    // surface, the background and a field's fill, where such messages lie.
    readonly property color textDanger: Contrast.standingOut(danger, [surface, background,
                                                                      Contrast.over(fieldFill, surface)], 4.5)
    readonly property color textMuted: "#85889f"
    readonly property color textSubtle: "#9ea1c0"
    // The text of empty states (and their icon): faint, but read, as the
    // muted text above.
    readonly property color textFaint: Contrast.standingOut("#a2a9ad", [surface, background], 11)
    readonly property color tint: Qt.rgba(158 / 255, 161 / 255, 192 / 255, 0.1)
    readonly property color fieldFill: Qt.alpha(textMuted, 0.1)
    readonly property color border: Qt.alpha(textMuted, 0.2)
    readonly property color coverBorder: Qt.alpha(textMuted, 0.4)
    readonly property color coverHover: Qt.rgba(0, 0, 0, 0.34)
    readonly property color coverIcon: Qt.alpha(textMuted, 0.2)
    readonly property color articleCover: "#d6e4ff"
    readonly property color articleCoverIcon: Qt.rgba(77 / 255, 138 / 255, 245 / 255, 0.7)
    readonly property color coverCheck: Qt.rgba(1, 1, 1, 0.5)
    readonly property color coverCheckBorder: "#ffffff"
    readonly property color coverChoose: Qt.rgba(0, 0, 0, 0.66)
    readonly property color coverBadgeShade: Qt.rgba(0, 1 / 255, 15 / 255, 0.66)
    readonly property color coverBadgeShadeEnd: Qt.rgba(0, 1 / 255, 15 / 255, 0)
    readonly property color coverBadgeRing: "#fcfcfc"
    readonly property color coverBadgeRingTrack: Qt.rgba(1, 1, 1, 0.2)
    readonly property color hintFill: Qt.alpha(textMuted, 0.4)
    readonly property color cardHover: Qt.alpha(accent, 0.3)
    readonly property color tabHover: Qt.alpha(accent, 0.25)
    readonly property color separator: Qt.alpha(textSubtle, 0.2)
    readonly property color progressTrack: Qt.alpha(textMuted, 0.1)
    readonly property color uploadTrack: Qt.alpha(textMuted, 0.2)
    readonly property color danger: "#fe5a59"
    readonly property color success: "#79cf76"
    readonly property color warning: "#fed000"
    readonly property color ratingStar: Qt.alpha(textMuted, 0.2)
    readonly property color ratingStarFill: "#fed000"
    readonly property color logoPlaceholder: "#ffffff"
    readonly property color logoPlaceholderIcon: "#ced2d9"
    readonly property color navPillCount: "#797ebb"
    readonly property color noticeShadow: Qt.rgba(91 / 255, 104 / 255, 113 / 255, 0.13)
    readonly property color overlay: Qt.rgba(0, 1 / 255, 15 / 255, 0.6)
    readonly property color selection: Qt.alpha(accent, 0.3)
    readonly property color accentGlow: Qt.alpha(accent, 0.4)
    readonly property color accentHover: Qt.alpha(accent, 0.2)
    readonly property color disabledFill: Qt.alpha(textMuted, 0.4)

    // Keyed colours. A key in neither map yields undefined; readers fall back
    // to a colour of their own.
    readonly property var libraryAccess: ({
        "public": set.success,
        "invitation": set.accent,
        "subscription": "#f2c94c",
        "private": set.danger
    })
    readonly property var lists: ({
        "": set.accent,
        "favorites": "#f2c94c",
        "planned_to_read": "#56ccf2",
        "completed": set.danger
    })
    // Picked by the length of a tag's name (Theme.tagColor).
    readonly property var tags: ["#56ccf2", "#ac97ff", "#f2994a", "#f2c94c", "#f04eb9", "#79cf76", "#fe5a59"]
}
