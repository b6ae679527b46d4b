import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import PaperloomStyle as Style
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

    // Announced by its title as it opens, by the control that takes the
    // keys inside it (its first, passing over the close cross; a box that
    // gives the keys to a control of its own, a field or its main button,
    // keeps that); the keys go back to where they were as it closes
    // (PopupAnnouncing, as every popup of the style).
    readonly property Style.PopupAnnouncing announcing: Style.PopupAnnouncing {
        popup: root
        title: root.dialogTitle
        passOver: [closeButton]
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
}
