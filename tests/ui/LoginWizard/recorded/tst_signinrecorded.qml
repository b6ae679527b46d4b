import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import QtTest
import Core
import Network
import LoginWizard
import LoginWizardTest
import PaperloomTest
import Themes

// The sign-in window over an account object whose requests the fake service
// records and holds back, so that the test itself plays the answers by
// emitting the object's signals: the sign-in form's states, the sign-up
// form's own checks, the window's pages, sections and scrolling, and the
// drawing.
TestCase {
    id: testCase
    name: "SignInRecorded"
    width: 100
    height: 100
    visible: true
    when: windowShown

    // A fresh service for each test: a request of an earlier test that
    // arrives late reaches the earlier one.
    Component {
        id: fakeComponent
        FakeServer {}
    }
    property var fake: null

    Component {
        id: serviceComponent
        RestService {
            property alias auth: auth
            timeout: 600000
            Auth {
                id: auth
            }
        }
    }

    Component {
        id: windowComponent
        LoginWizardWindow {}
    }

    property var auth: null

    function init() {
        OpenedUrls.clear()
        LogRecorder.clear()
        fake = createTemporaryObject(fakeComponent, testCase)
        // Requests are recorded on arrival; their answers never come in time.
        for (const path of ["auth/email-challenge", "auth/sessions", "users"])
            fake.delay("POST", path, 600000)
        auth = createTemporaryObject(serviceComponent, testCase, { url: fake.url }).auth
    }

    function openWindow(props) {
        const window = createTemporaryObject(windowComponent, testCase, Object.assign({ auth: auth }, props || {}))
        verify(window)
        window.show()
        window.requestActivate()
        tryVerify(() => window.active)
        // Keys go to the focus window once the system has made it so.
        waitForRendering(window.contentItem)
        return window
    }

    function child(window, name) {
        const item = findChild(window.contentItem, name)
        verify(item, name)
        return item
    }

    function type(text) {
        for (const ch of text)
            keyClick(ch)
    }

    // Focus first: that scrolls the item into the panel's view, where a
    // click reaches it.
    function click(window, name) {
        const item = child(window, name)
        item.forceActiveFocus()
        mouseClick(item)
    }

    // What reached the service at a path, once `count` requests have.
    function sent(path, count) {
        tryVerify(() => fake.bodies("POST", path).length >= count, 3000, path)
        return fake.bodies("POST", path)
    }
    // Nothing reached the service.
    function nothingSent() {
        wait(100)
        compare(fake.requestCount("POST", "**"), 0)
    }
    // A session as the service gives it for a sign-in link.
    function signInByLink() {
        fake.clearOverrides()
        const id = fake.addUser("link" + Date.now() + "@example.org", "password1")
        auth.authenticatewithTempToken(fake.issueLinkToken(id))
        tryVerify(() => auth.token !== "", 5000)
    }

    // ---- The sign-in form's states ----

    function test_emptyEmailCallsNothing_data() {
        return [{ tag: "empty", text: "" }, { tag: "blanks", text: "   " }]
    }
    function test_emptyEmailCallsNothing(data) {
        const window = openWindow()
        const form = child(window, "signInForm")
        child(window, "emailField").forceActiveFocus()
        type(data.text)
        keyClick(Qt.Key_Return)
        compare(form.emailError, "Enter your email.")
        compare(child(window, "emailFormField").errorText, "Enter your email.")
        compare(form.state, "email")
        nothingSent()
    }

    function test_emailIsSentTrimmedAndSecondSubmitWaits() {
        const window = openWindow()
        const form = child(window, "signInForm")
        const field = child(window, "emailField")
        verify(field.activeFocus, "the email field holds the first focus")
        type("  ana@example.org ")
        keyClick(Qt.Key_Return)
        compare(form.state, "checkingEmail")
        compare(form.busy, true)
        compare(field.enabled, false)
        compare(child(window, "submitButton").loading, true)
        compare(sent("auth/email-challenge", 1), [{ "email": "ana@example.org" }])
        form.submit()
        mouseClick(child(window, "submitButton"))
        wait(100)
        compare(fake.requestCount("POST", "auth/email-challenge"), 1)

        auth.passwordRequired()
        compare(form.state, "password")
        compare(form.passwordStep, true)
        compare(child(window, "changeEmailButton").text, "ana@example.org")
        compare(child(window, "changeEmailButton").Accessible.name, "Change email ana@example.org")
        compare(field.text, "  ana@example.org ")
        compare(child(window, "submitButton").text, "Sign In")
        verify(child(window, "passwordField").activeFocus)

        // Only an empty password is refused; blanks are sent as typed.
        keyClick(Qt.Key_Return)
        compare(form.passwordError, "Enter your password.")
        type("  ")
        compare(form.passwordError, "")
        keyClick(Qt.Key_Return)
        compare(form.state, "signingIn")
        compare(sent("auth/sessions", 1), [{ "email": "ana@example.org", "password": "  " }])
        compare(child(window, "passwordField").enabled, false)
        mouseClick(child(window, "changeEmailButton"))
        compare(form.state, "signingIn")
    }

    function test_failedSignInKeepsThePassword() {
        const window = openWindow()
        const form = child(window, "signInForm")
        form.useEmail("ben@example.org")
        auth.passwordRequired()
        type("secret")
        keyClick(Qt.Key_Return)
        compare(form.state, "signingIn")
        auth.loginError("The e-mail address or password is wrong.")
        auth.tokenChanged("")
        compare(form.state, "password")
        compare(form.passwordError, "The e-mail address or password is wrong.")
        compare(child(window, "passwordField").text, "secret")
        verify(child(window, "passwordField").activeFocus)
        // Editing the password clears its message.
        type("x")
        compare(form.passwordError, "")
    }

    // With a screen reader there, a wrong password is an alert that says
    // why, heard once (the label drawing it is no second copy in the tree),
    // the password's field is described by it, and it is drawn at 4.5:1 on
    // the window.
    function test_wrongPasswordHeard() {
        AccessibleProbe.setActive(true)
        try {
            const window = openWindow()
            const form = child(window, "signInForm")
            form.useEmail("ben@example.org")
            auth.passwordRequired()
            type("secret")
            keyClick(Qt.Key_Return)
            const wrong = "The e-mail address or password is wrong."
            auth.loginError(wrong)
            auth.tokenChanged("")
            compare(form.state, "password")
            const field = child(window, "passwordField")
            verify(field.activeFocus)
            waitForRendering(window.contentItem)
            const tree = AccessibleProbe.windowTree(window.contentItem)
            const told = tree.filter(o => o.name === wrong && !o.invisible)
            compare(told.length, 1)
            compare(told[0].role, Accessible.AlertMessage)
            compare(AccessibleProbe.of(field).description, wrong)
            const message = findChild(child(window, "passwordFormField"), "fieldError")
            verify(message)
            verify(DrawnContrast.ratio(message.color, window.color) >= 4.5,
                   message.color + " on " + window.color)
            verify(DrawnContrast.ratio(message.color, "#f5f5f8") >= 4.5, String(message.color))
            // Mended, the field is no longer described by it.
            type("x")
            compare(AccessibleProbe.of(field).description, "")
        } finally {
            AccessibleProbe.setActive(false)
        }
    }

    Component {
        id: coloursComponent
        Colors {}
    }

    // The fields' labels and the link under them, read from the pixels they
    // are drawn in, in light and dark: each reads by 4.5:1 against what it
    // lies on, measured by the colour of its glyphs' cores.
    function test_labelsRead_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_labelsRead(data) {
        const window = openWindow()
        window.ThemeScope.color = createTemporaryObject(coloursComponent, testCase, { dark: data.dark })
        const form = child(window, "signInForm")
        const measured = item => {
            tryVerify(() => item.visible && item.width > 0 && item.height > 0, 3000, item.text)
            waitForRendering(window.contentItem)
            const drawn = DrawnContrast.measure(item)
            verify(drawn.ink > 20, item.text + " draws its text: " + JSON.stringify(drawn))
            verify(drawn.core >= 4.5, item.text + " in " + item.color + ": core " + drawn.core.toFixed(2)
                   + ", median " + drawn.median.toFixed(2) + ", darkest " + drawn.darkest.toFixed(2) + " on " + drawn.ground)
        }
        const labelOf = name => {
            const field = child(window, name)
            for (let i = 0; i < field.children.length; ++i) {
                if (field.children[i].text === field.label)
                    return field.children[i]
            }
            return null
        }
        measured(labelOf("emailFormField"))
        form.useEmail("ben@example.org")
        auth.passwordRequired()
        tryCompare(form, "state", "password")
        measured(labelOf("passwordFormField"))
        measured(child(window, "forgotPasswordLink"))
    }

    // Every text of the window's pages (the e-mail step, the password step
    // with its e-mail button, the sign-up form) and every icon of a control
    // there, found by walking the window, read from the pixels it is drawn
    // in, in light and dark: a text by 4.5:1 against what it lies on (the
    // cores of its glyphs), an icon by 3:1 where it is drawn most fully. The
    // drawing beside the forms and the logo are pictures, not read.
    function test_everyTextReads_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_everyTextReads(data) {
        const window = openWindow({ guestAvailable: true })
        window.ThemeScope.color = createTemporaryObject(coloursComponent, testCase, { dark: data.dark })
        const pictures = [child(window, "illustrationContainer"), child(window, "logo")]
        const low = []
        let measuredCount = 0
        const inView = item => {
            const at = item.mapToItem(window.contentItem, 0, 0)
            if (at.x < 0 || at.y < 0 || at.x + item.width > window.width || at.y + item.height > window.height)
                return false
            // Inside a view that clips it out of sight: not drawn.
            for (let p = item.parent; p; p = p.parent) {
                if (p.clip) {
                    const top = item.mapToItem(p, 0, 0)
                    if (top.y < 0 || top.y + item.height > p.height)
                        return false
                }
            }
            return true
        }
        const measureAll = page => {
            waitForRendering(window.contentItem)
            const walk = item => {
                if (!item.visible || item.opacity === 0 || pictures.includes(item))
                    return
                const isText = item instanceof Text && item.text !== "" && item.width > 0
                const isIcon = item instanceof Image && String(item.source) !== "" && item.width > 0
                if ((isText || isIcon) && inView(item)) {
                    const drawn = DrawnContrast.measure(item)
                    measuredCount++
                    const wanted = isText ? 4.5 : 3
                    const reached = isText ? drawn.core : drawn.darkest
                    if (!(drawn.ink > 0) || reached < wanted)
                        low.push(page + ": " + (isText ? "\u201c" + item.text + "\u201d" : "icon " + item.source)
                                 + " in " + item.color + " on " + drawn.ground + ": "
                                 + (drawn.ink > 0 ? reached.toFixed(2) : "no ink"))
                }
                const kids = item.children
                for (let i = 0; i < kids.length; ++i)
                    walk(kids[i])
            }
            walk(window.contentItem)
        }
        measureAll("e-mail step")
        const form = child(window, "signInForm")
        form.useEmail("ben@example.org")
        auth.passwordRequired()
        tryCompare(form, "state", "password")
        measureAll("password step")
        window.signingUp = true
        tryVerify(() => child(window, "signUpForm").visible)
        measureAll("sign-up form")
        verify(measuredCount > 20, "texts and icons measured: " + measuredCount)
        verify(low.length === 0, low.length + " of " + measuredCount + " read too faintly:\n" + low.join("\n"))
    }

    function test_backToTheEmailStep() {
        const window = openWindow()
        const form = child(window, "signInForm")
        form.useEmail("cleo@example.org")
        auth.passwordRequired()
        const password = child(window, "passwordField")
        type("abc")
        password.revealed = true
        form.passwordError = "old message"
        mouseClick(child(window, "changeEmailButton"))
        compare(form.state, "email")
        compare(password.text, "")
        compare(password.revealed, false)
        compare(form.passwordError, "")
        verify(child(window, "emailField").activeFocus)

        // An error of the email check lands under the email in the email step.
        form.useEmail("cleo@example.org")
        auth.passwordRequired()
        auth.loginError("Your session has expired. Please sign in again.")
        compare(form.state, "email")
        compare(form.emailError, "Your session has expired. Please sign in again.")
    }

    function test_loginErrorWithNothingPending() {
        const window = openWindow()
        const form = child(window, "signInForm")
        const field = child(window, "emailField")
        verify(field.activeFocus)
        auth.loginError("This sign-in link has expired.")
        compare(form.state, "email")
        compare(form.emailError, "This sign-in link has expired.")
        verify(field.activeFocus)
        type("a")
        compare(form.emailError, "")
    }

    function test_emptyTokenWithoutMessageReturnsToEmail() {
        const window = openWindow()
        const form = child(window, "signInForm")
        form.useEmail("dora@example.org")
        auth.passwordRequired()
        type("pass")
        signInByLink()
        compare(form.state, "finished")
        compare(child(window, "submitButton").loading, false)
        compare(child(window, "submitButton").text, "Next")
        form.submit()
        wait(100)
        compare(fake.requestCount("POST", "auth/email-challenge"), 1)
        auth.logout()
        compare(auth.token, "")
        compare(form.state, "email")
        compare(child(window, "passwordField").text, "")
    }

    function test_useEmailWithBlanks() {
        const window = openWindow()
        const form = child(window, "signInForm")
        form.useEmail("   ")
        compare(form.state, "email")
        compare(form.emailError, "Enter your email.")
        nothingSent()
    }

    // ---- Single sign-on ----

    function test_secureSsoAddressOpens() {
        const window = openWindow()
        const form = child(window, "signInForm")
        form.useEmail("eva@example.org")
        auth.ssoUrlReceived("https://sso.example.org/start?session=abc")
        compare(form.state, "waitingForSso")
        compare(child(window, "submitButton").loading, true)
        tryCompare(OpenedUrls, "list", ["https://sso.example.org/start?session=abc"])
        // Editing the email leaves the waiting state.
        child(window, "emailField").forceActiveFocus()
        type("x")
        compare(form.state, "email")
    }

    function test_otherSsoAddressesOpenNothing_data() {
        return [
            { tag: "http", url: "http://sso.example.org/secret-path" },
            { tag: "file", url: "file:///etc/secret-path" },
            { tag: "javascript", url: "javascript:secret-path" },
            { tag: "garbage", url: "secret-path" },
            { tag: "no host", url: "https:///secret-path" }
        ]
    }
    function test_otherSsoAddressesOpenNothing(data) {
        const window = openWindow()
        const form = child(window, "signInForm")
        form.useEmail("eva@example.org")
        auth.ssoUrlReceived(data.url)
        compare(form.state, "waitingForSso")
        wait(50)
        compare(OpenedUrls.list, [])
        const messages = LogRecorder.messages()
        verify(messages.some(m => m.startsWith("paperloom.signin: ")), messages.join("\n"))
        verify(!messages.some(m => m.indexOf("secret-path") >= 0), "the address is not logged")
        child(window, "emailField").forceActiveFocus()
        type("y")
        compare(form.state, "email")
    }

    // ---- Messages of the service are plain text ----

    function test_markupInMessagesShowsAsTyped() {
        const window = openWindow()
        const form = child(window, "signInForm")
        const markup = "<b>Bold</b> & <a href=\"https://evil.example\">link</a><img src=\"x.png\">"
        auth.loginError(markup)
        const emailField = child(window, "emailFormField")
        compare(emailField.errorText, markup)
        const label = findLabelWithText(emailField, markup)
        verify(label, "the message label")
        compare(label.textFormat, Text.PlainText)

        window.signingUp = true
        const signUp = child(window, "signUpForm")
        signUp.state = "signingUp"
        auth.signUpFailed({ "": markup, "email": markup }, false)
        const general = child(window, "signUpError")
        compare(general.text, markup)
        compare(general.textFormat, Text.PlainText)
        compare(findLabelWithText(child(window, "signUpEmailFormField"), markup).textFormat, Text.PlainText)
    }

    function findLabelWithText(item, text) {
        if (item.text === text && item.textFormat !== undefined)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findLabelWithText(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    // ---- The sign-up form's own checks ----

    function test_untouchedSignUpShowsFiveMessages() {
        const window = openWindow()
        window.signingUp = true
        const form = child(window, "signUpForm")
        verify(child(window, "nameField").activeFocus)
        click(window, "signUpButton")
        compare(form.state, "editing")
        nothingSent()
        compare(JSON.stringify(form.errors), JSON.stringify({
            "full_name": "Enter your name.",
            "email": "Enter your email.",
            "password": "Enter a password.",
            "adult_confirmed": "Say whether you're over 18.",
            "terms": "Agree to the Terms & Conditions and Privacy Policy to sign up."
        }))
        compare(child(window, "nameFormField").errorText, "Enter your name.")
        compare(child(window, "termsError").text, "Agree to the Terms & Conditions and Privacy Policy to sign up.")
        verify(child(window, "termsError").visible)
        verify(!child(window, "birthFormField").visible)
        verify(child(window, "nameField").activeFocus)
    }

    function test_signUpChecks_data() {
        return [
            { tag: "blank name", name: "   ", email: "a@example.org", password: "secret", adult: true,
              key: "full_name", message: "Enter your name." },
            { tag: "short password", name: "Ann", email: "a@example.org", password: "abcde", adult: true,
              key: "password", message: "Use at least 6 characters." },
            { tag: "no date of birth", name: "Ann", email: "a@example.org", password: "secret", adult: false,
              key: "date_of_birth", message: "Enter your date of birth." }
        ]
    }
    function test_signUpChecks(data) {
        const window = openWindow()
        window.signingUp = true
        const form = child(window, "signUpForm")
        child(window, "nameField").forceActiveFocus()
        type(data.name)
        child(window, "signUpEmailField").forceActiveFocus()
        type(data.email)
        child(window, "signUpPasswordField").forceActiveFocus()
        type(data.password)
        click(window, data.adult ? "adultYesButton" : "adultNoButton")
        click(window, "termsCheckBox")
        form.submit()
        compare(Object.keys(form.errors), [data.key])
        compare(form.errors[data.key], data.message)
        nothingSent()
        compare(form.state, "editing")
    }

    function test_signUpSendsTrimmedAnswers() {
        const window = openWindow()
        window.signingUp = true
        const form = child(window, "signUpForm")
        child(window, "nameField").forceActiveFocus()
        type(" Ann ")
        child(window, "signUpEmailField").forceActiveFocus()
        type(" ann@example.org ")
        child(window, "signUpPasswordField").forceActiveFocus()
        type("      ")
        click(window, "adultYesButton")
        // A tap on the terms text outside its links ticks the box.
        const terms = child(window, "termsLabel")
        terms.forceActiveFocus()
        child(window, "termsCheckBox").forceActiveFocus()
        waitForRendering(window.contentItem)
        // The first words ("Yes, I have read") are no link.
        mouseMove(terms, 6, 8)
        mouseClick(terms, 6, 8)
        compare(child(window, "termsCheckBox").checked, true)
        child(window, "signUpPasswordField").forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(form.state, "signingUp")
        // The account object leaves out the empty date of birth.
        compare(sent("users", 1), [{ "full_name": "Ann", "email": "ann@example.org", "password": "      ",
                                     "adult_confirmed": true }])
        form.submit()
        wait(100)
        compare(fake.requestCount("POST", "users"), 1)
        compare(child(window, "nameField").enabled, false)

        // A refusal keyed by field; an edit drops that field's message and
        // the general one.
        auth.signUpFailed({ "email": "Taken.", "password": "Too weak.", "": "Try again." }, true)
        compare(form.state, "editing")
        verify(child(window, "signUpEmailField").activeFocus)
        verify(child(window, "signInInsteadLink").visible)
        type("x")
        compare(JSON.stringify(form.errors), JSON.stringify({ "password": "Too weak." }))
        verify(!child(window, "signInInsteadLink").visible)
    }

    function test_termsLinksOpenWithoutTicking() {
        const window = openWindow()
        window.signingUp = true
        const terms = child(window, "termsLabel")
        compare(terms.textFormat, Text.StyledText)
        const base = AppCapabilities.webUrl.toString()
        verify(terms.text.indexOf(base + "/terms") >= 0)
        verify(terms.text.indexOf(base + "/privacy") >= 0)
        terms.linkActivated(base + "/terms")
        tryCompare(OpenedUrls, "list", [base + "/terms"])
        compare(child(window, "termsCheckBox").checked, false)
    }

    // ---- The window ----

    function test_pagesOpenedInTheBrowser() {
        const window = openWindow()
        const base = AppCapabilities.webUrl.toString()
        const form = child(window, "signInForm")
        mouseClick(child(window, "googleButton"))
        compare(form.state, "waitingForSso")
        mouseClick(child(window, "forgotPasswordLink"))
        form.state = "email"
        window.signingUp = true
        mouseClick(child(window, "xButton"))
        compare(window.signingUp, true)
        compare(form.state, "waitingForSso")
        tryCompare(OpenedUrls, "list", [base + "/app-auth/google", base + "/users/password/new",
                                         base + "/app-auth/twitter"])
    }

    function test_guestSection() {
        let window = openWindow({ guestAvailable: false })
        verify(!child(window, "guestSection").visible)
        compare(child(window, "panelColumn").y, 90)
        window.destroy()
        wait(0)

        window = openWindow({ guestAvailable: true })
        const form = child(window, "signInForm")
        const guest = child(window, "guestSection")
        compare(child(window, "panelColumn").y, 64)
        verify(guest.visible)
        form.useEmail("fay@example.org")
        verify(guest.visible, "while the email is checked")
        auth.passwordRequired()
        verify(!guest.visible, "in the password step")
        mouseClick(child(window, "changeEmailButton"))
        verify(guest.visible)
        window.signingUp = true
        verify(!guest.visible, "never on the sign-up form")
        compare(child(window, "panelColumn").y, 64)
        window.signingUp = false
        let asked = 0
        window.guestRequested.connect(() => ++asked)
        click(window, "continueWithoutAccountButton")
        compare(asked, 1)
    }

    function test_switchingFormsShowsThePanelFromTheTop() {
        const window = openWindow({ guestAvailable: true })
        const panel = child(window, "formPanel")
        mouseClick(child(window, "switchFormLink"))
        compare(window.signingUp, true)
        verify(child(window, "nameField").activeFocus)
        makeSignUpFormTall(window)
        tryVerify(() => panel.contentHeight > panel.height, 2000, "the sign-up form is taller than the panel")
        panel.contentY = 40
        mouseClick(child(window, "switchFormLink"))
        compare(window.signingUp, false)
        compare(panel.contentY, 0)
        verify(child(window, "emailField").activeFocus)
    }

    // The date of birth and the messages of an empty submission make the
    // sign-up form taller than the panel.
    function makeSignUpFormTall(window) {
        click(window, "adultNoButton")
        child(window, "signUpForm").submit()
        verify(child(window, "birthFormField").visible)
        compare(child(window, "nameFormField").errorText, "Enter your name.")
    }

    function test_focusedFieldStaysInView() {
        const window = openWindow({ guestAvailable: true })
        window.signingUp = true
        makeSignUpFormTall(window)
        const panel = child(window, "formPanel")
        tryVerify(() => panel.contentHeight > panel.height, 2000, "the sign-up form is taller than the panel")
        compare(panel.contentY, 0)
        const button = child(window, "signUpButton")
        button.forceActiveFocus()
        const top = button.mapToItem(panel.contentItem, 0, 0).y
        verify(panel.contentY > 0)
        compare(panel.contentY, Math.min(top + button.height + Theme.spacing.l - panel.height,
                                         panel.contentHeight - panel.height))
        // Back up to the first field: it shows with the spacing above it.
        const name = child(window, "nameField")
        name.forceActiveFocus()
        compare(panel.contentY, Math.max(0, name.mapToItem(panel.contentItem, 0, 0).y - Theme.spacing.l))
        // Focus outside the form leaves the panel alone.
        button.forceActiveFocus()
        const kept = panel.contentY
        child(window, "switchFormLink").forceActiveFocus()
        compare(panel.contentY, kept)
    }

    function test_sizeLimitsAndLayout() {
        const window = openWindow()
        compare(window.width, window.placement.width)
        compare(window.minimumWidth, Math.min(1060, window.placement.width))
        compare(window.minimumHeight, Math.min(700, window.placement.height))
        compare(window.maximumWidth, 1510)
        compare(window.maximumHeight, 960)
        compare(window.title, AppCapabilities.displayName)
        const container = child(window, "illustrationContainer")
        compare(container.width, window.width / 2)
        const column = child(window, "panelColumn")
        compare(column.width, window.width / 2 - 204)
    }

    // ---- The drawing ----

    function test_illustrationPathForm() {
        const window = openWindow()
        const drawing = child(window, "illustration")
        compare(drawing.implicitWidth, 474)
        compare(drawing.implicitHeight, 373)
        const shape = drawing.children[0]
        const number = "(0|[1-9][0-9]*)(\\.[0-9]*[1-9])?"
        const pair = number + " " + number
        const form = new RegExp("^M " + pair + " ((M|L) " + pair + " |Q " + pair + " " + pair + " )*$")
        let paths = 0
        for (let i = 0; i < shape.data.length; ++i) {
            const shapePath = shape.data[i]
            if (shapePath.pathElements === undefined)
                continue
            ++paths
            compare(shapePath.fillRule, ShapePath.WindingFill)
            const fills = shapePath.fillColor.a > 0 || shapePath.fillGradient !== null
            const strokes = shapePath.strokeColor.a > 0
            verify(fills !== strokes, "a path either fills or strokes: " + i)
            const text = shapePath.pathElements[0].path
            verify(form.test(text), "path " + i + ": " + text.substring(0, 60))
            const numbers = text.split(" ").filter(t => t !== "" && !/[MLQ]/.test(t))
            for (let k = 0; k < numbers.length; ++k) {
                verify(numbers[k].replace(".", "").replace(/^0+/, "").length <= 6, numbers[k])
                const value = Number(numbers[k])
                verify(value <= (k % 2 === 0 ? 474 : 373), "inside the drawing: " + numbers[k])
            }
        }
        verify(paths >= 70, "paths: " + paths)
    }

    function test_illustrationKeepsItsColoursInTheDark() {
        const window = openWindow()
        const shape = child(window, "illustration").children[0]
        const before = []
        for (let i = 0; i < shape.data.length; ++i)
            before.push(String(shape.data[i].fillColor) + String(shape.data[i].strokeColor))
        Theme.appearance = "dark"
        const after = []
        for (let i = 0; i < shape.data.length; ++i)
            after.push(String(shape.data[i].fillColor) + String(shape.data[i].strokeColor))
        Theme.appearance = "light"
        compare(after, before)
    }

    function test_illustrationScale() {
        const window = openWindow()
        const container = child(window, "illustrationContainer")
        const drawing = child(window, "illustration")
        const expected = Math.min((container.width - 102) / 474, (container.height - 90) / 373)
        compare(drawing.width, 474)
        // The drawing's own scale (1 at its own size), then the window's.
        const own = drawing.transform[0]
        const fit = drawing.transform[drawing.transform.length - 1]
        compare(own.xScale, 1)
        compare(own.yScale, 1)
        fuzzyCompare(fit.xScale, expected, 1e-9)
        compare(fit.yScale, fit.xScale)
        compare(fit.origin.x, 237)
        compare(fit.origin.y, 186.5)
    }
}
