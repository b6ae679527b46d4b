import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "PopupBubble"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Item {
        id: owner
        x: 100
        y: 200
        width: 101
        height: 30
    }

    Component {
        id: bubbleComponent
        PopupBubble { text: "Saved" }
    }

    // Where it lies is settled while it shows.
    function test_geometry() {
        const bubble = createTemporaryObject(bubbleComponent, owner)
        bubble.open()
        tryCompare(bubble, "opened", true, 2000)
        compare(bubble.leftPadding, 16)
        compare(bubble.topPadding, 8)
        compare(bubble.implicitWidth, bubble.contentItem.implicitWidth + 32)
        compare(bubble.implicitHeight, bubble.contentItem.implicitHeight + 16)
        compare(bubble.x, (101 - bubble.implicitWidth) / 2)
        compare(bubble.y, -bubble.implicitHeight - 24)
        bubble.padding = 10
        compare(bubble.topPadding, 10)
        compare(bubble.leftPadding, 18)
        compare(bubble.margins, 12)
        // A wider owner: still centred.
        owner.width = 300
        compare(bubble.x, (300 - bubble.implicitWidth) / 2)
        owner.width = 101
    }

    function test_emptyText() {
        const bubble = createTemporaryObject(bubbleComponent, owner, { text: "" })
        compare(bubble.implicitWidth, 32)
        compare(bubble.implicitHeight, bubble.contentItem.implicitHeight + 16)
    }

    function test_colours() {
        const bubble = createTemporaryObject(bubbleComponent, owner)
        compare(bubble.background.color, Theme.primary)
        compare(bubble.background.radius, 6)
        compare(bubble.background.opacity, 0.9)
        compare(bubble.contentItem.color, Theme.buttonTextColor)
        compare(bubble.contentItem.Accessible.name, "Saved")
    }

    function test_fades() {
        const bubble = createTemporaryObject(bubbleComponent, owner)
        bubble.open()
        verify(bubble.visible)
        tryCompare(bubble, "opened", true, 2000)
        compare(bubble.opacity, 1)
        bubble.close()
        // Still shown while it fades out.
        verify(bubble.visible)
        tryCompare(bubble, "visible", false, 2000)
    }
}
