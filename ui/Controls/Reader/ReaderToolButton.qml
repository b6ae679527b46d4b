import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// The square icon button of the reader's header. `active` (what it opens is
// on screen) is set by its holder, never by a click: it fills the square
// with the accent colour and makes it glow. `text` names the button for
// screen readers and in its tool tip; it draws no text.
T.AbstractButton {
    id: control

    property bool active: false
    property bool flat: false
    property bool iconMirrored: false
    // Keeps the tool tip away after a press until the pointer leaves: the
    // click has usually changed what the text says.
    property bool _toolTipDismissed: false

    implicitWidth: Theme.size.toolButton
    implicitHeight: Theme.size.toolButton
    padding: 0
    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    display: AbstractButton.IconOnly
    icon.width: Theme.size.icon
    icon.height: Theme.size.icon

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: active

    ToolTip.text: text
    ToolTip.delay: Theme.duration.slow
    ToolTip.visible: hovered && !_toolTipDismissed && text !== ""

    onPressed: _toolTipDismissed = true
    onHoveredChanged: {
        if (!hovered)
            _toolTipDismissed = false
    }

    // Keyboard shortcuts press the button: shown down for a moment, then
    // clicked. (This Qt's AbstractButton has no animateClick of its own.)
    function animateClick() {
        if (!enabled || _clickTimer.running)
            return
        down = true
        _clickTimer.restart()
    }
    property Timer _clickTimer: Timer {
        interval: 100
        onTriggered: {
            control.down = undefined
            control.clicked()
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Item {
        objectName: "toolButtonBackground"
        implicitWidth: Theme.size.toolButton
        implicitHeight: Theme.size.toolButton

        // Pressed, the drawing moves a pixel down; the pointer's area stays.
        Item {
            objectName: "toolButtonLayers"
            width: parent.width
            height: parent.height
            y: control.down ? 1 : 0

            RectangularShadow {
                objectName: "toolButtonGlow"
                anchors.fill: parent
                visible: control.active
                offset: Qt.vector2d(0, Theme.size.glowOffset)
                blur: Theme.size.glowBlur
                radius: Theme.radius.tool
                color: control.ThemeScope.color.accentGlow
            }

            Rectangle {
                objectName: "toolButtonFace"
                anchors.fill: parent
                radius: Theme.radius.tool
                color: control.active ? control.ThemeScope.color.accent : "transparent"
                border.width: control.active || control.flat ? 0 : Theme.size.border
                border.color: control.ThemeScope.color.border
            }

            Rectangle {
                objectName: "toolButtonFocusRing"
                anchors.fill: parent
                anchors.margins: -Theme.size.focusRing
                visible: control.visualFocus
                radius: Theme.radius.tool + Theme.size.focusRing
                color: "transparent"
                border.width: Theme.size.focusRing
                border.color: control.ThemeScope.color.focusRing
            }
        }
    }

    contentItem: Item {
        ColorImage {
            objectName: "toolButtonIcon"
            anchors.centerIn: parent
            anchors.verticalCenterOffset: control.down ? 1 : 0
            width: control.icon.width
            height: control.icon.height
            sourceSize: Qt.size(control.icon.width, control.icon.height)
            fillMode: Image.PreserveAspectFit
            mirror: control.iconMirrored
            source: control.icon.source
            color: control.active ? control.ThemeScope.color.textOnAccent
                 : (control.flat || control.hovered || control.visualFocus) ? control.ThemeScope.color.iconAccent
                 : control.ThemeScope.color.text
        }
    }
}
