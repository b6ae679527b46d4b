import QtQuick
import QtTest
import Network
import LoginWizard
import Themes

// The window on the X server: the drawing fills its left half and is the
// same in the light and the dark appearance; the right half is the panel.
TestCase {
    id: testCase
    name: "SignInPixels"
    width: 100
    height: 100
    visible: true
    when: windowShown

    Component {
        id: authComponent
        Auth {}
    }
    Component {
        id: windowComponent
        LoginWizardWindow {}
    }

    function cleanup() {
        Theme.appearance = "light"
    }

    function colourCount(image, x0, y0, x1, y1, wanted) {
        let count = 0
        for (let y = y0; y < y1; y += 3) {
            for (let x = x0; x < x1; x += 3) {
                const c = image.pixel(x, y)
                if (Math.abs(c.r - wanted.r) < 0.03 && Math.abs(c.g - wanted.g) < 0.03
                        && Math.abs(c.b - wanted.b) < 0.03)
                    ++count
            }
        }
        return count
    }

    function test_drawingInTheLeftHalf() {
        const auth = createTemporaryObject(authComponent, testCase)
        const window = createTemporaryObject(windowComponent, testCase, { auth: auth })
        window.width = 1100
        window.height = 700
        window.show()
        tryVerify(() => window.visible && window.contentItem.width === 1100)
        const light = grabImage(window.contentItem)
        const dark = (() => {
            Theme.appearance = "dark"
            wait(50)
            return grabImage(window.contentItem)
        })()
        const blue = Qt.color("#2c7aff")
        const green = Qt.color("#79cf76")
        const yellow = Qt.color("#fed000")
        for (const image of [light, dark]) {
            // The drawing's own colours are in the left half and not in the
            // right one (the panel holds no yellow or green).
            verify(colourCount(image, 0, 60, 550, 700, blue) > 500, "blue cover")
            verify(colourCount(image, 0, 60, 550, 700, green) > 50, "green book")
            verify(colourCount(image, 0, 60, 550, 700, yellow) > 30, "yellow sparkles and bulb")
            compare(colourCount(image, 560, 60, 1100, 700, yellow), 0)
        }
        // The drawing's opaque colours are the same in both appearances;
        // only what lies behind it (and shows through the clouds) follows
        // the appearance.
        for (const colour of [blue, green, yellow, Qt.color("#434a8a"), Qt.color("#ff7171")]) {
            const a = colourCount(light, 0, 60, 550, 700, colour)
            const b = colourCount(dark, 0, 60, 550, 700, colour)
            verify(a > 0, "present: " + colour)
            verify(Math.abs(a - b) <= Math.max(3, a * 0.05), colour + ": " + a + " light, " + b + " dark")
        }
        // The backgrounds differ.
        verify(!Qt.colorEqual(light.pixel(5, 690), dark.pixel(5, 690)))
    }
}
