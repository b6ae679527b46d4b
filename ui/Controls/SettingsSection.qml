import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Themes

// A part of the reader's settings that opens and closes: a header with the
// title and a plus (a minus while open), the content under it while open, and
// a hairline at the bottom. The content exists only while the section is
// open: each opening makes it afresh from the values bound at that moment.
Item {
    id: root

    property string sectionTitle: ""
    property bool expanded: false
    default property Component content

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight + Theme.size.border

    // Opened by its header near the bottom of the sheet, the section would
    // grow out of sight: the sheet scrolls it into view once its content is
    // made (its header stays in view when it is taller than the sheet). A
    // section opened while out of sight moves nothing.
    property bool _revealing: false
    onExpandedChanged: _revealing = expanded
    onHeightChanged: {
        if (_revealing && loader.status === Loader.Ready)
            Qt.callLater(_reveal)
    }

    function _reveal() {
        if (!_revealing || !expanded)
            return
        _revealing = false
        let view = parent
        while (view && (view.contentY === undefined || view.contentItem === undefined))
            view = view.parent
        if (!view || view.height <= 0)
            return
        const top = mapToItem(view.contentItem, 0, 0).y
        if (top >= view.contentY + view.height || top + header.height <= view.contentY)
            return
        let y = view.contentY
        if (top + height > y + view.height)
            y = top + height - view.height
        if (top < y)
            y = top
        view.contentY = Math.max(view.originY, Math.min(y, view.originY + view.contentHeight - view.height))
    }

    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        T.AbstractButton {
            id: header
            objectName: "sectionHeader"
            Layout.fillWidth: true
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            implicitHeight: implicitContentHeight + topPadding + bottomPadding
            topPadding: Theme.spacing.m
            bottomPadding: Theme.size.settingsSectionPadding
            leftPadding: 0
            rightPadding: 0
            text: root.sectionTitle
            focusPolicy: Qt.TabFocus
            hoverEnabled: true

            // This Qt has no expandable or expanded state for screen readers:
            // the header is a plain button named by its title.
            Accessible.role: Accessible.Button
            Accessible.name: root.sectionTitle

            onClicked: root.expanded = !root.expanded

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            background: Rectangle {
                objectName: "sectionFocusRing"
                radius: Theme.radius.small
                color: "transparent"
                border.width: Theme.size.focusRing
                border.color: header.ThemeScope.color.focusRing
                visible: header.visualFocus
            }

            contentItem: Item {
                implicitHeight: title.implicitHeight

                Label {
                    id: title
                    objectName: "sectionTitle"
                    anchors.left: parent.left
                    anchors.right: icon.left
                    anchors.rightMargin: Theme.spacing.xs
                    text: header.text
                    textStyle: Theme.typography.settingLabel
                    color: header.ThemeScope.color.text
                    elide: Text.ElideRight
                }

                ColorImage {
                    id: icon
                    objectName: "sectionIcon"
                    anchors.right: parent.right
                    y: title.y + title.baselineOffset - height
                    width: Theme.size.settingsSectionIcon
                    height: root.expanded ? Theme.size.border : Theme.size.settingsSectionIcon
                    sourceSize: Qt.size(width, height)
                    source: root.expanded ? "qrc:/qt/qml/PaperloomStyle/resources/icons/minus.svg"
                                          : "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
                    color: root.expanded ? header.ThemeScope.color.text : header.ThemeScope.color.accent
                }
            }
        }

        Loader {
            id: loader
            objectName: "sectionContent"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.m
            active: root.expanded
            visible: active
            sourceComponent: root.content
            onLoaded: Qt.callLater(root._reveal)
        }
    }

    Rectangle {
        objectName: "sectionLine"
        anchors.bottom: parent.bottom
        width: root.width
        height: Theme.size.border
        color: root.ThemeScope.color.border
    }
}
