import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

// The tag filter: its caption, the popover's list (checked tags first), the
// search, what each check reports, and how the popover opens and closes.
TestCase {
    id: testCase
    name: "HighlightTagsFilter"
    width: 700
    height: 700
    visible: true
    when: windowShown

    Component {
        id: filterComponent
        Item {
            property alias filter: filter
            // Whether each choice is written back, as the highlights panel does.
            property bool writesBack: true
            anchors.fill: parent
            HighlightTagsFilter {
                id: filter
                x: 20
                y: 20
                onChosen: selected => {
                    if (parent.writesBack)
                        filter.selected = selected
                }
            }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function make(tags, selected, writesBack) {
        const host = createTemporaryObject(filterComponent, testCase)
        verify(host)
        host.writesBack = writesBack !== false
        host.filter.tags = tags
        host.filter.selected = selected || []
        const spy = createTemporaryObject(spyComponent, testCase, { target: host.filter, signalName: "chosen" })
        return { host: host, filter: host.filter, spy: spy }
    }

    function open(t) {
        mouseClick(t.filter)
        tryCompare(t.filter.popover, "opened", true)
    }

    // The options as the popover lists them, each "name" or "name*" when checked.
    function listed(t) {
        const panel = t.filter.panel
        return (panel.options || []).map(o => o.key + ((panel.selected || []).includes(o.key) ? "*" : ""))
    }

    function check(t, tag) {
        const row = findChild(t.filter.panel.list, "option:" + tag)
        verify(row, "row of " + tag)
        mouseClick(row)
    }

    function test_emptyCaptionAndList() {
        const t = make([], [])
        compare(t.filter.text, "Tags: ")
        compare(t.filter.Accessible.name, "Filter by tag")
        compare(t.filter.Accessible.description, "")
        compare(t.filter.Accessible.role, Accessible.ComboBox)
        compare(t.filter.implicitWidth, Theme.size.tagsFilter)
        compare(t.filter.implicitHeight, Theme.size.controlSmall)
        open(t)
        compare(listed(t), [])
        compare(t.filter.popover.y, t.filter.height + Theme.spacing.xs)
        compare(t.filter.popover.width, Theme.size.tagsPopover)
        compare(t.filter.popover.height, t.filter.panel.implicitHeight + 2 * Theme.spacing.l)
        verify(findChild(t.filter.panel, "optionsSearch").activeFocus)
        compare(findChild(t.filter.panel, "optionsSearch").Accessible.name, "Search tags")
        compare(t.spy.count, 0)
    }

    function test_checkingOrdersAndReports() {
        const t = make(["a", "b", "c"], [])
        open(t)
        compare(listed(t), ["a", "b", "c"])
        check(t, "b")
        compare(t.spy.count, 1)
        compare(t.spy.signalArguments[0][0], ["b"])
        compare(listed(t), ["b*", "a", "c"])
        check(t, "a")
        compare(t.spy.count, 2)
        compare(t.spy.signalArguments[1][0], ["b", "a"])
        compare(t.filter.text, "Tags: b, a")
        compare(t.filter.Accessible.description, "b, a")
        compare(listed(t), ["a*", "b*", "c"])
        // Each row tells a screen reader it can be chosen, and whether it is.
        const rowA = findChild(t.filter.panel.list, "option:a")
        const rowC = findChild(t.filter.panel.list, "option:c")
        verify(rowA.checkable && rowA.checked)
        verify(rowC.checkable && !rowC.checked)
        verify(t.filter.popover.opened)
        // A new list each time, never the one held in selected.
        verify(t.spy.signalArguments[1][0] !== t.filter.panel.selected)
        check(t, "b")
        check(t, "a")
        compare(t.spy.count, 4)
        compare(t.spy.signalArguments[3][0], [])
        compare(t.filter.text, "Tags: ")
    }

    function test_chosenTagMissingFromTags() {
        const t = make(["a", "b"], ["gone", "b"])
        open(t)
        compare(t.spy.count, 0)
        compare(listed(t), ["b*", "gone*", "a"])
        compare(t.filter.text, "Tags: gone, b")
        check(t, "gone")
        compare(t.spy.signalArguments[0][0], ["b"])
        compare(listed(t), ["b*", "a"])
    }

    function test_search_data() {
        return [
            { tag: "blanks around, any case", tags: ["Red", "Core", "Reading", "Ideas"], search: "  RE ",
              listed: ["Red", "Core", "Reading"] },
            { tag: "nothing matches", tags: ["Red", "Core"], search: "zz", listed: [] },
            { tag: "two cases of one word", tags: ["Work", "work", "play"], search: "work", listed: ["Work", "work"] }
        ]
    }
    function test_search(data) {
        const t = make(data.tags, [])
        open(t)
        const field = findChild(t.filter.panel, "optionsSearch")
        field.text = data.search
        tryCompare(t.filter.panel, "filter", data.search)
        compare(listed(t), data.listed)
        compare(t.spy.count, 0)
        // Opened again: the search is emptied and every tag is back.
        t.filter.popover.close()
        tryCompare(t.filter.popover, "visible", false)
        open(t)
        compare(field.text, "")
        compare(t.filter.panel.filter, "")
        compare(listed(t), data.tags)
        compare(t.spy.count, 0)
    }

    function test_caseCountsWhenChecking() {
        const t = make(["Work", "work"], [])
        open(t)
        check(t, "work")
        compare(t.spy.signalArguments[0][0], ["work"])
        compare(listed(t), ["work*", "Work"])
    }

    function test_searchHidesButKeepsChoice() {
        const t = make(["alpha", "beta"], ["alpha"])
        open(t)
        findChild(t.filter.panel, "optionsSearch").text = "bet"
        tryCompare(t.filter.panel, "filter", "bet")
        compare(listed(t), ["beta"])
        check(t, "beta")
        compare(t.spy.signalArguments[0][0], ["alpha", "beta"])
    }

    function test_withoutWritingBack() {
        const t = make(["a", "b"], [], false)
        open(t)
        check(t, "a")
        check(t, "a")
        compare(t.spy.count, 1)
        compare(t.spy.signalArguments[0][0], ["a"])
        compare(t.filter.selected, [])
    }

    function test_closing_data() {
        return [
            { tag: "button again", how: "button", closes: true },
            { tag: "escape", how: "escape", closes: true },
            { tag: "press outside", how: "outside", closes: true },
            { tag: "press in the padding", how: "padding", closes: false },
            { tag: "press on the search field", how: "field", closes: false }
        ]
    }
    function test_closing(data) {
        const t = make(["a", "b"], ["a"])
        open(t)
        const popover = t.filter.popover
        if (data.how === "button")
            mouseClick(t.filter)
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "outside")
            mouseClick(testCase, testCase.width - 5, testCase.height - 5)
        else if (data.how === "padding")
            mouseClick(popover.contentItem.parent, 3, 3)
        else
            mouseClick(findChild(t.filter.panel, "optionsSearch"))
        if (data.closes)
            tryCompare(popover, "visible", false)
        else {
            wait(50)
            verify(popover.opened)
        }
        compare(t.spy.count, 0)
        compare(t.filter.selected, ["a"])
    }

    function test_longCaptionElides() {
        const many = ["first long tag name", "second long tag name", "third long tag name"]
        const t = make(many, many)
        const caption = findChild(t.filter, "tagsFilterCaption")
        compare(caption.elide, Text.ElideRight)
        verify(caption.truncated)
        compare(t.filter.Accessible.name, "Filter by tag")
        compare(t.filter.Accessible.description, many.join(", "))
    }

    function test_keyboard() {
        const t = make(["a"], [])
        const ring = findChild(t.filter, "tagsFilterFocusRing")
        mouseClick(t.filter)
        verify(!t.filter.activeFocus)
        verify(!ring.visible)
        tryCompare(t.filter.popover, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(t.filter.popover, "visible", false)
        t.filter.forceActiveFocus(Qt.TabFocusReason)
        verify(ring.visible)
        keyClick(Qt.Key_Space)
        tryCompare(t.filter.popover, "opened", true)
        verify(findChild(t.filter.panel, "optionsSearch").activeFocus)
    }
}
