import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import PaperloomStyle
import Controls
import Core
import Themes
import "texts.js" as Texts

// One of the user's highlights on the highlights page: the book's cover,
// title, authors and how long ago it was made; under a line the tags, the
// quote beside a bar in the highlight's colour (or the picture of a
// highlighted area) and the note; a note button and a menu. A view only:
// everything comes in through the properties and goes out as signals,
// except copying to the clipboard and opening the public quote page.
Item {
    id: root

    required property int localId
    required property int remoteId
    required property string quoteText
    required property string quoteImageUrl
    required property real quoteImageWidth
    required property real quoteImageHeight
    required property bool isAreaHighlight
    required property string note
    required property string color
    required property var tags
    required property var addedAt
    required property string shareUrl
    required property string openUrl
    required property string bookTitle
    required property string bookAuthor
    required property string bookCoverUrl
    required property string bookBlurhash
    required property bool bookIsArticle

    signal openRequested()
    signal noteEditRequested()
    signal tagsEditRequested()
    signal tagClicked(string tag)
    signal deleteRequested()

    readonly property var _tagList: Array.isArray(tags) ? tags
                                  : (tags && tags.length !== undefined ? Array.from(tags) : [])
    readonly property real _addedAt: Number(addedAt) || 0

    implicitHeight: Math.max(cover.y + cover.height, body.y + body.height) + Theme.spacing.l

    Accessible.role: Accessible.ListItem
    Accessible.name: isAreaHighlight ? bookTitle : quoteText

    // The quote page goes to the browser only as a web address: anything
    // else (a file, our own scheme, an unknown one) is not handed on.
    function _openQuotePage() {
        const url = String(shareUrl)
        if (/^https?:\/\//i.test(url))
            Qt.openUrlExternally(url)
        else
            console.warn("HighlightCard: a quote page that is no web address is not opened:", url)
    }

    Rectangle {
        anchors.fill: parent
        radius: Theme.radius.section
        color: root.ThemeScope.color.surface
    }

    BookCoverImage {
        id: cover
        objectName: "highlightCover"
        x: Theme.spacing.l
        y: Theme.spacing.l
        width: Theme.size.highlightCover
        height: Math.floor(width * Theme.size.coverAspect + 0.5)
        coverUrl: root.bookCoverUrl
        blurhash: root.bookBlurhash
        article: root.bookIsArticle

        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: root.openRequested() }
    }

    Column {
        id: header
        x: cover.x + cover.width + Theme.spacing.l
        y: Theme.spacing.l
        width: root.width - x - Theme.spacing.l
        spacing: Theme.spacing.xxs

        Label {
            objectName: "highlightBookTitle"
            width: header.width
            text: root.bookTitle
            textFormat: Text.PlainText
            textStyle: Theme.typography.subheading
            color: root.ThemeScope.color.text
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }

        Label {
            id: authorLabel
            width: header.width
            visible: text !== ""
            text: root.bookAuthor
            textFormat: Text.PlainText
            textStyle: Theme.typography.value
            color: root.ThemeScope.color.text
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Label {
            id: timeLabel
            objectName: "highlightTime"
            text: Utils.timeAgoUserFriendly(root._addedAt)
            textStyle: Theme.typography.caption
            color: root.ThemeScope.color.textSubtle

            HoverHandler { id: timeHover }
            ToolTip.visible: timeHover.hovered
            ToolTip.delay: Theme.duration.slow
            ToolTip.text: Utils.localizedDateTime(root._addedAt)
        }
    }

    Rectangle {
        id: divider
        x: header.x
        y: header.y + header.height + Theme.spacing.l
        width: header.width
        height: 1
        color: root.ThemeScope.color.border
    }

    ColumnLayout {
        id: body
        x: header.x
        y: divider.y + divider.height + Theme.spacing.m
        width: root.width - x - Theme.spacing.l
        spacing: Theme.spacing.s

        Flow {
            id: tagList
            objectName: "highlightTags"
            Layout.fillWidth: true
            visible: root._tagList.length > 0
            spacing: Theme.spacing.xxs

            Repeater {
                model: root._tagList

                TextTag {
                    required property var modelData
                    objectName: "highlightTag:" + modelData
                    text: String(modelData)
                    textColor: Theme.tagColor(String(modelData))
                    clickable: true
                    // The row named outright: a tag on its way out has lost
                    // its parent before it is destroyed.
                    width: Math.min(implicitWidth, tagList.width)
                    onClicked: root.tagClicked(String(modelData))
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.m

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: Theme.spacing.s

                RowLayout {
                    id: quoteRow
                    Layout.fillWidth: true
                    spacing: Theme.spacing.m

                    Rectangle {
                        objectName: "highlightBar"
                        Layout.preferredWidth: Theme.size.highlightBar
                        Layout.preferredHeight: root.isAreaHighlight ? quoteImage.height : quoteLabel.height
                        Layout.alignment: Qt.AlignTop
                        radius: width / 2
                        color: root.color
                    }

                    Label {
                        id: quoteLabel
                        objectName: "highlightQuote"
                        visible: !root.isAreaHighlight
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        // One paragraph, however the book's source broke
                        // its lines.
                        text: Texts.flowing(root.quoteText)
                        textFormat: Text.PlainText
                        textStyle: Theme.typography.highlightQuote
                        color: root.ThemeScope.color.text
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere

                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: root.openRequested() }
                    }

                    Item {
                        id: pictureHolder
                        visible: root.isAreaHighlight
                        Layout.fillWidth: true
                        // The room is worked out from the body's width, not
                        // read back from the layout: the picture's height
                        // follows its width, and a layout that reads back
                        // what it sized goes round in circles.
                        readonly property real room: Math.max(0, body.width - Theme.size.icon - Theme.spacing.m
                                                                 - Theme.size.highlightBar - Theme.spacing.m)
                        Layout.preferredWidth: room
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredHeight: quoteImage.height

                        Image {
                            id: quoteImage
                            objectName: "highlightQuoteImage"
                            x: 0
                            y: 0
                            width: root.quoteImageWidth > 0 ? Math.min(pictureHolder.room, root.quoteImageWidth)
                                                            : pictureHolder.room
                            height: root.quoteImageWidth > 0 ? width * root.quoteImageHeight / root.quoteImageWidth
                                                             : implicitHeight
                            source: root.isAreaHighlight ? root.quoteImageUrl : ""
                            smooth: true
                            fillMode: Image.PreserveAspectFit
                            horizontalAlignment: Image.AlignLeft

                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: root.openRequested() }
                        }
                    }
                }

                RowLayout {
                    objectName: "highlightNote"
                    visible: root.note !== ""
                    Layout.fillWidth: true
                    Layout.leftMargin: Theme.size.highlightBar / 2 - Theme.size.icon / 2
                    spacing: Theme.spacing.xs

                    ColorImage {
                        Layout.alignment: Qt.AlignTop
                        Layout.preferredWidth: Theme.size.icon
                        Layout.preferredHeight: Theme.size.icon
                        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/highlight-note.svg"
                        sourceSize.height: Theme.size.icon
                        fillMode: Image.Pad
                        color: root.ThemeScope.color.accent
                    }

                    Label {
                        objectName: "highlightNoteText"
                        Layout.fillWidth: true
                        text: root.note
                        textFormat: Text.PlainText
                        textStyle: Theme.typography.highlightNote
                        color: root.ThemeScope.color.textMutedReadable
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere

                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: root.noteEditRequested() }
                    }
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignTop
                spacing: Theme.spacing.m

                DetailsActionButton {
                    id: noteButton
                    objectName: "highlightNoteButton"
                    Layout.preferredWidth: Theme.size.icon
                    Layout.preferredHeight: Theme.size.icon
                    actionIconName: "highlight-note"
                    icon.color: hovered || visualFocus ? root.ThemeScope.color.accent : root.ThemeScope.color.textMuted
                    Accessible.name: qsTr("Edit your note")
                    ToolTip.visible: hovered
                    ToolTip.delay: Theme.duration.slow
                    ToolTip.text: qsTr("Edit your note")
                    onClicked: root.noteEditRequested()
                }

                DetailsActionButton {
                    id: menuButton
                    objectName: "highlightMenuButton"
                    Layout.preferredWidth: Theme.size.icon
                    Layout.preferredHeight: Theme.size.icon
                    actionIconName: "icon-ellipsis"
                    contentItem.rotation: 90
                    icon.color: hovered || visualFocus || highlightMenu.opened
                                ? root.ThemeScope.color.accent : root.ThemeScope.color.textMuted
                    Accessible.name: qsTr("Menu")
                    onClicked: {
                        if (highlightMenu.opened)
                            highlightMenu.close()
                        else
                            highlightMenu.open()
                    }

                    Menu {
                        id: highlightMenu
                        objectName: "highlightMenu"
                        x: menuButton.width - width
                        y: menuButton.height + Theme.spacing.xs
                        // A press on the button is its own toggle: only a
                        // press elsewhere closes the menu by itself.
                        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

                        MenuItem {
                            objectName: "highlightCopy"
                            text: qsTr("Copy")
                            actionIconName: "copy"
                            enabled: root.quoteText !== "" || root.shareUrl !== ""
                            onTriggered: Utils.copyToClipboard(root.isAreaHighlight && root.shareUrl !== ""
                                                               ? root.shareUrl : root.quoteText)
                        }
                        MenuItem {
                            objectName: "highlightCopyLink"
                            text: qsTr("Copy Link")
                            actionIconName: "link-solid"
                            visible: root.openUrl !== ""
                            height: root.openUrl !== "" ? implicitHeight : 0
                            onTriggered: Utils.copyToClipboard(root.openUrl)
                        }
                        MenuItem {
                            objectName: "highlightEditTags"
                            text: qsTr("Edit Tags")
                            actionIconName: "tag"
                            onTriggered: root.tagsEditRequested()
                        }
                        MenuItem {
                            objectName: "highlightOpenQuote"
                            text: qsTr("Open Quote Page")
                            actionIconName: "link-solid"
                            visible: root.shareUrl !== ""
                            height: root.shareUrl !== "" ? implicitHeight : 0
                            onTriggered: root._openQuotePage()
                        }
                        MenuItem {
                            objectName: "highlightDelete"
                            text: qsTr("Delete")
                            actionIconName: "icon-trash-alt-solid"
                            onTriggered: root.deleteRequested()
                        }
                    }
                }
            }
        }
    }
}
