import QtQuick
import QtQuick.Layouts
import Themes

// The provider buttons of the sign-in and sign-up forms. The row only says
// which provider was chosen; opening its sign-in is the caller's business.
RowLayout {
    id: root

    property bool signUp: false

    signal signInWithGoogleClicked()
    signal signInWithXClicked()

    spacing: Theme.spacing.s

    RoundSocialButton {
        objectName: "googleButton"
        text: root.signUp ? qsTr("Sign up with Google") : qsTr("Sign in with Google")
        // The style reads a bare relative path as an icon name of its own:
        // the path is resolved against this file first.
        icon.source: Qt.resolvedUrl("resources/icons/google.svg")
        onClicked: root.signInWithGoogleClicked()
    }

    RoundSocialButton {
        objectName: "xButton"
        icon.source: Qt.resolvedUrl("resources/icons/twitter.svg")
        // The mark is one dark colour, lost on a dark surface: there it is
        // drawn in the text's colour.
        icon.color: ThemeScope.color.dark ? ThemeScope.color.text : "transparent"
        Accessible.name: root.signUp ? qsTr("Sign up with X") : qsTr("Sign in with X")
        onClicked: root.signInWithXClicked()
    }
}
