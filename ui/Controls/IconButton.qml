import QtQuick
import QtQuick.Controls
import Themes

// The round 32 px icon button of headers, rows and dialogs. Its text names
// the action for screen readers and in a tool tip; a press closes the tool
// tip until the pointer has left, since the click may have opened a menu
// that the tip would cover.
Button {
    id: control

    property bool _toolTipDismissed: false

    size: "small"
    display: AbstractButton.IconOnly
    leftPadding: 0
    rightPadding: 0
    backgroundColor: flat ? "transparent" : ThemeScope.color.surface
    icon.color: !enabled ? ThemeScope.color.disabled
              : (flat && !hovered && !visualFocus) ? ThemeScope.color.textMuted
              : ThemeScope.color.accent

    ToolTip.text: text
    ToolTip.delay: Theme.duration.slow
    ToolTip.visible: hovered && !_toolTipDismissed && text !== ""

    onPressed: _toolTipDismissed = true
    onHoveredChanged: {
        if (!hovered)
            _toolTipDismissed = false
    }
}
