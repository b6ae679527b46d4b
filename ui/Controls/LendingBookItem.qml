import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import Themes
import "texts.js" as Texts

// One book of a service library in a grid or a row: its cover, its authors
// on one line and its title in up to two. A click, Return or Enter emits
// `clicked`.
T.AbstractButton {
    id: root

    property string title
    property string authorName
    property string coverUrl
    property string blurhash
    // Space before the book, its gap in a grid's cell: part of the item, so
    // the pointer over it still hovers and clicks the book.
    property real gap: 0

    implicitWidth: Theme.size.bookColumn + gap
    implicitHeight: cover.implicitHeight + Theme.spacing.xs + author.implicitHeight
                    + Theme.spacing.xxs + titleLabel.implicitHeight
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    text: title
    background: null
    contentItem: Item {}

    Accessible.role: Accessible.Button
    Accessible.name: authorName !== "" ? Texts.fill(qsTr("%1 by %2"), [title, authorName]) : title

    // At once on the press; a held key repeats and counts once.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (!event.isAutoRepeat)
                root.clicked()
        }
    }

    ColumnLayout {
        id: column
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.gap
        spacing: 0

        BookCoverImage {
            id: cover
            objectName: "bookCover"
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            coverUrl: root.coverUrl
            blurhash: root.blurhash
            dimmed: root.hovered
            HoverHandler { cursorShape: Qt.PointingHandCursor }
        }
        Label {
            id: author
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xs
            textStyle: Theme.typography.bookAuthor
            color: root.ThemeScope.color.textMuted
            maximumLineCount: 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: root.authorName
        }
        Label {
            id: titleLabel
            objectName: "bookTitle"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xxs
            Layout.preferredHeight: 2 * Theme.typography.bookTitle.lineHeight
            textStyle: Theme.typography.bookTitle
            color: root.hovered ? root.ThemeScope.color.accent : root.ThemeScope.color.text
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
            textFormat: Text.PlainText
            text: root.title
        }
    }

    // A sibling of the cover, which clips what lies inside it.
    Rectangle {
        objectName: "bookFocusRing"
        x: root.gap + cover.x - Theme.size.focusRing
        y: cover.y - Theme.size.focusRing
        width: cover.width + 2 * Theme.size.focusRing
        height: cover.height + 2 * Theme.size.focusRing
        radius: Theme.radius.cover + Theme.size.focusRing
        color: "transparent"
        border.width: Theme.size.focusRing
        border.color: root.ThemeScope.color.focusRing
        visible: root.visualFocus
    }
}
