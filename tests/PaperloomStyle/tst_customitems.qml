import QtQuick
import QtTest
import PaperloomStyle
import Themes

TestCase {
    id: testCase
    name: "CustomItems"
    width: 200
    height: 200
    visible: true
    when: windowShown

    Component { id: loadingComponent; LoadingAnimation {} }
    Component { id: evenComponent; EvenSpreadsPath {} }
    Component { id: oddComponent; OddSpreadsPath {} }

    function dots(row) {
        const list = []
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].radius === 6)
                list.push(row.children[i])
        }
        return list
    }

    function test_loadingAnimationShape() {
        const row = createTemporaryObject(loadingComponent, testCase)
        compare(row.implicitWidth, 60)
        compare(row.implicitHeight, 12)
        const d = dots(row)
        compare(d.length, 3)
        for (const dot of d) {
            compare(dot.width, 12)
            compare(dot.height, 12)
            same(dot.color, Theme.primary)
        }
    }

    function test_loadingAnimationWave() {
        const row = createTemporaryObject(loadingComponent, testCase)
        const d = dots(row)
        // Right after creation only the first dot has begun.
        compare(d[1].scale, 0)
        compare(d[2].scale, 0)
        tryVerify(() => d[0].scale > 0.5, 1000)
        // The third starts 600 ms after creation; the row never moves.
        tryVerify(() => d[2].scale > 0, 2000)
        compare(row.implicitWidth, 60)
        compare(d[2].width, 12)
        row.color = "#ff0000"
        for (const dot of d)
            same(dot.color, "#ff0000")
    }

    function same(actual, expected) {
        verify(Qt.colorEqual(actual, expected), `${actual} != ${expected}`)
    }

    // grabImage of a nested item crops the wrong place on this Qt: grab the
    // whole window and read the item's pixels at its scene position.
    // Grabbing renders the scene afresh, so no frame needs waiting for.
    function grab(item) {
        const image = grabImage(testCase)
        const origin = item.mapToItem(testCase, 0, 0)
        return { pixel: (x, y) => image.pixel(origin.x + x, origin.y + y) }
    }

    function pixel(image, x, y) {
        return image.pixel(x, y)
    }

    // The digits are thinner than a pixel in places: their pixels are blends
    // that must lie nearer the digit colour than the page colour.
    function nearer(actual, toward, from) {
        const d = (a, b) => Math.abs(a.r - b.r) + Math.abs(a.g - b.g) + Math.abs(a.b - b.b)
        verify(d(actual, toward) < d(actual, from), `${actual} is not nearer ${toward} than ${from}`)
    }

    readonly property color cream: "#fcf5df"
    readonly property color brown: "#684432"

    // Points inside each part: the frame's border and spine, both pages, and
    // a stroke of each digit.
    function test_spreadPixels_data() {
        return [
            { tag: "even", component: evenComponent, left: [10, 15.5], right: [21.75, 15.6] },
            { tag: "odd", component: oddComponent, left: [10.3, 12], right: [22, 15.5] },
        ]
    }

    function test_spreadPixels(data) {
        const item = createTemporaryObject(data.component, testCase, { x: 0, y: 0 })
        same(item.frameColor, "#9f9993")
        compare(item.implicitWidth, 32)
        compare(item.implicitHeight, 24)
        item.frameColor = "#0000ff"
        const image = grab(item)
        same(pixel(image, 2, 12), "#0000ff")
        same(pixel(image, 29, 12), "#0000ff")
        same(pixel(image, 16, 12), "#0000ff")
        same(pixel(image, 16, 2), "#0000ff")
        same(pixel(image, 7, 6), cream)
        same(pixel(image, 25, 18), cream)
        nearer(pixel(image, Math.floor(data.left[0]), Math.floor(data.left[1])), brown, cream)
        nearer(pixel(image, Math.floor(data.right[0]), Math.floor(data.right[1])), brown, cream)
    }

    Rectangle { id: under; color: "#ff0000"; width: 100; height: 100; x: 100; y: 0 }

    function test_translucentFrame() {
        const item = createTemporaryObject(evenComponent, under, { frameColor: "#00000000" })
        const image = grab(item)
        same(pixel(image, 2, 12), "#ff0000")
        same(pixel(image, 7, 6), cream)
    }

    function test_drawingKeepsItsSize() {
        const big = createTemporaryObject(evenComponent, under, { width: 64, height: 48 })
        const image = grab(big)
        same(pixel(image, 2, 12), "#9f9993")
        same(pixel(image, 40, 30), "#ff0000")
    }

    function test_sameFrameAndPages() {
        const even = createTemporaryObject(evenComponent, testCase, { x: 0, y: 0 })
        const odd = createTemporaryObject(oddComponent, testCase, { x: 40, y: 0 })
        const a = grab(even)
        const b = grab(odd)
        for (const p of [[1, 1], [4, 20], [15, 4], [16, 22], [30, 23], [6, 5], [26, 19], [13, 18]])
            same(pixel(a, p[0], p[1]), pixel(b, p[0], p[1]))
    }

    Component {
        id: shadowComponent
        RectangularShadow {
            width: 100; height: 40
            offset: Qt.vector2d(0, 6); blur: 10; radius: 6; spread: 2; color: "#40000000"
        }
    }

    // The shadow keeps the names of the later Qt's item; its body maps them
    // onto the shader that draws it (which draws nothing offscreen): the
    // rectangle grown by the spread and moved by the offset, with the fade
    // beyond it inside the effect's item.
    function test_shadowMapsItsProperties() {
        const shadow = createTemporaryObject(shadowComponent, testCase)
        const effect = shadow.children[0]
        compare(effect.fade, 10)
        compare(effect.x, -2 - 10)
        compare(effect.y, 6 - 2 - 10)
        compare(effect.width, 100 + 2 * (2 + 10))
        compare(effect.height, 40 + 2 * (2 + 10))
        compare(effect.radius, 6 + 2)
        compare(effect.itemWidth, 124)
        compare(effect.itemHeight, 64)
        same(effect.color, "#40000000")
        verify(String(effect.fragmentShader).endsWith("rectangularshadow.frag.qsb"))
    }
}
