import QtQuick

// The text styles of the interface, one per kind of text, so that a screen
// names the role of its text and never a size. Made once with the Theme
// singleton. Line heights given by the web styles as a percentage are the
// size times the percentage, rounded half up.
QtObject {
    readonly property string headingFamily: "Quicksand"
    readonly property string bodyFamily: "Montserrat"

    readonly property TextStyle pageTitle: TextStyle { family: "Quicksand"; size: 24; lineHeight: 34; weight: Font.DemiBold }
    readonly property TextStyle title: TextStyle { family: "Quicksand"; size: 24; lineHeight: 30; weight: Font.DemiBold }
    readonly property TextStyle heading: TextStyle { family: "Quicksand"; size: 22; lineHeight: 28; weight: Font.DemiBold }
    readonly property TextStyle subheading: TextStyle { family: "Quicksand"; size: 18; lineHeight: 23; weight: Font.DemiBold }
    readonly property TextStyle strongLabel: TextStyle { family: "Quicksand"; size: 16; lineHeight: 20; weight: Font.Medium }
    readonly property TextStyle button: TextStyle { family: "Quicksand"; size: 14; lineHeight: 17; weight: Font.DemiBold }
    readonly property TextStyle buttonTiny: TextStyle { family: "Quicksand"; size: 12; lineHeight: 15; weight: Font.DemiBold }
    readonly property TextStyle nav: TextStyle { family: "Quicksand"; size: 18; lineHeight: 32; weight: Font.DemiBold }
    readonly property TextStyle tab: TextStyle { family: "Quicksand"; size: 14; lineHeight: 17; weight: Font.DemiBold }
    readonly property TextStyle subnav: TextStyle { family: "Quicksand"; size: 14; lineHeight: 18; weight: Font.DemiBold }
    readonly property TextStyle navPillCount: TextStyle { family: "Quicksand"; size: 12; lineHeight: 15; weight: Font.DemiBold }
    readonly property TextStyle heroTitle: TextStyle { family: "Quicksand"; size: 18; lineHeight: 22; weight: Font.DemiBold }
    readonly property TextStyle optionTitle: TextStyle { family: "Quicksand"; size: 18; lineHeight: 23; weight: Font.DemiBold }
    readonly property TextStyle shelfTitle: TextStyle { family: "Quicksand"; size: 16; lineHeight: 20; weight: Font.Medium }
    readonly property TextStyle textAction: TextStyle { family: "Quicksand"; size: 14; lineHeight: 24; weight: Font.Medium }
    readonly property TextStyle body: TextStyle { family: "Montserrat"; size: 14; lineHeight: 21; weight: Font.Normal }
    readonly property TextStyle optionDescription: TextStyle { family: "Montserrat"; size: 14; lineHeight: 22; weight: Font.Normal }
    readonly property TextStyle bodyLarge: TextStyle { family: "Montserrat"; size: 16; lineHeight: 24; weight: Font.Normal }
    readonly property TextStyle value: TextStyle { family: "Montserrat"; size: 14; lineHeight: 17; weight: Font.Normal }
    readonly property TextStyle menuItem: TextStyle { family: "Montserrat"; size: 14; lineHeight: 20; weight: Font.Normal }
    readonly property TextStyle bookTitle: TextStyle { family: "Montserrat"; size: 14; lineHeight: 17; weight: Font.Medium }
    readonly property TextStyle bookAuthor: TextStyle { family: "Montserrat"; size: 12; lineHeight: 15; weight: Font.Normal }
    readonly property TextStyle caption: TextStyle { family: "Montserrat"; size: 12; lineHeight: 15; weight: Font.Medium }
    readonly property TextStyle count: TextStyle { family: "Montserrat"; size: 14; lineHeight: 17; weight: Font.Medium }
    readonly property TextStyle filterLabel: TextStyle { family: "Montserrat"; size: 14; lineHeight: 24; weight: Font.Medium }
    readonly property TextStyle tag: TextStyle { family: "Montserrat"; size: 12; lineHeight: 24; weight: Font.Medium }
    readonly property TextStyle summary: TextStyle { family: "Montserrat"; size: 12; lineHeight: 18; weight: Font.Normal }
    readonly property TextStyle link: TextStyle { family: "Montserrat"; size: 14; lineHeight: 21; weight: Font.Medium }
    readonly property TextStyle field: TextStyle { family: "Montserrat"; size: 14; lineHeight: 17; weight: Font.Normal }
    readonly property TextStyle fieldSmall: TextStyle { family: "Montserrat"; size: 12; lineHeight: 15; weight: Font.Normal }
    readonly property TextStyle fieldMultiline: TextStyle { family: "Montserrat"; size: 14; lineHeight: 20; weight: Font.Normal }
    readonly property TextStyle label: TextStyle { family: "Montserrat"; size: 12; lineHeight: 18; weight: Font.Medium }
    readonly property TextStyle small: TextStyle { family: "Montserrat"; size: 12; lineHeight: 16; weight: Font.Normal }
    readonly property TextStyle modalText: TextStyle { family: "Montserrat"; size: 14; lineHeight: 24; weight: Font.Normal }
    readonly property TextStyle voiceName: TextStyle { family: "Montserrat"; size: 16; lineHeight: 27; weight: Font.DemiBold }
    readonly property TextStyle voiceModel: TextStyle { family: "Montserrat"; size: 14; lineHeight: 24; weight: Font.DemiBold }

    // The book reader's chrome.
    readonly property TextStyle readerTitle: TextStyle { family: "Quicksand"; size: 18; lineHeight: 22; weight: Font.DemiBold }
    readonly property TextStyle panelTab: TextStyle { family: "Quicksand"; size: 24; lineHeight: 30; weight: Font.DemiBold }
    readonly property TextStyle panelTabDocked: TextStyle { family: "Quicksand"; size: 18; lineHeight: 24; weight: Font.DemiBold }
    readonly property TextStyle tocItem: TextStyle { family: "Quicksand"; size: 16; lineHeight: 27; weight: Font.Normal }
    readonly property TextStyle tocChapter: TextStyle { family: "Quicksand"; size: 16; lineHeight: 27; weight: Font.DemiBold }
    readonly property TextStyle highlightQuote: TextStyle { family: "Times New Roman"; size: 16; lineHeight: 24; weight: Font.Normal }
    readonly property TextStyle highlightNote: TextStyle { family: "Montserrat"; size: 14; lineHeight: 18; weight: Font.Medium }
    readonly property TextStyle reviewText: TextStyle { family: "Montserrat"; size: 16; lineHeight: 29; weight: Font.Normal }
    readonly property TextStyle colorFilter: TextStyle { family: "Montserrat"; size: 14; lineHeight: 17; weight: Font.DemiBold }
    readonly property TextStyle pagination: TextStyle { family: "Quicksand"; size: 12; lineHeight: 15; weight: Font.Normal }
    readonly property TextStyle sliderValue: TextStyle { family: "Montserrat"; size: 12; lineHeight: 15; weight: Font.Normal }
    readonly property TextStyle paginationAction: TextStyle { family: "Quicksand"; size: 12; lineHeight: 15; weight: Font.DemiBold }
    readonly property TextStyle settingLabel: TextStyle { family: "Quicksand"; size: 14; lineHeight: 17; weight: Font.Medium }
    readonly property TextStyle settingOption: TextStyle { family: "Quicksand"; size: 12; lineHeight: 15; weight: Font.Medium }
    readonly property TextStyle searchChapter: TextStyle { family: "Quicksand"; size: 12; lineHeight: 15; weight: Font.Medium }
    readonly property TextStyle searchResult: TextStyle { family: "Montserrat"; size: 14; lineHeight: 17; weight: Font.Normal }
}
