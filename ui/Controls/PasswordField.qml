import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Themes

// The style's text field with its characters masked, and an eye button at
// its right end that shows or hides the text. The button reaches a little
// into the padding that the field keeps free at its end.
TextField {
    id: control

    property bool revealed: false
    // What a screen reader names the field by. Qt Quick drops Accessible.name
    // in a password mode; the module's accessible interface for password
    // fields reads this instead (never the text).
    property string accessibleName: qsTr("Password")
    readonly property int revealButtonOverlap: 10

    echoMode: revealed ? TextInput.Normal : TextInput.Password
    rightPadding: Theme.size.border + Theme.size.controlPadding - revealButtonOverlap + revealButton.width

    T.AbstractButton {
        id: revealButton
        objectName: "revealPasswordButton"
        anchors.right: parent.right
        anchors.rightMargin: Theme.size.border + Theme.size.controlPadding - control.revealButtonOverlap
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: Theme.size.control - 2 * Theme.size.border
        implicitHeight: implicitWidth
        focusPolicy: Qt.TabFocus

        Accessible.role: Accessible.Button
        Accessible.name: control.revealed ? qsTr("Hide password") : qsTr("Show password")

        contentItem: ColorImage {
            source: control.revealed ? Qt.resolvedUrl("resources/icons/eye-solid.svg")
                                     : Qt.resolvedUrl("resources/icons/eye-slash-solid.svg")
            sourceSize.height: Theme.size.fieldIcon
            fillMode: Image.Pad
            color: revealButton.hovered || revealButton.visualFocus ? ThemeScope.color.text
                                                                   : ThemeScope.color.iconMuted
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        onClicked: {
            control.revealed = !control.revealed
            control.forceActiveFocus()
        }
    }
}
