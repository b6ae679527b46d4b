import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "TextTag"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component {
        id: tagComponent
        TextTag { text: "fantasy" }
    }
    Component {
        id: pairComponent
        Row {
            property alias tag: tag
            Rectangle { width: 10; height: 10; activeFocusOnTab: true }
            TextTag { id: tag; text: "fantasy" }
        }
    }
    SignalSpy { id: clickSpy; signalName: "clicked" }
    SignalSpy { id: removeSpy; signalName: "removed" }

    function label(tag) {
        return tag.children[0]
    }

    function test_geometry_data() {
        return [
            { tag: "plain", removable: false, padding: 12, removeWidth: 0 },
            { tag: "removable", removable: true, padding: 12, removeWidth: 19 },
            { tag: "removable, padding 14", removable: true, padding: 14, removeWidth: 19 },
            { tag: "padding 14", removable: false, padding: 14, removeWidth: 0 },
        ]
    }
    function test_geometry(data) {
        const tag = createTemporaryObject(tagComponent, testCase,
                                          { removable: data.removable, horizontalPadding: data.padding })
        const t = label(tag).implicitWidth
        compare(tag._removeWidth, data.removeWidth)
        compare(tag.implicitWidth, t + 2 * data.padding + data.removeWidth)
        compare(tag.implicitHeight, 24)
        compare(label(tag).x, data.padding)
        compare(label(tag).height, 24)

        // Made wider: the text keeps to the start, the cross to the end.
        tag.width = 200
        const W = 200, p = data.padding
        compare(label(tag).width, W - 2 * p - data.removeWidth)
        const button = findChild(tag, "tagRemoveButton")
        compare(button.visible, data.removable)
        if (data.removable) {
            compare(button.x, W - p - 15)
            compare(button.width, 23)
            compare(button.height, 24)
            const cross = button.contentItem.children[0]
            compare(button.x + cross.x, W - p - 7)
            compare(cross.width, 7)
        }
    }

    function test_emptyText() {
        const tag = createTemporaryObject(tagComponent, testCase, { text: "" })
        compare(tag.implicitWidth, 24)
        tag.removable = true
        compare(tag.implicitWidth, 43)
        compare(tag.Accessible.name, "")
        compare(findChild(tag, "tagRemoveButton").Accessible.name, "Remove ")
    }

    function test_colours() {
        const tag = createTemporaryObject(tagComponent, testCase, { textColor: Theme.tagColor("fantasy") })
        compare(tag.textColor, Theme.color.tags[0])
        verify(Qt.colorEqual(tag.color, Qt.alpha(Theme.color.tags[0], 0.1)))
        compare(label(tag).color, tag.textColor)
        const plain = createTemporaryObject(tagComponent, testCase)
        compare(plain.textColor, Theme.color.textMuted)
        compare(plain.radius, 100)
    }

    function test_accessibility_data() {
        return [
            { tag: "static", clickable: false, role: Accessible.StaticText, emits: 0 },
            { tag: "clickable", clickable: true, role: Accessible.Button, emits: 1 },
        ]
    }
    function test_accessibility(data) {
        const tag = createTemporaryObject(tagComponent, testCase, { clickable: data.clickable })
        compare(tag.Accessible.role, data.role)
        compare(tag.Accessible.name, "fantasy")
        compare(tag.activeFocusOnTab, data.clickable)
        clickSpy.clear()
        clickSpy.target = tag
        mouseClick(tag)
        compare(clickSpy.count, data.emits)
        // A tap gives no focus.
        verify(!tag.activeFocus)
    }

    function test_keys_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, clicked: 1 },
            { tag: "Enter", key: Qt.Key_Enter, clicked: 1 },
            { tag: "Space", key: Qt.Key_Space, clicked: 1 },
            { tag: "letter", key: Qt.Key_A, clicked: 0 },
        ]
    }
    function test_keys(data) {
        const pair = createTemporaryObject(pairComponent, testCase)
        const tag = pair.tag
        tag.clickable = true
        pair.children[0].forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(tag.activeFocus)
        verify(label(tag).font.underline)
        clickSpy.clear()
        clickSpy.target = tag
        keyClick(data.key)
        compare(clickSpy.count, data.clicked)
        // Kept when it stops being clickable; the keys still click.
        tag.clickable = false
        verify(tag.activeFocus)
        keyClick(data.key)
        compare(clickSpy.count, 2 * data.clicked)
    }

    function test_removeButtonKeys() {
        const pair = createTemporaryObject(pairComponent, testCase)
        const tag = pair.tag
        tag.removable = true
        const button = findChild(tag, "tagRemoveButton")
        clickSpy.clear()
        clickSpy.target = tag
        removeSpy.clear()
        removeSpy.target = tag
        // Not clickable: Tab goes past the tag to its remove button.
        pair.children[0].forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(button.activeFocus)
        verify(!label(tag).font.underline)
        // Return presses the focused remove button, as Space does; the tag
        // around it is not clicked.
        keyClick(Qt.Key_Return)
        compare(clickSpy.count, 0)
        compare(removeSpy.count, 1)
        keyClick(Qt.Key_Space)
        compare(removeSpy.count, 2)
        compare(clickSpy.count, 0)
        mouseClick(button)
        compare(removeSpy.count, 3)
        compare(clickSpy.count, 0)
    }

    function test_removableKeepsWidth() {
        const tag = createTemporaryObject(tagComponent, testCase, { width: 120 })
        const before = label(tag).width
        tag.removable = true
        compare(tag.width, 120)
        compare(label(tag).width, before - 19)
    }
}
