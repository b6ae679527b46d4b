import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

// The header's square icon button: its look by state, focus, tool tip and
// the click that keyboard shortcuts animate.
TestCase {
    id: testCase
    name: "ReaderToolButton"
    width: 300
    height: 200
    visible: true
    when: windowShown

    Component {
        id: buttonComponent
        ReaderToolButton {
            x: 100
            y: 80
            text: "Open search"
            icon.source: "qrc:/qt/qml/Controls/resources/icons/eye-solid.svg"
        }
    }

    Component {
        id: pairComponent
        Item {
            property alias first: first
            property alias second: second
            anchors.fill: parent
            ReaderToolButton { id: first; x: 20; y: 20; text: "Open contents" }
            ReaderToolButton { id: second; x: 100; y: 80; text: "Open search" }
        }
    }

    SignalSpy {
        id: clickSpy
        signalName: "clicked"
    }

    function make(props) {
        mouseMove(testCase, 290, 190)
        const button = createTemporaryObject(buttonComponent, testCase, props || {})
        verify(button)
        clickSpy.clear()
        clickSpy.target = button
        return button
    }

    function part(button, name) {
        const item = findChild(button, name)
        verify(item, name)
        return item
    }

    function test_look_data() {
        return [
            { tag: "at rest", active: false, flat: false, hover: false, glow: false, fill: "transparent", border: 1, icon: "text" },
            { tag: "flat", active: false, flat: true, hover: false, glow: false, fill: "transparent", border: 0, icon: "accent" },
            { tag: "hovered", active: false, flat: false, hover: true, glow: false, fill: "transparent", border: 1, icon: "accent" },
            { tag: "flat hovered", active: false, flat: true, hover: true, glow: false, fill: "transparent", border: 0, icon: "accent" },
            { tag: "active", active: true, flat: false, hover: false, glow: true, fill: "accent", border: 0, icon: "textOnAccent" },
            { tag: "active flat", active: true, flat: true, hover: false, glow: true, fill: "accent", border: 0, icon: "textOnAccent" },
            { tag: "active hovered", active: true, flat: false, hover: true, glow: true, fill: "accent", border: 0, icon: "textOnAccent" }
        ]
    }
    function test_look(data) {
        const b = make({ active: data.active, flat: data.flat })
        if (data.hover) {
            mouseMove(b, 16, 16)
            tryVerify(() => b.hovered)
        }
        const colors = b.ThemeScope.color
        compare(b.width, 32)
        compare(b.height, 32)
        compare(part(b, "toolButtonGlow").visible, data.glow)
        const face = part(b, "toolButtonFace")
        compare(face.border.width, data.border)
        if (data.fill === "transparent")
            compare(face.color, Qt.color("transparent"))
        else
            compare(face.color, colors[data.fill])
        compare(part(b, "toolButtonIcon").color, colors[data.icon])
        compare(part(b, "toolButtonIcon").width, 16)
        verify(!part(b, "toolButtonFocusRing").visible)
    }

    function test_accessible() {
        const b = make({ flat: true })
        compare(b.Accessible.name, "Open search")
        compare(b.Accessible.checkable, true)
        compare(b.Accessible.checked, false)
        b.active = true
        compare(b.Accessible.checked, true)
        verify(!b.checkable)
        mouseClick(b)
        compare(clickSpy.count, 1)
        verify(b.active)
    }

    // A click leaves focus where it was; Tab brings the ring and the accent.
    function test_focus() {
        const pair = createTemporaryObject(pairComponent, testCase)
        mouseClick(pair.second)
        verify(!pair.second.activeFocus)
        verify(!findChild(pair.second, "toolButtonFocusRing").visible)
        pair.first.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        tryVerify(() => pair.second.activeFocus)
        verify(pair.second.visualFocus)
        verify(findChild(pair.second, "toolButtonFocusRing").visible)
        compare(findChild(pair.second, "toolButtonIcon").color, pair.second.ThemeScope.color.accent)
        pair.second.active = true
        compare(findChild(pair.second, "toolButtonIcon").color, pair.second.ThemeScope.color.textOnAccent)
        verify(findChild(pair.second, "toolButtonFocusRing").visible)
    }

    // After a click the tip stays away until the pointer has left.
    function test_toolTip() {
        const b = make()
        compare(b.ToolTip.delay, Theme.duration.slow)
        mouseMove(b, 16, 16)
        tryVerify(() => b.hovered)
        // Shown after the delay.
        verify(!b.ToolTip.visible)
        tryVerify(() => b.ToolTip.visible, 2000)
        mouseClick(b)
        b.text = "Close search"
        tryVerify(() => !b.ToolTip.visible)
        mouseMove(b, 20, 20)
        wait(Theme.duration.slow + 200)
        verify(!b.ToolTip.visible)
        mouseMove(testCase, 290, 190)
        tryVerify(() => !b.hovered)
        mouseMove(b, 16, 16)
        tryVerify(() => b.ToolTip.visible)
        compare(b.ToolTip.text, "Close search")
    }

    function test_noTextNoTip() {
        const b = make({ text: "" })
        mouseMove(b, 16, 16)
        tryVerify(() => b.hovered)
        wait(Theme.duration.slow + 200)
        verify(!b.ToolTip.visible)
        compare(b.Accessible.name, "")
    }

    // Pressed, the drawing moves a pixel down and the button stays put.
    function test_pressMovesDrawing() {
        const b = make()
        const layers = part(b, "toolButtonLayers")
        compare(layers.y, 0)
        mousePress(b, 16, 16)
        verify(b.down)
        compare(layers.y, 1)
        compare(b.y, 80)
        mouseRelease(b, 16, 16)
        compare(layers.y, 0)
    }

    function test_animateClick() {
        const b = make()
        b.animateClick()
        verify(b.down)
        compare(part(b, "toolButtonLayers").y, 1)
        compare(clickSpy.count, 0)
        b.animateClick()
        clickSpy.wait(1000)
        compare(clickSpy.count, 1)
        verify(!b.down)
        wait(150)
        compare(clickSpy.count, 1)
    }

    function test_animateClickDisabled() {
        const b = make({ enabled: false })
        b.animateClick()
        verify(!b.down)
        wait(150)
        compare(clickSpy.count, 0)
    }
}
