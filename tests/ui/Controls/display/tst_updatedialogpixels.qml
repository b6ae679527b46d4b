import QtQuick
import QtTest
import Controls
import Themes

// The update dialog and the required-update window as they are drawn. Each
// case checks the pixels that carry its meaning (the tag's tint, the notes'
// box, the bar against its track, the missing close icon, the button's fill)
// and leaves its picture under "screenshots/" in the test's working folder
// for a look by eye.
TestCase {
    id: testCase
    name: "UpdateDialogPixels"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: "#ffffff"
    }

    Component {
        id: dialogComponent
        UpdateDialog {
            version: "2.0.0"
            currentVersion: "1.5.46"
        }
    }

    Component {
        id: windowComponent
        WindowedDialog { visible: true }
    }

    function init() {
        if (GraphicsInfo.api === GraphicsInfo.Software)
            skip("pictures are taken on the X server")
    }

    function near(c, r, g, b) {
        const d = 0.03
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }
    function expectColour(image, x, y, r, g, b, what) {
        const c = image.pixel(Math.round(x), Math.round(y))
        verify(near(c, r, g, b), what + " at " + Math.round(x) + "," + Math.round(y) + " is " + c)
    }
    // A colour at an opacity over white.
    function over(hex, alpha) {
        const c = Qt.color(hex)
        return [1 - alpha + c.r * alpha, 1 - alpha + c.g * alpha, 1 - alpha + c.b * alpha]
    }

    function openDialog(props) {
        const dialog = createTemporaryObject(dialogComponent, testCase, props)
        verify(dialog)
        dialog.open()
        tryCompare(dialog, "opened", true)
        // The fade in ends before the picture is taken.
        tryCompare(dialog, "opacity", 1)
        verify(waitForItemPolished(findChild(dialog.contentItem, "updateMessage").parent))
        return dialog
    }

    function at(dialog, name) {
        const found = findChild(dialog.contentItem, name)
        verify(found, name)
        return found
    }
    function origin(item) { return item.mapToItem(testCase, 0, 0) }

    function shoot(name) {
        const image = grabImage(testCase)
        image.save("screenshots/" + name + ".png")
        return image
    }

    function test_availableWithNotesAndCanaryTag() {
        const dialog = openDialog({
            stage: "available", releaseChannel: "canary",
            releaseNotes: "<h2>What's new</h2><ul><li>Faster page turns in long books.</li>"
                          + "<li>Highlights sync while offline.</li></ul>"
                          + "<p>More on <a href=\"https://example.org/notes\">our site</a>.</p>"
        })
        const image = shoot("update-available-canary")
        const tag = at(dialog, "releaseChannel")
        const t = origin(tag)
        const tint = over("#f2994a", 0.1)
        expectColour(image, t.x + 3, t.y + tag.height / 2, tint[0], tint[1], tint[2], "canary tag fill")
        const box = at(dialog, "releaseNotes")
        const b = origin(box)
        const boxTint = over("#9ea1c0", 0.1)
        expectColour(image, b.x + 6, b.y + box.height / 2, boxTint[0], boxTint[1], boxTint[2], "notes box")
        // Outside the box's rounded corner: the dialog's surface.
        expectColour(image, b.x, b.y, 1, 1, 1, "notes box corner")
        const primary = at(dialog, "updatePrimary")
        const p = origin(primary)
        // A primary button: the accent's fill under white words.
        const accent = Qt.color("#215cbf")
        expectColour(image, p.x + 12, p.y + primary.height / 2, accent.r, accent.g, accent.b, "Update button")
    }

    function test_downloading() {
        const dialog = openDialog({ stage: "downloading", downloadedBytes: 150e6, downloadSize: 300e6,
                                    releaseNotes: "<p>Faster page turns.</p>" })
        const image = shoot("update-downloading")
        const bar = at(dialog, "downloadBar")
        const track = bar.parent
        const o = origin(track)
        const accent = Qt.color("#2c7aff")
        expectColour(image, o.x + track.width / 4, o.y + 2, accent.r, accent.g, accent.b, "bar")
        const empty = over("#85889f", 0.1)
        expectColour(image, o.x + track.width * 3 / 4, o.y + 2, empty[0], empty[1], empty[2], "track")
        verify(!at(dialog, "updatePrimary").visible)
    }

    function test_required() {
        const dialog = openDialog({ stage: "checkFailed", required: true })
        const image = shoot("update-required-check-failed")
        // No close icon in the top right corner of the content.
        const area = dialog.contentItem.mapToItem(testCase, dialog.contentItem.width - 16, 0)
        for (let dx = 0; dx < 16; dx += 3)
            for (let dy = 0; dy < 16; dy += 3)
                expectColour(image, area.x + dx, area.y + dy, 1, 1, 1, "where the close icon would be")
        const secondary = at(dialog, "updateSecondary")
        compare(secondary.text, "Quit Paperloom")
    }

    function test_window() {
        const window = createTemporaryObject(windowComponent, testCase)
        verify(window)
        tryCompare(window, "visible", true)
        verify(waitForItemPolished(window.contentItem.children[0]))
        const column = window.contentItem.children[0]
        const button = column.children[1]
        const image = grabImage(window.contentItem)
        image.save("screenshots/windowed-dialog.png")
        const p = button.mapToItem(window.contentItem, 0, 0)
        const accent = Qt.color("#215cbf")
        expectColour(image, p.x + 12, p.y + button.height / 2, accent.r, accent.g, accent.b, "Ok button")
        // The window's own background around the text.
        expectColour(image, 4, 4, 1, 1, 1, "margin")
    }
}
