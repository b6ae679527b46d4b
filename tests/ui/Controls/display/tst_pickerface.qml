import QtQuick
import QtTest
import Controls

// The colour square is drawn by a shader: checked on the X server, skipped
// under the software scene graph.
TestCase {
    id: testCase
    name: "SaturationBrightnessPickerFace"
    width: 300
    height: 300
    visible: true
    when: windowShown

    Rectangle {
        id: backdrop
        width: 300
        height: 300
        color: "#00ff00"
    }

    Component {
        id: faceComponent
        SaturationBrightnessPicker { x: 0; y: 0; width: 200; height: 176 }
    }

    function init() {
        if (GraphicsInfo.api === GraphicsInfo.Software)
            skip("shaders need a GPU scene graph")
    }

    function near(c, r, g, b) {
        const d = 0.06
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }
    function expectColour(image, x, y, r, g, b, what) {
        const c = image.pixel(x, y)
        verify(near(c, r, g, b), what + " at " + x + "," + y + " is " + c)
    }
    function grabbedWhen(x, y, r, g, b) {
        let image = null
        tryVerify(() => {
            image = grabImage(backdrop)
            return near(image.pixel(x, y), r, g, b)
        }, 3000, "pixel " + x + "," + y + " never showed the square")
        return image
    }

    // Saturation grows to the right, brightness upwards; the bottom band is
    // square, the top corners rounded over what lies beneath.
    function test_square() {
        const face = createTemporaryObject(faceComponent, backdrop)
        // Its colour sets the hue as it is made; the user's slider then writes it.
        face.hue = 0
        // (100, 88): saturation and brightness one half.
        const image = grabbedWhen(100, 88, 0.5, 0.25, 0.25)
        expectColour(image, 0, 88, 0.5, 0.5, 0.5, "left edge: grey")
        expectColour(image, 199, 44, 0.75, 0, 0, "right edge: full saturation")
        expectColour(image, 0, 175, 0, 0, 0, "bottom left corner, square and black")
        expectColour(image, 199, 175, 0, 0, 0, "bottom right corner, square and black")
        expectColour(image, 0, 0, 0, 1, 0, "top left corner, rounded off")
        expectColour(image, 100, 0, 1, 0.5, 0.5, "top edge")
        // (The handle, on the colour's place, covers the top right corner.)
    }

    function test_hueWrapsRound() {
        const face = createTemporaryObject(faceComponent, backdrop)
        face.hue = 1
        grabbedWhen(100, 88, 0.5, 0.25, 0.25)
        face.hue = 1 / 3
        grabbedWhen(100, 88, 0.25, 0.5, 0.25)
    }
}
