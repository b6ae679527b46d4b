import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Controls
import Network
import PaperloomStyle
import Themes

// Signing in in two steps: the email first, then the password, or single
// sign-on in the browser when the service answers the email with an address
// for it. In the password step the email shows as a button that leads back.
// The form reaches the service only through `auth`.
ColumnLayout {
    id: root
    objectName: "signInForm"

    required property Auth auth
    property string emailError
    property string passwordError

    readonly property bool passwordStep: state === "password" || state === "signingIn"
    readonly property bool busy: state === "checkingEmail" || state === "signingIn" || state === "waitingForSso"

    signal forgotPasswordClicked()
    signal ssoUrlReceived(string ssoUrl)

    spacing: 0
    state: "email"
    states: [
        State { name: "email" },
        State { name: "checkingEmail" },
        State { name: "password" },
        State { name: "signingIn" },
        State { name: "waitingForSso" },
        State { name: "finished" }
    ]

    // Entering a state, once the form exists (the first state is no entry).
    property bool _completed: false
    Component.onCompleted: _completed = true

    onStateChanged: {
        if (!_completed)
            return
        if (state === "email") {
            passwordField.clear()
            passwordField.revealed = false
            passwordError = ""
            emailField.forceActiveFocus()
        } else if (state === "password") {
            passwordField.forceActiveFocus()
        }
    }

    function submit() {
        if (state === "email" || state === "waitingForSso") {
            const email = emailField.text.trim()
            if (email === "") {
                emailError = qsTr("Enter your email.")
                return
            }
            emailError = ""
            // The state goes first: an answer that comes at once finds it.
            state = "checkingEmail"
            auth.startEmailChallenge(email)
        } else if (state === "password") {
            if (passwordField.text === "") {
                passwordError = qsTr("Enter your password.")
                return
            }
            passwordError = ""
            state = "signingIn"
            auth.startAuthentication(emailField.text.trim(), passwordField.text)
        }
    }

    function useEmail(email) {
        emailField.text = email
        emailError = ""
        state = "email"
        submit()
    }

    function waitForSso() {
        state = "waitingForSso"
    }

    function takeFocus() {
        if (passwordStep)
            passwordField.forceActiveFocus()
        else
            emailField.forceActiveFocus()
    }

    Connections {
        target: root.auth

        function onPasswordRequired() {
            root.state = "password"
        }
        function onSsoUrlReceived(ssoUrl) {
            root.ssoUrlReceived(ssoUrl)
            root.state = "waitingForSso"
        }
        function onLoginError(error) {
            if (root.state === "signingIn") {
                root.passwordError = error
                root.state = "password"
            } else {
                root.emailError = error
                root.state = "email"
            }
        }
        function onTokenChanged() {
            if (root.auth.token !== "") {
                root.emailError = ""
                root.passwordError = ""
                root.state = "finished"
            } else if (root.emailError === "" && root.passwordError === "") {
                // A session that ended while no message shows: start over.
                root.state = "email"
            }
        }
    }

    FormField {
        objectName: "emailFormField"
        Layout.fillWidth: true
        visible: !root.passwordStep
        label: qsTr("Email")
        errorText: root.emailError

        TextField {
            id: emailField
            objectName: "emailField"
            focus: true
            enabled: root.state !== "checkingEmail"
            placeholderText: qsTr("Your email")
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            fillColor: ThemeScope.color.surface
            Accessible.name: qsTr("Email")
            onTextEdited: {
                root.emailError = ""
                if (root.state === "waitingForSso")
                    root.state = "email"
            }
            onAccepted: root.submit()
        }
    }

    Button {
        objectName: "changeEmailButton"
        Layout.fillWidth: true
        visible: root.passwordStep
        variant: "secondary"
        text: emailField.text.trim()
        Accessible.name: qsTr("Change email %1").arg(emailField.text.trim())
        onClicked: {
            if (root.state === "password")
                root.state = "email"
        }
    }

    FormField {
        objectName: "passwordFormField"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        visible: root.passwordStep
        label: qsTr("Password")
        errorText: root.passwordError

        PasswordField {
            id: passwordField
            objectName: "passwordField"
            enabled: root.state === "password"
            placeholderText: qsTr("Your password")
            fillColor: ThemeScope.color.surface
            accessibleName: qsTr("Password")
            onTextEdited: root.passwordError = ""
            onAccepted: root.submit()
        }
    }

    TextLink {
        objectName: "forgotPasswordLink"
        Layout.alignment: Qt.AlignRight
        Layout.topMargin: Theme.spacing.m
        text: qsTr("Forgot Password?")
        // Still the link's hue, in the shade nearest to it that reads by
        // 4.5:1 on the window's tinted panel, where the form lies. Few of the
        // pixels of its thin strokes are covered whole, so the colour itself
        // is taken to 5:1 for the cores of what is drawn to reach 4.5:1.
        color: Theme.readableShade(ThemeScope.color.link, Qt.tint(ThemeScope.color.surface, ThemeScope.color.tint), 5)
        onClicked: root.forgotPasswordClicked()
    }

    Button {
        objectName: "submitButton"
        Layout.alignment: Qt.AlignLeft
        Layout.topMargin: Theme.spacing.xl
        text: root.passwordStep ? qsTr("Sign In") : qsTr("Next")
        loading: root.busy
        onClicked: root.submit()
    }
}
