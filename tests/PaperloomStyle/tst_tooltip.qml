import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "ToolTip"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component { id: anchorComponent; Item { x: 200; y: 100; width: 40; height: 20 } }
    Component { id: tipComponent; ToolTip { text: "Remove" } }

    function test_placement_data() {
        return [
            { tag: "tip wider: half rounds up", parentWidth: 40, tipWidth: 101, x: -30 },
            { tag: "parent wider", parentWidth: 101, tipWidth: 40, x: 31 },
            { tag: "even", parentWidth: 100, tipWidth: 40, x: 30 },
        ]
    }

    function test_placement(data) {
        const anchor = createTemporaryObject(anchorComponent, testCase, { width: data.parentWidth, height: 20.5 })
        const tip = createTemporaryObject(tipComponent, anchor, { implicitWidth: data.tipWidth })
        tip.parent = anchor
        tip.open()
        tryCompare(tip, "opened", true)
        compare(tip.x, data.x)
        // Only x is made whole.
        compare(tip.y, 28.5)
    }

    function test_withoutParent() {
        const tip = createTemporaryObject(tipComponent, null)
        compare(tip.parent, null)
        compare(tip.x, 0)
        compare(tip.y, 0)
    }

    function test_lookAndSize() {
        const anchor = createTemporaryObject(anchorComponent, testCase)
        const tip = createTemporaryObject(tipComponent, anchor)
        compare(tip.padding, 10)
        compare(tip.margins, 8)
        compare(tip.closePolicy, Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent | Popup.CloseOnReleaseOutsideParent)
        const label = tip.contentItem
        compare(label.font.pixelSize, 12)
        compare(label.font.family, "Montserrat")
        compare(label.wrapMode, Text.Wrap)
        verify(Qt.colorEqual(label.color, Theme.color.text))
        compare(tip.implicitWidth, label.implicitWidth + 20)
        compare(tip.implicitHeight, label.implicitHeight + 20)
        compare(tip.background.radius, 6)
        verify(Qt.colorEqual(tip.background.color, Theme.color.surface))
        const shadow = tip.background.children[0]
        compare(shadow.z, -1)
        compare(shadow.blur, 10)
        verify(Qt.colorEqual(shadow.color, Theme.color.shadow))
    }

    function test_longTextWrapsInsideTheWindow() {
        const anchor = createTemporaryObject(anchorComponent, testCase)
        const tip = createTemporaryObject(tipComponent, anchor, { text: "word ".repeat(80) })
        const oneLine = tip.implicitHeight
        tip.open()
        tryCompare(tip, "opened", true)
        const pos = tip.contentItem.mapToItem(null, 0, 0)
        verify(tip.width <= testCase.width - 16)
        verify(tip.contentItem.lineCount > 1)
        verify(tip.height > 40)
        verify(pos.x >= 8)
    }

    function test_attachedTipFollowsItsItem() {
        const anchor = createTemporaryObject(anchorComponent, testCase)
        anchor.ToolTip.text = "Hello"
        anchor.ToolTip.visible = true
        const tip = anchor.ToolTip.toolTip
        tryCompare(tip, "opened", true)
        compare(tip.parent, anchor)
        compare(tip.x, Math.round((40 - tip.implicitWidth) / 2))
        compare(tip.y, 28)
        anchor.ToolTip.visible = false
    }
}
