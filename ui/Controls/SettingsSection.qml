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
    // section opened while out of sight moves nothing. In a sheet of layouts
    // the section's height and the sheet's content height settle over the
    // next frames (each layout is polished in turn): the section follows
    // them for a moment after opening, until the reader scrolls the sheet.
    property bool _revealing: false
    property Item _view: null
    onExpandedChanged: {
        _revealing = expanded
        if (expanded)
            _revealWindow.restart()
        else
            _revealWindow.stop()
    }
    onHeightChanged: {
        if (_revealing && loader.status === Loader.Ready)
            Qt.callLater(_reveal)
    }

    readonly property Timer _revealWindow: Timer {
        interval: 1000
        onTriggered: root._revealing = false
    }
    readonly property Connections _viewWatch: Connections {
        target: root._revealing ? root._view : null
        ignoreUnknownSignals: true
        function onContentHeightChanged() { Qt.callLater(root._reveal) }
        function onMovementStarted() { root._revealing = false }
    }

    function _findView() {
        let view = parent
        while (view && (view.contentY === undefined || view.contentItem === undefined))
            view = view.parent
        return view
    }

    function _reveal() {
        if (!_revealing || !expanded)
            return
        const view = _findView()
        _view = view
        if (!view || view.height <= 0)
            return
        const top = mapToItem(view.contentItem, 0, 0).y
        if (top >= view.contentY + view.height || top + header.height <= view.contentY) {
            // Out of sight when it opened: it stays where it is.
            _revealing = false
            return
        }
        let y = view.contentY
        if (top + height > y + view.height)
            y = top + height - view.height
        if (top < y)
            y = top
        const wanted = Math.max(view.originY, Math.min(y, view.originY + view.contentHeight - view.height))
        if (wanted !== view.contentY)
            view.contentY = wanted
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

                // Open, the mark is a line of the border's height on the
                // baseline: a picture of its own fills that one pixel's
                // height, where the square minus squeezed into it kept
                // almost nothing of its stroke. Closed, a plus drawn for this
                // size, its strokes on whole pixels: the large icon's
                // strokes scaled down fell half on each of two rows and
                // showed half their colour. Either is put on a whole pixel.
                ColorImage {
                    id: icon
                    objectName: "sectionIcon"
                    anchors.right: parent.right
                    y: Math.round(title.y + title.baselineOffset - height)
                    width: Theme.size.settingsSectionIcon
                    height: root.expanded ? Theme.size.border : Theme.size.settingsSectionIcon
                    sourceSize: Qt.size(width, height)
                    source: root.expanded ? "qrc:/qt/qml/PaperloomStyle/resources/icons/section-open.svg"
                                          : "qrc:/qt/qml/PaperloomStyle/resources/icons/section-closed.svg"
                    color: root.expanded ? header.ThemeScope.color.iconText : header.ThemeScope.color.accent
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
