import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "NavPills"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component { id: pillsComponent; NavPills { y: 40; height: 48 } }
    Component { id: spyComponent; SignalSpy {} }

    function pillsOf(row) {
        const pills = []
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].objectName.startsWith("navPill:"))
                pills.push(row.children[i])
        }
        return pills
    }

    // The locale is pinned to en_US by the test host.
    function test_counts_data() {
        return [
            { tag: "count shown", count: 12, current: "my", shown: true, text: "12", name: "My Libraries 12", right: 4 },
            { tag: "zero shown", count: 0, current: "my", shown: true, text: "0", name: "My Libraries 0", right: 4 },
            { tag: "grouped", count: 1234567, current: "my", shown: true, text: "1,234,567", name: "My Libraries 1234567", right: 4 },
            { tag: "unknown", count: -1, current: "my", shown: false, text: "", name: "My Libraries", right: 16 },
            { tag: "null", count: null, current: "my", shown: false, text: "", name: "My Libraries", right: 16 },
            { tag: "absent", count: undefined, current: "my", shown: false, text: "", name: "My Libraries", right: 16 },
            { tag: "not current", count: 12, current: "browse", shown: false, text: "", name: "My Libraries", right: 16 },
            { tag: "no current", count: 12, current: "", shown: false, text: "", name: "My Libraries", right: 16 },
        ]
    }

    function test_counts(data) {
        const mine = { value: "my", text: "My Libraries" }
        if (data.count !== undefined)
            mine.count = data.count
        const row = createTemporaryObject(pillsComponent, testCase, {
            items: [mine, { value: "browse", text: "Browse Libraries", count: 40 }],
            currentValue: data.current
        })
        const pill = findChild(row, "navPill:my")
        const count = findChild(pill, "navPillCount")
        compare(pill.counted, data.shown)
        compare(count.visible, data.shown)
        compare(count.text, data.text)
        compare(pill.Accessible.name, data.name)
        compare(pill.Accessible.role, Accessible.PageTab)
        compare(pill.Accessible.selected, data.current === "my")
        compare(pill.rightPadding, data.right)
        compare(pill.leftPadding, 16)
        compare(pill.height, 32)
        const label = pill.contentItem.children[0]
        if (data.shown) {
            compare(pill.width, 16 + label.width + 8 + count.width + 4)
            fuzzyCompare(count.width, count.contentWidth + 18, 1)
            compare(count.height, 24)
            compare(count.mapToItem(pill, 0, 0).y, 4)
        } else {
            compare(pill.width, 16 + label.width + 16)
        }
        const current = data.current === "my"
        verify(Qt.colorEqual(pill.background.color, current ? Theme.color.surface : "transparent"))
        verify(Qt.colorEqual(label.color, current ? Theme.color.accent : Theme.color.text))
    }

    function test_rowGeometry() {
        const row = createTemporaryObject(pillsComponent, testCase, {
            items: [{ value: "my", text: "My Libraries", count: 3 }, { value: "browse", text: "Browse Libraries" }],
            currentValue: "browse"
        })
        const pills = pillsOf(row)
        compare(pills.length, 2)
        compare(pills[1].x, pills[0].width + 16)
        compare(row.implicitWidth, pills[0].width + 16 + pills[1].width)
        compare(row.implicitHeight, 32)
        // Centred in a taller row.
        compare(pills[0].y, 8)
        const empty = createTemporaryObject(pillsComponent, testCase, { items: [] })
        compare(empty.implicitWidth, 0)
        compare(empty.implicitHeight, 0)
    }

    function test_activated() {
        const row = createTemporaryObject(pillsComponent, testCase, {
            items: [{ value: "my", text: "My Libraries" }, { value: "browse", text: "Browse Libraries" },
                    { value: 7, text: "Seven" }],
            currentValue: "my"
        })
        const spy = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "activated" })
        mouseClick(findChild(row, "navPill:browse"))
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "browse")
        // The caller decides what is current.
        compare(row.currentValue, "my")
        mouseClick(findChild(row, "navPill:my"))
        compare(spy.signalArguments[1][0], "my")
        // A number never equals the string; it is handed on as a string.
        row.currentValue = "7"
        compare(findChild(row, "navPill:7").current, false)
        mouseClick(findChild(row, "navPill:7"))
        compare(spy.signalArguments[2][0], "7")
        compare(typeof spy.signalArguments[2][0], "string")
    }

    function test_duplicatesAreBothCurrent() {
        const row = createTemporaryObject(pillsComponent, testCase, {
            items: [{ value: "a", text: "One", count: 1 }, { value: "a", text: "Two", count: -1 }],
            currentValue: "a"
        })
        const pills = pillsOf(row)
        compare(pills[0].current, true)
        compare(pills[1].current, true)
        compare(pills[0].counted, true)
        compare(pills[1].counted, false)
    }

    function test_keyboardFocusRing() {
        const row = createTemporaryObject(pillsComponent, testCase, {
            items: [{ value: "my", text: "My Libraries" }], currentValue: "my"
        })
        const pill = findChild(row, "navPill:my")
        const spy = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "activated" })
        mouseClick(pill)
        verify(!pill.activeFocus)
        compare(pill.background.border.width, 0)
        pill.forceActiveFocus(Qt.TabFocusReason)
        compare(pill.background.border.width, 4)
        verify(Qt.colorEqual(pill.background.border.color, Theme.color.focusRing))
        keyClick(Qt.Key_Space)
        compare(spy.count, 2)
    }
}
