pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// Tabs of equal width over a thin line, for a modal dialog's pages: a red
// dot after each name the dialog marks, and an accent bar under the current
// tab that slides between tabs. Only the index is kept here; the dialog
// shows the page (a StackLayout bound to currentIndex).
Item {
    id: root

    // A plain array: typed lists of strings come with a later Qt.
    property var names: []
    // By tab index: a truthy entry shows that tab's dot.
    property var notified: []
    property int currentIndex: 0

    implicitHeight: tabs.implicitHeight

    component ModalTab: T.AbstractButton {
        id: tab

        required property int index
        required property string modelData
        readonly property bool current: root.currentIndex === index

        objectName: "tab:" + modelData
        text: modelData
        focusPolicy: Qt.TabFocus
        padding: 0
        implicitHeight: label.implicitHeight + Theme.spacing.xs
        // Every tab gets the same share of the row, whatever its name.
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        Layout.minimumWidth: 0

        Accessible.role: Accessible.PageTab
        Accessible.name: text
        Accessible.selected: current

        onClicked: root.currentIndex = index

        contentItem: Item {
            Label {
                id: label
                anchors.horizontalCenter: parent.horizontalCenter
                y: 0
                text: tab.text
                textStyle: Theme.typography.tab
                color: tab.current ? tab.ThemeScope.color.text : tab.ThemeScope.color.textMutedReadable
                font.underline: tab.visualFocus
            }

            Rectangle {
                objectName: "tabDot"
                x: label.x + label.width
                y: label.y - Theme.spacing.xxs
                width: Theme.size.notificationDot + 2 * Theme.size.notificationRing
                height: width
                radius: width / 2
                color: tab.ThemeScope.color.danger
                border.width: Theme.size.notificationRing
                border.color: tab.ThemeScope.color.surface
                visible: !!(root.notified && root.notified[tab.index])
            }
        }

        // Just under the tab; the tabs touch, so the lines join into one.
        Rectangle {
            x: 0
            y: tab.height
            width: tab.width
            height: Theme.size.border
            color: tab.ThemeScope.color.border
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    RowLayout {
        id: tabs
        x: 0
        y: 0
        width: root.width
        height: implicitHeight
        spacing: 0

        Repeater {
            model: root.names
            delegate: ModalTab {}
        }
    }

    // Placed by arithmetic on the row: the tabs are equally wide and touch.
    Rectangle {
        objectName: "tabCursor"
        width: root.names.length ? tabs.width / root.names.length : 0
        height: Theme.size.tabIndicator
        radius: Theme.size.tabIndicator
        x: root.currentIndex * width
        y: tabs.height - height + 2 * Theme.size.border
        color: root.ThemeScope.color.accent

        Behavior on x {
            NumberAnimation { duration: Theme.duration.normal; easing.type: Easing.InOutQuad }
        }
    }
}
