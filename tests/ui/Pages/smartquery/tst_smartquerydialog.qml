import QtQuick
import QtTest
import Pages
import PaperloomDesktop

// The smart query dialog over the real query library: the text and the
// filters kept in step, each mode's confirm, the filter rows and the values
// dialog.
TestCase {
    id: testCase
    name: "SmartQueryDialog"
    width: 900
    height: 900
    visible: true
    when: windowShown

    Component { id: dialogComponent; SmartQueryDialog {} }
    Component { id: spyComponent; SignalSpy {} }

    function init() {
        failOnWarning(/.?/)
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function make(props) {
        return createTemporaryObject(dialogComponent, testCase, props || {})
    }
    function item(dialog, name) { return findChild(dialog.contentItem, name) }
    function area(dialog) { return item(dialog, "smartQueryText") }
    function opened(dialog) { tryCompare(dialog, "opened", true) }
    function printed(filters) { return SmartQueries.printFilters(filters).query }
    function propertyOf(dialog, name) { return dialog._property(name) }

    function test_modeTexts_data() {
        return [
            { tag: "query", open: d => d.openQuery("", ""), title: "Smart Query", confirm: "Confirm", name: false },
            { tag: "create", open: d => d.openCreate(), title: "Create Smart Shelf", confirm: "Create", name: true },
            { tag: "edit", open: d => d.openEdit({ name: "S", smart_query: "tags:x" }), title: "Update Smart Shelf",
              confirm: "Update", name: true }
        ]
    }
    function test_modeTexts(data) {
        const dialog = make()
        data.open(dialog)
        opened(dialog)
        compare(item(dialog, "confirmSmartQuery").text, data.confirm)
        compare(item(dialog, "smartShelfName").visible, data.name)
        verify(findChild(dialog.contentItem, "smartShelfName").activeFocus === data.name)
        compare(area(dialog).activeFocus, !data.name)
        let found = false
        const kids = item(dialog, "smartQueryText").parent.children
        for (let i = 0; i < kids.length; ++i)
            found = found || kids[i].text === data.title
        verify(found, data.title)
    }

    function test_blankText() {
        const dialog = make()
        dialog.openQuery("tags:a", "")
        compare(dialog._filters.length, 1)
        area(dialog).text = "  \n \t"
        compare(dialog._filters, [])
        compare(dialog._error, "")
        verify(!dialog._textOnly)
        verify(!dialog._unreadable)
    }

    // A half-filled filter lives only while the text is the printed form of
    // the filters; any other text is read afresh.
    function test_halfFilledFilterKept() {
        const dialog = make()
        dialog.openQuery("tags:fiction", "")
        compare(area(dialog).text, "tags:fiction")
        dialog._addFilter(dialog._property("added"))
        compare(dialog._filters.length, 2)
        compare(dialog._error, "")
        const text = area(dialog).text
        compare(text, printed([{ property: "tags", condition: "eq", values: ["fiction"], date: null }]))
        verify(text !== "tags:fiction", "the printed form replaces the user's")

        area(dialog).text = text + " "
        compare(dialog._filters.length, 1)
        area(dialog).text = text
        compare(dialog._filters.length, 1)
    }

    function test_reopenOnPrintedFormKeepsFilters() {
        const dialog = make()
        dialog.openQuery("tags:fiction", "")
        dialog._addFilter(dialog._property("added"))
        const text = area(dialog).text
        const confirmed = spy(dialog, "applied")
        dialog._confirm()
        compare(confirmed.count, 1)
        compare(confirmed.signalArguments[0][0], text)

        dialog.openQuery(text, "")
        compare(dialog._filters.length, 2)
        compare(dialog._filters[1].property, "added")

        dialog.openQuery("tags:other", "")
        compare(dialog._filters.length, 1)
        compare(dialog._filters[0].values, ["other"])
    }

    function test_textOnlyKeepsFilters() {
        const dialog = make()
        dialog.openQuery("tags:a", "")
        dialog._addFilter(dialog._property("title"))
        const filters = dialog._filters
        const text = area(dialog).text
        area(dialog).text = "tags:a or tags:b"
        verify(dialog._textOnly)
        verify(!dialog._unreadable)
        compare(dialog._error, "")
        verify(dialog._filters === filters)
        verify(item(dialog, "smartQueryTextOnly").visible)
        verify(!item(dialog, "smartQueryFilters").visible)
        verify(!item(dialog, "addSmartQueryFilter").enabled)
        area(dialog).text = text
        verify(!dialog._textOnly)
        verify(dialog._filters === filters)
    }

    function test_unreadableShowsFirstError() {
        const dialog = make()
        dialog.openQuery("tags:a", "")
        const filters = dialog._filters
        // Two unknown properties: the message names the one met first.
        const text = "colour:red and flavour:sweet"
        area(dialog).text = text
        verify(dialog._unreadable)
        const errors = SmartQueries.errors(text)
        verify(errors.length >= 2)
        compare(dialog._error, SmartQueryText.errorIn(errors[0], text))
        verify(dialog._error.startsWith("Unknown property colour."), dialog._error)
        verify(dialog._filters === filters)
        verify(!item(dialog, "smartQueryFilters").enabled)
        compare(item(dialog, "smartQueryFilters").opacity, 0.5)
        verify(item(dialog, "smartQueryError").visible)
    }

    function test_removeFilter() {
        const dialog = make()
        dialog.openQuery("tags:a and title:b and authors:c", "")
        compare(dialog._filters.length, 3)
        dialog._removeFilter(1)
        compare(dialog._filters.map(f => f.property), ["tags", "authors"])
        compare(area(dialog).text, printed(dialog._filters))
    }

    function test_confirmQuery_data() {
        return [
            { tag: "empty", text: "", group: "tags", query: "", groupBy: "" },
            { tag: "trimmed", text: "  tags:x \n", group: "authors", query: "tags:x", groupBy: "authors" }
        ]
    }
    function test_confirmQuery(data) {
        const dialog = make()
        const applied = spy(dialog, "applied")
        dialog.openQuery(data.text, data.group)
        opened(dialog)
        mouseClick(item(dialog, "confirmSmartQuery"))
        compare(applied.count, 1)
        compare(applied.signalArguments[0][0], data.query)
        compare(applied.signalArguments[0][1], data.groupBy)
        tryCompare(dialog, "visible", false)
    }

    function test_confirmRefused_data() {
        return [
            { tag: "create, both empty", open: d => d.openCreate(), name: "", text: "",
              nameError: "Type a name.", error: "Type a query." },
            { tag: "create, no name", open: d => d.openCreate(), name: "", text: "tags:a",
              nameError: "Type a name.", error: "" },
            { tag: "edit, no query", open: d => d.openEdit({ name: "S" }), name: "S", text: "",
              nameError: "", error: "Type a query." },
            { tag: "query, unreadable", open: d => d.openQuery("", ""), name: "", text: "tags:",
              nameError: "", error: "*" }
        ]
    }
    function test_confirmRefused(data) {
        const dialog = make()
        const applied = spy(dialog, "applied")
        const saved = spy(dialog, "saved")
        data.open(dialog)
        opened(dialog)
        area(dialog).text = data.text
        mouseClick(item(dialog, "confirmSmartQuery"))
        compare(dialog._nameError, data.nameError)
        if (data.error === "*")
            verify(dialog._error !== "")
        else
            compare(dialog._error, data.error)
        compare(applied.count, 0)
        compare(saved.count, 0)
        verify(dialog.visible)
        if (data.nameError !== "") {
            const field = item(dialog, "smartShelfName")
            verify(field.error)
            field.forceActiveFocus()
            keyClick(Qt.Key_A)
            compare(dialog._nameError, "")
        }
    }

    function test_editKeepsUnknownGrouping() {
        const dialog = make()
        const saved = spy(dialog, "saved")
        dialog.openEdit({ name: " Mine ", smart_query: "tags:a", group_by: "colour" })
        opened(dialog)
        compare(item(dialog, "smartQueryGroup").text, "Group: ")
        mouseClick(item(dialog, "confirmSmartQuery"))
        compare(saved.count, 1)
        compare(Array.from(saved.signalArguments[0]), ["Mine", "tags:a", "colour"])
    }

    function test_editWithoutQuery() {
        const dialog = make()
        dialog.openEdit({ name: "S", smart_query: null })
        compare(area(dialog).text, "")
        compare(dialog._groupBy, "")
        compare(item(dialog, "smartQueryGroup").text, "Group: Don’t group")
    }

    function test_returnConfirms() {
        const dialog = make()
        const applied = spy(dialog, "applied")
        dialog.openQuery("tags:", "")
        opened(dialog)
        verify(area(dialog).activeFocus)
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        compare(area(dialog).text, "tags:")
        compare(applied.count, 0)
        area(dialog).text = "tags:a"
        keyClick(Qt.Key_Return)
        compare(applied.count, 1)
        compare(applied.signalArguments[0][0], "tags:a")
    }

    // Tab leaves the query field for the next control, Shift+Tab for the
    // one before, and neither types a tab character into the query.
    function test_tabLeavesTheQuery_data() {
        return [ { tag: "tab", key: Qt.Key_Tab, modifiers: Qt.NoModifier, next: "smartQueryHelpButton" },
                 { tag: "shift+tab", key: Qt.Key_Backtab, modifiers: Qt.ShiftModifier, next: "smartShelfName" } ]
    }
    function test_tabLeavesTheQuery(data) {
        const dialog = make()
        dialog.openCreate()
        opened(dialog)
        area(dialog).text = "tags:a"
        area(dialog).forceActiveFocus(Qt.TabFocusReason)
        const before = area(dialog).text
        keyClick(data.key, data.modifiers)
        compare(area(dialog).text, before)
        verify(!area(dialog).activeFocus, "the keys left the query")
        const focused = testCase.Window.window.activeFocusItem
        verify(focused)
        compare(focused.objectName, data.next)
    }

    // Typing into a row's value edits the filter in place: the row and its
    // field stay, with the focus, while the text follows each key.
    function test_typingKeepsFocus() {
        const dialog = make()
        dialog.openQuery("", "")
        opened(dialog)
        dialog._addFilter(dialog._property("title"))
        waitForRendering(dialog.contentItem)
        const row = item(dialog, "smartQueryFilter:title")
        const field = findChild(row, "smartQueryValue")
        verify(field.visible)
        mouseClick(field)
        verify(field.activeFocus)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_B)
        verify(field.activeFocus)
        verify(item(dialog, "smartQueryFilter:title") === row)
        compare(dialog._filters[0].values, ["ab"])
        compare(area(dialog).text, printed([{ property: "title", condition: "eq", values: ["ab"], date: null }]))
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(dialog._filters[0].values, [])
        compare(area(dialog).text, "")
    }

    function test_dateRow() {
        const dialog = make()
        dialog.openQuery("", "")
        opened(dialog)
        dialog._addFilter(dialog._property("added"))
        let row = item(dialog, "smartQueryFilter:added")
        const count = findChild(row, "smartQueryCount")
        compare(findChild(row, "smartQueryUnit").text, "days ago")
        mouseClick(count)
        keyClick(Qt.Key_Minus)
        keyClick(Qt.Key_7)
        keyClick(Qt.Key_X)
        compare(count.text, "7")
        compare(dialog._filters[0].date.count, "7")
        compare(dialog._filters[0].date.unit, "day")
        verify(area(dialog).text !== "")
        compare(dialog._error, "")
        const oneDay = area(dialog).text
        compare(SmartQueries.parseFilters(oneDay).filters[0].date.count, 7)
    }

    function test_setConditionShowsNoValue() {
        const dialog = make()
        dialog.openQuery("not tags:*", "")
        opened(dialog)
        const row = item(dialog, "smartQueryFilter:tags")
        verify(!row.takesValue)
        compare(findChild(row, "smartQueryCondition").text, "Tags: Is empty")
        verify(!findChild(row, "smartQueryValues").visible)
        compare(findChild(row, "removeSmartQueryFilter").text, "Remove the Tags filter")
    }

    function test_valuesDialogLocalNames() {
        const dialog = make({ names: { series: ["Dune", "dune messiah", "Foundation"] } })
        const requested = spy(dialog, "namesRequested")
        dialog.openQuery("series:Foundation", "")
        opened(dialog)
        const row = item(dialog, "smartQueryFilter:series")
        mouseClick(findChild(row, "smartQueryValues"))
        const values = dialog._valuesDialog
        tryCompare(values, "opened", true)
        compare(values.title, "Series")
        const panel = findChild(values.contentItem, "smartQueryNames")
        verify(panel.visible)
        compare(panel.options.map(o => o.key), ["Dune", "dune messiah", "Foundation"])
        compare(panel.selected, ["Foundation"])
        panel.filter = "DUNE"
        compare(panel.options.map(o => o.key), ["Dune", "dune messiah"])
        panel.toggle("dune messiah")
        mouseClick(findChild(values.contentItem, "confirmSmartQueryValues"))
        compare(dialog._filters[0].values, ["Foundation", "dune messiah"])
        compare(area(dialog).text, printed(dialog._filters))
        compare(requested.count, 0)
        tryCompare(values, "visible", false)
        verify(dialog.visible)
    }

    function test_valuesDialogRemoteNames() {
        const dialog = make()
        const requested = spy(dialog, "namesRequested")
        dialog.openQuery("", "")
        opened(dialog)
        dialog._addFilter(dialog._property("tags"))
        const row = item(dialog, "smartQueryFilter:tags")
        mouseClick(findChild(row, "smartQueryValues"))
        compare(requested.count, 1)
        compare(Array.from(requested.signalArguments[0]), ["tags", "", 1])
        const values = dialog._valuesDialog
        const remote = findChild(values.contentItem, "smartQueryRemoteNames")
        verify(remote.visible)
        dialog.addNames("authors", "", 1, ["Ann"], 1)
        compare(remote.loaded.length, 0)
        dialog.addNames("tags", "", 1, ["fiction", "poetry"], 30)
        compare(remote.loaded.map(r => r.key), ["fiction", "poetry"])
        dialog.addNames("tags", "", 3, ["late"], 30)
        compare(remote.loaded.length, 2)
        remote.toggle("poetry")
        mouseClick(findChild(values.contentItem, "confirmSmartQueryValues"))
        compare(dialog._filters[0].values, ["poetry"])
        compare(item(dialog, "smartQueryFilter:tags").children.length > 0, true)
        compare(findChild(item(dialog, "smartQueryFilter:tags"), "smartQueryValues").text, "poetry")
    }

    function test_helpLists() {
        const dialog = make()
        dialog.openQuery("", "")
        opened(dialog)
        mouseClick(item(dialog, "smartQueryHelpButton"))
        const help = dialog._helpDialog
        tryCompare(help, "opened", true)
        const list = findChild(help.contentItem, "smartQueryHelpProperties")
        verify(list.text.startsWith("title, summary, tags, authors"), list.text)
        verify(list.text.indexOf("shelves") >= 0)
        verify(dialog.visible)
    }
}
