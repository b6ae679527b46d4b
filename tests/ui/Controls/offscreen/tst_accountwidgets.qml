import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import PaperloomTest
import Themes

// The account widgets: the provider buttons, the user's round picture and the
// personal-information form with its picture chooser.
TestCase {
    id: testCase
    name: "AccountWidgets"
    width: 600
    height: 900
    visible: true
    when: windowShown

    Component {
        id: rowComponent
        SocialButtonsRow {}
    }
    Component {
        id: avatarComponent
        UserAvatar { width: 40; height: 40 }
    }
    Component {
        id: formComponent
        PersonalInformation { width: 500 }
    }

    function cleanup() {
        Theme.appearance = "light"
    }

    // ---- Provider buttons ----

    function test_socialButtonTexts() {
        const row = createTemporaryObject(rowComponent, testCase)
        const google = findChild(row, "googleButton")
        const x = findChild(row, "xButton")
        compare(google.text, "Sign in with Google")
        compare(x.text, "")
        compare(x.Accessible.name, "Sign in with X")
        row.signUp = true
        compare(google.text, "Sign up with Google")
        compare(x.Accessible.name, "Sign up with X")
    }

    function test_socialButtonShapes() {
        const row = createTemporaryObject(rowComponent, testCase)
        const google = findChild(row, "googleButton")
        const x = findChild(row, "xButton")
        compare(x.width, 40)
        compare(x.height, 40)
        compare(google.height, 40)
        compare(google.leftPadding, 16)
        compare(x.leftPadding, 12)
        compare(google.spacing, 12)
        compare(row.spacing, 12)
        compare(row.implicitHeight, 40)
        compare(row.implicitWidth, google.width + 12 + 40)
        // Clearing a title makes the button round again.
        google.text = ""
        compare(google.leftPadding, 12)
        tryCompare(google, "implicitWidth", 40)
    }

    function test_socialButtonColours_data() {
        return [{ tag: "light", dark: false, fill: "#ffffff" }, { tag: "dark", dark: true, fill: "#242425" }]
    }
    function test_socialButtonColours(data) {
        Theme.appearance = data.dark ? "dark" : "light"
        const row = createTemporaryObject(rowComponent, testCase)
        const google = findChild(row, "googleButton")
        verify(Qt.colorEqual(google.backgroundColor, data.fill), String(google.backgroundColor))
        // The accent in its shade that reads on the surface.
        verify(Qt.colorEqual(google.textColor, Theme.color.accentReadable), String(google.textColor))
    }

    function test_socialButtonClicks() {
        const row = createTemporaryObject(rowComponent, testCase)
        let google = 0
        let x = 0
        row.signInWithGoogleClicked.connect(() => ++google)
        row.signInWithXClicked.connect(() => ++x)
        mouseClick(findChild(row, "googleButton"))
        compare(google, 1)
        compare(x, 0)
        mouseClick(findChild(row, "xButton"))
        compare(google, 1)
        compare(x, 1)
    }

    function test_socialButtonIconsLoad_data() {
        return [{ tag: "google", name: "googleButton", file: "google.svg" },
                { tag: "x", name: "xButton", file: "twitter.svg" }]
    }
    function test_socialButtonIconsLoad(data) {
        const row = createTemporaryObject(rowComponent, testCase)
        const button = findChild(row, data.name)
        compare(button.icon.source.toString(), "qrc:/qt/qml/Controls/resources/icons/" + data.file)
        let icon = null
        tryVerify(() => (icon = findChild(button, "custom-icon")) !== null)
        tryCompare(icon, "status", Image.Ready)
        compare(icon.source.toString(), "qrc:/qt/qml/Controls/resources/icons/" + data.file)
        verify(icon.implicitWidth > 0)
    }

    // ---- User avatar ----

    function test_avatarAsksForItsSize() {
        ImageRequests.clear()
        const avatar = createTemporaryObject(avatarComponent, testCase,
                                             { source: "https://example.org/avatars/7.png" })
        tryCompare(avatar, "ready", true)
        const requests = ImageRequests.requests()
        compare(requests.length, 1)
        compare(requests[0].provider, "cached")
        compare(requests[0].id, "https://example.org/avatars/7.png")
        compare(requests[0].width, 40)
        compare(requests[0].height, 40)
        compare(findChild(avatar, "avatarImage").fillMode, Image.PreserveAspectCrop)

        // A new size asks again.
        avatar.width = 64
        avatar.height = 64
        tryVerify(() => ImageRequests.requests().some(r => r.width === 64 && r.height === 64))

        // No source: no picture, nothing asked.
        const asked = ImageRequests.count
        avatar.source = ""
        compare(avatar.ready, false)
        wait(50)
        compare(ImageRequests.count, asked)
    }

    function test_avatarWithoutSource() {
        ImageRequests.clear()
        const avatar = createTemporaryObject(avatarComponent, testCase)
        wait(50)
        compare(avatar.ready, false)
        compare(ImageRequests.count, 0)
        compare(avatar.implicitWidth, 0)
    }

    function test_avatarWaitsForThePicture() {
        const avatar = createTemporaryObject(avatarComponent, testCase,
                                             { source: "https://example.org/slow/8.png" })
        compare(avatar.ready, false)
        tryCompare(avatar, "ready", true, 3000)
    }

    // ---- Personal information ----

    function profile() {
        return {
            "full_name": "Ann Reader",
            "username": "ann",
            "email": "ann@example.org",
            "bio": null,
            "date_of_birth": "1990-04-12",
            "avatar_url": "image://recording/blue/avatar"
        }
    }

    function makeForm(extra) {
        const form = createTemporaryObject(formComponent, testCase, extra || {})
        form.profile = profile()
        return form
    }

    function type(item, text) {
        item.forceActiveFocus()
        for (const ch of text)
            keyClick(ch)
    }

    function test_changeRecord_data() {
        return [
            { tag: "nothing", edits: [], expected: null },
            { tag: "username and bio", edits: [["usernameField", "x"], ["bioField", "Hi"]],
              expected: "{\"username\":\"annx\",\"bio\":\"Hi\"}" },
            { tag: "name with a trailing blank", edits: [["fullNameField", " "]],
              expected: "{\"full_name\":\"Ann Reader \"}" },
            { tag: "blanks around the email", edits: [["profileEmailField", "  "]], expected: null }
        ]
    }
    function test_changeRecord(data) {
        const form = makeForm()
        let sent = []
        form.saveRequested.connect(changes => sent.push(JSON.stringify(changes)))
        compare(form.changed, false)
        for (const [name, text] of data.edits)
            type(findChild(form, name), text)
        compare(form.changed, data.expected !== null)
        form.submit()
        compare(sent, data.expected === null ? [] : [data.expected])
    }

    function test_pictureChoices() {
        const form = makeForm({ avatarGenerated: false })
        let sent = []
        form.saveRequested.connect(changes => sent.push(JSON.stringify(changes)))
        const bin = findChild(form, "removeAvatarButton")
        verify(bin.visible)
        form.message = "Your profile is updated."
        form.errors = { "avatar": "Too large.", "": "General.", "email": "Taken." }
        mouseClick(bin)
        compare(form._avatar, "")
        verify(!bin.visible)
        compare(form.message, "")
        compare(JSON.stringify(form.errors), "{\"email\":\"Taken.\"}")
        compare(form.changed, true)
        form.submit()
        compare(sent, ["{\"avatar\":null}"])

        // A chosen file is sent by its URL; a new profile forgets the choice.
        form.errors = {}
        form._avatar = "file:///home/ann/me.png"
        form.submit()
        compare(sent[1], "{\"avatar\":{\"url\":\"file:///home/ann/me.png\"}}")
        form.profile = profile()
        compare(form._avatar, undefined)
        compare(form.changed, false)
    }

    function test_nothingWhileSaving() {
        const form = makeForm()
        let sent = 0
        form.saveRequested.connect(() => ++sent)
        type(findChild(form, "fullNameField"), "!")
        form.saving = true
        form.submit()
        mouseClick(findChild(form, "updateProfileButton"))
        compare(sent, 0)
        compare(findChild(form, "fullNameField").enabled, false)
        compare(findChild(form, "avatarButton").enabled, false)
        compare(findChild(form, "updateProfileButton").loading, true)
        form.saving = false
        form.submit()
        compare(sent, 1)
    }

    function test_messagesAndEdits() {
        const form = makeForm()
        form.errors = { "full_name": "Too long.", "": "Try again." }
        form.message = "Your profile is updated."
        const line = findChild(form, "profileMessage")
        compare(line.text, "Try again.")
        compare(String(line.color), String(form.ThemeScope.color.textDanger))
        type(findChild(form, "usernameField"), "z")
        compare(JSON.stringify(form.errors), "{\"full_name\":\"Too long.\"}")
        compare(form.message, "")
        verify(!line.visible)
        // Markup from the service shows as typed.
        form.errors = { "": "<b>No</b>" }
        compare(line.text, "<b>No</b>")
        compare(line.textFormat, Text.PlainText)
    }

    function test_profilePicture() {
        ImageRequests.clear()
        // A picture of its own: one loaded before would come from the cache.
        const form = createTemporaryObject(formComponent, testCase)
        form.profile = Object.assign(profile(), { "avatar_url": "image://recording/blue/chooser-size" })
        const image = findChild(form, "avatarImage")
        tryCompare(image, "status", Image.Ready)
        verify(!findChild(form, "removeAvatarButton").visible, "a generated picture has no bin")
        const side = Theme.size.avatarChoice
        const request = ImageRequests.requests().filter(r => r.id === "blue/chooser-size")[0]
        compare(request.width, side)
        compare(request.height, side)
        form.profile = { "full_name": "No Picture" }
        compare(form._avatarUrl, "")
        tryVerify(() => findChild(form, "avatarPlaceholder").visible)
    }
}
