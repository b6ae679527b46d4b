import QtQuick
import QtTest
import Controls
import Themes

// Masks draw only with a GPU scene graph: these run on the X server and are
// skipped under the software one.
TestCase {
    id: testCase
    name: "ControlsPixels"
    width: 400
    height: 400
    visible: true
    when: windowShown

    // What lies beneath shows where nothing is drawn.
    Rectangle {
        id: backdrop
        width: 400
        height: 400
        color: "#00ff00"
    }

    Component {
        id: roundedComponent
        RoundedImage { x: 0; y: 0; width: 102; height: 102; radius: 20 }
    }
    Component {
        id: coverComponent
        BookCoverImage { x: 0; y: 0; width: 140 }
    }

    function init() {
        if (GraphicsInfo.api === GraphicsInfo.Software)
            skip("masks and shaders need a GPU scene graph")
    }

    function near(c, r, g, b) {
        const d = 0.08
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }
    function expectColour(image, x, y, r, g, b, what) {
        const c = image.pixel(x, y)
        verify(near(c, r, g, b), what + " at " + x + "," + y + " is " + c)
    }
    // Pictures load and show asynchronously: grab until the given pixel
    // shows the picture, then check the rest on that grab.
    function grabbedWhen(x, y, r, g, b) {
        let image = null
        tryVerify(() => {
            image = grabImage(backdrop)
            return near(image.pixel(x, y), r, g, b)
        }, 3000, "pixel " + x + "," + y + " never showed the picture")
        return image
    }

    function test_roundedCorners() {
        const rounded = createTemporaryObject(roundedComponent, backdrop, { source: "image://recording/red/px" })
        const image = grabbedWhen(51, 51, 1, 0, 0)
        expectColour(image, 10, 51, 1, 0, 0, "left edge, middle")
        // Outside the rounded corner and in the 1 px inset: the backdrop.
        expectColour(image, 2, 2, 0, 1, 0, "corner")
        expectColour(image, 99, 99, 0, 1, 0, "bottom right corner")
        expectColour(image, 51, 0, 0, 1, 0, "inset")
        // Inside the corner's arc.
        expectColour(image, 12, 12, 1, 0, 0, "inside the arc")
    }

    function test_squareCornersWithoutRadius() {
        const rounded = createTemporaryObject(roundedComponent, backdrop,
                                              { source: "image://recording/red/square", radius: 0 })
        const image = grabbedWhen(51, 51, 1, 0, 0)
        expectColour(image, 2, 2, 1, 0, 0, "corner")
    }

    Rectangle {
        id: squareSource
        x: 300
        y: 300
        width: 50
        height: 50
        color: "blue"
    }

    // A square picture in a tall item: drawn full width, centred, with the
    // backdrop in the bands above and below; the rounding belongs to the
    // inset rectangle, so the picture keeps square corners of its own.
    function test_fittedPicture() {
        let url = ""
        squareSource.grabToImage(result => url = result.url)
        tryVerify(() => url !== "")
        const rounded = createTemporaryObject(roundedComponent, backdrop,
                                              { source: url, height: 202, radius: 10 })
        const image = grabbedWhen(51, 101, 0, 0, 1)
        expectColour(image, 51, 30, 0, 1, 0, "band above")
        expectColour(image, 51, 175, 0, 1, 0, "band below")
        expectColour(image, 2, 53, 0, 0, 1, "picture's own corner")
    }

    function test_articleFold() {
        const cover = createTemporaryObject(coverComponent, backdrop,
                                            { coverUrl: "red/article", article: true })
        const image = grabbedWhen(70, 100, 1, 0, 0)
        // Above the diagonal from (105, 0) to (140, 35): see-through.
        expectColour(image, 137, 3, 0, 1, 0, "cut corner")
        // Under it, the fold in the accent.
        expectColour(image, 110, 28, 0x2c / 255, 0x7a / 255, 1, "fold")
        // The same cover as an ordinary one is whole.
        cover.article = false
        grabbedWhen(125, 15, 1, 0, 0)
    }
}
