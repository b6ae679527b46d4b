import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Controls
import Core
import Themes

// One of the user's reviews on the reviews page: the book's cover, title,
// authors and how long ago the review was written, a menu (Edit, Delete),
// then under a line the rating and the text. It only shows and reports;
// the page acts on its signals. Every text from the review or the book is
// plain text: a title or author with markup shows as typed.
Item {
    id: card

    required property string text
    required property real rating
    required property var addedAt
    required property string bookTitle
    required property string bookAuthor
    required property string bookCoverUrl
    required property string bookBlurhash
    required property bool bookIsArticle

    signal openRequested()
    signal editRequested()
    signal deleteRequested()

    readonly property real _addedAt: Number(addedAt) || 0

    implicitHeight: Math.max(cover.y + cover.height, body.y + body.height) + Theme.spacing.l

    Accessible.role: Accessible.ListItem
    Accessible.name: bookTitle

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius.section
        color: card.ThemeScope.color.surface
        border.width: 0
    }

    BookCoverImage {
        id: cover
        objectName: "reviewCover"
        x: Theme.spacing.l
        y: Theme.spacing.l
        width: Theme.size.reviewCover
        height: Math.round(width * Theme.size.coverAspect)
        coverUrl: card.bookCoverUrl
        blurhash: card.bookBlurhash
        article: card.bookIsArticle

        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: card.openRequested() }
    }

    RowLayout {
        id: header
        x: cover.x + cover.width + Theme.spacing.l
        y: Theme.spacing.l
        width: card.width - x - Theme.spacing.l
        spacing: Theme.spacing.m

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: Theme.spacing.xxs

            Label {
                objectName: "reviewBookTitle"
                Layout.fillWidth: true
                text: card.bookTitle
                textFormat: Text.PlainText
                textStyle: Theme.typography.subheading
                color: card.ThemeScope.color.text
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
            }

            Label {
                objectName: "reviewBookAuthor"
                Layout.fillWidth: true
                visible: text !== ""
                text: card.bookAuthor
                textFormat: Text.PlainText
                textStyle: Theme.typography.value
                color: card.ThemeScope.color.text
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            Label {
                objectName: "reviewTime"
                text: Utils.timeAgoUserFriendly(card._addedAt)
                textStyle: Theme.typography.caption
                color: card.ThemeScope.color.textSubtle

                HoverHandler { id: timeHover }
                ToolTip.visible: timeHover.hovered
                ToolTip.delay: Theme.duration.slow
                ToolTip.text: Utils.localizedDateTime(card._addedAt)
            }
        }

        DetailsActionButton {
            id: menuButton
            objectName: "reviewMenuButton"
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: Theme.size.icon
            Layout.preferredHeight: Theme.size.icon
            actionIconName: "icon-ellipsis"
            contentItem.rotation: 90
            icon.color: hovered || visualFocus || reviewMenu.opened
                        ? card.ThemeScope.color.accent : card.ThemeScope.color.textMuted
            Accessible.name: qsTr("Menu")
            onClicked: {
                if (reviewMenu.opened)
                    reviewMenu.close()
                else
                    reviewMenu.open()
            }

            Menu {
                id: reviewMenu
                objectName: "reviewMenu"
                x: menuButton.width - width
                y: menuButton.height + Theme.spacing.xs
                // A press on the button is its own toggle: only a press
                // elsewhere closes the menu by itself.
                closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

                MenuItem {
                    objectName: "reviewEdit"
                    text: qsTr("Edit")
                    actionIconName: "icon-edit-solid"
                    onTriggered: card.editRequested()
                }
                MenuItem {
                    objectName: "reviewDelete"
                    text: qsTr("Delete")
                    actionIconName: "icon-trash-alt-solid"
                    onTriggered: card.deleteRequested()
                }
            }
        }
    }

    Rectangle {
        id: divider
        x: header.x
        y: header.y + header.height + Theme.spacing.l
        width: header.width
        height: 1
        color: card.ThemeScope.color.border
    }

    ColumnLayout {
        id: body
        x: header.x
        y: divider.y + divider.height + Theme.spacing.m
        width: header.width
        spacing: Theme.size.reviewRatingGap

        RatingStars {
            objectName: "reviewRating"
            rating: card.rating
        }

        Label {
            objectName: "reviewText"
            Layout.fillWidth: true
            visible: text !== ""
            text: card.text
            textFormat: Text.PlainText
            textStyle: Theme.typography.reviewText
            color: card.ThemeScope.color.text
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        }
    }
}
