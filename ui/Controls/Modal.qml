import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import Themes

// The frame of the application's modal dialogs: a rounded panel over a dimmed
// backdrop that covers the whole window, with a close cross in its top right
// corner. A dialog declares its own items inside; they stack in one column
// that scrolls once the window is too short for it.
//
// The frame lays itself out against the window's overlay wherever it is
// declared, and keeps the colour scope of the item it was declared in (the
// reader's, inside the reader) through ThemeScope's popup rule.
T.Popup {
    id: root

    // "wide" or "narrow"; anything else is the normal width.
    property string size: "normal"
    property bool closeButtonVisible: true
    default property alias content: column.data
    // The name a screen reader announces the dialog by, as a dialog: its
    // title, the first label of the content in the title style, unless
    // the dialog gives one of its own.
    property string dialogTitle: _titleIn(column, 0)

    parent: T.Overlay.overlay

    readonly property int _sizeWidth: size === "wide" ? Theme.size.modalWide
                                    : size === "narrow" ? Theme.size.modalNarrow
                                    : Theme.size.modal

    // Halves go right and down, as floor(v + 0.5). Without a window yet the
    // frame sits at the origin with its own width and natural height.
    x: parent ? Math.floor((parent.width - width) / 2 + 0.5) : 0
    y: parent ? Math.floor(Math.min(Theme.size.modalTop, (parent.height - height) / 2) + 0.5) : 0
    width: Math.min(_sizeWidth, parent ? parent.width - 2 * Theme.spacing.l : Infinity)
    height: Math.min(implicitHeight, parent ? parent.height - 2 * Theme.spacing.l : Infinity)
    implicitHeight: column.implicitHeight + topPadding + bottomPadding

    topPadding: Theme.spacing.l
    bottomPadding: Theme.spacing.xl
    leftPadding: Theme.spacing.xl
    rightPadding: Theme.spacing.xl

    modal: true
    focus: true
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    ThemeScope.popover: true

    // A screen reader announces the dialog, as it opens, by its title. The
    // popup's own item stands for the popup in the accessibility tree (a
    // popup takes no attached Accessible of its own): the name goes there.
    Component.onCompleted: {
        const item = root.contentItem ? root.contentItem.parent : null
        if (item)
            item.Accessible.name = Qt.binding(() => root.dialogTitle)
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.duration.normal; easing.type: Easing.OutQuad }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.duration.fast; easing.type: Easing.InQuad }
    }

    contentItem: Flickable {
        id: flickable

        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        // Only a frame capped by the window has anything to hide.
        clip: contentHeight > height

        ColumnLayout {
            id: column
            width: flickable.width
            spacing: 0
        }

        // Both lie (partly) outside the flickable, so they hang from the
        // popup's own item: clicks reach all of them, they stay put while the
        // content scrolls and they are never clipped with it.
        ScrollBar.vertical: ScrollBar {
            parent: flickable.parent
            anchors.top: flickable.top
            anchors.bottom: flickable.bottom
            anchors.left: flickable.right
            anchors.leftMargin: Theme.spacing.xs
        }

        IconButton {
            id: closeButton
            objectName: "modalCloseButton"
            parent: flickable.parent
            z: 1
            flat: true
            visible: root.closeButtonVisible
            text: qsTr("Close")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg"
            // Centred on the icon square whose top right corner is that of
            // the content area.
            x: root.width - root.rightPadding - Theme.size.icon - (width - Theme.size.icon) / 2
            y: root.topPadding - (height - Theme.size.icon) / 2
            onClicked: root.close()
        }
    }

    background: Rectangle {
        radius: Theme.radius.popover
        color: root.ThemeScope.color.surface
    }

    T.Overlay.modal: Rectangle {
        color: root.ThemeScope.color.overlay
        Behavior on opacity {
            NumberAnimation { duration: Theme.duration.normal }
        }
    }

    // Closing hands the keyboard focus back to where it was before the
    // frame took it; the popup itself would only give it to the window's
    // content as a whole. Not when something else took the keyboard before
    // the frame began to close (a page its button opened, the reader of the
    // book it showed): that keeps it, rather than the keyboard going back to
    // a page that is being covered.
    // It goes back as the keyboard reached it: one reached from the
    // keyboard shows its focus ring again, as it does when the frame was
    // worked by keys (a file chosen with Enter in the picker it opened);
    // after a click it shows none.
    property Item _focusBefore: null
    property bool _byKeys: false

    function _keyboardLike(item) {
        const reason = item && item.focusReason !== undefined ? item.focusReason : Qt.OtherFocusReason
        return reason === Qt.TabFocusReason || reason === Qt.BacktabFocusReason || reason === Qt.ShortcutFocusReason
    }

    onAboutToShow: {
        const window = root.parent ? root.parent.Window.window : null
        const item = window ? window.activeFocusItem : null
        _focusBefore = item && !_isInside(item) ? item : null
        _byKeys = _keyboardLike(_focusBefore)
    }
    onAboutToHide: {
        const window = root.parent ? root.parent.Window.window : null
        const item = window ? window.activeFocusItem : null
        const taken = item && item.parent !== null && item !== window.contentItem && item !== _focusBefore
                      && item !== root.contentItem.parent && !_isInside(item)
        if (taken)
            _focusBefore = null
    }
    // Keys moved the keyboard inside the frame while it was open (the
    // popup lets go of the keyboard before it says it hides).
    readonly property Connections _keysInside: Connections {
        target: root.parent ? root.parent.Window.window : null
        enabled: root.visible
        function onActiveFocusItemChanged() {
            const item = root.parent ? root.parent.Window.activeFocusItem : null
            if (item && root._isInside(item) && root._keyboardLike(item))
                root._byKeys = true
        }
    }
    // A screen reader hears a box as it opens by the control that takes the
    // keyboard in it: the box's first control, told inside the named box,
    // however it was opened. A box that gives the keyboard to a control of
    // its own (a field, its main button) keeps that. No ring is drawn for
    // it until the keys move.
    onOpened: {
        const window = root.parent ? root.parent.Window.window : null
        const frame = root.contentItem ? root.contentItem.parent : null
        if (!window || !frame)
            return
        const item = window.activeFocusItem
        if (item && item !== frame && _isInside(item))
            return
        const first = frame.nextItemInFocusChain(true)
        if (first && first !== frame && _isInside(first))
            first.forceActiveFocus(Qt.PopupFocusReason)
    }
    onClosed: {
        const item = _focusBefore
        _focusBefore = null
        if (!item || !item.visible || !item.enabled || !item.Window.window)
            return
        item.forceActiveFocus(_byKeys ? Qt.TabFocusReason : Qt.PopupFocusReason)
        // An application window gives the keyboard back to its content
        // itself as a popup closes, as a popup's: the control has it again
        // before this, and keeps that reason unless told.
        if (_byKeys && item.activeFocus && item.focusReason !== undefined && !_keyboardLike(item))
            item.focusReason = Qt.TabFocusReason
    }

    // Depth-first through the content's items, to the few levels where
    // dialogs keep their titles.
    function _titleIn(item, depth) {
        const items = item.children
        for (let i = 0; i < items.length; ++i) {
            const child = items[i]
            if (child.textStyle !== undefined && child.textStyle === Theme.typography.title)
                return String(child.text)
            if (depth < 3) {
                const found = _titleIn(child, depth + 1)
                if (found !== "")
                    return found
            }
        }
        return ""
    }

    function _isInside(item) {
        for (let it = item; it; it = it.parent) {
            if (it === root.contentItem || it === root.background)
                return true
        }
        return false
    }
}
