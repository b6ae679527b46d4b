import QtQuick
import QtTest
import Controls

// A shelf's row: its header by state, opening and closing, and paging its
// books by the arrows.
TestCase {
    id: testCase
    name: "ShelfRow"
    width: 1000
    height: 600
    visible: true
    when: windowShown

    Component {
        id: rowComponent
        ShelfRow {
            x: 24
            width: 900
            title: "Favourites"
            model: 20
            delegate: Rectangle { width: 140; height: 250; color: "grey" }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    // Books that say when they are opened and whether the row shows them as
    // the one with the keyboard.
    property var opened: []
    Component {
        id: keyRowComponent
        ShelfRow {
            x: 24
            width: 900
            title: "Favourites"
            expanded: true
            model: 20
            delegate: Rectangle {
                required property int index
                readonly property bool ringShown: ListView.view.activeFocus && ListView.isCurrentItem
                function openDetails() { testCase.opened.push(index) }
                width: 140
                height: 250
                color: "grey"
            }
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function make(props) { return createTemporaryObject(rowComponent, testCase, props || {}) }
    function arrows(row) {
        const header = findChild(row, "shelfToggle").parent
        const found = []
        for (let i = 0; i < header.children.length; ++i) {
            if (header.children[i].leading !== undefined)
                found.push(header.children[i])
        }
        return found
    }

    function test_count_data() {
        return [
            { tag: "none", count: -1, shown: false, text: "" },
            { tag: "zero", count: 0, shown: true, text: "0" },
            { tag: "many", count: 12, shown: true, text: "12" }
        ]
    }
    function test_count(data) {
        const row = make({ count: data.count })
        const label = findChild(row, "shelfCount")
        compare(label.visible, data.shown)
        if (data.shown)
            compare(label.text, data.text)
    }

    // Tab goes from the header's buttons into the books; the arrows move
    // along them, and Return, Enter and Space open the current one.
    function test_keyboardReachesBooks() {
        opened = []
        const row = createTemporaryObject(keyRowComponent, testCase)
        const books = findChild(row, "shelfBooks")
        const toggle = findChild(row, "shelfToggle")
        toggle.forceActiveFocus(Qt.TabFocusReason)
        let steps = 0
        while (!books.activeFocus && steps < 4) {
            keyClick(Qt.Key_Tab)
            ++steps
        }
        verify(books.activeFocus, "Tab reaches the books")
        compare(books.currentIndex, 0)
        verify(books.currentItem.ringShown)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(books.currentIndex, 2)
        verify(books.currentItem.ringShown)
        keyClick(Qt.Key_Left)
        compare(books.currentIndex, 1)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        keyClick(Qt.Key_Space)
        compare(opened, [1, 1, 1])
        // Far along, the current book is scrolled into view.
        for (let i = 0; i < 12; ++i)
            keyClick(Qt.Key_Right)
        compare(books.currentIndex, 13)
        tryVerify(() => {
            const item = books.currentItem
            const x = item.mapToItem(books, 0, 0).x
            return x >= 0 && x + item.width <= books.width
        }, 3000, "the current book in view")
    }

    // A closed row, or one without books, is passed over.
    function test_keyboardPassesClosedRow() {
        const row = createTemporaryObject(keyRowComponent, testCase, { expanded: false })
        verify(!findChild(row, "shelfBooks").activeFocusOnTab)
        row.expanded = true
        verify(findChild(row, "shelfBooks").activeFocusOnTab)
        row.model = 0
        verify(!findChild(row, "shelfBooks").activeFocusOnTab)
    }

    function test_toggleAndHeight() {
        const row = make()
        const toggled = spy(row, "toggled")
        compare(row.implicitHeight, 48)
        mouseClick(findChild(row, "shelfToggle"))
        compare(toggled.count, 1)
        verify(!row.expanded)   // the page flips it
        compare(findChild(row, "shelfToggle").Accessible.name, "Open Favourites")
        row.expanded = true
        compare(findChild(row, "shelfToggle").Accessible.name, "Close Favourites")
        tryCompare(row, "implicitHeight", 336, 1000)
        compare(findChild(row, "shelfTriangle").rotation, 90)
        row.expanded = false
        tryCompare(row, "implicitHeight", 48, 1000)
        verify(!findChild(row, "shelfBooksArea").visible)
    }

    function test_notCollapsible() {
        const row = make({ collapsible: false, expanded: true, hasMenu: true })
        const toggled = spy(row, "toggled")
        const toggle = findChild(row, "shelfToggle")
        verify(!toggle.enabled)
        mouseClick(toggle)
        compare(toggled.count, 0)
        verify(!findChild(row, "shelfMenuButton").enabled)
    }

    function test_arrowsPage() {
        const row = make({ expanded: true })
        tryCompare(row, "height", 336, 1000)
        const books = findChild(row, "shelfBooks")
        const [back, next] = arrows(row)
        verify(!back.enabled)
        compare(back.opacity, 0.4)
        verify(next.enabled)
        mouseClick(next)
        // 948 wide less the 24 margin: five books of 164 a page.
        tryCompare(books, "_position", 820, 2000)
        verify(back.enabled)
        mouseDoubleClickSequence(next)
        tryVerify(() => books.atEnd, 2000)
        tryVerify(() => !next.enabled, 2000)
        mouseClick(back)
        tryVerify(() => books._position < books._end - 1, 2000)
    }

    function test_fittingListLeavesArrowsDisabled() {
        const row = make({ expanded: true, model: 3 })
        const [back, next] = arrows(row)
        verify(!back.enabled)
        verify(!next.enabled)
    }

    function test_viewAllAndArrowsByState() {
        const row = make({ hasMenu: true })
        const viewAll = findChild(row, "viewAllButton")
        const menu = findChild(row, "shelfMenuButton")
        compare(viewAll.opacity, 0)
        compare(menu.opacity, 0)
        verify(!arrows(row)[0].visible)
        mouseMove(row, 100, 20)
        tryCompare(viewAll, "opacity", 1)
        compare(menu.opacity, 1)
        mouseMove(testCase, 990, 590)
        tryCompare(viewAll, "opacity", 0)
        const toggle = findChild(row, "shelfToggle")
        const closedWidth = toggle.width
        row.expanded = true
        compare(viewAll.opacity, 1)
        verify(arrows(row)[0].visible)
        tryCompare(toggle, "width", closedWidth - 78)
        const requested = spy(row, "menuRequested")
        mouseClick(menu)
        compare(requested.count, 1)
        compare(requested.signalArguments[0][0], menu)
        const viewed = spy(row, "viewAllClicked")
        mouseClick(viewAll)
        compare(viewed.count, 1)
        row.viewAllShown = false
        verify(!viewAll.visible)
    }

    function test_smartAndPlainTitle() {
        const row = make({ title: "<b>Mine</b>", smart: true })
        verify(findChild(row, "smartShelfIcon").visible)
        const title = findChild(row, "shelfTitle")
        compare(title.textFormat, Text.PlainText)
        compare(title.text, "<b>Mine</b>")
        compare(title.width, Math.ceil(title.implicitWidth))   // whole pixels, not shortened
    }
}
