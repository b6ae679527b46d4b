import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import PaperloomDesktop
import PaperloomStyle
import Controls
import Themes

// The bookmark ribbon at the end of the footer: set while a bookmark of the
// book is in view, where a click removes every such bookmark; else a click
// keeps a bookmark of the place shown.
//
// In:  bookView, bookmarks (the book's), localId, colors (the page's).
// Out: what it adds and removes goes to the store's bookmarks;
//      bookmarkToggled(added) once it has made a bookmark or taken the
//      bookmarks in view away.
AbstractButton {
    id: bookmarkButton
    objectName: "bookmarkButton"

    property BookViewLoader bookView: null
    property var bookmarks: []
    property int localId: -1
    property QtObject colors: null

    signal bookmarkToggled(bool added)

    readonly property var inView: bookmarkButton.bookmarks.filter(b => bookmarkButton.bookView.bookmarkInView(b))
    property bool toolTipDismissed: false
    visible: bookmarkButton.bookView.ready
    implicitWidth: Theme.size.bookmarkButtonWidth + 2 * Theme.spacing.xxs
    implicitHeight: Theme.size.bookmarkButtonHeight
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    checkable: false
    readonly property bool active: inView.length > 0
    text: active ? qsTr("Remove bookmark") : qsTr("Add bookmark")
    Accessible.name: text
    ToolTip.visible: hovered && !toolTipDismissed
    ToolTip.delay: Theme.duration.slow
    ToolTip.text: text
    onPressed: toolTipDismissed = true
    onHoveredChanged: if (!hovered) toolTipDismissed = false

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Item {
        ColorImage {
            objectName: "bookmarkIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            y: bookmarkButton.pressed ? 1 : 0
            // Set, the ribbon is filled: its outline alone
            // covers half of each pixel it crosses, and
            // its red reads only where it fills them.
            source: bookmarkButton.active
                    ? "qrc:/qt/qml/PaperloomStyle/resources/icons/bookmark-set.svg"
                    : "qrc:/qt/qml/PaperloomStyle/resources/icons/bookmark.svg"
            sourceSize.width: Theme.size.bookmarkButtonWidth
            // Not set, the ribbon stays muted but can be
            // found: 3:1 against the paper, in every scheme.
            color: bookmarkButton.active ? bookmarkButton.colors.iconDanger
                 : bookmarkButton.hovered ? bookmarkButton.colors.iconAccent
                 : bookmarkButton.colors.iconMuted
        }
    }
    background: Rectangle {
        color: "transparent"
        radius: Theme.radius.small
        border.width: bookmarkButton.visualFocus ? Theme.size.focusRing : 0
        border.color: bookmarkButton.colors.focusRing
    }

    onClicked: {
        if (active) {
            for (const bookmark of inView)
                DataStore.bookmarks.remove(bookmarkButton.localId, DataStore.bookmarks.key(bookmark))
            bookmarkButton.bookmarkToggled(false)
        } else {
            const place = bookmarkButton.bookView.bookmarkHere()
            if (place) {
                DataStore.bookmarks.add(bookmarkButton.localId, place)
                bookmarkButton.bookmarkToggled(true)
            }
        }
    }
}
