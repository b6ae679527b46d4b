import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "ModalTabs"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component { id: tabsComponent; ModalTabs { y: 20; width: 300 } }

    function tabOf(tabs, name) { return findChild(tabs, "tab:" + name) }
    function dotOf(tabs, name) { return findChild(tabOf(tabs, name), "tabDot") }

    function test_current_data() {
        return [
            { tag: "first", index: 0, current: ["General"] },
            { tag: "last", index: 2, current: ["Series"] },
            { tag: "past the end", index: 3, current: [] },
            { tag: "negative", index: -1, current: [] },
        ]
    }

    function test_current(data) {
        const names = ["General", "Shelves", "Series"]
        const tabs = createTemporaryObject(tabsComponent, testCase, { names: names, currentIndex: data.index })
        for (const name of names) {
            const tab = tabOf(tabs, name)
            const isCurrent = data.current.indexOf(name) >= 0
            compare(tab.current, isCurrent, name)
            compare(tab.Accessible.selected, isCurrent, name)
            compare(tab.Accessible.role, Accessible.PageTab)
            compare(tab.Accessible.name, name)
            const label = tab.contentItem.children[0]
            verify(Qt.colorEqual(label.color, isCurrent ? Theme.color.text : Theme.color.textMutedReadable), name)
        }
        const cursor = findChild(tabs, "tabCursor")
        compare(cursor.width, 100)
        // Unclamped: the bar stands where the index says.
        tryCompare(cursor, "x", data.index * 100)
    }

    function test_geometry() {
        const tabs = createTemporaryObject(tabsComponent, testCase, { names: ["Categories", "Authors", "Tags"] })
        const first = tabOf(tabs, "Categories")
        const second = tabOf(tabs, "Authors")
        tryCompare(first, "width", 100)
        compare(second.x, 100)
        compare(first.height, 25)
        compare(tabs.implicitHeight, 25)
        const cursor = findChild(tabs, "tabCursor")
        compare(cursor.height, 3)
        compare(cursor.y, 24)
        // A long name spills over; the tabs keep their shares.
        tabs.names = ["A name far wider than a third of the row", "B", "C"]
        tryCompare(tabOf(tabs, "B"), "width", 100)
        const one = createTemporaryObject(tabsComponent, testCase, { names: ["Only"] })
        tryCompare(tabOf(one, "Only"), "width", 300)
        compare(findChild(one, "tabCursor").width, 300)
        const none = createTemporaryObject(tabsComponent, testCase, { names: [] })
        compare(none.implicitHeight, 0)
        compare(findChild(none, "tabCursor").width, 0)
    }

    function test_dots_data() {
        return [
            { tag: "empty", notified: [], dots: [false, false, false] },
            { tag: "shorter", notified: [true], dots: [true, false, false] },
            { tag: "truthy values", notified: [1, "x", {}], dots: [true, true, true] },
            { tag: "falsy values", notified: [false, 0, ""], dots: [false, false, false] },
            { tag: "null and undefined", notified: [null, undefined, true], dots: [false, false, true] },
        ]
    }

    function test_dots(data) {
        const names = ["Categories", "Authors", "Tags"]
        const tabs = createTemporaryObject(tabsComponent, testCase, { names: names })
        tabs.notified = data.notified
        for (let i = 0; i < names.length; ++i)
            compare(dotOf(tabs, names[i]).visible, data.dots[i], names[i])
        const dot = dotOf(tabs, "Categories")
        const label = tabOf(tabs, "Categories").contentItem.children[0]
        compare(dot.width, 7)
        compare(dot.height, 7)
        compare(dot.radius, 3.5)
        compare(dot.border.width, 1.5)
        compare(dot.x, label.x + label.width)
        compare(dot.y, -4)
        verify(Qt.colorEqual(dot.color, Theme.color.danger))
        verify(Qt.colorEqual(dot.border.color, Theme.color.surface))
    }

    function test_clicks() {
        const tabs = createTemporaryObject(tabsComponent, testCase, { names: ["General", "Shelves", "Series"] })
        const spy = createTemporaryObject(spyComponent, testCase, { target: tabs, signalName: "currentIndexChanged" })
        mouseClick(tabOf(tabs, "Series"))
        compare(tabs.currentIndex, 2)
        compare(spy.count, 1)
        // A click gives no focus; the current tab again changes nothing.
        verify(!tabOf(tabs, "Series").activeFocus)
        mouseClick(tabOf(tabs, "Series"))
        compare(spy.count, 1)
        // Keeps its index over new names and dots.
        tabs.names = ["A", "B", "C", "D"]
        tabs.notified = [true]
        compare(tabs.currentIndex, 2)
        compare(tabOf(tabs, "C").current, true)
    }

    function test_keyboard() {
        const tabs = createTemporaryObject(tabsComponent, testCase, { names: ["General", "Shelves"] })
        const second = tabOf(tabs, "Shelves")
        compare(second.focusPolicy, Qt.TabFocus)
        second.forceActiveFocus(Qt.TabFocusReason)
        verify(second.visualFocus)
        verify(second.contentItem.children[0].font.underline)
        keyClick(Qt.Key_Space)
        compare(tabs.currentIndex, 1)
    }

    Component { id: spyComponent; SignalSpy {} }
}
