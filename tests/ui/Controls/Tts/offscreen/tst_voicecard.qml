import QtQuick
import QtTest
import Controls
import Themes

// The voice card: its accessible name, its border by state, the preview
// button that ignores presses while a preview is pending, and the pulse that
// ends its cycle at full opacity.
TestCase {
    id: testCase
    name: "VoiceCard"
    width: 400
    height: 200
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        VoiceCard {
            width: 360
            name: "Ada"
        }
    }

    SignalSpy { id: previewSpy; signalName: "previewRequested" }

    function make(props) {
        const card = createTemporaryObject(cardComponent, testCase, props || {})
        verify(card)
        previewSpy.target = card
        previewSpy.clear()
        return card
    }

    function test_accessibleName_data() {
        return [
            { tag: "with locale", locale: "English (United States)", name: "Ada, English (United States)" },
            { tag: "without locale", locale: "", name: "Ada" },
        ]
    }

    function test_accessibleName(data) {
        const card = make({ locale: data.locale })
        compare(card.Accessible.name, data.name)
        compare(card.implicitHeight, 2 * (Theme.size.voiceCardBorder + Theme.spacing.s)
                + Theme.typography.voiceName.lineHeight + Theme.size.voiceNameGap
                + Theme.typography.modalText.lineHeight)
        compare(findChild(card, "voiceName").textFormat, Text.PlainText)
    }

    function test_border_data() {
        return [
            { tag: "selected and hovered", selected: true, hovered: true, selectable: true, focus: false, color: "accent" },
            { tag: "keyboard focus", selected: false, hovered: false, selectable: true, focus: true, color: "accent" },
            { tag: "hovered, selectable", selected: false, hovered: true, selectable: true, focus: false, color: "cardHover" },
            { tag: "hovered, not selectable", selected: false, hovered: true, selectable: false, focus: false, color: "transparent" },
            { tag: "idle", selected: false, hovered: false, selectable: true, focus: false, color: "transparent" },
        ]
    }

    function test_border(data) {
        const card = make({ selected: data.selected, hovered: data.hovered, selectable: data.selectable,
                            keyboardFocused: data.focus })
        const expected = data.color === "transparent" ? Qt.rgba(0, 0, 0, 0) : card.ThemeScope.color[data.color]
        tryVerify(() => Qt.colorEqual(findChild(card, "card").border.color, expected), 1000)
        compare(findChild(card, "cardFocusRing").visible, data.focus)
    }

    function test_previewButton() {
        const card = make()
        const button = findChild(card, "previewButton")
        mouseClick(button)
        compare(previewSpy.count, 1)
        // Pending: presses ask for nothing and do not reach the holder.
        card.previewing = true
        mouseClick(button)
        compare(previewSpy.count, 1)
        // A mouse click gives no keyboard focus to the button.
        verify(!button.activeFocus)
    }

    function test_pulseEndsOpaque() {
        const card = make()
        const icon = findChild(card, "previewIcon")
        card.previewing = true
        tryVerify(() => icon.opacity < 0.8, 2000, "the icon fades")
        card.previewing = false
        // The cycle runs to its end, at full opacity.
        verify(icon.opacity < 1)
        tryCompare(icon, "opacity", 1, 2000)
        wait(Theme.duration.pulse)
        compare(icon.opacity, 1)
    }
}
