import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import Themes

// The row that makes the book's text smaller or larger: a small "A" and a
// big one, spread evenly, with a line over and under the row. It knows no
// size, step or bound; the popup that places it does.
SettingsRow {
    id: root

    signal zoomOut()
    signal zoomIn()

    // A letter that is a button: accent under the pointer or with keyboard
    // focus, one pixel lower while held down; no ring, no background.
    component ZoomButton: T.AbstractButton {
        id: button

        property int size: 0
        property bool _toolTipDismissed: false

        implicitWidth: Theme.size.toolButton
        implicitHeight: Theme.size.toolButton
        Layout.topMargin: -Theme.spacing.xxs
        Layout.bottomMargin: -Theme.spacing.xxs
        padding: 0
        focusPolicy: Qt.TabFocus
        hoverEnabled: true

        Accessible.role: Accessible.Button
        Accessible.name: text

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

        contentItem: Label {
            text: "A"
            font.family: Theme.typography.settingLabel.family
            font.pixelSize: button.size
            font.weight: Theme.typography.settingLabel.weight
            color: button.hovered || button.visualFocus ? button.ThemeScope.color.accent
                                                       : button.ThemeScope.color.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignBottom
            transform: Translate { y: button.down ? 1 : 0 }
            Accessible.ignored: true
        }

        background: null
    }

    first: true

    Item { Layout.fillWidth: true }
    ZoomButton {
        objectName: "zoomOut"
        size: Theme.size.zoomOutLetter
        text: qsTr("Decrease font size")
        onClicked: root.zoomOut()
    }
    Item { Layout.fillWidth: true }
    ZoomButton {
        objectName: "zoomIn"
        size: Theme.size.zoomInLetter
        text: qsTr("Increase font size")
        onClicked: root.zoomIn()
    }
    Item { Layout.fillWidth: true }
}
