import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "Tabs"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: barComponent
        Column {
            property alias bar: bar
            Rectangle { width: 10; height: 10; activeFocusOnTab: true }
            Tabs {
                id: bar
                width: 300
                Tab { text: "Local" }
                Tab { text: "Advanced" }
            }
        }
    }
    Component { id: tabComponent; Tab { text: "Contents" } }
    Component { id: emptyBarComponent; Tabs {} }

    function glow(bar) {
        return findChild(bar, "tabFocusGlow")
    }
    function hoverLine(tab) {
        return tab.background.children[1]
    }

    function test_tabSize() {
        const tab = createTemporaryObject(tabComponent, testCase)
        compare(tab.bottomPadding, 8)
        compare(tab.topPadding, 0)
        compare(tab.leftPadding, 0)
        compare(tab.implicitHeight, 25)
        compare(tab.implicitWidth, tab.contentItem.implicitWidth)
        compare(tab.focusPolicy, Qt.TabFocus)
        compare(tab.Accessible.role, Accessible.PageTab)
        compare(tab.Accessible.name, "Contents")
        // The lines: tab line from h to h + 1, hover line from h - 1 to h + 2.
        const h = tab.height
        const line = tab.background.children[0]
        compare(line.y, h)
        compare(line.height, 1)
        compare(hoverLine(tab).y, h - 1)
        compare(hoverLine(tab).height, 3)
    }

    function test_colours() {
        const c = createTemporaryObject(barComponent, testCase)
        const bar = c.bar
        compare(bar.currentIndex, 0)
        compare(bar.itemAt(0).contentItem.color, Theme.color.text)
        // A tab not chosen is still read: the readable muted text.
        compare(String(bar.itemAt(1).contentItem.color), String(Theme.color.textMutedReadable))
        mouseClick(bar.itemAt(1))
        compare(bar.currentIndex, 1)
        compare(bar.itemAt(1).contentItem.color, Theme.color.text)
        // A click gives no focus.
        verify(!bar.itemAt(1).activeFocus)
    }

    function test_evenSplit() {
        const c = createTemporaryObject(barComponent, testCase)
        compare(c.bar.itemAt(0).width, 150)
        compare(c.bar.itemAt(1).width, 150)
    }

    // The glow shows only while the current tab itself has keyboard focus.
    function test_focusGlow() {
        const c = createTemporaryObject(barComponent, testCase)
        const bar = c.bar
        tryVerify(() => glow(bar) !== null)
        verify(!glow(bar).visible)
        c.children[0].forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(bar.itemAt(0).visualFocus)
        verify(glow(bar).visible)
        verify(hoverLine(bar.itemAt(0)).visible)
        keyClick(Qt.Key_Tab)
        // Focus on the tab that is not current: its hover line, no glow.
        verify(bar.itemAt(1).visualFocus)
        verify(!glow(bar).visible)
        verify(hoverLine(bar.itemAt(1)).visible)
        // Activated with Space, it becomes current and the glow returns.
        keyClick(Qt.Key_Space)
        compare(bar.currentIndex, 1)
        verify(glow(bar).visible)
        c.children[0].forceActiveFocus()
        verify(!glow(bar).visible)
    }

    // A ring round the focused tab, current or not, and only for the keyboard;
    // also on a tab that draws no lines of its own.
    function test_focusRing_data() {
        return [ { tag: "underlined", underlined: true }, { tag: "plain", underlined: false } ]
    }

    function test_focusRing(data) {
        const c = createTemporaryObject(barComponent, testCase)
        const bar = c.bar
        for (let i = 0; i < bar.count; ++i)
            bar.itemAt(i).underlined = data.underlined
        const first = findChild(bar.itemAt(0), "tabFocusRing")
        const second = findChild(bar.itemAt(1), "tabFocusRing")
        verify(first && second)
        verify(!first.visible)
        c.children[0].forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(first.visible)
        verify(Qt.colorEqual(first.border.color, bar.ThemeScope.color.focusRing))
        compare(first.border.width, Theme.size.focusRing)
        keyClick(Qt.Key_Tab)
        verify(!first.visible)
        verify(second.visible)
        bar.itemAt(0).forceActiveFocus(Qt.MouseFocusReason)
        verify(!first.visible)
    }

    function test_glowGeometry() {
        const c = createTemporaryObject(barComponent, testCase)
        const bar = c.bar
        tryVerify(() => glow(bar) !== null)
        const highlight = glow(bar).parent
        const h = highlight.height
        compare(h, 25)
        const cursor = findChild(bar, "tabCursor")
        compare(cursor.y, h - 1)
        compare(cursor.height, 3)
        compare(glow(bar).height, 10)
        compare(glow(bar).y, h - 9)
        compare(cursor.color, Theme.color.accent)
    }

    function test_noCurrentTab() {
        const c = createTemporaryObject(barComponent, testCase)
        const bar = c.bar
        tryVerify(() => findChild(bar, "tabCursor") !== null)
        bar.currentIndex = -1
        const cursor = findChild(bar, "tabCursor")
        verify(cursor === null || !cursor.visible || !cursor.parent.visible)
        c.children[0].forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(bar.itemAt(0).visualFocus)
        const g = glow(bar)
        verify(g === null || !g.visible || !g.parent.visible)
    }

    function test_underlinedOff() {
        const tab = createTemporaryObject(tabComponent, testCase, { underlined: false })
        verify(!tab.background.visible)
    }

    function test_emptyBar() {
        const bar = createTemporaryObject(emptyBarComponent, testCase)
        compare(bar.implicitWidth, 0)
        compare(bar.implicitHeight, 0)
        const g = glow(bar)
        verify(g === null || !g.visible)
    }
}
