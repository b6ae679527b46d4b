import QtQuick
import QtQuick.Controls

// The reader's message that a book cannot be opened: modal over the whole
// window, closed by its Close button or by Escape. Escape reaches a popup
// only while it holds the keyboard, and the reader takes the keyboard as it
// comes up (the page when the window shows it, the book's view when it is
// made, the view's own parts as they load), also after the message came up.
// So the message holds it while it is up: when anything below the window's
// popups takes the keyboard, the message takes it back. The keyboard is on
// its Close button, which Space presses. A popup opened over the message
// keeps the keyboard it took.
Dialog {
    id: root

    function _takeKeyboard() {
        const close = root.standardButton(Dialog.Close)
        if (close)
            close.forceActiveFocus(Qt.PopupFocusReason)
        else
            root.forceActiveFocus(Qt.PopupFocusReason)
    }

    // Where the keyboard went, looked at once the change is over: taking it
    // back inside the change would fight the focus handling doing it.
    function _holdKeyboard() {
        if (!root.opened || root.activeFocus)
            return
        const window = root.contentItem ? root.contentItem.Window.window : null
        const holder = window ? window.activeFocusItem : null
        if (holder === null)
            return
        for (let item = holder; item; item = item.parent) {
            if (item === root.parent)
                return
        }
        root._takeKeyboard()
    }

    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    standardButtons: Dialog.Close
    closePolicy: Popup.CloseOnEscape

    onOpened: _takeKeyboard()
    onActiveFocusChanged: {
        if (!activeFocus && opened)
            Qt.callLater(root._holdKeyboard)
    }
}
