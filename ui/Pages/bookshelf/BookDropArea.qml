import QtQuick
import PaperloomStyle as Style
import Themes
import "../bookshelfviews.js" as Views

// Book files dropped from the desktop on the shelf area are added to the
// library. While a drag is over it, the area says whether what is dragged
// looks like books.
DropArea {
    id: dropArea
    objectName: "bookDropArea"

    property bool _books: false

    signal filesDropped(var urls)

    // Files come from another program's window, which has the keyboard
    // while they are dragged: the window gets the keyboard back after, on
    // the control that had it, but as a window's, which draws no ring. A
    // control the keys had reached shows its ring again, as before.
    property Item _keysOn: null
    property bool _keysShown: false
    readonly property var _window: Window.window

    function _keyboardLike(reason) {
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason || reason === Qt.ShortcutFocusReason
    }
    function _noteKeys() {
        const item = _window ? _window.activeFocusItem : null
        if (!item || item.focusReason === undefined)
            return
        if (item.focusReason === Qt.ActiveWindowFocusReason) {
            if (_window.active && item === _keysOn && _keysShown)
                item.focusReason = Qt.TabFocusReason
            return
        }
        _keysOn = item
        _keysShown = _keyboardLike(item.focusReason)
    }
    readonly property Connections _windowWatch: Connections {
        target: dropArea._window
        function onActiveFocusItemChanged() { dropArea._noteKeys() }
        function onActiveChanged() { Qt.callLater(dropArea._noteKeys) }
    }
    readonly property Connections _reasonWatch: Connections {
        target: dropArea._window && dropArea._window.activeFocusItem
                && dropArea._window.activeFocusItem.focusReason !== undefined ? dropArea._window.activeFocusItem : null
        ignoreUnknownSignals: true
        function onFocusReasonChanged() { dropArea._noteKeys() }
    }

    onEntered: drag => {
        if (!drag.hasUrls) {
            drag.accepted = false
            return
        }
        _books = Views.hasBookFile(drag.urls)
        drag.accepted = true
    }
    onDropped: drop => {
        if (!drop.hasUrls)
            return
        dropArea.filesDropped(drop.urls)
        drop.acceptProposedAction()
    }

    Rectangle {
        objectName: "dropOverlay"

        anchors.fill: parent
        anchors.margins: Theme.spacing.l
        visible: dropArea.containsDrag
        radius: Theme.radius.section
        // The tint alone lets the shelf show through, and the hint would be
        // read over the books' titles: it lies on the section's surface.
        color: ThemeScope.color.surface

        Rectangle {
            objectName: "dropTint"
            anchors.fill: parent
            radius: parent.radius
            color: ThemeScope.color.accentSoft
            border.width: Theme.size.border
            border.color: ThemeScope.color.accentBorder
        }

        Style.Label {
            objectName: "dropText"
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacing.l
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textStyle: Theme.typography.subheading
            color: ThemeScope.color.accent
            text: Views.dropText(dropArea._books)
        }
    }
}
