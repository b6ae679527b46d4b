import QtQuick
import QtQuick.Controls
import QtTest
import Controls

// The options panels as the tags dialog uses them: paging, the options
// shown for a search, the add row and the search's timing.
TestCase {
    id: testCase
    name: "OptionsPanels"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component {
        id: popupComponent
        Popup {
            id: popup
            property alias panel: panel
            width: 400
            height: 420
            RemoteOptionsPanel {
                id: panel
                width: 360
                modal: popup
                yInModal: 0
            }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function make() {
        const popup = createTemporaryObject(popupComponent, testCase)
        popup.open()
        tryCompare(popup, "opened", true)
        return popup.panel
    }

    function texts(panel) { return panel.options.map(o => o.text) }

    function test_pagesAndRecords() {
        const panel = make()
        // Taken before any reset: the empty name and page 1 are awaited.
        panel.addPage("", 1, ["plain", { key: 7, text: "seven" }], 3)
        compare(panel.options, [{ key: "plain", text: "plain" }, { key: 7, text: "seven" }])
        panel.addPage("", 2, ["plain"], 3)
        compare(texts(panel), ["plain", "seven", "plain"])  // a key on two pages shows twice
    }

    function test_checkedKeysAndSearch() {
        const panel = make()
        panel.selected = [42, "Alpha"]
        compare(texts(panel), ["42", "Alpha"])
        panel.labels = { "Alpha": "" }
        compare(texts(panel), ["42", ""])  // an empty label is no fallback
        panel.labels = {}
        const field = findChild(panel, "optionsSearch")
        field.text = "  ALP "
        compare(texts(panel), ["Alpha"])
        compare(panel.selected, [42, "Alpha"])  // hidden, still checked
    }

    function test_searchAsksOnceAfterTyping() {
        const panel = make()
        const asked = createTemporaryObject(spyComponent, testCase, { target: panel, signalName: "namesRequested" })
        const field = findChild(panel, "optionsSearch")
        field.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        keyClick(Qt.Key_C)
        compare(asked.count, 0)
        tryCompare(asked, "count", 1, 2000)
        compare(Array.from(asked.signalArguments[0]), ["abc", 1])
        panel.clearSearch()
        wait(600)
        compare(asked.count, 1)  // clearing is no edit of the user's
    }

    function test_lengthInUtf16Units() {
        const panel = make()
        panel.addable = true
        panel.maxLength = 3
        const field = findChild(panel, "optionsSearch")
        field.text = " abc "
        const add = findChild(panel, "addOption")
        verify(add.enabled)
        field.text = "a\u{1F600}"   // 3 units: one letter, one surrogate pair
        verify(add.enabled)
        field.text = "ab\u{1F600}"  // 4 units
        verify(!add.enabled)
        compare(add.text, "Names can have 3 characters at most")
    }

    function test_toggleReplacesTheList() {
        const panel = make()
        panel.selected = ["a", "b"]
        const before = panel.selected
        panel.toggle("c")
        compare(panel.selected, ["a", "b", "c"])
        verify(panel.selected !== before)
        panel.toggle("a")
        compare(panel.selected, ["b", "c"])
    }
}
