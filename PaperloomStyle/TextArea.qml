import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Themes

// The input of several lines: a rounded grey fill whose border shows only in
// error (danger) or with focus (accent), a muted one-line placeholder while
// empty, and a context menu of Copy, Cut, Paste, Delete and Select All. Tab
// and Shift+Tab leave it.
T.TextArea {
    id: control

    property bool error: false
    // The area's own context menu (this Qt has no attached ContextMenu).
    readonly property Menu _contextMenu: contextMenu

    implicitWidth: (implicitBackgroundWidth + leftInset + rightInset)
                   || (Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    leftPadding: Theme.size.controlPadding + Theme.size.border
    rightPadding: Theme.size.controlPadding + Theme.size.border
    topPadding: Theme.size.multilinePadding + Theme.size.border
    bottomPadding: Theme.size.multilinePadding + Theme.size.border

    font.family: Theme.typography.fieldMultiline.family
    font.pixelSize: Theme.typography.fieldMultiline.size
    font.weight: Theme.typography.fieldMultiline.weight

    color: ThemeScope.color.text
    selectionColor: ThemeScope.color.selection
    selectedTextColor: ThemeScope.color.text
    placeholderTextColor: ThemeScope.color.textMuted
    verticalAlignment: TextInput.AlignTop
    wrapMode: TextEdit.Wrap
    selectByMouse: true

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        // Placeholders can hold names from outside: shown as written.
        textFormat: Text.PlainText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        elide: Text.ElideRight
        renderType: control.renderType
        visible: control.length === 0 && control.preeditText === ""
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
    }

    background: Rectangle {
        implicitHeight: Theme.typography.fieldMultiline.lineHeight + 2 * Theme.size.multilinePadding + 2 * Theme.size.border
        radius: Theme.radius.field
        color: ThemeScope.color.fieldFill
        border.width: Theme.size.border
        border.color: control.error ? ThemeScope.color.danger
                    : control.activeFocus ? ThemeScope.color.accentBorder
                    : "transparent"
    }

    // Tab and Shift+Tab go on to the controls after and before the area, as
    // they do from every other field, rather than typing a tab character and
    // shutting the keys in: no text of the program holds one. Return and
    // Enter still break lines. The keys stay in an area with nowhere else
    // to go, typing nothing.
    Keys.onTabPressed: event => {
        // Shift+Tab may come as Tab with Shift held.
        control._passKeys(!(event.modifiers & Qt.ShiftModifier))
        event.accepted = true
    }
    Keys.onBacktabPressed: event => {
        control._passKeys(false)
        event.accepted = true
    }
    function _passKeys(forward) {
        const next = nextItemInFocusChain(forward)
        if (next && next !== control)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => contextMenu.popup(control, eventPoint.position)
    }

    // The actions carry no key shortcuts: a closed menu's shortcuts are
    // window-wide, so each area's would take Copy, Delete or Select All from
    // whatever item has focus and act on an area that has none. The keys
    // still work in the focused area through its own key handling.
    Menu {
        id: contextMenu

        MenuItem {
            text: qsTr("Copy")
            action: Action {
                text: qsTr("&Copy")
                enabled: control.selectedText !== ""
                onTriggered: control.copy()
            }
        }
        MenuItem {
            text: qsTr("Cut")
            action: Action {
                text: qsTr("Cu&t")
                // Cutting read-only text would copy it and leave it.
                enabled: control.selectedText !== "" && !control.readOnly
                onTriggered: control.cut()
            }
        }
        MenuItem {
            text: qsTr("Paste")
            action: Action {
                text: qsTr("&Paste")
                enabled: control.canPaste
                onTriggered: control.paste()
            }
        }
        MenuItem {
            text: qsTr("Delete")
            action: Action {
                text: qsTr("De&lete")
                enabled: control.selectedText !== "" && !control.readOnly
                onTriggered: control.remove(control.selectionStart, control.selectionEnd)
            }
        }
        MenuSeparator {}
        MenuItem {
            text: qsTr("Select All")
            action: Action {
                text: qsTr("Select &All")
                enabled: control.length > 0
                onTriggered: control.selectAll()
            }
        }
    }
}
