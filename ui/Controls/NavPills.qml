pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// A row of pills that switch between the pages of a section. The caller
// says which page is current (`currentValue`) and hears which pill the user
// activated; the current pill shows how many entries its page holds when the
// caller has the number.
Row {
    id: root

    // Each: { value: string, text: string, count: number (-1, null or absent
    // when unknown) }.
    property var items: []
    property string currentValue

    signal activated(string value)

    spacing: Theme.spacing.m

    Repeater {
        model: root.items

        delegate: T.AbstractButton {
            id: pill

            required property var modelData
            readonly property bool current: modelData.value === root.currentValue
            readonly property var count: modelData.count ?? -1
            readonly property bool counted: current && count >= 0

            objectName: "navPill:" + modelData.value
            text: modelData.text
            anchors.verticalCenter: root.verticalCenter
            implicitHeight: Theme.size.navPill
            implicitWidth: implicitContentWidth + leftPadding + rightPadding
            leftPadding: Theme.spacing.m
            rightPadding: counted ? Theme.spacing.xxs : Theme.spacing.m
            topPadding: 0
            bottomPadding: 0
            hoverEnabled: true
            focusPolicy: Qt.TabFocus

            Accessible.role: Accessible.PageTab
            // Spoken in plain digits; the shown count is grouped.
            Accessible.name: counted ? text + " " + String(count) : text
            Accessible.selected: current

            onClicked: root.activated(String(modelData.value))

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            background: Rectangle {
                radius: Theme.radius.pill
                color: pill.current ? pill.ThemeScope.color.surface : "transparent"
                border.width: pill.visualFocus ? Theme.size.focusRing : 0
                border.color: pill.ThemeScope.color.focusRing
            }

            contentItem: RowLayout {
                spacing: Theme.spacing.xs

                Label {
                    text: pill.text
                    textStyle: Theme.typography.subnav
                    color: pill.current || pill.hovered ? pill.ThemeScope.color.accent : pill.ThemeScope.color.text
                }

                Label {
                    objectName: "navPillCount"
                    visible: pill.counted
                    leftPadding: Theme.size.navPillCountPadding
                    rightPadding: Theme.size.navPillCountPadding
                    topPadding: Theme.spacing.xxs
                    bottomPadding: Theme.size.navPillCountBottom
                    textStyle: Theme.typography.navPillCount
                    color: pill.ThemeScope.color.navPillCount
                    horizontalAlignment: Text.AlignHCenter
                    text: pill.counted ? Number(pill.count).toLocaleString(Qt.locale(), "f", 0) : ""

                    background: Rectangle {
                        radius: Theme.radius.pill
                        color: Qt.alpha(pill.ThemeScope.color.navPillCount, 0.2)
                    }
                }
            }
        }
    }
}
