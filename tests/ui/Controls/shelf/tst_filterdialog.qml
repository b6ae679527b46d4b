import QtQuick
import QtTest
import Controls

// The filter dialog: its reset from the filters in force on every opening,
// the record that Confirm hands back, and the routing of pages of names.
TestCase {
    id: testCase
    name: "FilterDialog"
    width: 800
    height: 900
    visible: true
    when: windowShown

    Component { id: dialogComponent; FilterDialog {} }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function make(props) {
        return createTemporaryObject(dialogComponent, testCase, props || {})
    }
    function open(dialog) {
        dialog.open()
        tryCompare(dialog, "opened", true)
    }
    function tabDot(dialog, name) {
        return findChild(findChild(dialog.contentItem, "tab:" + name), "tabDot")
    }

    readonly property var categories: [
        { id: 1, name: "Science Fiction" }, { id: 2, name: "History" }, { id: "3", name: "Poetry" }
    ]

    function test_openingWithDefaults() {
        const dialog = make({ categories: categories })
        const asked = spy(dialog, "namesRequested")
        open(dialog)
        compare(findChild(dialog.contentItem, "typeSelect").text, "Type: Any")
        compare(asked.count, 2)
        compare(Array.from(asked.signalArguments[0]), ["authors", "", 1])
        compare(Array.from(asked.signalArguments[1]), ["tags", "", 1])
        const panel = findChild(dialog.contentItem, "categoriesPanel")
        compare(panel.options.map(o => o.text), ["Science Fiction", "History", "Poetry"])
        compare(panel.selected, [])
        verify(!tabDot(dialog, "Categories").visible)
    }

    function test_types_data() {
        return [
            { tag: "article", types: ["article"], shown: true, text: "Type: Article", result: ["article"] },
            { tag: "first counts", types: ["book", "article"], shown: true, text: "Type: Book", result: ["book"] },
            { tag: "empty first", types: [""], shown: true, text: "Type: Any", result: [] },
            { tag: "unknown", types: ["comic"], shown: true, text: "Type: ", result: ["comic"] },
            { tag: "missing", types: undefined, shown: true, text: "Type: Any", result: [] },
            { tag: "not shown keeps", types: ["book", "article"], shown: false, text: "", result: ["book", "article"] },
            { tag: "not shown, missing", types: undefined, shown: false, text: "", result: [] }
        ]
    }
    function test_types(data) {
        const filters = { categories: [], authors: [], tags: [] }
        if (data.types !== undefined)
            filters.types = data.types
        const dialog = make({ filters: filters, typeShown: data.shown })
        const applied = spy(dialog, "applied")
        open(dialog)
        const select = findChild(dialog.contentItem, "typeSelect")
        compare(select.visible, data.shown)
        if (data.shown)
            compare(select.text, data.text)
        mouseClick(findChild(dialog.contentItem, "confirmFilters"))
        compare(applied.count, 1)
        compare(applied.signalArguments[0][0].types, data.result)
    }

    function test_choosingAType() {
        const dialog = make({ filters: { types: ["book"] } })
        const applied = spy(dialog, "applied")
        open(dialog)
        const select = findChild(dialog.contentItem, "typeSelect")
        mouseClick(select)
        const menu = findChild(select, "typeMenu")
        tryCompare(menu, "opened", true)
        const any = findChild(menu.contentItem, "type:")
        verify(any)
        mouseClick(any)
        compare(select.text, "Type: Any")
        compare(applied.count, 0)
        dialog.apply()
        compare(applied.signalArguments[0][0].types, [])
    }

    function test_categoriesRecords() {
        const dialog = make({
            categories: categories.concat([{ id: 2, name: "History again" }]),
            filters: { categories: [{ id: 9, name: "Gone" }, { id: 1, name: "Old name" }], authors: ["Ann"], tags: ["t"] }
        })
        const applied = spy(dialog, "applied")
        open(dialog)
        const panel = findChild(dialog.contentItem, "categoriesPanel")
        compare(panel.selected, [9, 1])
        verify(tabDot(dialog, "Categories").visible)
        verify(tabDot(dialog, "Authors").visible)
        panel.toggle(2)
        panel.toggle("2")   // an id of another type is another category
        dialog.apply()
        const f = applied.signalArguments[0][0]
        compare(f.categories, [{ id: 9, name: "Gone" }, { id: 1, name: "Old name" }, { id: 2, name: "History" },
                               { id: "2", name: "2" }])
        compare(f.authors, ["Ann"])
        compare(f.tags, ["t"])
    }

    function test_confirmEmitsBeforeClosing() {
        const dialog = make()
        let openWhenApplied = null
        dialog.applied.connect(() => { openWhenApplied = dialog.visible })
        open(dialog)
        dialog.apply()
        compare(openWhenApplied, true)
        tryCompare(dialog, "visible", false)
    }

    function test_cancelEmitsNothingAndReopeningResets() {
        const dialog = make({ categories: categories, filters: { authors: ["Ann"] } })
        const applied = spy(dialog, "applied")
        open(dialog)
        const authors = findChild(dialog.contentItem, "authorsPanel")
        authors.toggle("Bob")
        const tabs = findChild(dialog.contentItem, "tab:Tags")
        mouseClick(tabs)
        const categoriesPanel = findChild(dialog.contentItem, "categoriesPanel")
        findChild(categoriesPanel, "optionsSearch").text = "HIS"
        tryCompare(categoriesPanel, "filter", "HIS", 1000)
        compare(categoriesPanel.options.map(o => o.text), ["History"])
        dialog.close()
        tryCompare(dialog, "visible", false)
        compare(applied.count, 0)
        open(dialog)
        compare(authors.selected, ["Ann"])
        compare(categoriesPanel.searchText, "")
        compare(categoriesPanel.options.length, 3)
        compare(findChild(dialog.contentItem, "tab:Categories").current, true)
    }

    function test_categorySearchIsNotTrimmed() {
        const dialog = make({ categories: categories })
        open(dialog)
        const panel = findChild(dialog.contentItem, "categoriesPanel")
        panel.searched("ry ")
        compare(panel.options.map(o => o.text), [])
        panel.searched("RY")
        compare(panel.options.map(o => o.text), ["History", "Poetry"])
    }

    function test_addNamesRouting_data() {
        return [
            { tag: "authors", kind: "authors", panel: "authorsPanel" },
            { tag: "tags", kind: "tags", panel: "tagsPanel" },
            { tag: "other kind", kind: "series", panel: "tagsPanel" }
        ]
    }
    function test_addNamesRouting(data) {
        const dialog = make()
        open(dialog)
        dialog.addNames(data.kind, "", 1, ["Name"], 1)
        compare(findChild(dialog.contentItem, data.panel).loaded.length, 1)
        const other = data.panel === "authorsPanel" ? "tagsPanel" : "authorsPanel"
        compare(findChild(dialog.contentItem, other).loaded.length, 0)
        dialog.addNames(data.kind, "x", 2, ["Stale"], 2)
        compare(findChild(dialog.contentItem, data.panel).loaded.length, 1)
    }

    function test_markupShownAsTyped() {
        const dialog = make({ categories: [{ id: 1, name: "<b>Bold</b>" }] })
        open(dialog)
        const row = findChild(dialog.contentItem, "option:<b>Bold</b>")
        verify(row)
        compare(row.contentItem.children[0].textFormat, Text.PlainText)
    }
}
