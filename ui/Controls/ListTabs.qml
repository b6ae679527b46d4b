import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls
import Themes

// The bookshelf's lists as a row of tabs, the current one marked by a short
// bar in its own colour below it; when compact, a select of the same lists.
// Choosing a list emits `activated(value)`; `currentValue` is the holder's.
Item {
    id: root

    property var lists: []
    property string currentValue
    property bool compact: false
    property real indicatorOffset: Theme.spacing.l
    // Laid out also while hidden, so a holder that sets `compact` from it
    // does not flip back.
    readonly property real tabsWidth: tabs.implicitWidth

    signal activated(string value)

    implicitWidth: compact ? select.implicitWidth : tabs.implicitWidth
    implicitHeight: compact ? select.implicitHeight : tabs.implicitHeight

    Row {
        id: tabs
        visible: !root.compact
        spacing: 0

        Repeater {
            model: root.lists
            delegate: T.AbstractButton {
                id: tab
                required property var modelData
                readonly property bool current: modelData.value === root.currentValue

                objectName: "listTab:" + modelData.value
                leftPadding: Theme.spacing.m
                rightPadding: Theme.spacing.m
                topPadding: 0
                bottomPadding: 0
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                text: modelData.text
                Accessible.role: Accessible.PageTab
                Accessible.name: text
                Accessible.selected: current
                onClicked: root.activated(modelData.value)

                contentItem: Label {
                    text: tab.text
                    textStyle: Theme.typography.tab
                    color: tab.current || tab.hovered ? tab.ThemeScope.color.text : tab.ThemeScope.color.textMutedReadable
                    font.underline: tab.visualFocus
                }

                // Only the top corners round: a taller rounded bar, clipped.
                Item {
                    objectName: "listIndicator"
                    x: 0
                    y: tab.height + root.indicatorOffset - Theme.size.tabIndicator
                    width: tab.width
                    height: Theme.size.tabIndicator
                    visible: tab.current
                    clip: true
                    readonly property color color: {
                        const c = tab.ThemeScope.color.lists ? tab.ThemeScope.color.lists[tab.modelData.value] : undefined
                        return c !== undefined && c !== null ? c : tab.ThemeScope.color.accent
                    }
                    Rectangle {
                        width: parent.width
                        height: 2 * Theme.size.tabIndicator
                        radius: Theme.size.tabIndicator
                        color: parent.color
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }

    MenuSelect {
        id: select
        objectName: "listSelect"
        anchors.verticalCenter: parent.verticalCenter
        visible: root.compact
        options: root.lists
        currentValue: root.currentValue
        onChosen: value => root.activated(value)
    }
}
