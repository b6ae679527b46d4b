import QtQuick
import QtTest
import Controls

TestCase {
    id: testCase
    name: "SaturationBrightnessShader"
    width: 300
    height: 300
    visible: true
    when: windowShown

    // On red, so that what the rounded corners leave out shows.
    Component {
        id: pickerComponent
        Rectangle {
            property alias picker: picker
            width: 200
            height: 176
            color: "red"
            SaturationBrightnessPicker {
                id: picker
                anchors.fill: parent
            }
        }
    }

    function test_areaPixels() {
        const holder = createTemporaryObject(pickerComponent, testCase)
        const picker = holder.picker
        verify(picker)
        verify(GraphicsInfo.api !== GraphicsInfo.Software, "runs with a hardware scene graph")
        picker.hue = 0.6
        picker.handle.visible = false
        waitForRendering(picker)
        const image = grabImage(picker)
        // Each point shows hue 0.6 at saturation x / width and value
        // 1 - y / height, as the native picker maps it.
        for (const [x, y] of [[20, 20], [180, 20], [100, 88], [60, 140], [100, 175], [3, 170]]) {
            const want = Qt.hsva(0.6, (x + 0.5) / 200, 1 - (y + 0.5) / 176, 1)
            const got = image.pixel(x, y)
            const close = Math.abs(got.r - want.r) < 0.03 && Math.abs(got.g - want.g) < 0.03
                          && Math.abs(got.b - want.b) < 0.03
            verify(close, "at " + x + "," + y + ": " + got + " wanted " + want)
        }
        // The top corner outside the rounding shows what lies behind (the
        // background colour is transparent); the bottom corners are square.
        const corner = grabImage(holder).pixel(0, 0)
        verify(corner.r > 0.9 && corner.g < 0.1 && corner.b < 0.1, "top left corner " + corner)
        const bottomCorner = grabImage(holder).pixel(0, 175)
        verify(bottomCorner.r < 0.05, "bottom left corner " + bottomCorner)
    }

    // Only the top corners' arcs fade: the straight edges are drawn whole,
    // and hue 1 is hue 0 again.
    function test_edgesAndHueWrap() {
        const holder = createTemporaryObject(pickerComponent, testCase)
        const picker = holder.picker
        picker.handle.visible = false
        for (const hue of [0, 1]) {
            picker.hue = hue
            waitForRendering(picker)
            const image = grabImage(picker)
            const checks = [[100, 0, Qt.hsva(0, 100.5 / 200, 1, 1)], [0, 88, Qt.hsva(0, 0.5 / 200, 0.5, 1)],
                            [199, 88, Qt.hsva(0, 199.5 / 200, 0.5, 1)]]
            for (const [x, y, want] of checks) {
                const got = image.pixel(x, y)
                const close = Math.abs(got.r - want.r) < 0.03 && Math.abs(got.g - want.g) < 0.03
                              && Math.abs(got.b - want.b) < 0.03
                verify(close, "hue " + hue + " at " + x + "," + y + ": " + got + " wanted " + want)
            }
        }
    }
}
