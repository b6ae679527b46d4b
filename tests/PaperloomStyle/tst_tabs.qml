import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Tabs"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: barComponent
        TabBar {
            width: 300
            Repeater {
                model: 12
                TabButton { required property int index; text: "Tab " + index }
            }
        }
    }
    Component { id: tabComponent; TabButton { text: "Books" } }

    function test_tabSize() {
        const tab = createTemporaryObject(tabComponent, testCase)
        compare(tab.padding, 12)
        compare(tab.implicitWidth, tab.contentItem.implicitWidth + 24)
        compare(tab.width, tab.implicitWidth)
        compare(tab.font.pixelSize, 18)
        compare(tab.font.bold, true)
        compare(tab.font.family, "Quicksand")
        const iconOnly = createTemporaryObject(tabComponent, testCase,
                                               { text: "", "icon.source": "qrc:/qt/qml/PaperloomStyle/resources/icons/toc.svg" })
        compare(iconOnly.implicitWidth, 44)
        compare(iconOnly.implicitHeight, 44)
    }

    function test_tabColours_data() {
        return [
            { tag: "plain", checked: false, enabled: true, text: Theme.secondary, textAlpha: 1, iconAlpha: 0.2 },
            { tag: "current", checked: true, enabled: true, text: Theme.primary, textAlpha: 1, iconAlpha: 1 },
            { tag: "disabled current", checked: true, enabled: false, text: Theme.secondary, textAlpha: 0.2, iconAlpha: 1 },
        ]
    }

    function test_tabColours(data) {
        const tab = createTemporaryObject(tabComponent, testCase, { checked: data.checked, enabled: data.enabled })
        const c = tab.contentItem.color
        verify(Qt.colorEqual(Qt.alpha(c, 1), data.text))
        fuzzyCompare(c.a, data.textAlpha, 0.01)
        fuzzyCompare(tab.icon.color.a, data.iconAlpha, 0.01)
    }

    // Tabs keep their natural widths and scroll; the current one is brought
    // 48 px clear of either edge, as far as the row allows.
    function test_scrollsWithinHighlightRange() {
        const bar = createTemporaryObject(barComponent, testCase)
        const list = bar.contentItem
        const first = bar.itemAt(0)
        compare(first.width, first.implicitWidth)
        verify(list.contentWidth > bar.width)
        compare(list.preferredHighlightBegin, 48)
        compare(list.preferredHighlightEnd, 300 - 48)
        bar.currentIndex = 11
        // Scrolled to the row's end: the last tab ends at the bar's edge.
        const last = bar.itemAt(11)
        tryVerify(() => Math.abs(last.x + last.width - list.contentX - list.width) < 0.5)
        // Left of the range: pulled back until its left edge is 48 px in.
        bar.currentIndex = 6
        const six = bar.itemAt(6)
        tryVerify(() => Math.abs(six.x - list.contentX - 48) < 0.5)
        // Right of the range: until its right edge is 48 px before the end.
        bar.currentIndex = 9
        const nine = bar.itemAt(9)
        tryVerify(() => Math.abs(nine.x + nine.width - list.contentX - (300 - 48)) < 0.5)
        // Inside the range: the row stays (but for the last pixel of the
        // move that brought the previous tab in).
        const settled = list.contentX
        bar.currentIndex = 8
        wait(200)
        fuzzyCompare(list.contentX, settled, 2)
        bar.currentIndex = 0
        tryVerify(() => Math.abs(first.x - list.contentX) < 0.5)
    }

    function test_rowThatFits() {
        const bar = createTemporaryObject(barComponent, testCase, { width: 2000 })
        const list = bar.contentItem
        verify(list.contentWidth < 2000)
        // Each tab at its own width, packed to the left.
        compare(bar.itemAt(0).width, bar.itemAt(0).implicitWidth)
        compare(bar.itemAt(1).x, bar.itemAt(0).width + bar.spacing)
        bar.currentIndex = 11
        wait(100)
        compare(list.contentX, list.originX)
    }

    function test_underline() {
        const bar = createTemporaryObject(barComponent, testCase)
        const list = bar.contentItem
        tryVerify(() => list.highlightItem !== null)
        const line = list.highlightItem.children[0]
        compare(line.height, 2)
        verify(Qt.colorEqual(line.color, Theme.primary))
        compare(line.y, list.highlightItem.height - 2)
        bar.position = TabBar.Footer
        compare(line.y, 0)
        tryCompare(list.highlightItem, "width", bar.itemAt(0).width)
        bar.currentIndex = 3
        tryCompare(list.highlightItem, "x", bar.itemAt(3).x)
        tryCompare(list.highlightItem, "width", bar.itemAt(3).width)
        // Without a highlight the list's own marker is an empty item.
        bar.highlight = null
        verify(!list.highlightItem || list.highlightItem.children.length === 0)
    }
}
