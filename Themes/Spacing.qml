import QtQuick

// Gaps between things, small to large, in logical pixels.
QtObject {
    readonly property int xxs: 4
    readonly property int xs: 8
    readonly property int s: 12
    readonly property int m: 16
    readonly property int l: 24
    readonly property int xl: 32
    readonly property int xxl: 40
}
