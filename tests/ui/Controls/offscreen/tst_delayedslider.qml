import QtQuick
import QtTest
import Controls

TestCase {
    id: testCase
    name: "DelayedSlider"
    width: 600
    height: 200
    visible: true
    when: windowShown

    Component {
        id: sliderComponent
        DelayedSlider {
            x: 50
            y: 100
            width: 400
            from: 0
            to: 120
        }
    }

    SignalSpy { id: finalSpy; signalName: "finalValueChanged" }

    function makeSlider(props) {
        const slider = createTemporaryObject(sliderComponent, testCase, props || {})
        verify(slider)
        finalSpy.clear()
        finalSpy.target = slider
        return slider
    }

    function bubble(slider) {
        return findChild(slider.handle, "valueBubble")
    }

    function arrow(slider) {
        return findChild(slider.handle, "valueArrow")
    }

    function handleCentre(slider) {
        return slider.handle.x + slider.handle.width / 2
    }

    function test_oneFinalValuePerRelease() {
        const slider = makeSlider()
        const y = slider.height / 2
        mousePress(slider, handleCentre(slider), y)
        verify(slider.pressed)
        tryCompare(bubble(slider), "visible", true)
        for (let x = 60; x <= 300; x += 20)
            mouseMove(slider, x, y)
        verify(slider.value > 0)
        compare(finalSpy.count, 0)
        mouseRelease(slider, 300, y)
        compare(finalSpy.count, 1)
        compare(finalSpy.signalArguments[0][0], Math.trunc(slider.value))
        verify(!bubble(slider).visible)
    }

    function test_pressWithoutMoveReportsOnce() {
        const slider = makeSlider({ value: 37 })
        mouseClick(slider.handle)
        compare(finalSpy.count, 1)
        compare(finalSpy.signalArguments[0][0], 37)
    }

    function test_writingValueReportsNothing() {
        const slider = makeSlider({ value: 10 })
        slider.value = 37
        slider.to = 200
        compare(finalSpy.count, 0)
        verify(!bubble(slider).visible)
    }

    function test_bubbleText_data() {
        return [
            { tag: "count", relative: false, value: 37, to: 120, text: "37 / 120" },
            { tag: "percentage", relative: true, value: 37, to: 120, text: "30.8%" },
            { tag: "zero percent", relative: true, value: 0, to: 120, text: "0.0%" },
            { tag: "percentage of nothing", relative: true, value: 3, from: 10, to: 0, text: "300.0%" },
        ]
    }

    function test_bubbleText(data) {
        const slider = makeSlider({ useRelativeProgress: data.relative, from: data.from ?? 0, to: data.to, value: data.value })
        compare(findChild(bubble(slider), "bubbleText").text, data.text)
    }

    function test_integerValue_data() {
        return [
            { tag: "2.5", value: 2.5, reported: 2 },
            { tag: "-2.5", value: -2.5, reported: -2 },
        ]
    }

    function test_integerValue(data) {
        const slider = makeSlider({ from: -10, to: 10, stepSize: 0 })
        slider.value = data.value
        compare(slider._d.value, data.reported)
    }

    function test_edgePlacement_data() {
        return [
            { tag: "far left", value: 0, side: -1 },
            { tag: "far right", value: 120, side: 1 },
            { tag: "middle", value: 60, side: 0 },
        ]
    }

    function test_edgePlacement(data) {
        const slider = makeSlider({ value: data.value })
        const b = bubble(slider)
        const a = arrow(slider)
        const centred = 0.5 * (slider.handle.width - b.width)
        verify(b.width > slider.handle.width, "the bubble is wider than the handle")
        // Placement measures from where the bubble stands: start centred.
        b.x = centred
        a.anchors.horizontalCenterOffset = 0
        const leftOverhang = -b.mapToItem(slider, 0, 0).x
        const rightOverhang = b.mapToItem(slider, b.width, 0).x - slider.width
        slider._d.calculatePositionOfElements()
        const shift = b.x - centred
        // The overhang is measured in global coordinates, which are whole
        // pixels: allow one.
        if (data.side < 0) {
            verify(leftOverhang > 0)
            fuzzyCompare(shift, leftOverhang, 1)
            fuzzyCompare(b.mapToItem(slider, 0, 0).x, 0, 1)
        } else if (data.side > 0) {
            verify(rightOverhang > 0)
            fuzzyCompare(shift, -rightOverhang, 1)
            fuzzyCompare(b.mapToItem(slider, b.width, 0).x, slider.width, 1)
        } else {
            compare(shift, 0)
        }
        // The arrow takes back the shift exactly: its tip stands over the
        // handle's centre (anchors place it on a whole pixel).
        compare(a.anchors.horizontalCenterOffset, -shift)
        fuzzyCompare(a.mapToItem(slider, a.width / 2, 0).x, handleCentre(slider), 0.5)
        // With nothing moved, the next placement brings the bubble back to
        // the centred x.
        if (data.side !== 0) {
            slider._d.calculatePositionOfElements()
            compare(b.x, centred)
            compare(a.anchors.horizontalCenterOffset, 0)
        }
    }

    function test_bubbleStaysInsideWhilePressedAtTheEdge() {
        const slider = makeSlider({ value: 120 })
        mousePress(slider.handle)
        const b = bubble(slider)
        tryCompare(b, "visible", true)
        verify(b.mapToItem(slider, b.width, 0).x <= slider.width + 0.5)
        mouseRelease(slider.handle)
        compare(finalSpy.count, 1)
    }
}
