import QtQuick
import QtTest
import Controls

// A page held half-way by a finger, on the X server: the still picture of
// the page it started from on the left, the live view (turned to the next
// page) on the right; and the paper where the next page is not drawn yet.
// Leaves its pictures under "screenshots/" for a look by eye.
TestCase {
    id: testCase
    name: "PageSlidePixels"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: hostComponent
        Item {
            id: host
            width: 400
            height: 300
            property alias slide: slide
            property int page: 0
            property bool answers: true
            Rectangle {
                id: view
                anchors.fill: parent
                color: host.page === 0 ? "#ff0000" : "#0000ff"
            }
            PageSlide {
                id: slide
                anchors.fill: parent
                view: view
                paper: "#00ff00"
                drawTimeout: 5000
                onShowRequested: side => {
                    host.page = side === "right" ? 1 : 0
                    if (host.answers)
                        slide.shown()
                }
            }
        }
    }

    function near(c, r, g, b) {
        const d = 0.1
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }

    function holdHalfWay(host) {
        // A loaded machine may take longer than the capture's 100 ms for a
        // frame; the picture is what is checked here, not that fallback.
        findChild(host.slide, "pageSlideCaptureTimer").interval = 5000
        waitForRendering(host)
        host.slide.beginDrag()
        tryCompare(findChild(host.slide, "pageSlideState"), "phase", "dragging")
        host.slide.drag(-200)
        waitForRendering(host)
    }

    function test_stillAndLiveSideBySide() {
        const host = createTemporaryObject(hostComponent, testCase)
        holdHalfWay(host)
        let image = null
        tryVerify(() => {
            image = grabImage(host)
            return near(image.pixel(100, 150), 1, 0, 0) && near(image.pixel(300, 150), 0, 0, 1)
        }, 3000, "old page left, new page right")
        image.save("screenshots/pageslide-half-way.png")
        host.slide.release("")
        tryCompare(host.slide, "sliding", false)
        tryVerify(() => near(grabImage(host).pixel(300, 150), 1, 0, 0), 3000, "back on the first page")
    }

    function test_paperForAPageNotDrawn() {
        const host = createTemporaryObject(hostComponent, testCase, { answers: false })
        holdHalfWay(host)
        let image = null
        tryVerify(() => {
            image = grabImage(host)
            return near(image.pixel(100, 150), 1, 0, 0) && near(image.pixel(300, 150), 0, 1, 0)
        }, 3000, "old page left, paper right: " + (image ? image.pixel(100, 150) + " " + image.pixel(300, 150) : ""))
        image.save("screenshots/pageslide-paper.png")
        host.slide.shown()
        tryVerify(() => near(grabImage(host).pixel(300, 150), 0, 0, 1), 3000, "drawn page replaces the paper")
    }
}
