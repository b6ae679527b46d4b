import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Controls
import Core
import Network
import PaperloomStyle
import Themes

// The window in which the user signs in, signs up or goes on without an
// account: a header with the logo and a link to the other form, the drawing
// in the left half and the form on a tinted panel in the right half. The
// window does no account work itself; the forms talk to `auth`. The shell
// makes a new window each time one is needed and destroys it after.
ApplicationWindow {
    id: window

    required property Auth auth
    property bool guestAvailable: false
    property bool signingUp: false
    // Opened over a shelf it can go back to (a guest's, to sign in): Escape
    // closes it as its close button does.
    property bool leavable: false
    // A word for the user above the forms (a library set aside at this
    // start); nothing shows while it is empty.
    property string notice: ""
    readonly property rect placement: WindowPlacement.newWindowGeometry(Qt.size(1100, 700))

    signal guestRequested()

    x: placement.x
    y: placement.y
    width: placement.width
    height: placement.height
    minimumWidth: Math.min(1060, placement.width)
    minimumHeight: Math.min(700, placement.height)
    maximumWidth: 1510
    maximumHeight: 960
    color: ThemeScope.color.surface
    title: AppCapabilities.displayName
    font: Theme.baseFont

    QtObject {
        id: d

        // Whether the field holding the keys was told once the window was
        // first active.
        property bool focusTold: false
        readonly property int panelPaddingTop: window.guestAvailable ? 64 : 90
        readonly property int panelPaddingSides: 102
        readonly property int illustrationPaddingVertical: 45
        readonly property int illustrationPaddingSides: 51
        readonly property real uniformScale: Math.min(
            (illustrationContainer.width - 2 * illustrationPaddingSides) / Math.max(illustration.implicitWidth, 1),
            (illustrationContainer.height - 2 * illustrationPaddingVertical) / Math.max(illustration.implicitHeight, 1))
        readonly property string webUrl: AppCapabilities.webUrl.toString()

        function openWebPage(path) {
            Utils.openUrlInBrowser(webUrl + path)
        }

        // The service names the single sign-on page; only a secure page is
        // opened, and the address is not written to the log.
        function openSsoPage(ssoUrl) {
            // A host must follow the scheme directly: "https:///path" and
            // addresses with blanks or control characters are refused.
            const secure = /^https:\/\/[^\/?#\s\\@]+([\/?#][^\s]*)?$/i.test(ssoUrl)
            if (!secure) {
                console.warn(signInLog, "Not opening a single sign-on address that is not https")
                return
            }
            Utils.openUrlInBrowser(ssoUrl)
        }

        // Keeps the focused field of the form in view; focus elsewhere (the
        // header, a popup over the form) leaves the panel where it is.
        function ensureFocusVisible() {
            const item = window.activeFocusItem
            let inForm = false
            for (let p = item; p; p = p.parent) {
                if (p === panelColumn) {
                    inForm = true
                    break
                }
            }
            if (!inForm)
                return
            const top = item.mapToItem(formPanel.contentItem, 0, 0).y - Theme.spacing.l
            const bottom = top + item.height + 2 * Theme.spacing.l
            if (top < formPanel.contentY)
                formPanel.contentY = Math.max(0, top)
            else if (bottom > formPanel.contentY + formPanel.height)
                formPanel.contentY = Math.min(bottom - formPanel.height, formPanel.contentHeight - formPanel.height)
        }
    }

    LoggingCategory {
        id: signInLog
        name: "paperloom.signin"
    }

    onActiveFocusItemChanged: d.ensureFocusVisible()

    // Ctrl+Q quits here as in the main window, which does not exist while
    // this one shows. Bound to this window alone: one sequence held by two
    // shortcuts of the application would be ambiguous and fire neither.
    Shortcut {
        objectName: "quitShortcut"
        sequences: ["Ctrl+Q"]
        context: Qt.WindowShortcut
        onActivated: Qt.quit()
    }

    // The window opens on the sign-in form, which holds the first focus. The
    // window's items share one focus scope, so it is given here rather than
    // by `focus` flags that the forms' fields would contend for.
    Component.onCompleted: signInForm.takeFocus()

    // The form's first field takes the keys before the window is active, and
    // a screen reader hears nothing of a focus told to a window not yet
    // active: once it is, the field that holds them is told again, so the
    // form is heard from where the keys are.
    onActiveChanged: {
        if (!active || d.focusTold)
            return
        d.focusTold = true
        AccessibleFocus.moveTo(activeFocusItem)
    }

    onSigningUpChanged: {
        formPanel.contentY = 0
        if (signingUp)
            signUpForm.takeFocus()
        else
            signInForm.takeFocus()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // What the fields and links leave of Escape. A popup over the form
        // takes its own Escape before this.
        Keys.onEscapePressed: event => {
            if (!window.leavable) {
                event.accepted = false
                return
            }
            event.accepted = true
            window.close()
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.s
            Layout.bottomMargin: Theme.spacing.s
            Layout.leftMargin: Theme.spacing.l
            Layout.rightMargin: Theme.spacing.l
            spacing: Theme.spacing.m

            Image {
                objectName: "logo"
                Layout.preferredHeight: Theme.size.logo
                Layout.preferredWidth: implicitWidth * Theme.size.logo / Math.max(implicitHeight, 1)
                sourceSize.height: Theme.size.logo
                fillMode: Image.PreserveAspectFit
                source: ThemeScope.color.dark ? "qrc:/qt/qml/PaperloomDesktop/icons/splash_light.svg"
                                              : "qrc:/qt/qml/PaperloomDesktop/icons/splash_dark.svg"
                Accessible.role: Accessible.Graphic
                Accessible.name: "Paperloom"
            }

            Item {
                Layout.fillWidth: true
            }

            Row {
                spacing: Theme.spacing.xxs

                Label {
                    textStyle: Theme.typography.body
                    color: ThemeScope.color.text
                    text: window.signingUp ? qsTr("Already have an account?") : qsTr("Don't have an account yet?")
                }
                TextLink {
                    objectName: "switchFormLink"
                    text: window.signingUp ? qsTr("Sign in") : qsTr("Sign up")
                    onClicked: window.signingUp = !window.signingUp
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Item {
                id: illustrationContainer
                objectName: "illustrationContainer"
                Layout.preferredWidth: window.width / 2
                Layout.fillHeight: true

                SignInIllustration {
                    id: illustration
                    objectName: "illustration"
                    anchors.centerIn: parent
                    transform: Scale {
                        origin.x: illustration.width / 2
                        origin.y: illustration.height / 2
                        xScale: d.uniformScale
                        yScale: d.uniformScale
                    }
                }
            }

            AccentRectangle {
                Layout.preferredWidth: window.width / 2
                Layout.fillHeight: true

                Flickable {
                    id: formPanel
                    objectName: "formPanel"
                    anchors.fill: parent
                    clip: true
                    contentWidth: width
                    contentHeight: panelColumn.height + d.panelPaddingTop
                    flickableDirection: Flickable.VerticalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    ColumnLayout {
                        id: panelColumn
                        objectName: "panelColumn"
                        x: d.panelPaddingSides
                        y: d.panelPaddingTop
                        width: formPanel.width - 2 * d.panelPaddingSides
                        height: Math.max(implicitHeight, formPanel.height - d.panelPaddingTop)
                        spacing: 0

                        Label {
                            objectName: "notice"
                            Layout.fillWidth: true
                            Layout.bottomMargin: Theme.spacing.xl
                            visible: window.notice !== ""
                            color: ThemeScope.color.text
                            wrapMode: Text.WordWrap
                            textFormat: Text.PlainText
                            text: window.notice
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        Label {
                            objectName: "title"
                            Layout.fillWidth: true
                            textStyle: Theme.typography.pageTitle
                            color: ThemeScope.color.text
                            wrapMode: Text.WordWrap
                            text: window.signingUp ? qsTr("Sign up for Paperloom!") : qsTr("Sign in to Paperloom!")
                        }

                        SocialButtonsRow {
                            objectName: "socialButtons"
                            Layout.alignment: Qt.AlignLeft
                            Layout.topMargin: Theme.spacing.xl
                            signUp: window.signingUp
                            onSignInWithGoogleClicked: {
                                d.openWebPage("/app-auth/google")
                                signInForm.waitForSso()
                            }
                            onSignInWithXClicked: {
                                d.openWebPage("/app-auth/twitter")
                                signInForm.waitForSso()
                            }
                        }

                        Divider {
                            Layout.fillWidth: true
                            Layout.topMargin: Theme.spacing.xl
                            text: qsTr("Or")
                        }

                        SignInForm {
                            id: signInForm
                            Layout.fillWidth: true
                            Layout.topMargin: Theme.spacing.xl + Theme.spacing.m
                            visible: !window.signingUp
                            auth: window.auth
                            onForgotPasswordClicked: d.openWebPage("/users/password/new")
                            onSsoUrlReceived: ssoUrl => d.openSsoPage(ssoUrl)
                        }

                        SignUpForm {
                            id: signUpForm
                            Layout.fillWidth: true
                            Layout.topMargin: Theme.spacing.xl + Theme.spacing.m
                            Layout.bottomMargin: Theme.spacing.xl
                            visible: window.signingUp
                            auth: window.auth
                            onSignInRequested: email => {
                                window.signingUp = false
                                signInForm.useEmail(email)
                            }
                        }

                        Item {
                            Layout.fillHeight: true
                        }

                        ColumnLayout {
                            objectName: "guestSection"
                            Layout.fillWidth: true
                            Layout.bottomMargin: Theme.spacing.xl
                            spacing: Theme.spacing.xs
                            visible: window.guestAvailable && !window.signingUp && !signInForm.passwordStep

                            Rectangle {
                                Layout.fillWidth: true
                                Layout.bottomMargin: Theme.spacing.s
                                implicitHeight: Theme.size.border
                                color: ThemeScope.color.border
                            }
                            Label {
                                Layout.fillWidth: true
                                textStyle: Theme.typography.strongLabel
                                color: ThemeScope.color.text
                                wrapMode: Text.Wrap
                                text: qsTr("Just reading your own eBooks?")
                            }
                            Label {
                                Layout.fillWidth: true
                                textStyle: Theme.typography.body
                                color: ThemeScope.color.textMutedReadable
                                wrapMode: Text.Wrap
                                text: qsTr("You don't need an account for that. Sign in any time to sync them to your other devices.")
                            }
                            Button {
                                objectName: "continueWithoutAccountButton"
                                Layout.alignment: Qt.AlignLeft
                                variant: "secondary"
                                text: qsTr("Continue without an account")
                                onClicked: window.guestRequested()
                            }
                        }
                    }
                }
            }
        }
    }
}
