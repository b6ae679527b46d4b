import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "AreaSelect"
    width: 600
    height: 500
    visible: true
    when: windowShown

    Component {
        id: areaComponent
        AreaSelect {
            width: 600
            height: 500
            bounds: Qt.rect(50, 40, 400, 300)
            area: Qt.rect(100, 100, 200, 150)
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function make(props) {
        const a = createTemporaryObject(areaComponent, testCase, props || {})
        a.forceActiveFocus()
        waitForRendering(a)
        return a
    }

    function r(x, y, w, h) { return Qt.rect(x, y, w, h) }

    function test_moved_data() {
        const min = Theme.size.icon
        return [
            { tag: "inner inside", start: r(100, 100, 200, 150), handle: "inner", dx: 10, dy: -20, want: r(110, 80, 200, 150) },
            { tag: "inner past the page", start: r(100, 100, 200, 150), handle: "inner", dx: 1000, dy: -1000, want: r(250, 40, 200, 150) },
            { tag: "inner wider than bounds", start: r(60, 60, 500, 100), handle: "inner", dx: 300, dy: 0, want: r(50, 60, 500, 100) },
            { tag: "inner taller than bounds", start: r(60, 60, 100, 400), handle: "inner", dx: 0, dy: 50, want: r(60, 40, 100, 400) },
            { tag: "bottomRight grows", start: r(100, 100, 200, 150), handle: "bottomRight", dx: 30, dy: 20, want: r(100, 100, 230, 170) },
            { tag: "topLeft across the opposite corner", start: r(100, 100, 200, 150), handle: "topLeft", dx: 500, dy: 500, want: r(300 - min, 250 - min, min, min) },
            { tag: "bottomRight across", start: r(100, 100, 200, 150), handle: "bottomRight", dx: -500, dy: -500, want: r(100, 100, min, min) },
            { tag: "topRight stops at bounds", start: r(100, 100, 200, 150), handle: "topRight", dx: 500, dy: -500, want: r(100, 40, 350, 210) },
            { tag: "bottomLeft stops at bounds", start: r(100, 100, 200, 150), handle: "bottomLeft", dx: -500, dy: 500, want: r(50, 100, 250, 240) },
            { tag: "small area grows to the minimum", start: r(100, 100, 4, 3), handle: "bottomRight", dx: 1, dy: 0, want: r(100, 100, min, min) },
            { tag: "bounds win over the minimum", start: r(440, 330, 5, 5), handle: "bottomRight", dx: 0, dy: 0, want: r(440, 330, 10, 10) },
        ]
    }

    function test_moved(data) {
        const a = make()
        compare(a.moved(data.start, data.handle, data.dx, data.dy), data.want)
        compare(a.area, r(100, 100, 200, 150))  // a question changes nothing
    }

    function test_dragInner() {
        const a = make()
        const inner = findChild(a, "areaSelect_inner")
        mousePress(inner, 100, 75)
        mouseMove(a, 215, 185)
        mouseMove(a, 230, 195)
        mouseRelease(a, 230, 195)
        compare(a.area, r(130, 120, 200, 150))
    }

    function test_dragFollowsTotalDisplacement() {
        const a = make()
        const inner = findChild(a, "areaSelect_inner")
        mousePress(inner, 100, 75)
        mouseMove(a, 600 - 1, 200)   // far past the right edge
        compare(a.area.x, 250)
        mouseMove(a, 250, 175)      // back: follows the pointer again
        compare(a.area.x, 150)
        compare(a.area.y, 100)
        mouseRelease(a, 250, 175)
    }

    function test_cornerTakesPressOutsideArea() {
        const a = make()
        const spy = createTemporaryObject(spyComponent, testCase, { target: a, signalName: "pressedAway" })
        // 6 px left of and above the area's top left corner: the corner's square.
        mousePress(a, 94, 94)
        mouseMove(a, 84, 90)
        mouseRelease(a, 84, 90)
        compare(spy.count, 0)
        compare(a.area, r(90, 96, 210, 154))
    }

    function test_pressesAway() {
        const a = make()
        const spy = createTemporaryObject(spyComponent, testCase, { target: a, signalName: "pressedAway" })
        mouseClick(a, 10, 10)
        compare(spy.count, 1)
        mouseClick(a, 200, 150, Qt.RightButton)  // inside, but not the left button
        compare(spy.count, 2)
        compare(a.area, r(100, 100, 200, 150))
        mouseClick(a, 200, 150)
        compare(spy.count, 2)
    }

    function test_escapeCancels() {
        const a = make()
        const spy = createTemporaryObject(spyComponent, testCase, { target: a, signalName: "cancelled" })
        keyClick(Qt.Key_Escape)
        compare(spy.count, 1)
    }

    function test_tintAndDimming() {
        const a = make({ area: r(0, 0, 200, 150) })
        const tint = findChild(a, "areaSelectTint")
        verify(!tint.visible)
        a.color = Qt.rgba(1, 0, 0, 0.01)
        verify(tint.visible)
        compare(tint.opacity, 0.5)
        a.color = Qt.rgba(1, 0, 0, 0)
        verify(!tint.visible)
        const box = findChild(a, "areaSelectBox")
        compare(box.width, 200)
        // Past the component's edge the dimming on that side has no size.
        a.area = r(500, 400, 300, 300)
        let dims = 0
        for (let i = 0; i < a.children.length; ++i) {
            const c = a.children[i]
            if (c.color === undefined || c === box)
                continue
            ++dims
            verify(c.width >= 0)
            verify(c.height >= 0)
        }
        compare(dims, 4)
    }
}
