import QtQuick
import Themes

// The colour set of a reader while a book is open, made from its reading
// theme (Theme.readingTheme): the paper under everything, the scheme's text
// and links, and the controls' inks (the accent and its soft fill, the grey
// of what is off, icons in the text's colour, what lies on an accent fill)
// as the theme re-inks them for a paper of one's own. Every part of the reader (its bars, panels and
// settings sheet) draws in this set through its scope, so whatever a paper
// of one's own re-inks reaches every control drawn on it.
Colors {
    id: set

    property var readingTheme: Theme.readingTheme("white", {})

    dark: !!set.readingTheme.dark
    text: set.readingTheme.text
    link: set.readingTheme.link
    surface: set.readingTheme.paper
    background: set.readingTheme.paper
    accent: set.readingTheme.accent || Theme.color.accent
    accentSoft: set.readingTheme.accentSoft || Qt.alpha(set.accent, Theme.color.accentSoft.a)
    disabled: set.readingTheme.disabled || Theme.color.disabled
    iconText: set.readingTheme.iconText || set.text
    textOnAccent: set.readingTheme.textOnAccent || Theme.color.textOnAccent
    popoverColor: set.readingTheme.dark ? Theme.darkColor : Theme.lightColor
    followsSystem: !!set.readingTheme.followsSystem
}
