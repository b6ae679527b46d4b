import QtQuick
import QtQuick.Controls
import QtTest
import Controls

TestCase {
    id: testCase
    name: "HighlightTagsDialog"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        HighlightTagsDialog {}
    }
    Component { id: spyComponent; SignalSpy {} }

    function make(tags) {
        const dialog = createTemporaryObject(dialogComponent, testCase, { tags: tags })
        const requests = createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: "tagsRequested" })
        const confirmed = createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: "confirmed" })
        return { dialog: dialog, requests: requests, confirmed: confirmed }
    }

    function openIt(t) {
        t.dialog.open()
        tryCompare(t.dialog, "opened", true)
    }

    function panel(t) { return findChild(t.dialog.contentItem, "highlightTagsPanel") }
    function search(t) { return findChild(t.dialog.contentItem, "optionsSearch") }
    function shown(t) { return panel(t).options.map(o => o.text) }

    function test_openingAsksForFirstPage() {
        const t = make(["b", "a"])
        openIt(t)
        compare(t.requests.count, 1)
        compare(Array.from(t.requests.signalArguments[0]), ["", 1])
        compare(panel(t).selected, ["b", "a"])
        t.dialog.addTags("", 1, ["x", "a", "y"], 3)
        compare(shown(t), ["b", "a", "x", "y"])
    }

    function test_stalePagesIgnored() {
        const t = make([])
        openIt(t)
        t.dialog.addTags("", 3, ["late"], 9)       // out of order
        t.dialog.addTags("old", 1, ["other"], 9)   // another search
        compare(shown(t), [])
        t.dialog.addTags("", 1, ["p1"], 2)
        t.dialog.addTags("", 1, ["p1 again"], 2)   // delivered twice
        compare(shown(t), ["p1"])
        t.dialog.addTags("", 2, ["p2"], 2)
        compare(shown(t), ["p1", "p2"])
        compare(panel(t).pages, 2)
    }

    function test_searchReplacesAndDropsOlder() {
        const t = make([])
        openIt(t)
        search(t).forceActiveFocus()
        keyClick(Qt.Key_F)
        keyClick(Qt.Key_A)
        tryCompare(t.requests, "count", 2, 2000)
        compare(Array.from(t.requests.signalArguments[1]), ["fa", 1])
        t.dialog.addTags("", 1, ["stale"], 1)
        compare(shown(t), [])
        t.dialog.addTags("fa", 1, ["fantasy"], 1)
        compare(shown(t), ["fantasy"])
    }

    function test_addRowLength_data() {
        return [
            { tag: "191 fits", length: 191, enabled: true },
            { tag: "192 too long", length: 192, enabled: false },
        ]
    }

    function test_addRowLength(data) {
        const t = make([])
        openIt(t)
        search(t).text = "  " + "a".repeat(data.length) + " "
        const add = findChild(t.dialog.contentItem, "addOption")
        verify(add.visible)
        compare(add.enabled, data.enabled)
        if (!data.enabled)
            compare(add.text, "Names can have 191 characters at most")
        search(t).forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(panel(t).selected.length, data.enabled ? 1 : 0)
    }

    function test_addTrimmedAndCaseBlind() {
        const t = make(["old"])
        openIt(t)
        t.dialog.addTags("", 1, ["Fantasy"], 1)
        search(t).text = "  fantasy  "
        verify(!findChild(t.dialog.contentItem, "addOption").visible)
        search(t).text = "  Sci-Fi  "
        const add = findChild(t.dialog.contentItem, "addOption")
        verify(add.visible)
        compare(add.text, "Add \u201cSci-Fi\u201d")
        const before = t.requests.count
        mouseClick(add)
        compare(panel(t).selected, ["old", "Sci-Fi"])
        compare(search(t).text, "")
        compare(t.requests.count, before + 1)
        compare(Array.from(t.requests.signalArguments[before]), ["", 1])
    }

    function test_confirmAndCancel() {
        const t = make(["a", "b"])
        openIt(t)
        t.dialog.addTags("", 1, ["a", "c"], 2)
        mouseClick(findChild(t.dialog.contentItem, "option:a"))   // uncheck a
        mouseClick(findChild(t.dialog.contentItem, "option:c"))   // check c
        mouseClick(findChild(t.dialog.contentItem, "confirmTags"))
        compare(t.confirmed.count, 1)
        compare(t.confirmed.signalArguments[0][0], ["b", "c"])
        tryCompare(t.dialog, "visible", false)
        compare(t.dialog.tags, ["a", "b"])
        // A cancelled edit is lost at the next opening.
        openIt(t)
        compare(panel(t).selected, ["a", "b"])
        t.dialog.addTags("", 1, ["z"], 1)
        mouseClick(findChild(t.dialog.contentItem, "option:z"))
        mouseClick(findChild(t.dialog.contentItem, "cancelTags"))
        tryCompare(t.dialog, "visible", false)
        compare(t.confirmed.count, 1)
        openIt(t)
        compare(panel(t).selected, ["a", "b"])
    }

    function test_confirmWithoutChange() {
        const t = make(null)
        openIt(t)
        compare(panel(t).selected, [])
        mouseClick(findChild(t.dialog.contentItem, "confirmTags"))
        compare(t.confirmed.signalArguments[0][0], [])
    }

    function test_nextPageAtTheEnd() {
        const t = make([])
        openIt(t)
        const names = []
        for (let i = 0; i < 25; ++i)
            names.push("tag" + i)
        t.dialog.addTags("", 1, names, 30)
        const list = findChild(t.dialog.contentItem, "optionList")
        list.positionViewAtEnd()
        tryCompare(t.requests, "count", 2)
        compare(Array.from(t.requests.signalArguments[1]), ["", 2])
        t.dialog.addTags("", 2, ["a", "b", "c", "d", "e"], 30)
        list.positionViewAtBeginning()
        wait(0)
        list.positionViewAtEnd()
        wait(50)
        compare(t.requests.count, 2)  // all 30 loaded: nothing more to ask
        compare(panel(t).options.length, 30)
    }

    function test_titleAsText() {
        const t = make(["<b>x</b>"])
        openIt(t)
        const row = findChild(t.dialog.contentItem, "option:<b>x</b>")
        verify(row)
        compare(row.contentItem.children[0].textFormat, Text.PlainText)
    }
}
