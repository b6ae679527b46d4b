import QtQuick
import QtTest
import Controls
import Themes

// The split swatch's cut, probed in pixels on either side of the diagonal
// from its top-right to its bottom-left corner: the second paper above and
// left of it, the first below and right, the backdrop outside the disc.
TestCase {
    id: testCase
    name: "SwatchPixels"
    width: 200
    height: 200
    visible: true
    when: windowShown

    Rectangle {
        id: backdrop
        width: 200
        height: 200
        color: "#00ff00"
    }

    Component {
        id: swatchComponent
        ColorSwatch {
            x: 10
            y: 10
            split: true
            paper: "#ffffff"
            ink: "#ffffff"
            secondPaper: "#ff0000"
            secondInk: "#ff0000"
        }
    }

    function near(c, r, g, b) {
        const d = 0.1
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }

    function test_cutLiesOnTheDiagonal_data() {
        return [{ tag: "30 px", size: 30 }, { tag: "60 px", size: 60 }]
    }

    function test_cutLiesOnTheDiagonal(data) {
        const swatch = createTemporaryObject(swatchComponent, backdrop, { width: data.size, height: data.size })
        waitForRendering(swatch)
        const image = grabImage(backdrop)
        const w = data.size
        const probes = []
        // Along the diagonal, away from the centre where "Aa" stands: 2 px to
        // each side of the cut (measured across it), inside the disc.
        for (const t of [0.25, 0.32, 0.68, 0.75]) {
            const cx = w * (1 - t), cy = w * t
            const off = 2 * Math.SQRT2 / 2 + 0.5
            probes.push({ x: cx - off, y: cy - off, second: true })
            probes.push({ x: cx + off, y: cy + off, second: false })
        }
        // Deep in each half.
        probes.push({ x: w * 0.3, y: w * 0.12, second: true })
        probes.push({ x: w * 0.7, y: w * 0.88, second: false })
        for (const p of probes) {
            const px = Math.floor(swatch.x + p.x), py = Math.floor(swatch.y + p.y)
            const c = image.pixel(px, py)
            if (p.second)
                verify(near(c, 1, 0, 0), "second paper expected at " + p.x + "," + p.y + ": " + c)
            else
                verify(near(c, 1, 1, 1), "first paper expected at " + p.x + "," + p.y + ": " + c)
        }
        // The corners of the square lie outside the disc.
        verify(near(image.pixel(swatch.x + 1, swatch.y + 1), 0, 1, 0))
        verify(near(image.pixel(swatch.x + w - 2, swatch.y + w - 2), 0, 1, 0))
        verify(near(image.pixel(swatch.x + w - 2, swatch.y + 1), 0, 1, 0))
    }

    function test_unsplitShowsNoSecondPaper() {
        const swatch = createTemporaryObject(swatchComponent, backdrop, { split: false, width: 60, height: 60 })
        waitForRendering(swatch)
        const image = grabImage(backdrop)
        verify(near(image.pixel(swatch.x + 18, swatch.y + 7), 1, 1, 1))
    }
}
