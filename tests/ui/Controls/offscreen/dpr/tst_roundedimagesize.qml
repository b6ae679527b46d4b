import QtQuick
import QtQuick.Window
import QtTest
import Controls
import PaperloomTest

// The picture is requested at its inset size times the screen's device pixel
// ratio, each side rounded up: 140 × 201 gives 138 × 199 at 1, 173 × 249 at
// 1.25 (172.5 × 248.75). Qt's image multiplies its source size by the ratio
// and rounds to the nearest pixel, so a size whose rounding differs (251.25)
// can come out a pixel over; the sizes here are reached exactly.
TestCase {
    id: testCase
    name: "RoundedImageSize"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component {
        id: imageComponent
        RoundedImage { width: 140; height: 201 }
    }

    function expected(logical) {
        const ratio = Screen.devicePixelRatio
        if (ratio === 1)
            return logical
        if (ratio === 1.25)
            return { "138": 173, "199": 249, "140": 175, "204": 255 }[logical]
        return Math.ceil(logical * ratio)
    }

    function test_requestedAtPhysicalSize() {
        verify(Screen.devicePixelRatio === 1 || Screen.devicePixelRatio === 1.25,
               "ratio " + Screen.devicePixelRatio)
        ImageRequests.clear()
        const image = createTemporaryObject(imageComponent, testCase,
                                            { source: "image://recording/red/dpr" + Screen.devicePixelRatio })
        tryVerify(() => ImageRequests.count === 1)
        let r = ImageRequests.requests()[0]
        compare(r.width, expected(138))
        compare(r.height, expected(199))

        // A resize that changes the physical size asks again at the new size.
        image.width = 142
        image.height = 206
        tryVerify(() => ImageRequests.count === 2)
        r = ImageRequests.requests()[1]
        compare(r.width, expected(140))
        compare(r.height, expected(204))
    }
}
