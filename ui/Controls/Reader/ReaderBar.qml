import QtQuick
import PaperloomStyle
import Themes

// The reader's header or footer. Folded (in fullscreen) it shrinks to a
// strip along its edge and opens over the book while hovered, held by its
// user, or tapped open on a touch screen. Only the bar's own height
// changes: the book is laid out for the strip, so that an opening bar
// covers the edge of the book rather than moving the reader's place.
ToolBar {
    id: control

    property bool folded: false
    property bool held: false
    // Set by a touch-screen tap on the bar; cleared when `folded` changes
    // and by the user on the next touch elsewhere.
    property bool tappedOpen: false
    readonly property bool open: !folded || held || hoverHandler.hovered || tappedOpen

    height: open ? implicitHeight : Theme.size.readerStrip

    onFoldedChanged: tappedOpen = false

    Component.onCompleted: contentItem.visible = Qt.binding(() => control.open)

    // The handlers belong to the bar itself, not to its content (where
    // declared children go), which is hidden exactly while they are needed.
    data: [
        HoverHandler {
            id: hoverHandler
        },
        TapHandler {
            acceptedDevices: PointerDevice.TouchScreen
            onTapped: control.tappedOpen = control.folded
        }
    ]
}
