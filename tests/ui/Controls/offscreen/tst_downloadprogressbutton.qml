import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "DownloadProgressButton"
    width: 400
    height: 200
    visible: true
    when: windowShown

    Component {
        id: buttonComponent
        DownloadProgressButton { x: 20; y: 20 }
    }
    Component {
        id: bound
        DownloadProgressButton { x: 20; y: 20; progress: 0.5 }
    }
    SignalSpy { id: clickSpy; signalName: "clicked" }

    function ring(button) {
        return button.loadingComponent.item
    }

    function test_unboundShowsNearlyClosedRing() {
        const button = createTemporaryObject(buttonComponent, testCase)
        compare(button.progress, 0.99)
        verify(button.loadingComponent.active)
        verify(ring(button) !== null)
        compare(ring(button).progress, 0.99)
        compare(button.text, "Download")
        compare(button.variant, "outline")
        verify(!button.loading)
    }

    function test_ringOnlyStrictlyBetween_data() {
        return [
            { tag: "0", progress: 0, ring: false },
            { tag: "1", progress: 1, ring: false },
            { tag: "above 1", progress: 1.5, ring: false },
            { tag: "below 0", progress: -0.25, ring: false },
            { tag: "NaN", progress: NaN, ring: false },
            { tag: "infinity", progress: Infinity, ring: false },
            { tag: "tiny", progress: 0.001, ring: true },
            { tag: "half", progress: 0.5, ring: true },
            { tag: "nearly done", progress: 0.999, ring: true },
        ]
    }
    function test_ringOnlyStrictlyBetween(data) {
        const plain = createTemporaryObject(buttonComponent, testCase, { progress: 0 })
        const button = createTemporaryObject(buttonComponent, testCase, { progress: data.progress })
        compare(button.loadingComponent.active, data.ring)
        compare(ring(button) !== null, data.ring)
        // The ring and the style's 8 px spacing come before the text.
        compare(button.implicitWidth, plain.implicitWidth + (data.ring ? 16 + 8 : 0))
        if (data.ring) {
            compare(ring(button).progress, data.progress)
            compare(ring(button).width, 16)
            compare(ring(button).height, 16)
            verify(!ring(button).busyIndicator)
            verify(ring(button).showStopButton)
            compare(ring(button).progressColor, Theme.primary)
            const r = ring(button).mapToItem(button, 0, 0)
            const textItem = button.contentItem.children[0].children[2].item
            const t = textItem.mapToItem(button, 0, 0)
            compare(Math.round(t.x - (r.x + 16)), 8)
        }
    }

    function test_ringFollowsProgress() {
        const button = createTemporaryObject(bound, testCase)
        verify(button.loadingComponent.active)
        button.progress = 0.75
        compare(ring(button).progress, 0.75)
        button.progress = 1
        verify(!button.loadingComponent.active)
        tryVerify(() => ring(button) === null)
        button.progress = 0.2
        verify(ring(button) !== null)
    }

    function test_clickWhileRingShows() {
        const button = createTemporaryObject(bound, testCase)
        clickSpy.clear()
        clickSpy.target = button
        verify(button.enabled)
        mouseClick(button)
        compare(clickSpy.count, 1)
    }

    function test_disabledKeepsAccentRing() {
        const button = createTemporaryObject(bound, testCase, { enabled: false })
        compare(button.textColor, button.ThemeScope.color.disabled)
        compare(ring(button).progressColor, Theme.primary)
    }

    function test_accessibility() {
        const button = createTemporaryObject(buttonComponent, testCase, { text: "Get it" })
        compare(button.Accessible.role, Accessible.Button)
        compare(button.Accessible.name, "Get it")
    }
}
