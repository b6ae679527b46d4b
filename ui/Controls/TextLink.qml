import QtQuick
import QtQuick.Controls
import Themes

// A label that acts as a link: a tap, Return, Enter or Space (while focused)
// or the accessibility press action emits clicked().
Label {
    id: control

    signal clicked()

    textStyle: Theme.typography.link
    color: ThemeScope.color.link
    font.underline: activeFocus
    activeFocusOnTab: true

    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: control.clicked()

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            control.clicked()
        }
    }

    TapHandler {
        onTapped: control.clicked()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
