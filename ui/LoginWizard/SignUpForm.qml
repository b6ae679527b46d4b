import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Controls
import Core
import Network
import PaperloomStyle
import Themes

// Opening an account: name, email, password, whether the user is over 18
// (and if not, the date of birth), and the agreement to the terms. Only
// missing answers (and a short password) are caught here; everything else is
// the service's to judge, and what it turns down comes back by field.
ColumnLayout {
    id: root
    objectName: "signUpForm"

    required property Auth auth
    // Messages by the service's field names; "" holds what is no field's.
    // Never changed in place, so that every binding reading it updates.
    property var errors: ({})
    property bool signInOffered: false
    property var adult: undefined
    readonly property bool busy: state === "signingUp"

    signal signInRequested(string email)

    spacing: Theme.spacing.m
    state: "editing"
    states: [
        State { name: "editing" },
        State { name: "signingUp" },
        State { name: "finished" }
    ]

    function takeFocus() {
        nameField.forceActiveFocus()
    }

    function _error(field) {
        const value = errors ? errors[field] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    function _edited(field) {
        if (field === "email")
            signInOffered = false
        if (_error(field) === "" && _error("") === "")
            return
        const copy = Object.assign({}, errors)
        delete copy[field]
        delete copy[""]
        errors = copy
    }

    function _focusFirstError() {
        const order = [
            ["full_name", () => nameField.forceActiveFocus()],
            ["email", () => emailField.forceActiveFocus()],
            ["password", () => passwordField.forceActiveFocus()],
            ["adult_confirmed", () => adultYesButton.forceActiveFocus()],
            ["date_of_birth", () => birthField.focusFirst()],
            ["terms", () => termsCheckBox.forceActiveFocus()]
        ]
        for (const [key, focus] of order) {
            if (_error(key) !== "") {
                focus()
                return
            }
        }
    }

    function submit() {
        if (busy)
            return
        const local = {}
        const name = nameField.text.trim()
        const email = emailField.text.trim()
        const password = passwordField.text
        if (name === "")
            local.full_name = qsTr("Enter your name.")
        if (email === "")
            local.email = qsTr("Enter your email.")
        if (password === "")
            local.password = qsTr("Enter a password.")
        else if (password.length < 6)
            local.password = qsTr("Use at least 6 characters.")
        if (adult === undefined)
            local.adult_confirmed = qsTr("Say whether you're over 18.")
        else if (adult === false && birthField.date === "")
            local.date_of_birth = qsTr("Enter your date of birth.")
        if (!termsCheckBox.checked)
            local.terms = qsTr("Agree to the Terms & Conditions and Privacy Policy to sign up.")
        errors = local
        signInOffered = false
        if (Object.keys(local).length > 0) {
            _focusFirstError()
            return
        }
        state = "signingUp"
        auth.signUp(name, email, password, adult, adult ? "" : birthField.date)
    }

    Connections {
        target: root.auth

        function onSignUpFailed(errors, signIn) {
            if (root.state !== "signingUp")
                return
            root.errors = Object.assign({}, errors)
            root.signInOffered = signIn
            root.state = "editing"
            root._focusFirstError()
        }
        function onTokenChanged() {
            if (root.state === "signingUp" && root.auth.token !== "")
                root.state = "finished"
        }
    }

    FormField {
        objectName: "nameFormField"
        Layout.fillWidth: true
        label: qsTr("Full Name")
        errorText: root._error("full_name")

        TextField {
            id: nameField
            objectName: "nameField"
            enabled: !root.busy
            placeholderText: qsTr("Your name")
            fillColor: ThemeScope.color.surface
            Accessible.name: qsTr("Full Name")
            onTextEdited: root._edited("full_name")
            onAccepted: root.submit()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        FormField {
            objectName: "signUpEmailFormField"
            Layout.fillWidth: true
            label: qsTr("Email")
            errorText: root._error("email")

            TextField {
                id: emailField
                objectName: "signUpEmailField"
                enabled: !root.busy
                placeholderText: qsTr("Your email")
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                fillColor: ThemeScope.color.surface
                Accessible.name: qsTr("Email")
                onTextEdited: root._edited("email")
                onAccepted: root.submit()
            }
        }

        TextLink {
            objectName: "signInInsteadLink"
            Layout.leftMargin: Theme.size.controlPadding
            Layout.topMargin: Theme.spacing.xxs
            visible: root.signInOffered
            text: qsTr("Sign in with this email")
            onClicked: root.signInRequested(emailField.text.trim())
        }
    }

    FormField {
        objectName: "signUpPasswordFormField"
        Layout.fillWidth: true
        label: qsTr("Password")
        errorText: root._error("password")

        PasswordField {
            id: passwordField
            objectName: "signUpPasswordField"
            enabled: !root.busy
            placeholderText: qsTr("Password")
            fillColor: ThemeScope.color.surface
            accessibleName: qsTr("Password")
            onTextEdited: root._edited("password")
            onAccepted: root.submit()
        }
    }

    FormField {
        objectName: "adultFormField"
        Layout.fillWidth: true
        label: qsTr("Are you over 18 years old?")
        hint: qsTr("Used to filter and provide age appropriate content.")
        errorText: root._error("adult_confirmed")

        // A plain holder as tall as the row, so the row keeps its own width.
        Item {
            implicitHeight: adultRow.implicitHeight

            RowLayout {
                id: adultRow
                spacing: Theme.spacing.l - Theme.spacing.xxs

                RadioButton {
                    id: adultYesButton
                    objectName: "adultYesButton"
                    text: qsTr("Yes")
                    enabled: !root.busy
                    onClicked: {
                        root.adult = true
                        root._edited("adult_confirmed")
                    }
                }
                RadioButton {
                    objectName: "adultNoButton"
                    text: qsTr("No")
                    enabled: !root.busy
                    onClicked: {
                        root.adult = false
                        root._edited("adult_confirmed")
                    }
                }
            }
        }
    }

    FormField {
        objectName: "birthFormField"
        Layout.fillWidth: true
        visible: root.adult === false
        label: qsTr("Date of Birth")
        hint: qsTr("Used for children privacy protection (COPPA) and filtering public content based on your age.")
        errorText: root._error("date_of_birth")

        DateOfBirthField {
            id: birthField
            objectName: "birthField"
            enabled: !root.busy
            fillColor: ThemeScope.color.surface
            onEdited: root._edited("date_of_birth")
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        spacing: Theme.spacing.xxs

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.s

            CheckBox {
                id: termsCheckBox
                objectName: "termsCheckBox"
                Layout.preferredWidth: Theme.size.checkBox
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: (Theme.typography.body.lineHeight - Theme.size.checkBox) / 2
                enabled: !root.busy
                Accessible.name: qsTr("I agree with Paperloom's Terms & Conditions and Privacy Policy")
                onToggled: root._edited("terms")
            }

            Label {
                id: termsLabel
                objectName: "termsLabel"
                Layout.fillWidth: true
                textStyle: Theme.typography.body
                color: ThemeScope.color.text
                linkColor: ThemeScope.color.accent
                wrapMode: Text.Wrap
                // Our own text with our own addresses: the one styled text.
                textFormat: Text.StyledText
                text: qsTr("Yes, I have read and I do agree with Paperloom <a href=\"%1\">Terms &amp; Conditions</a> and <a href=\"%2\">Privacy Policy</a>")
                      .arg(AppCapabilities.webUrl + "/terms").arg(AppCapabilities.webUrl + "/privacy")
                onLinkActivated: link => Utils.openUrlInBrowser(link)

                HoverHandler {
                    cursorShape: termsLabel.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
                TapHandler {
                    enabled: !root.busy
                    onTapped: {
                        if (termsLabel.hoveredLink !== "")
                            return
                        termsCheckBox.toggle()
                        root._edited("terms")
                    }
                }
            }
        }

        ErrorMessage {
            objectName: "termsError"
            Layout.fillWidth: true
            Layout.leftMargin: Theme.size.checkBox + Theme.spacing.s
            text: root._error("terms")
            textStyle: Theme.typography.small
        }
    }

    Button {
        objectName: "signUpButton"
        Layout.alignment: Qt.AlignLeft
        Layout.topMargin: Theme.spacing.xl - Theme.spacing.m
        text: qsTr("Sign Up")
        loading: root.busy
        onClicked: root.submit()
    }

    ErrorMessage {
        objectName: "signUpError"
        Layout.fillWidth: true
        text: root._error("")
        textStyle: Theme.typography.small
    }
}
