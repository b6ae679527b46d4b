import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Themes

// The icon-only button of the reader's settings: one icon of the style's set
// in the text colour (its shade for an icon's thin strokes), in the accent
// under the pointer, with keyboard focus or while it is the chosen option.
// Its text is never drawn: it is the tool tip and the name screen readers
// give it. What a click does is the user's.
T.AbstractButton {
    id: button

    property string iconName: ""
    property int iconSize: Theme.size.settingIcon
    // Taller than wide: the icon is sized by its height.
    property bool tallIcon: false
    property bool option: false
    property bool chosen: false
    // A press hides the tool tip until the pointer has left.
    property bool _toolTipDismissed: false

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    padding: Theme.spacing.xxs
    // In a layout the button takes only its icon's room; its padding, and
    // with it the area that reacts to the pointer, overlaps its neighbours.
    Layout.margins: -Theme.spacing.xxs

    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: option
    Accessible.checked: chosen

    ToolTip.text: text
    ToolTip.delay: Theme.duration.slow
    ToolTip.visible: hovered && !_toolTipDismissed

    onPressed: _toolTipDismissed = true
    onHoveredChanged: {
        if (!hovered)
            _toolTipDismissed = false
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: Item {
        implicitWidth: button.iconSize
        implicitHeight: button.iconSize

        ColorImage {
            objectName: "icon"
            anchors.centerIn: parent
            width: button.iconSize
            height: button.iconSize
            fillMode: Image.PreserveAspectFit
            sourceSize: button.tallIcon ? Qt.size(0, button.iconSize) : Qt.size(button.iconSize, 0)
            source: button.iconName !== ""
                    ? "qrc:/qt/qml/PaperloomStyle/resources/icons/" + button.iconName + ".svg" : ""
            color: button.chosen || button.hovered || button.visualFocus
                   ? button.ThemeScope.color.accent : button.ThemeScope.color.iconText
            transform: Translate { y: button.down ? 1 : 0 }
        }
    }

    background: Rectangle {
        objectName: "focusRing"
        radius: Theme.radius.small
        color: "transparent"
        border.width: Theme.size.focusRing
        border.color: button.ThemeScope.color.focusRing
        visible: button.visualFocus
    }
}
