import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Ranges"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component { id: barComponent; ScrollBar { orientation: Qt.Vertical; size: 0.5; height: 200 } }
    Component { id: sliderComponent; Slider { width: 215 } }
    Component { id: plainSliderComponent; Slider {} }

    Component {
        id: viewComponent
        Flickable {
            width: 100
            height: 100
            contentHeight: 1000
            ScrollBar.vertical: ScrollBar {}
        }
    }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    function test_scrollBarSizes_data() {
        return [
            { tag: "interactive", interactive: true, thickness: 10, thumb: 6 },
            { tag: "not interactive", interactive: false, thickness: 6, thumb: 2 },
        ]
    }

    function test_scrollBarSizes(data) {
        const bar = createTemporaryObject(barComponent, testCase, { interactive: data.interactive })
        compare(bar.implicitWidth, data.thickness)
        compare(bar.contentItem.implicitWidth, data.thumb)
        compare(bar.padding, 2)
    }

    function test_scrollBarMinimumSize() {
        const bar = createTemporaryObject(barComponent, testCase,
                                          { orientation: Qt.Horizontal, width: 200, height: 10 })
        compare(bar.minimumSize, 0.05)
        bar.orientation = Qt.Vertical
        bar.width = 10
        bar.height = 200
        compare(bar.minimumSize, 0.05)
        bar.height = 0
        compare(bar.minimumSize, 0)
    }

    function test_scrollBarFade() {
        const bar = createTemporaryObject(barComponent, testCase)
        const thumb = bar.contentItem
        compare(thumb.opacity, 0)
        bar.active = true
        compare(thumb.opacity, 1)
        same(thumb.color, Qt.alpha(Theme.color.textMuted, 0.4), "thumb")
        bar.pressed = true
        same(thumb.color, Qt.alpha(Theme.color.textMuted, 0.6), "pressed thumb")
        bar.pressed = false
        bar.active = false
        // Held for 400 ms, then faded over 200 ms.
        wait(250)
        compare(thumb.opacity, 1)
        // Renewed activity during the pause brings it back at once.
        bar.active = true
        compare(thumb.opacity, 1)
        const leftAgain = Date.now()
        bar.active = false
        tryVerify(() => thumb.opacity < 1, 1000)
        verify(Date.now() - leftAgain >= 400, "faded before the pause ended")
        tryCompare(thumb, "opacity", 0, 1000)
        verify(Date.now() - leftAgain >= 600, "faded faster than 200 ms")
        // Fading out, renewed activity shows the thumb again at once.
        bar.active = true
        compare(thumb.opacity, 1)
        bar.active = false
        tryVerify(() => thumb.opacity > 0 && thumb.opacity < 1, 1000, "never half faded")
        bar.active = true
        compare(thumb.opacity, 1)
        wait(700)
        compare(thumb.opacity, 1)
    }

    function test_scrollBarPolicies() {
        const bar = createTemporaryObject(barComponent, testCase, { size: 1.0 })
        bar.active = true
        compare(bar.contentItem.opacity, 0)
        bar.policy = ScrollBar.AlwaysOn
        compare(bar.contentItem.opacity, 1)
        bar.policy = ScrollBar.AlwaysOff
        verify(!bar.visible)
    }

    // A moving view shows the thumb; it fades once the view rests.
    function test_scrollBarOnAView() {
        const view = createTemporaryObject(viewComponent, testCase)
        const bar = view.ScrollBar.vertical
        compare(bar.size, 0.1)
        compare(bar.contentItem.opacity, 0)
        view.flick(0, -1500)
        tryCompare(bar.contentItem, "opacity", 1)
        tryCompare(view, "moving", false, 5000)
        tryCompare(bar.contentItem, "opacity", 0, 2000)
    }

    // Thumb x and fill, left to right, mirrored and vertical.
    function test_sliderPositions_data() {
        return [
            { tag: "0", position: 0, mirrored: false, vertical: false, handle: 0, fill: 0 },
            { tag: "0.5", position: 0.5, mirrored: false, vertical: false, handle: 100, fill: 107.5 },
            { tag: "1", position: 1, mirrored: false, vertical: false, handle: 200, fill: 215 },
            { tag: "mirrored 0", position: 0, mirrored: true, vertical: false, handle: 200, fill: 0 },
            { tag: "mirrored 1", position: 1, mirrored: true, vertical: false, handle: 0, fill: 215 },
            { tag: "vertical 0", position: 0, mirrored: false, vertical: true, handle: 200, fill: 0 },
            { tag: "vertical 1", position: 1, mirrored: false, vertical: true, handle: 0, fill: 215 },
            { tag: "vertical mirrored 0.5", position: 0.5, mirrored: true, vertical: true, handle: 100, fill: 107.5 },
        ]
    }

    function test_sliderPositions(data) {
        const props = { value: data.position, "LayoutMirroring.enabled": data.mirrored }
        if (data.vertical) {
            props.orientation = Qt.Vertical
            props.width = 40
            props.height = 215
        }
        const slider = createTemporaryObject(sliderComponent, testCase, props)
        const handle = slider.handle
        const track = slider.background.children[0]
        const fill = track.children[0]
        if (data.vertical) {
            compare(handle.y, data.handle)
            compare(handle.x, (40 - 15) / 2)
            compare(track.width, 5)
            compare(fill.height, data.fill)
            compare(fill.y, slider.visualPosition * 215)
            compare(track.scale, 1)
            compare(slider.background.x, (40 - 15) / 2)
        } else {
            compare(handle.x, data.handle)
            compare(handle.y, 0)
            compare(fill.width, data.fill)
            compare(track.scale, data.mirrored ? -1 : 1)
        }
    }

    function test_sliderLook() {
        const slider = createTemporaryObject(plainSliderComponent, testCase)
        compare(slider.implicitWidth, 200)
        compare(slider.implicitHeight, 15)
        compare(slider.Accessible.name, "Slider")
        const handle = slider.handle
        const thumb = handle.children[2]
        same(thumb.color, Theme.color.accent, "thumb")
        verify(handle.children[0].visible)
        slider.enabled = false
        same(thumb.color, Theme.color.disabledFill, "disabled thumb")
        verify(!handle.children[0].visible)
        same(slider.background.children[0].color, Theme.color.border, "track")
    }
}
