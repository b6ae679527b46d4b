import QtQuick
import QtQuick.Templates as T
import PaperloomStyle

// How every popup of the style (its Popup, Menu and Dialog, and the frames
// built on them) is heard by a screen reader and worked by the keys. One
// path for all of them, so that a popup cannot be left out of it:
// - it is named in the accessibility tree (its own item stands for it; a
//   popup takes no attached Accessible of its own) by its title, or, without
//   one, by the name of the control that opened it ("More actions"), and
//   described by what it says beside that (a dialog's question); names
//   never carry line breaks or line separators, which rich text turns
//   paragraphs into and a screen reader reads as symbols;
// - a popup that takes the keys (`focus`) gives them to a control of its
//   own as it opens: the one its user names (`entry`: a confirmation's safe
//   answer, a menu's first item), else its first control in the Tab order,
//   passing over its close cross; a control it gave the keys to itself
//   (or names by `focus: true`) keeps them. That is so on every opening,
//   however it was opened and left before: what had the keys inside when
//   it last closed (an item it was left on, a list its item lay in) gets
//   them back from Qt Quick as it shows again, and is no choice of this
//   opening. Qt Quick tells a screen reader of the control that takes the
//   keys: the popup is heard as it opens, by that control inside it. A menu
//   does so only when opened by the keys (a click opens it with nothing
//   highlighted). The control shows no focus ring until the keys move,
//   unless the popup asks for one when it was opened by the keys;
// - as it closes, it hands the keys back to what opened them, as the keys
//   reached that control (with its ring after the keys were used), unless
//   something else took the keys meanwhile (a page its button opened, a box
//   a menu's item opened). What opened a menu that is gone by then (a box
//   opened from the menu's item) gets them instead.
QtObject {
    id: announcing

    required property T.Popup popup
    // The popup's name; empty: the opener's.
    property string title: ""
    property string description: ""
    // The controls the keys pass over as the popup opens (its close cross).
    property list<Item> passOver
    // Where the keys go first: a function answering a control, or null.
    property var entry: null
    // Takes the keys only when opened by the keys.
    property bool onlyByKeys: false
    // Whether a control inside takes the keys as it opens; false for a
    // popup that keeps them itself and tells a screen reader so.
    property bool keysToAControl: true
    // Opened by the keys, the control that takes them shows its ring at
    // once; otherwise (and always after a click) only once the keys move.
    property bool ringWhenByKeys: false

    readonly property string name: plain(title !== "" ? title : _openerName)
    readonly property bool openedByKeys: _openedByKeys

    property Item _opener: null
    property string _openerName: ""
    property bool _openedByKeys: false
    // Whether the keys worked the popup (it opened by them, or they moved
    // inside): the opener then gets the keys back with its ring.
    property bool _byKeys: false
    // While it shows, until it has opened: what Qt Quick gave the keys to
    // inside as the popup's own item took them, when that is no choice of
    // this opening: the item they were left on when it last closed, or an
    // item that takes no keys from Tab (the list a menu's items lie in). A
    // control the popup names as its focus (`focus: true`) keeps them.
    property bool _showing: false
    property Item _restored: null
    // The last item inside that had the keys.
    property Item _lastInside: null

    // A text as one line: what a screen reader reads as a name.
    function plain(text) {
        return String(text ?? "").replace(/[\u2028\u2029\r\n\t]+/g, " ").replace(/ {2,}/g, " ").trim()
    }

    // The popup's own item, which holds its background and content.
    function frame() {
        if (!popup)
            return null
        if (popup.contentItem && popup.contentItem.parent)
            return popup.contentItem.parent
        return popup.background ? popup.background.parent : null
    }

    function window() {
        const item = frame()
        return item && item.Window.window ? item.Window.window
                                         : popup && popup.parent ? popup.parent.Window.window : null
    }

    function isInside(item) {
        const own = frame()
        for (let at = item; at; at = at.parent) {
            if (at === own)
                return true
        }
        return false
    }

    function _keyboardLike(item) {
        const reason = item && item.focusReason !== undefined ? item.focusReason : Qt.OtherFocusReason
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason || reason === Qt.ShortcutFocusReason
    }

    function _passedOver(item) {
        for (let i = 0; i < passOver.length; ++i) {
            if (passOver[i] === item)
                return true
        }
        return false
    }

    // The first control of the popup's Tab order that is not passed over.
    function firstControl() {
        const own = frame()
        if (!own)
            return null
        let item = own.nextItemInFocusChain(true)
        for (let steps = 0; item && item !== own && steps < 200; ++steps) {
            if (isInside(item) && !_passedOver(item) && item.visible && item.enabled)
                return item
            item = item.nextItemInFocusChain(true)
        }
        return null
    }

    function _takeTheKeys() {
        const win = window()
        const own = frame()
        if (!win || !own || !popup.visible)
            return
        const focused = win.activeFocusItem
        if (focused && focused !== own && focused !== _restored && isInside(focused))
            return
        let target = typeof entry === "function" ? entry() : null
        // An entry that cannot take the keys (an option that cannot be
        // chosen) leaves them to the first control.
        if (!target || !isInside(target) || !target.visible || !target.enabled)
            target = firstControl()
        if (target)
            target.forceActiveFocus(_openedByKeys && ringWhenByKeys ? Qt.TabFocusReason : Qt.PopupFocusReason)
    }

    function _giveBack() {
        let target = _opener
        _opener = null
        // What opened the menu this popup was opened from, the menu gone.
        for (let up = 0; target && !target.visible && up < 8; ++up)
            target = PopupKeys.openerOf(target)
        if (!target || !target.visible || !target.enabled || !target.Window.window)
            return
        const win = target.Window.window
        const focused = win.activeFocusItem
        // Another popup (a box this one's control opened) has the keys.
        if (focused && focused !== target && !isInside(focused) && PopupKeys.popupItemOf(focused))
            return
        target.forceActiveFocus(_byKeys ? Qt.TabFocusReason : Qt.PopupFocusReason)
        // An application window gives the keyboard back to its content
        // itself as a popup closes: the control may have it again before
        // this, and keeps that reason unless told.
        if (_byKeys && target.activeFocus && target.focusReason !== undefined && !_keyboardLike(target))
            target.focusReason = Qt.TabFocusReason
    }

    readonly property Connections _opening: Connections {
        target: announcing.popup

        function onAboutToShow() {
            announcing._showing = true
            announcing._restored = null
            const win = announcing.window()
            const focused = win ? win.activeFocusItem : null
            announcing._opener = focused && !announcing.isInside(focused) && focused.parent !== null ? focused : null
            const opener = announcing._opener
            announcing._openerName = opener ? String(opener.Accessible.name || opener.text || "") : ""
            announcing._openedByKeys = PopupKeys.lastInputByKeys()
            announcing._byKeys = announcing._openedByKeys || announcing._keyboardLike(opener)
            PopupKeys.rememberOpener(announcing.frame(), opener)
        }
        // Once shown: the popup gives the keys to its own item as it shows,
        // and a control inside takes them from there.
        function onOpened() {
            announcing._showing = false
            if (!announcing.popup.focus || !announcing.keysToAControl
                || (announcing.onlyByKeys && !announcing._openedByKeys))
                return
            announcing._takeTheKeys()
        }
        // Whether the keys are still the popup's as it goes: when something
        // outside took them first (a page its button opened, the reader of
        // the book it showed), that keeps them.
        function onAboutToHide() {
            const win = announcing.window()
            const item = win ? win.activeFocusItem : null
            const taken = item && item.parent !== null && item !== win.contentItem && item !== announcing._opener
                          && !announcing.isInside(item)
            if (taken)
                announcing._opener = null
        }
        function onClosed() {
            announcing._showing = false
            announcing._restored = null
            announcing._giveBack()
        }
    }

    // Keys moved the keyboard inside the popup while it was open.
    readonly property Connections _keysInside: Connections {
        target: announcing.popup && announcing.popup.visible ? announcing.window() : null
        function onActiveFocusItemChanged() {
            const win = announcing.window()
            const item = win ? win.activeFocusItem : null
            if (announcing._showing && item && announcing.isInside(item)) {
                announcing._showing = false
                announcing._restored = item !== announcing.frame()
                                       && (item === announcing._lastInside || !item.activeFocusOnTab) ? item : null
                return
            }
            if (item && item !== announcing.frame() && announcing.isInside(item))
                announcing._lastInside = item
            if (item && item !== announcing.frame() && announcing.isInside(item) && announcing._keyboardLike(item))
                announcing._byKeys = true
        }
    }

    Component.onCompleted: {
        const item = frame()
        if (!item)
            return
        item.Accessible.name = Qt.binding(() => announcing.name)
        item.Accessible.description = Qt.binding(() => announcing.plain(announcing.description))
    }
}
