import QtQuick
import QtQuick.Layouts
import Themes

// One row of a reader's settings sheet: what it holds laid out left to right
// without spacing, 16 px of room over and under it, a hairline along its
// bottom edge, and one along its top edge too when it starts a run of rows.
// Callers spread their items with width-filling spacers.
Item {
    id: root

    property bool first: false
    default property alias content: row.data

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 2 * Theme.spacing.m

    Rectangle {
        objectName: "topLine"
        x: 0
        y: 0
        width: root.width
        height: Theme.size.border
        color: root.ThemeScope.color.border
        visible: root.first
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
    }

    Rectangle {
        objectName: "bottomLine"
        x: 0
        anchors.bottom: parent.bottom
        width: root.width
        height: Theme.size.border
        color: root.ThemeScope.color.border
    }
}
