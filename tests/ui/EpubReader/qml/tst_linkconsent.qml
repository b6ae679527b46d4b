import QtQuick
import QtTest
import EpubReader

// The question put to the reader before an address that a book gives
// leaves the program, against a stand-in for the user-action gate that
// records the answers.
TestCase {
    id: testCase
    name: "LinkConsent"
    width: 800
    height: 600
    visible: true
    when: windowShown

    QtObject {
        id: fakeGate
        property var answers: []
        signal consentRequested(var link)
        function openConsented(allowHost) { answers = answers.concat(["open " + allowHost]); return true }
        function refuseConsent() { answers = answers.concat(["refuse"]) }
    }

    Component {
        id: consentComponent
        LinkConsent { gate: fakeGate }
    }

    // A host that passes for another, and markup in the address.
    readonly property var lookAlike: ({
        address: "https://xn--pple-43d.example/<b>in</b>", kind: "web", scheme: "https", host: "xn--pple-43d.example",
        writtenHost: "\u0430pple.example", path: "/<b>in</b>", canAllowHost: true
    })
    readonly property var mail: ({
        address: "mailto:someone@example.org", kind: "mail", scheme: "mailto", host: "someone@example.org",
        writtenHost: "", path: "", canAllowHost: false
    })

    property var consent: null

    function init() {
        fakeGate.answers = []
        consent = createTemporaryObject(consentComponent, testCase)
        verify(consent)
    }

    function child(name) {
        const found = findChild(consent, name)
        verify(found, "no " + name)
        return found
    }

    function ask(link) {
        fakeGate.consentRequested(link)
        tryVerify(() => consent.opened, 5000, "the question is up")
    }

    function test_names_the_address() {
        ask(lookAlike)
        const host = child("linkConsentHost")
        compare(host.text, "xn--pple-43d.example")
        compare(host.textFormat, Text.PlainText)
        verify(host.font.bold || host.font.weight >= Font.Bold, "the host is in bold")
        const written = child("linkConsentWrittenHost")
        verify(written.visible, "the letters the book wrote are not named")
        verify(written.text.indexOf("\u0430pple.example") !== -1, written.text)
        compare(written.textFormat, Text.PlainText)
        const address = child("linkConsentAddress")
        compare(address.text, "https://xn--pple-43d.example/<b>in</b>")
        compare(address.textFormat, Text.PlainText)
        compare(child("linkConsentAllowHost").text, "Allow xn--pple-43d.example for this session")
        verify(child("linkConsentAllowHost").visible)
    }

    function test_keyboard_starts_on_cancel_data() {
        return [
            { tag: "Escape", key: Qt.Key_Escape },
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Space", key: Qt.Key_Space },
        ]
    }
    function test_keyboard_starts_on_cancel(data) {
        ask(lookAlike)
        tryVerify(() => child("linkConsentCancel").activeFocus, 5000, "the keyboard starts on Cancel")
        tryVerify(() => child("linkConsentOpen").enabled, 5000)
        keyClick(data.key)
        tryVerify(() => !consent.visible, 5000, "the key closed the question")
        compare(fakeGate.answers, ["refuse"])
    }

    // A second click of a quick double click on the link, landing where
    // Open comes up, opens nothing.
    function test_open_takes_a_click_only_after_a_moment() {
        ask(lookAlike)
        const open = child("linkConsentOpen")
        verify(!open.enabled, "Open takes a click at once")
        mouseClick(open)
        compare(fakeGate.answers, [])
        tryVerify(() => open.enabled, 5000)
        mouseClick(open)
        tryVerify(() => !consent.visible, 5000)
        compare(fakeGate.answers, ["open false"])
    }

    function test_host_allowed_for_the_session() {
        ask(lookAlike)
        mouseClick(child("linkConsentAllowHost"))
        tryVerify(() => child("linkConsentOpen").enabled, 5000)
        mouseClick(child("linkConsentOpen"))
        tryVerify(() => !consent.visible, 5000)
        compare(fakeGate.answers, ["open true"])
        // Asked again, the box starts unticked.
        ask(lookAlike)
        compare(child("linkConsentAllowHost").checked, false)
    }

    // An email address has no host to allow; the question says what opens.
    function test_mail() {
        ask(mail)
        compare(child("linkConsentHost").text, "someone@example.org")
        verify(!child("linkConsentAllowHost").visible)
        verify(!child("linkConsentWrittenHost").visible)
        child("linkConsentAllowHost").checked = true
        tryVerify(() => child("linkConsentOpen").enabled, 5000)
        mouseClick(child("linkConsentOpen"))
        tryVerify(() => !consent.visible, 5000)
        compare(fakeGate.answers, ["open false"])
    }

    // Closed by its cross or a press beside it: nothing opens.
    function test_closing_is_cancel() {
        ask(lookAlike)
        mouseClick(child("modalCloseButton"))
        tryVerify(() => !consent.visible, 5000)
        compare(fakeGate.answers, ["refuse"])
        ask(lookAlike)
        mouseClick(testCase, 5, 5)
        tryVerify(() => !consent.visible, 5000)
        compare(fakeGate.answers, ["refuse", "refuse"])
    }
}
