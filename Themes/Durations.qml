import QtQuick

// Animation times in milliseconds.
QtObject {
    readonly property int fast: 100     // quick fades and slides
    readonly property int normal: 200   // ordinary transitions
    readonly property int slow: 400     // slower transitions; a tooltip's delay
    readonly property int tabs: 250     // the tab marker sliding to another tab
    readonly property int card: 150     // a voice card's border changing colour
    readonly property int bounce: 1400  // one grow-and-shrink of a loading dot
    readonly property int pulse: 1000   // a loading voice preview fading out and back
}
