import QtQuick
import QtQuick.Layouts
import PaperloomStyle as Style
import Themes

// The card of one book on the bookshelf: the cover with its corner badge,
// one line of authors and up to two lines of title. The cover and the title
// open the book's details; the badges that are buttons keep their clicks.
// The ring shows while the view holding the card has the keyboard focus and
// the card is its current item.
BookItem {
    id: root

    property bool keyboardFocused: false
    // Free space before the book, such as the gap before it in a grid's cell.
    property real leftInset: 0

    // The title counts the lines it lays out, though the column keeps room
    // for two.
    implicitHeight: coverImage.implicitHeight
                    + authorNameText.Layout.topMargin + authorNameText.implicitHeight
                    + titleText.Layout.topMargin + titleText.implicitHeight

    ColumnLayout {
        id: column

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.leftInset
        spacing: 0

        BookCoverImage {
            id: coverImage
            objectName: "bookCover"

            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            coverUrl: root.coverUrl
            blurhash: root.blurhash
            article: root.isArticle
            dimmed: coverHover.hovered
            shaded: badges.corner !== ""

            HoverHandler {
                id: coverHover
                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: root.openDetails()
            }

            CoverBadges {
                id: badges
                objectName: "coverBadges"
                anchors.fill: parent
                book: root
            }
        }

        Style.Label {
            id: authorNameText
            objectName: "bookAuthor"

            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xs
            textStyle: Theme.typography.bookAuthor
            color: root.ThemeScope.color.textMutedReadable
            text: root.authorName
            // A book without an author keeps the line, told of to no one.
            Accessible.ignored: text === ""
            wrapMode: Text.NoWrap
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Style.Label {
            id: titleText
            objectName: "bookTitle"

            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xxs
            Layout.preferredHeight: 2 * Theme.typography.bookTitle.lineHeight
            textStyle: Theme.typography.bookTitle
            color: root.ThemeScope.color.text
            text: root.title
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: root.openDetails()
            }
        }
    }

    Rectangle {
        objectName: "focusRing"

        x: column.x + coverImage.x - Theme.size.focusRing
        y: column.y + coverImage.y - Theme.size.focusRing
        width: coverImage.width + 2 * Theme.size.focusRing
        height: coverImage.height + 2 * Theme.size.focusRing
        radius: Theme.radius.cover + Theme.size.focusRing
        color: "transparent"
        border.width: Theme.size.focusRing
        border.color: root.ThemeScope.color.focusRing
        visible: root.keyboardFocused
    }
}
