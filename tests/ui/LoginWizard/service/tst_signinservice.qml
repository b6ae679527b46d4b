import QtQuick
import QtTest
import Network
import LoginWizard
import LoginWizardTest
import PaperloomTest

// The sign-in window over the real account object, in a RestService, against
// the fake service on loopback.
TestCase {
    id: testCase
    name: "SignInOverService"
    width: 100
    height: 100
    visible: true
    when: windowShown

    FakeServer {
        id: fake
    }

    RestService {
        id: rest
        url: fake.url
        timeout: 10000

        Auth {
            id: account
        }
    }

    Component {
        id: windowComponent
        LoginWizardWindow {
            auth: account
        }
    }

    function init() {
        fake.reset()
        OpenedUrls.clear()
    }

    function cleanup() {
        account.logout()
    }

    function openWindow() {
        const window = createTemporaryObject(windowComponent, testCase)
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

    // Focus first: that scrolls the item into the panel's view, where a
    // click reaches it.
    function click(window, name) {
        const item = child(window, name)
        item.forceActiveFocus()
        mouseClick(item)
    }

    function type(text) {
        for (const ch of text)
            keyClick(ch)
    }

    function enterEmail(window, email) {
        const field = child(window, "emailField")
        field.forceActiveFocus()
        type(email)
        compare(field.text, email)
        keyClick(Qt.Key_Return)
    }

    function test_passwordSignInEndsWithToken() {
        fake.addUser("ana@example.org", "password1", "Ana")
        const window = openWindow()
        const form = child(window, "signInForm")
        enterEmail(window, "ana@example.org")
        tryCompare(form, "state", "password")
        verify(child(window, "passwordField").activeFocus)
        type("password1")
        keyClick(Qt.Key_Return)
        tryVerify(() => account.token !== "", 10000)
        compare(form.state, "finished")
        compare(fake.bodies("POST", "auth/sessions")[0].email, "ana@example.org")
    }

    function test_wrongPasswordShowsTheServiceMessage() {
        fake.addUser("ben@example.org", "password1")
        const window = openWindow()
        const form = child(window, "signInForm")
        enterEmail(window, "ben@example.org")
        tryCompare(form, "state", "password")
        type("wrong-one")
        keyClick(Qt.Key_Return)
        tryCompare(form, "state", "password", 10000)
        compare(child(window, "passwordFormField").errorText, "The e-mail address or password is wrong.")
        compare(child(window, "passwordField").text, "wrong-one")
        verify(child(window, "passwordField").activeFocus)
        compare(form.emailError, "")
        compare(account.token, "")
    }

    function test_unknownEmailShowsTheServiceMessageUnderTheEmail() {
        const window = openWindow()
        const form = child(window, "signInForm")
        enterEmail(window, "nobody@example.org")
        tryCompare(form, "state", "email", 10000)
        tryCompare(child(window, "emailFormField"), "errorText", "No account uses this e-mail address.")
        compare(account.token, "")
    }

    function test_signUpRefusedByField() {
        fake.answer("POST", "users", {
            "errors": {
                "full_name": "That name is too long.",
                "email": "This e-mail address has an account already.",
                "password": "Use at least 8 characters.",
                "": "Something else went wrong."
            },
            "sign_in": true
        }, 422)
        fake.addUser("cleo@example.org", "password1")
        const window = openWindow()
        mouseClick(child(window, "switchFormLink"))
        compare(window.signingUp, true)
        const form = child(window, "signUpForm")
        child(window, "nameField").forceActiveFocus()
        type("Cleo")
        child(window, "signUpEmailField").forceActiveFocus()
        type("cleo@example.org")
        child(window, "signUpPasswordField").forceActiveFocus()
        type("secret1")
        click(window, "adultYesButton")
        click(window, "termsCheckBox")
        click(window, "signUpButton")
        compare(form.state, "signingUp")
        tryCompare(form, "state", "editing", 10000)
        compare(child(window, "nameFormField").errorText, "That name is too long.")
        compare(child(window, "signUpEmailFormField").errorText, "This e-mail address has an account already.")
        compare(child(window, "signUpPasswordFormField").errorText, "Use at least 8 characters.")
        compare(child(window, "signUpError").text, "Something else went wrong.")
        verify(child(window, "nameField").activeFocus)
        const body = fake.bodies("POST", "users")[0]
        compare(body.full_name, "Cleo")
        compare(body.adult_confirmed, true)
        // The account object leaves out the empty date of birth.
        verify(!body.date_of_birth)

        // The service knows the email: sign in with it instead.
        const link = child(window, "signInInsteadLink")
        verify(link.visible)
        fake.clearOverrides()
        link.forceActiveFocus()
        mouseClick(link)
        compare(window.signingUp, false)
        const signIn = child(window, "signInForm")
        tryCompare(signIn, "state", "password", 10000)
        compare(child(window, "changeEmailButton").text, "cleo@example.org")
        compare(fake.bodies("POST", "auth/email-challenge")[0].email, "cleo@example.org")
    }

    function test_signUpThatSucceedsSignsIn() {
        const window = openWindow()
        window.signingUp = true
        const form = child(window, "signUpForm")
        child(window, "nameField").forceActiveFocus()
        type("Dora")
        child(window, "signUpEmailField").forceActiveFocus()
        type("dora@example.org")
        child(window, "signUpPasswordField").forceActiveFocus()
        type("long-password")
        click(window, "adultYesButton")
        click(window, "termsCheckBox")
        click(window, "signUpButton")
        tryVerify(() => account.token !== "", 10000)
        compare(form.state, "finished")
        // The hidden sign-in form follows the account object too.
        compare(child(window, "signInForm").state, "finished")
    }

    function test_signInLinkToken() {
        const id = fake.addUser("eva@example.org", "password1")
        const window = openWindow()
        const form = child(window, "signInForm")
        account.authenticatewithTempToken(fake.issueLinkToken(id))
        tryVerify(() => account.token !== "", 10000)
        compare(form.state, "finished")
    }

    function test_expiredSignInLink() {
        const window = openWindow()
        const form = child(window, "signInForm")
        account.authenticatewithTempToken("expired-link")
        tryCompare(form, "emailError", "This sign-in link has expired.", 10000)
        compare(form.state, "email")
        compare(account.token, "")
    }

    function test_afterSignOutANewWindowStartsEmpty() {
        fake.addUser("fay@example.org", "password1")
        fake.addUser("gus@example.org", "password2")
        let window = openWindow()
        let form = child(window, "signInForm")
        enterEmail(window, "fay@example.org")
        tryCompare(form, "state", "password", 10000)
        type("password1")
        keyClick(Qt.Key_Return)
        tryVerify(() => account.token !== "", 10000)
        const first = account.token
        window.destroy()
        wait(0)
        account.logout()
        compare(account.token, "")

        window = openWindow()
        form = child(window, "signInForm")
        compare(form.state, "email")
        compare(child(window, "emailField").text, "")
        compare(form.emailError, "")
        enterEmail(window, "gus@example.org")
        tryCompare(form, "state", "password", 10000)
        type("password2")
        keyClick(Qt.Key_Return)
        tryVerify(() => account.token !== "", 10000)
        verify(account.token !== first)
        compare(fake.bodies("POST", "auth/sessions").pop().email, "gus@example.org")
    }
}
