pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import PaperloomStyle as Style
import Themes

// The bookshelf's navigation: the kind of content shown, with a menu to
// choose another, and the series, highlights and reviews, which the page
// shows in the bookshelf's place. A sidebar under the header, or for a
// narrow window a compact row over the page.
Rectangle {
    id: root

    property bool compact: false
    property string contentType
    property string section: "shelf"
    readonly property var contentTypes: [
        { value: "", text: qsTr("All Content") },
        { value: "book", text: qsTr("Books") },
        { value: "article", text: qsTr("Articles") }
    ]
    readonly property var sections: [
        { value: "series", text: qsTr("Series") },
        { value: "highlights", text: qsTr("Highlights") },
        { value: "reviews", text: qsTr("Reviews") }
    ]
    readonly property alias contentTypeMenu: contentTypeMenu

    signal contentTypeChosen(string type)
    signal sectionChosen(string section)

    // Only the bottom right corner rounds: the face is a larger rounded
    // rectangle clipped to the root.
    color: "transparent"
    readonly property color faceColor: compact ? "transparent" : ThemeScope.color.surface
    implicitWidth: compact ? items.implicitWidth : Theme.size.sidebar
    implicitHeight: compact ? Theme.spacing.xl + Theme.size.subnavToggle + Theme.spacing.xs
                            : items.implicitHeight + 2 * Theme.spacing.l

    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Shelf Navigation")

    Item {
        objectName: "sidebarFace"
        anchors.fill: parent
        clip: true
        visible: !root.compact
        Rectangle {
            x: -radius
            y: -radius
            width: parent.width + radius
            height: parent.height + radius
            radius: Theme.radius.section
            color: root.faceColor
        }
    }

    // Rounds the page beside the sidebar into the header and the sidebar.
    Rectangle {
        objectName: "sidebarCorner"
        visible: !root.compact
        x: root.width
        y: 0
        width: Theme.radius.main
        height: Theme.radius.main
        color: root.ThemeScope.color.surface
        Item {
            anchors.fill: parent
            clip: true
            Rectangle {
                width: parent.width + radius
                height: parent.height + radius
                radius: Theme.radius.main
                color: root.ThemeScope.color.background
            }
        }
    }

    GridLayout {
        id: items
        flow: root.compact ? GridLayout.LeftToRight : GridLayout.TopToBottom
        rowSpacing: Theme.spacing.l
        columnSpacing: Theme.spacing.m
        x: root.compact ? Math.round((root.width - width) / 2) : Theme.spacing.l
        y: root.compact ? Theme.spacing.xl : Theme.spacing.l
        width: root.compact ? implicitWidth : root.width - 2 * Theme.spacing.l

        Item {
            id: contentTypePill
            objectName: "contentTypePill"
            Layout.fillWidth: !root.compact
            Layout.leftMargin: root.compact ? 0 : -Theme.spacing.s
            Layout.rightMargin: root.compact ? Theme.spacing.xxs : -Theme.spacing.xs
            implicitWidth: contentTypeButton.implicitWidth + menuButton.width
            implicitHeight: Theme.size.subnavToggle

            Style.RectangularShadow {
                objectName: "contentTypePillShadow"
                anchors.fill: parent
                visible: !root.compact
                offset.y: Theme.spacing.xxs
                blur: 15
                radius: Theme.radius.pill
                color: root.ThemeScope.color.shadow
            }
            Rectangle {
                anchors.fill: parent
                radius: Theme.radius.pill
                color: root.ThemeScope.color.surface
            }
            T.AbstractButton {
                id: contentTypeButton
                objectName: "contentTypeButton"
                anchors.left: parent.left
                anchors.right: menuButton.left
                height: parent.height
                leftPadding: Theme.spacing.s
                rightPadding: Theme.spacing.xs
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                text: (root.contentTypes.find(t => t.value === root.contentType) || { text: "" }).text
                Accessible.role: root.section === "shelf" ? Accessible.ComboBox : Accessible.Link
                Accessible.name: text
                contentItem: Label {
                    text: contentTypeButton.text
                    textStyle: Theme.typography.subnav
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                    color: root.section === "shelf" || contentTypeButton.hovered
                           ? root.ThemeScope.color.accentReadable : root.ThemeScope.color.text
                    font.underline: contentTypeButton.visualFocus
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: {
                    if (root.section === "shelf")
                        contentTypeMenu.open()
                    else
                        root.sectionChosen("shelf")
                }
            }
            T.AbstractButton {
                id: menuButton
                objectName: "contentTypeMenuButton"
                anchors.right: parent.right
                width: Theme.size.subnavToggle
                height: Theme.size.subnavToggle
                focusPolicy: Qt.TabFocus
                text: qsTr("Choose Content Type")
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: text
                background: Rectangle {
                    radius: width / 2
                    color: root.ThemeScope.color.accentTint
                    border.color: root.ThemeScope.color.accentBorder
                    border.width: menuButton.visualFocus ? Theme.size.border : 0
                }
                contentItem: Item {
                    ColorImage {
                        anchors.centerIn: parent
                        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-down-regular.svg"
                        sourceSize: Qt.size(Theme.size.subnavChevron, Theme.size.subnavChevron)
                        // A chevron of thin strokes: the accent's readable
                        // shade, for what is drawn of it to stand out by 3:1.
                        color: root.ThemeScope.color.accentReadable
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: contentTypeMenu.open()
            }
            Menu {
                id: contentTypeMenu
                objectName: "contentTypeMenu"
                x: 0
                y: contentTypePill.height + Theme.spacing.xxs
                width: Theme.size.sidebar - 2 * Theme.spacing.l + Theme.spacing.s + Theme.spacing.xs
                topPadding: Theme.spacing.m - Theme.spacing.s / 2
                bottomPadding: Theme.spacing.m - Theme.spacing.s / 2
                leftPadding: Theme.spacing.m
                rightPadding: Theme.spacing.m
                Instantiator {
                    model: root.contentTypes
                    delegate: MenuItem {
                        id: typeItem
                        required property var modelData
                        objectName: "contentType:" + modelData.value
                        topPadding: Theme.spacing.s / 2
                        bottomPadding: Theme.spacing.s / 2
                        font.family: Theme.typography.subnav.family
                        font.pixelSize: Theme.typography.subnav.size
                        font.weight: Theme.typography.subnav.weight
                        color: modelData.value === root.contentType || highlighted || hovered
                               ? root.ThemeScope.color.accentReadable : root.ThemeScope.color.text
                        text: modelData.text
                        onTriggered: root.contentTypeChosen(modelData.value)
                    }
                    onObjectAdded: (index, object) => contentTypeMenu.insertItem(index, object)
                    onObjectRemoved: (index, object) => contentTypeMenu.removeItem(object)
                }
            }
        }

        Repeater {
            model: root.sections
            delegate: T.AbstractButton {
                id: sectionButton
                required property var modelData
                objectName: "section:" + modelData.value
                Layout.fillWidth: !root.compact
                implicitWidth: implicitContentWidth
                implicitHeight: Theme.typography.subnav.lineHeight
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                text: modelData.text
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.selected: root.section === modelData.value
                contentItem: Label {
                    text: sectionButton.text
                    textStyle: Theme.typography.subnav
                    elide: Text.ElideRight
                    color: root.section === sectionButton.modelData.value || sectionButton.hovered
                           ? root.ThemeScope.color.accentReadable : root.ThemeScope.color.text
                    font.underline: sectionButton.visualFocus
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                onClicked: root.sectionChosen(modelData.value)
            }
        }
    }
}
