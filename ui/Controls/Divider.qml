import QtQuick
import PaperloomStyle
import Themes

// A 1 px separator across the whole width or, given a text, a short muted
// label centred on the line with a line on each side. It takes one pixel of
// height in a layout either way: the label overhangs the line.
Item {
    id: root

    property string text

    implicitWidth: label.visible ? label.implicitWidth + 2 * Theme.spacing.m : 0
    implicitHeight: Theme.size.border

    Rectangle {
        objectName: "leftLine"
        anchors.left: parent.left
        anchors.right: label.visible ? label.left : parent.right
        anchors.rightMargin: label.visible ? Theme.spacing.m : 0
        anchors.verticalCenter: parent.verticalCenter
        height: Theme.size.border
        color: root.ThemeScope.color.border
    }

    Label {
        id: label
        // Exactly in the middle, as the lines are; no snapping to pixels.
        x: (root.width - width) / 2
        y: (root.height - height) / 2
        visible: root.text !== ""
        text: root.text
        textStyle: Theme.typography.label
        color: root.ThemeScope.color.textMutedReadable
    }

    Rectangle {
        objectName: "rightLine"
        anchors.left: label.right
        anchors.leftMargin: Theme.spacing.m
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        height: Theme.size.border
        visible: label.visible
        color: root.ThemeScope.color.border
    }
}
