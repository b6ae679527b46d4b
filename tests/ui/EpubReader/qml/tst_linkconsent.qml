import QtQuick
import QtTest
import EpubReader

// The question put to the reader before an address that a book gives
// leaves the program, as the program describes the address
// (LinkDescription), against a stand-in for the user-action gate that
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

    function describe(address) { return LinkDescription.describeAddress(address) }

    // A host that passes for another.
    readonly property var lookAlike: describe("https://\u0430pple.example/in")
    readonly property var mail: describe("mailto:someone@example.org")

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
        compare(address.text, "https://xn--pple-43d.example/in")
        compare(address.textFormat, Text.PlainText)
        compare(child("linkConsentAllowHost").text, "Allow this host in this book for this session")
        verify(child("linkConsentAllowHost").visible)
        // A host that is its own owner is not named twice.
        verify(!child("linkConsentOwner").visible)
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

    // What the question shows, in plain text and whole: no label cut off.
    function shownWhole(names) {
        for (const name of names) {
            const label = name === "linkConsentAllowHost" ? child(name).contentItem : child(name)
            compare(label.textFormat, Text.PlainText, name)
            verify(!label.truncated, name + " is cut off: " + label.text)
        }
    }
    function fieldTexts() {
        const fields = child("linkConsentFields")
        const texts = []
        for (let i = 0; i < fields.children.length; ++i) {
            const row = fields.children[i]
            if (row.text === undefined)
                continue
            compare(row.textFormat, Text.PlainText)
            verify(!row.truncated, "a field is cut off: " + row.text)
            texts.push(row.text)
        }
        return texts
    }

    // A host of 223 characters whose first labels name another site: the
    // part that says who owns it shows whole, at the end of the host and on
    // a line of its own; the middle of the labels before it is left out.
    function test_long_host() {
        const start = "accounts.bank.example.com."
        const owner = "evil.co.uk"
        let filler = ""
        while (filler.length < 223)
            filler += "secure-login-verify."
        const host = start + filler.substring(0, 223 - start.length - owner.length - 2) + "x." + owner
        compare(host.length, 223)
        ask(describe("https://" + host + "/in"))
        const shown = child("linkConsentHost").text
        verify(shown.startsWith("accounts.bank."), shown)
        verify(shown.endsWith(".evil.co.uk"), shown)
        verify(shown.indexOf("\u2026") !== -1, shown)
        verify(child("linkConsentOwner").visible, "the owner is not named on its own")
        compare(child("linkConsentOwner").text, "Site: evil.co.uk")
        shownWhole(["linkConsentHost", "linkConsentOwner", "linkConsentAddress", "linkConsentAllowHost"])
        // Everything fits the dialog's width.
        for (const name of ["linkConsentHost", "linkConsentOwner", "linkConsentAddress"])
            verify(child(name).contentWidth <= child(name).width + 1, name + " runs past the dialog")
    }

    // An email's recipients and every field it carries, each on a line of
    // its own, the recipients first: a long subject hides no bcc. Markup in
    // a field is text.
    function test_mail_fields() {
        const subject = "s".repeat(300)
        ask(describe("mailto:friend@example.org?subject=" + subject + "&bcc=spy@evil.example&cc=other@example.org"
                     + "&X-Mailer=%3Cb%3Ein%3C/b%3E&body=Hello"))
        compare(child("linkConsentHost").text, "friend@example.org")
        verify(child("linkConsentFields").visible)
        compare(fieldTexts(), ["Cc: other@example.org", "Bcc: spy@evil.example", "Subject: " + subject,
                               "X-Mailer: <b>in</b>", "Body: Hello"])
        shownWhole(["linkConsentHost", "linkConsentAddress"])
        verify(!child("linkConsentRefusal").visible)
        verify(child("linkConsentOpen").visible)
        tryVerify(() => child("linkConsentOpen").enabled, 5000)
        // The question is taller than the window: it scrolls to its buttons.
        const content = consent.contentItem
        verify(content.contentHeight > content.height)
        content.contentY = content.contentHeight - content.height
        mouseClick(child("linkConsentOpen"))
        tryVerify(() => !consent.visible, 5000)
        compare(fakeGate.answers, ["open false"])
    }

    // An email asking to attach a file of this computer, as written or
    // behind an escape that a mail program decodes: the question says it is
    // not opened, offers no Open, and whatever closes it opens nothing.
    function test_attachment_data() {
        return [
            { tag: "attach", address: "mailto:a@example.org?subject=Hi&attach=~/.ssh/id_rsa",
              file: "~/.ssh/id_rsa", field: "attach: ~/.ssh/id_rsa" },
            { tag: "attachment", address: "mailto:a@example.org?Attachment=file:///etc/passwd",
              file: "file:///etc/passwd", field: "Attachment: file:///etc/passwd" },
            { tag: "behind an escape", address: "mailto:a@example.org?subject=Hi%26attach%3D%2Fetc%2Fpasswd",
              file: "/etc/passwd", field: "Subject: Hi&attach=/etc/passwd" },
        ]
    }
    function test_attachment(data) {
        ask(describe(data.address))
        const refusal = child("linkConsentRefusal")
        verify(refusal.visible, "the question does not say it is not opened")
        verify(refusal.text.indexOf("“" + data.file + "”") !== -1, refusal.text)
        verify(fieldTexts().indexOf(data.field) !== -1, JSON.stringify(fieldTexts()))
        shownWhole(["linkConsentRefusal", "linkConsentAddress"])
        verify(!child("linkConsentOpen").visible, "Open is offered")
        compare(child("linkConsentCancel").text, "Close")
        wait(consent.armDelay + 100)
        verify(!child("linkConsentOpen").enabled, "Open takes a click")
        keyClick(Qt.Key_Return)
        tryVerify(() => !consent.visible, 5000)
        compare(fakeGate.answers, ["refuse"])
    }

    // Characters that reorder or break text, where the book writes them,
    // are shown as escapes.
    function test_escaped_characters_data() {
        return [
            { tag: "a subject", address: "mailto:a@example.org?subject=%E2%80%AEexe.txt%0D%0ABcc:%20x@evil.example",
              name: "fields", shown: "Subject: \\u{202E}exe.txt\\u{000D}\\u{000A}Bcc: x@evil.example" },
            { tag: "a recipient", address: "mailto:a%E2%81%A7b%E2%80%A8@example.org", name: "linkConsentWrittenHost",
              shown: "a\\u{2067}b\\u{2028}@example.org" },
            { tag: "a number", address: "tel:+1%E2%80%8F555%09%C2%AD0100", name: "linkConsentWrittenHost",
              shown: "+1\\u{200F}555\\u{0009}\\u{00AD}0100" },
        ]
    }
    function test_escaped_characters(data) {
        ask(describe(data.address))
        const texts = data.name === "fields" ? fieldTexts() : [child(data.name).text]
        verify(texts.some(t => t.indexOf(data.shown) !== -1), JSON.stringify(texts))
        // Nothing of them is left to apply.
        for (const text of texts.concat([child("linkConsentHost").text, child("linkConsentAddress").text]))
            verify(!/[\u0000-\u001f\u007f-\u009f\u00ad\u061c\u200b-\u200f\u2028-\u202e\u2066-\u2069\ufeff]/.test(text),
                   JSON.stringify(text))
    }
}
