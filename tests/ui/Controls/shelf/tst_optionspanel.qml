import QtQuick
import QtQuick.Controls
import QtTest
import Controls

// The searchable check list: the pause before a search is reported, the add
// row, row buttons, the end of the list, the scroll bar in the popup's
// padding, and the paging of the remote panel.
TestCase {
    id: testCase
    name: "OptionsPanel"
    width: 800
    height: 800
    visible: true
    when: windowShown

    Component {
        id: popupComponent
        Popup {
            id: popup
            property alias panel: panel
            width: 420
            height: 500
            padding: 24
            OptionsPanel {
                id: panel
                width: 360
                modal: popup
                yInModal: 0
            }
        }
    }
    Component {
        id: remoteComponent
        Popup {
            id: popup
            property alias panel: panel
            width: 420
            height: 500
            RemoteOptionsPanel {
                id: panel
                width: 360
                modal: popup
                yInModal: 0
            }
        }
    }
    Component {
        id: flickableComponent
        Popup {
            id: popup
            property alias panel: panel
            width: 420
            height: 300
            topPadding: 10
            contentItem: Flickable {
                contentHeight: 800
                OptionsPanel {
                    id: panel
                    y: 40
                    width: 360
                    modal: popup
                    yInModal: 40
                }
            }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function open(component) {
        const popup = createTemporaryObject(component, testCase)
        popup.open()
        tryCompare(popup, "opened", true)
        return popup
    }
    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function options(list) { return list.map((t, i) => ({ key: i, text: t })) }

    // The search goes out once the typing has paused 400 ms. Times are read
    // from the clock rather than assumed, so that a busy machine stretching
    // the waits cannot make a right panel look wrong.
    function test_searchWaitsForThePause() {
        const panel = open(popupComponent).panel
        const edits = []
        const searches = []
        const record = text => searches.push({ text: text, at: Date.now() })
        panel.searched.connect(record)
        findChild(panel, "optionsSearch").forceActiveFocus()
        for (const key of [Qt.Key_A, Qt.Key_B, Qt.Key_C]) {
            keyClick(key)
            edits.push(Date.now())
            wait(100)
        }
        tryVerify(() => searches.length > 0 && searches[searches.length - 1].text === "abc", 3000)
        panel.searched.disconnect(record)
        // No search before the field had been still for the pause (timers may
        // fire a few per cent early).
        for (const search of searches) {
            const lastEdit = Math.max(...edits.filter(t => t <= search.at))
            verify(search.at - lastEdit >= 380, `"${search.text}" searched ${search.at - lastEdit} ms after an edit`)
        }
        // Edits closer together than the pause make one search.
        const gaps = edits.slice(1).map((t, i) => t - edits[i])
        if (gaps.every(gap => gap < 380))
            compare(searches.length, 1)
        const searched = spy(panel, "searched")
        panel.clearSearch()
        wait(600)
        compare(searched.count, 0)
    }

    // A search still waiting for its pause when the holder empties the field
    // (the dialog opened for another book, a name added) never comes.
    function test_clearingDropsThePendingSearch() {
        const panel = open(popupComponent).panel
        const searched = spy(panel, "searched")
        findChild(panel, "optionsSearch").forceActiveFocus()
        keyClick(Qt.Key_A)
        panel.clearSearch()
        wait(800)
        compare(searched.count, 0)
    }

    function test_blankSearchStillReported() {
        const panel = open(popupComponent).panel
        panel.addable = true
        const searched = spy(panel, "searched")
        findChild(panel, "optionsSearch").forceActiveFocus()
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Space)
        compare(findChild(panel, "addOption").visible, false)
        tryCompare(searched, "count", 1, 1000)
        compare(searched.signalArguments[0][0], "  ")
    }

    function test_addRow_data() {
        return [
            { tag: "case differs", search: "  Fantasy  ", options: ["fantasy"], max: 0, offered: false, enabled: false },
            { tag: "new name", search: "  Fantasy  ", options: ["Horror"], max: 0, offered: true, enabled: true },
            { tag: "at the limit", search: "x".repeat(191), options: [], max: 191, offered: true, enabled: true },
            { tag: "over the limit", search: "x".repeat(192), options: [], max: 191, offered: true, enabled: false },
            { tag: "no limit", search: "x".repeat(1000), options: [], max: 0, offered: true, enabled: true },
            { tag: "ends not counted", search: "  abc  ", options: [], max: 3, offered: true, enabled: true },
            { tag: "surrogate pair counts two", search: "ab\u{1F600}", options: [], max: 3, offered: true, enabled: false },
            { tag: "inner space counts", search: "a b", options: ["ab"], max: 0, offered: true, enabled: true }
        ]
    }
    function test_addRow(data) {
        const panel = open(popupComponent).panel
        panel.addable = true
        panel.maxLength = data.max
        panel.options = options(data.options)
        const added = spy(panel, "added")
        const field = findChild(panel, "optionsSearch")
        field.forceActiveFocus()
        field.text = data.search
        const add = findChild(panel, "addOption")
        compare(add.visible, data.offered)
        compare(add.enabled, data.enabled)
        keyClick(Qt.Key_Return)
        if (data.offered)
            mouseClick(add)
        compare(added.count, data.enabled ? 2 : 0)
        if (data.enabled)
            compare(added.signalArguments[0][0], data.search.trim())
        if (data.offered && !data.enabled)
            compare(add.text, "Names can have %1 characters at most".arg(data.max))
        if (data.enabled)
            compare(add.text, "Add \u201c%1\u201d".arg(data.search.trim()))
    }

    function test_notAddableOffersNothing() {
        const panel = open(popupComponent).panel
        const added = spy(panel, "added")
        const field = findChild(panel, "optionsSearch")
        field.forceActiveFocus()
        field.text = "New"
        verify(!findChild(panel, "addOption").visible)
        keyClick(Qt.Key_Enter)
        compare(added.count, 0)
    }

    function test_rowsToggle() {
        const panel = open(popupComponent).panel
        panel.options = options(["a", "b", "c"])
        panel.selected = ["x"]   // a key not shown stays
        const first = findChild(panel, "option:a")
        mouseClick(first)
        compare(panel.selected, ["x", 0])
        mouseClick(findChild(panel, "option:c"))
        compare(panel.selected, ["x", 0, 2])
        mouseClick(first)
        compare(panel.selected, ["x", 2])
    }

    function test_actionText() {
        const panel = open(popupComponent).panel
        panel.options = options(["a", "b"])
        const triggered = spy(panel, "actionTriggered")
        const row = findChild(panel, "option:b")
        const action = findChild(row, "optionAction")
        panel.actionText = key => "Edit " + key
        verify(!action.visible)
        panel.selected = [1]
        verify(action.visible)
        compare(action.text, "Edit 1")
        mouseClick(action)
        compare(triggered.count, 1)
        compare(triggered.signalArguments[0][0], 1)
        compare(panel.selected, [1])   // the button doesn't toggle the row
        panel.actionText = null
        verify(!action.visible)
        panel.actionText = key => "Edit"
        panel.selected = []
        verify(!action.visible)
    }

    function test_endReached() {
        const panel = open(popupComponent).panel
        const ends = spy(panel, "endReached")
        panel.options = []
        panel.list.positionViewAtEnd()
        compare(ends.count, 0)
        panel.options = options(Array.from({ length: 30 }, (_, i) => "o" + i))
        panel.list.positionViewAtEnd()
        tryCompare(ends, "count", 1)
        panel.list.positionViewAtEnd()
        compare(ends.count, 1)
        panel.list.positionViewAtBeginning()
        panel.list.positionViewAtEnd()
        tryCompare(ends, "count", 2)
    }

    function test_scrollBarInThePadding() {
        const popup = open(popupComponent)
        const panel = popup.panel
        const bar = panel.list.ScrollBar.vertical
        compare(bar.objectName, "optionsScrollBar")
        compare(bar.parent, popup.background)
        compare(bar.x, popup.background.width - bar.width)
        compare(bar.y, popup.topPadding + 32 + 24 + 1)
        compare(bar.height, panel.list.height)
        verify(bar.x + bar.width <= popup.background.width)
        panel.visible = false
        verify(!bar.visible)
    }

    function test_scrollBarFollowsScrolledContent() {
        const popup = open(flickableComponent)
        const bar = popup.panel.list.ScrollBar.vertical
        const unscrolled = bar.y
        compare(unscrolled, 10 + 40 + 57)
        popup.contentItem.contentY = 40
        compare(bar.y, unscrolled - 40)
    }

    function test_remoteDropsStalePages() {
        const panel = open(remoteComponent).panel
        const asked = spy(panel, "namesRequested")
        panel.reset()
        compare(asked.count, 1)
        compare(Array.from(asked.signalArguments[0]), ["", 1])
        panel.addPage("", 2, ["late"], 10)          // out of order
        compare(panel.loaded.length, 0)
        panel.addPage("other", 1, ["stale"], 10)    // another search
        compare(panel.loaded.length, 0)
        panel.addPage("", 1, ["a", "b"], 4)
        compare(panel.options.map(o => o.text), ["a", "b"])
        panel.addPage("", 1, ["a", "b"], 4)         // the same page again
        compare(panel.loaded.length, 2)
        compare(panel.pages, 1)
        compare(panel.total, 4)
    }

    function test_remoteSearchAndNextPages() {
        const panel = open(remoteComponent).panel
        const asked = spy(panel, "namesRequested")
        panel.reset()
        panel.addPage("", 1, Array.from({ length: 25 }, (_, i) => "n" + i), 30)
        panel.list.positionViewAtEnd()
        tryCompare(asked, "count", 2)
        compare(Array.from(asked.signalArguments[1]), ["", 2])
        panel.addPage("", 2, ["m1", "m2", "m3", "m4", "m5"], 30)
        panel.list.positionViewAtBeginning()
        panel.list.positionViewAtEnd()
        wait(50)
        compare(asked.count, 2)   // all 30 loaded: nothing more asked
        panel.selected = ["n3"]
        const field = findChild(panel, "optionsSearch")
        field.forceActiveFocus()
        keyClick(Qt.Key_Z)
        tryCompare(asked, "count", 3, 1000)
        compare(Array.from(asked.signalArguments[2]), ["z", 1])
        compare(panel.loaded.length, 0)
        panel.addPage("", 3, ["old"], 30)            // the old search's page
        compare(panel.loaded.length, 0)
        panel.addPage("z", 1, ["zed"], 1)
        compare(panel.options.map(o => o.text), ["zed"])   // n3 hidden, still checked
        compare(panel.selected, ["n3"])
        compare(panel.textOf("n3"), "n3")
    }
}
