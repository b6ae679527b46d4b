import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "SmallControls"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component { id: iconButtonComponent; IconButton { x: 100; y: 100; text: "Refresh"; hoverEnabled: true } }
    Component { id: detailsComponent; DetailsActionButton {} }
    Component { id: progressComponent; Item { width: 40; height: 40; CircularProgressIndicator {} } }
    Component { id: dotsComponent; LoadingDots {} }

    function test_iconButtonColours_data() {
        return [
            { tag: "enabled", enabled: true, flat: false, fill: "surface", icon: "accent" },
            { tag: "disabled", enabled: false, flat: false, fill: "surface", icon: "disabled" },
            { tag: "flat", enabled: true, flat: true, fill: "transparent", icon: "textMuted" },
            { tag: "flat, disabled", enabled: false, flat: true, fill: "transparent", icon: "disabled" },
        ]
    }

    function test_iconButtonColours(data) {
        const button = createTemporaryObject(iconButtonComponent, testCase, { enabled: data.enabled, flat: data.flat })
        compare(button.width, 32)
        compare(button.height, 32)
        compare(button.backgroundColor, data.fill === "transparent" ? Qt.color("transparent") : ThemeScope.color[data.fill])
        compare(button.icon.color, ThemeScope.color[data.icon])
        if (data.flat && data.enabled) {
            mouseMove(button)
            tryCompare(button, "hovered", true)
            compare(button.icon.color, ThemeScope.color.accent)
        }
    }

    function test_iconButtonToolTip() {
        const button = createTemporaryObject(iconButtonComponent, testCase)
        mouseMove(button)
        tryCompare(button, "hovered", true)
        compare(button.ToolTip.delay, 400)
        // The tip opens after its delay.
        wait(200)
        verify(!button.ToolTip.visible)
        tryVerify(() => button.ToolTip.visible, 1000)
        mousePress(button)
        verify(button._toolTipDismissed)
        // It fades out.
        tryVerify(() => !button.ToolTip.visible, 1000)
        mouseRelease(button)
        mouseMove(button, 5, 5)
        wait(500)
        verify(!button.ToolTip.visible)
        mouseMove(testCase, 5, 5)
        tryCompare(button, "hovered", false)
        mouseMove(button)
        tryCompare(button, "hovered", true)
        tryVerify(() => button.ToolTip.visible, 1000)

        button.text = ""
        tryVerify(() => !button.ToolTip.visible, 1000)
    }

    function test_detailsActionButton() {
        const button = createTemporaryObject(detailsComponent, testCase, { actionIconName: "copy" })
        compare(button.width, 16)
        compare(button.height, 16)
        // No face: only a ring round the icon, for keyboard focus alone.
        const ring = button.background.children[0]
        compare(ring.objectName, "focusRing")
        verify(!ring.visible)
        compare(ring.color, Qt.color("transparent"))
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(ring.visible)
        verify(Qt.colorEqual(ring.border.color, button.ThemeScope.color.focusRing))
        compare(String(button.icon.source), "qrc:/qt/qml/PaperloomStyle/resources/icons/copy.svg")
        compare(button.Accessible.name, "Details action button")
        // Names no icon: the style's image says it cannot open it.
        ignoreWarning(/Cannot open: qrc:\/qt\/qml\/PaperloomStyle\/resources\/icons\/\.svg/)
        button.actionIconName = ""
        compare(String(button.icon.source), "qrc:/qt/qml/PaperloomStyle/resources/icons/.svg")
    }

    function shapePath(shape, name) {
        for (let i = 0; i < shape.data.length; ++i) {
            if (shape.data[i].objectName === name)
                return shape.data[i]
        }
        return null
    }

    function test_progressArc() {
        const holder = createTemporaryObject(progressComponent, testCase)
        const ring = holder.children[0]
        compare(ring.width, 10)
        compare(ring.x, 15)
        const arc = shapePath(ring, "progressPath")
        verify(arc)
        const stop = shapePath(ring, "stopPath")
        compare(stop.side, 6)
        compare(stop.strokeColor, Theme.primary)
        ring.showStopButton = false
        compare(stop.side, 0)
        compare(stop.strokeColor, Qt.color("transparent"))
        compare(arc.pathElements[0].startAngle, -90)
        compare(arc.pathElements[0].sweepAngle, 0)
        ring.progress = 0.25
        compare(arc.pathElements[0].sweepAngle, 90)
        ring.progress = 1.5
        compare(arc.pathElements[0].sweepAngle, 540)
        ring.busyIndicator = true
        tryVerify(() => Math.abs(arc.pathElements[0].sweepAngle) > 0)
        for (let i = 0; i < 10; ++i) {
            verify(Math.abs(arc.pathElements[0].sweepAngle) <= 315)
            wait(40)
        }
        ring.busyIndicator = false
        compare(arc.pathElements[0].startAngle, -90)
        compare(arc.pathElements[0].sweepAngle, 540)
    }

    function test_loadingDots_data() {
        return [
            { tag: "phase 0", phase: 0, scales: [0.606, 0.198, 0] },
            { tag: "phase 0.5", phase: 0.5, scales: [0.084, 0.447, 0.844] },
        ]
    }

    function test_loadingDots(data) {
        const dots = createTemporaryObject(dotsComponent, testCase, { visible: false })
        compare(dots.implicitWidth, 80)
        compare(dots.implicitHeight, 20)
        dots.phase = data.phase
        const row = dots.children[0]
        for (let i = 0; i < 3; ++i)
            fuzzyCompare(row.children[i].scale, data.scales[i], 0.001)
        compare(dots.scaleAt(0.4), 1)
        compare(dots.scaleAt(0.8), 0)
        compare(dots.scaleAt(0), 0)
        fuzzyCompare(dots.scaleAt(-0.5), dots.scaleAt(0.5), 1e-9)
        fuzzyCompare(dots.scaleAt(1.25), dots.scaleAt(0.25), 1e-9)
    }
}
