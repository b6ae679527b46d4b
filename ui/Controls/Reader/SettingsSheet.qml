import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// The frame of a reader's settings: a panel against the reader's right edge
// in the reading theme's paper, its left corners rounded, a soft shadow under
// it, scrolling what it holds. Whoever places it gives it its size and place,
// opens it and takes it away on `closed`. Modeless: presses outside reach what
// lies there; Escape alone closes it.
Popup {
    id: root

    default property alias content: column.data

    // The reading theme's colours as they are where the sheet is placed, not
    // the popover colours; popups opened from the sheet still take those.
    ThemeScope.popover: false

    // The sheet begins to go (Escape, or close()): `closed` follows once it
    // has faded out. A reader puts its settings away at once, keeping the
    // sheet until `closed`.
    signal closing()

    // What a screen reader calls the sheet, as a dialog.
    title: qsTr("Reading settings")

    closeButtonVisible: false
    announcing.ringWhenByKeys: true
    closePolicy: T.Popup.CloseOnEscape

    // The sheet takes the keys as it opens, on its first control, so that
    // Tab walks its controls (the popup fences them in) and a screen reader
    // hears where the keys went, inside the named dialog; Escape closes it
    // and hands the keys back to whatever held them before, the header's
    // settings button when the sheet was opened from it.
    focus: true

    QtObject {
        id: keys

        // What held the keys as the sheet opened, to be given them back.
        property Item opener: null
        property bool held: false
        // Opened from the keyboard (what held the keys showed its mark of
        // keyboard focus): the first control shows that mark too. Opened by
        // the pointer, it takes the keys without it, as a clicked control
        // does.
        property bool byKeys: false

        // The popup's own item, the tab fence round the sheet's controls.
        function sheetItem() { return root.contentItem ? root.contentItem.parent : null }

        function window() { return root.contentItem ? root.contentItem.Window.window : null }

        function inSheet(item) {
            const sheet = sheetItem()
            for (let at = item; at; at = at.parent) {
                if (at === sheet)
                    return true
            }
            return false
        }

        function takeThem() {
            const sheet = sheetItem()
            if (!sheet || !root.visible)
                return
            const first = sheet.nextItemInFocusChain(true)
            if (first && first !== sheet && keys.inSheet(first))
                first.forceActiveFocus(keys.byKeys ? Qt.TabFocusReason : Qt.OtherFocusReason)
            else
                sheet.forceActiveFocus(Qt.PopupFocusReason)
        }

        function giveBack() {
            const window = keys.window()
            const focused = window ? window.activeFocusItem : null
            // The window's root item, which alone has no parent, is where
            // the popup leaves the keys as it lets them go.
            const elsewhere = focused && !keys.inSheet(focused) && focused.parent !== null
            if (keys.held && !elsewhere && keys.opener && keys.opener.visible && keys.opener.enabled)
                keys.opener.forceActiveFocus(Qt.PopupFocusReason)
            keys.held = false
            keys.opener = null
        }

        // The focused control kept in view: Tab reaches rows below the
        // fold, and a person sees where the keys are.
        function reveal(item) {
            if (!item || !keys.inSheet(item) || item === view)
                return
            const at = item.mapToItem(column, 0, 0)
            if (at.y < view.contentY)
                view.contentY = Math.max(0, at.y)
            else if (at.y + item.height > view.contentY + view.height)
                view.contentY = Math.min(Math.max(0, column.implicitHeight - view.height),
                                         at.y + item.height - view.height)
        }
    }

    onAboutToShow: {
        const window = keys.window()
        const focused = window ? window.activeFocusItem : null
        keys.opener = focused && !keys.inSheet(focused) ? focused : null
        keys.byKeys = !!(keys.opener && keys.opener.visualFocus)
        keys.held = true
    }
    // Once shown: the popup gives the keys to its own item as it shows,
    // and its first control takes them from there.
    onOpened: {
        const window = keys.window()
        if (!window || !window.activeFocusItem || !keys.inSheet(window.activeFocusItem)
            || window.activeFocusItem === keys.sheetItem())
            keys.takeThem()
    }
    // Whether the keys are still the sheet's as it goes: a click on the
    // header's button puts the sheet away with the keys already elsewhere,
    // and they stay there.
    // The reader is told first that the sheet goes, so that what the keys
    // come back to already says the settings are closed ("Open settings").
    onAboutToHide: {
        root.closing()
        keys.giveBack()
    }
    // A reader that takes the sheet away without closing it first.
    Component.onDestruction: keys.giveBack()

    Connections {
        target: keys.window()
        enabled: root.visible
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() { keys.reveal(keys.window().activeFocusItem) }
    }
    padding: Theme.spacing.l

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.duration.fast }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.duration.fast }
    }

    background: Item {
        id: sheetBackground
        objectName: "sheetBackground"

        RectangularShadow {
            anchors.fill: parent
            offset: Qt.vector2d(0, Theme.size.panelShadowOffset)
            blur: Theme.size.panelShadowBlur
            radius: Theme.radius.dock
            color: root.ThemeScope.color.panelShadow
        }

        // Only the left corners are round: a rectangle wider by its radius,
        // its right corners clipped away beyond the window's edge.
        Item {
            objectName: "sheetFace"
            anchors.fill: parent
            clip: true

            Rectangle {
                objectName: "sheetFill"
                x: 0
                y: 0
                width: parent.width + radius
                height: parent.height
                radius: Theme.radius.dock
                color: root.ThemeScope.color.surface
            }
        }

        // In the right padding over the sheet's whole height, never over the
        // content. Parented here rather than to whatever `background` holds
        // while the sheet is being made.
        ScrollBar {
            id: scrollBar
            objectName: "sheetScrollBar"
            orientation: Qt.Vertical
            x: sheetBackground.width - width
            y: 0
            height: sheetBackground.height
        }
    }

    contentItem: Flickable {
        id: view
        objectName: "sheetView"
        contentHeight: column.implicitHeight
        contentWidth: width
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: scrollBar

        ColumnLayout {
            id: column
            width: view.width
            spacing: 0
        }
    }
}
