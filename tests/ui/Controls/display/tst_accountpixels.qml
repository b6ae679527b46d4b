import QtQuick
import QtTest
import Controls
import Themes

// The round pictures on the X server: cut to a circle, the chooser's circle
// with its shadow beneath.
TestCase {
    id: testCase
    name: "AccountPixels"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Rectangle {
        id: backdrop
        width: 400
        height: 400
        color: "#00ff00"
    }

    Component {
        id: avatarComponent
        UserAvatar { x: 10; y: 10; width: 80; height: 80 }
    }
    Component {
        id: formComponent
        PersonalInformation { x: 0; y: 0; width: 380 }
    }

    function init() {
        if (GraphicsInfo.api === GraphicsInfo.Software)
            skip("masks need a GPU scene graph")
    }

    function near(c, r, g, b) {
        const d = 0.08
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }

    function test_avatarIsACircle() {
        const avatar = createTemporaryObject(avatarComponent, backdrop, { source: "red/avatar" })
        tryCompare(avatar, "ready", true)
        let image = null
        tryVerify(() => {
            image = grabImage(backdrop)
            return near(image.pixel(50, 50), 1, 0, 0)
        }, 3000)
        verify(near(image.pixel(12, 12), 0, 1, 0), "corner outside the circle: " + image.pixel(12, 12))
        verify(near(image.pixel(87, 87), 0, 1, 0), "corner outside the circle")
        verify(near(image.pixel(50, 14), 1, 0, 0), "inside the circle, top")
        verify(near(image.pixel(14, 50), 1, 0, 0), "inside the circle, left")
    }

    function test_chooserCircleAndShadow() {
        const form = createTemporaryObject(formComponent, backdrop)
        form.profile = { "avatar_url": "image://recording/red/chooser" }
        const button = findChild(form, "avatarButton")
        const image = findChild(form, "avatarImage")
        tryCompare(image, "status", Image.Ready)
        const origin = button.mapToItem(backdrop, 0, 0)
        const side = button.width
        const cx = Math.round(origin.x + side / 2)
        const cy = Math.round(origin.y + side / 2)
        let grab = null
        tryVerify(() => {
            grab = grabImage(backdrop)
            return near(grab.pixel(cx, cy), 1, 0, 0)
        }, 3000)
        // Cut to the circle: the box's corner shows what lies beneath.
        const corner = grab.pixel(Math.round(origin.x + 3), Math.round(origin.y + 3))
        verify(corner.r < 0.5 && corner.g > 0.5, "outside the circle: " + corner)
        // The shadow darkens the backdrop just under the circle.
        const below = grab.pixel(cx, Math.round(origin.y + side + 3))
        const far = grab.pixel(Math.min(399, Math.round(origin.x + side + 60)), cy)
        verify(below.g < far.g - 0.005, "shadow under the circle: " + below + " against " + far)
    }
}
