import QtQuick
import QtTest
import Controls

// The search bar: searches only on Return, Enter and the magnifier, with the
// text as typed, and keeps those keys from the items that hold it.
TestCase {
    id: testCase
    name: "BookshelfSearch"
    width: 600
    height: 200
    visible: true
    when: windowShown

    Component {
        id: holderComponent
        FocusScope {
            id: holder
            property alias bar: bar
            property int keysSeen: 0
            width: 400
            height: 100
            Keys.onPressed: event => { holder.keysSeen++ }
            BookshelfSearch { id: bar }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function make() {
        const holder = createTemporaryObject(holderComponent, testCase)
        return holder
    }
    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_returnAndEnter_data() {
        return [
            { tag: "return", key: Qt.Key_Return, text: "  dune  " },
            { tag: "enter", key: Qt.Key_Enter, text: "dune" },
            { tag: "empty", key: Qt.Key_Return, text: "" }
        ]
    }
    function test_returnAndEnter(data) {
        const holder = make()
        const bar = holder.bar
        const searched = spy(bar, "searchRequested")
        const field = findChild(bar, "bookshelfSearchField")
        bar.text = data.text
        compare(searched.count, 0)   // the holder's text asks for nothing
        field.forceActiveFocus()
        keyClick(data.key)
        compare(searched.count, 1)
        compare(searched.signalArguments[0][0], data.text)
        compare(holder.keysSeen, 0)
    }

    function test_typingAsksNothing() {
        const bar = make().bar
        const searched = spy(bar, "searchRequested")
        findChild(bar, "bookshelfSearchField").forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        wait(50)
        compare(bar.text, "ab")
        compare(searched.count, 0)
    }

    function test_buttons() {
        const bar = make().bar
        const searched = spy(bar, "searchRequested")
        const filters = spy(bar, "filtersRequested")
        const smart = spy(bar, "smartQueryRequested")
        const field = findChild(bar, "bookshelfSearchField")
        bar.text = " x "
        field.forceActiveFocus()
        mouseClick(bar, 5 + 16, bar.height / 2)   // the magnifier
        compare(searched.count, 1)
        compare(searched.signalArguments[0][0], " x ")
        verify(field.activeFocus)                    // it takes no focus
        const smartButton = findChild(bar, "smartQueryButton")
        mouseClick(smartButton)
        compare(smart.count, 1)
        verify(field.activeFocus)
        mouseClick(findChild(bar, "filtersButton"))
        compare(filters.count, 1)
    }

    function test_dotsAndNames() {
        const bar = make().bar
        const filtersDot = findChild(bar, "filtersDot")
        const smartDot = findChild(bar, "smartQueryDot")
        const filtersButton = findChild(bar, "filtersButton")
        const smartButton = findChild(bar, "smartQueryButton")
        verify(!filtersDot.visible)
        compare(filtersButton.Accessible.name, "Filters")
        bar.filtered = true
        verify(filtersDot.visible)
        compare(filtersDot.width, 7)
        compare(filtersButton.Accessible.name, "Filters, some set")
        bar.smartQueryActive = true
        verify(smartDot.visible)
        compare(smartButton.Accessible.name, "Smart Query, one set")
        const field = findChild(bar, "bookshelfSearchField")
        const before = field.width
        bar.filtersShown = false
        verify(!filtersButton.visible)
        verify(!filtersDot.visible)
        tryCompare(field, "width", before + 38)
    }

    function test_accessibleName_data() {
        return [
            { tag: "default", placeholder: undefined, name: "Find a book" },
            { tag: "review", placeholder: "Find a review...", name: "Find a review" },
            { tag: "no stops", placeholder: "Find a book", name: "Find a book" },
            { tag: "only stops", placeholder: "...", name: "" },
            { tag: "inner stops", placeholder: "a.b..", name: "a.b" },
            { tag: "ellipsis", placeholder: "Find\u2026", name: "Find\u2026" }
        ]
    }
    function test_accessibleName(data) {
        const bar = make().bar
        if (data.placeholder !== undefined)
            bar.placeholderText = data.placeholder
        compare(findChild(bar, "bookshelfSearchField").Accessible.name, data.name)
    }
}
