import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import Themes
import PaperloomStyle as Style

// One book in the "Currently Reading" strip: its cover over a rounded panel
// with the authors, the title and how far it is read. The title, the cover
// and "Continue" read the book when it is on this computer and otherwise
// open its details, from which it can be downloaded.
BookItem {
    id: root

    // Percent read; negative while the book has no reading position.
    required property real readingProgress

    // What of the card takes the keyboard when it is given to the card:
    // Continue, while the book has a place to continue from.
    readonly property Item keyboardStop: continueButton.visible ? continueButton : null

    implicitWidth: Theme.size.heroCard
    implicitHeight: Theme.size.readingStrip

    function continueReading() {
        if (isDownloaded)
            startReading()
        else
            openDetails()
    }

    // Tenths, a half going up, in the shortest form (7, 12.3, 100).
    readonly property string _readText: String(Math.round(readingProgress * 10) / 10)

    Rectangle {
        objectName: "heroPanel"
        x: Theme.spacing.xl
        y: Theme.spacing.l
        width: root.width - x
        height: root.height - y
        radius: Theme.radius.section
        color: root.ThemeScope.color.surface

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.size.heroTextInset
            anchors.rightMargin: Theme.spacing.l
            anchors.topMargin: Theme.spacing.l
            anchors.bottomMargin: Theme.spacing.l
            spacing: 0

            Label {
                objectName: "heroAuthor"
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.spacing.xs
                textStyle: Theme.typography.bookAuthor
                color: root.ThemeScope.color.textMutedReadable
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: root.authorName
                // A book without an author keeps the line, told of to no one.
                Accessible.ignored: text === ""
            }
            Label {
                objectName: "heroTitle"
                Layout.fillWidth: true
                Layout.preferredHeight: 2 * Theme.typography.heroTitle.lineHeight
                textStyle: Theme.typography.heroTitle
                color: root.ThemeScope.color.text
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
                verticalAlignment: Text.AlignTop
                textFormat: Text.PlainText
                text: root.title
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: root.continueReading() }
            }
            Item { Layout.fillHeight: true }
            T.AbstractButton {
                id: continueButton
                objectName: "continueButton"
                visible: root.readingProgress >= 0
                text: qsTr("Continue")
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                implicitWidth: implicitContentWidth
                implicitHeight: implicitContentHeight
                background: null
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Continue reading %1").arg(root.title)
                readonly property string toolTipText: qsTr("%1% read").arg(root._readText)
                ToolTip.text: toolTipText
                ToolTip.delay: Theme.duration.slow
                ToolTip.visible: hovered
                contentItem: RowLayout {
                    spacing: Theme.spacing.xs
                    // Read, not only seen: the green of text (4.5:1 on the
                    // card), the ring in the same.
                    ReadingProgressRing {
                        objectName: "heroProgress"
                        progress: root.readingProgress
                        color: root.ThemeScope.color.textSuccess
                    }
                    Label {
                        objectName: "continueLabel"
                        text: continueButton.text
                        // The tab's style in bold: strokes of the tab's
                        // weight cover too little of each pixel for their
                        // green to be drawn as it is.
                        textStyle: TextStyle {
                            family: Theme.typography.tab.family
                            size: Theme.typography.tab.size
                            lineHeight: Theme.typography.tab.lineHeight
                            weight: Font.Bold
                        }
                        color: root.ThemeScope.color.textSuccess
                        font.underline: continueButton.visualFocus
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: root.continueReading()
            }
        }
    }

    Style.RectangularShadow {
        objectName: "heroShadow"
        width: cover.width * 0.8
        x: (cover.width - width) / 2
        height: Theme.size.heroShadow
        y: cover.height * 1.1 - height
        radius: height / 2
        blur: 2 * Theme.size.heroShadowBlur
        color: root.ThemeScope.color.coverShadow
    }

    BookCoverImage {
        id: cover
        objectName: "heroCover"
        width: Theme.size.heroCover + 2 * Theme.size.border
        height: Theme.size.heroCoverHeight + 2 * Theme.size.border
        coverUrl: root.coverUrl
        blurhash: root.blurhash
        article: root.isArticle
        dimmed: coverHover.hovered
        shaded: badges.corner !== ""
        HoverHandler { id: coverHover; cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: root.continueReading() }
        CoverBadges {
            id: badges
            anchors.fill: parent
            book: root
        }
    }
}
