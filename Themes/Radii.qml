import QtQuick

// Corner radii in logical pixels.
QtObject {
    readonly property int small: 4      // a button drawn as a link
    readonly property int popover: 6    // popovers and modal dialogs
    readonly property int cover: 10     // book covers
    readonly property int field: 20     // text fields
    readonly property int section: 20   // content sections of a page
    readonly property int main: 30      // the main area where it curves into the sidebar and header
    readonly property int panel: 60     // the sign-in and sign-up content panel
    readonly property int pill: 100     // buttons, selects and tags (fully rounded ends)
    readonly property int card: 12      // voice cards
    readonly property int dock: 12      // a docked reader panel, the reader's settings sheet
    readonly property int tool: 6       // reader toolbar items, a panel's mode toggle
    readonly property int picture: 8    // the appearance pictures in the settings
}
