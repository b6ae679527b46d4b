import QtQuick
import QtQuick.Templates as T
import PaperloomStyle as Style
import Themes

// One tab of a Tabs bar: its name 8 px above a 1 px line of its own, muted
// unless current; a faint 3 px accent line over it while hovered or focused
// from the keyboard. `underlined` false leaves both lines to the user's own.
T.TabButton {
    id: control

    property TextStyle textStyle: Theme.typography.tab
    property bool underlined: true

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    padding: 0
    bottomPadding: Theme.spacing.xs
    focusPolicy: Qt.TabFocus

    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.selected: checked

    background: Item {
        visible: control.underlined

        Rectangle {
            x: 0
            y: parent.height
            width: parent.width
            height: Theme.size.border
            color: control.ThemeScope.color.border
        }
        Rectangle {
            x: 0
            y: parent.height + 2 * Theme.size.border - height
            width: parent.width
            height: Theme.size.tabIndicator
            radius: Theme.size.tabIndicator
            color: control.ThemeScope.color.tabHover
            visible: control.hovered || control.visualFocus
        }
    }

    // Around the tab whether or not it draws its own lines: the bar's glow
    // alone is too faint to find the focus by.
    Rectangle {
        objectName: "tabFocusRing"
        anchors.fill: parent
        anchors.margins: -Theme.size.focusRing
        radius: Theme.radius.small + Theme.size.focusRing
        color: "transparent"
        border.width: Theme.size.focusRing
        border.color: control.ThemeScope.color.focusRing
        visible: control.visualFocus
    }

    contentItem: Style.Label {
        textStyle: control.textStyle
        color: control.checked ? control.ThemeScope.color.text : control.ThemeScope.color.textMutedReadable
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: control.text
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
