import QtQuick
import QtTest
import Controls
import Themes

// The bookshelf's navigation by state: the sidebar and its compact row, the
// list tabs and their select, and the bar of selected filters.
TestCase {
    id: testCase
    name: "ShelfNavigation"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    Component { id: sidebarComponent; ShelfSidebar { width: 248; height: 600 } }
    Component {
        id: tabsComponent
        ListTabs {
            y: 100
            lists: [
                { value: "", text: "All" }, { value: "downloaded", text: "Downloaded" },
                { value: "favorites", text: "Favorites" }, { value: "planned_to_read", text: "Plan to Read" },
                { value: "completed", text: "Completed" }
            ]
        }
    }
    Component { id: filtersComponent; SelectedFilters { width: 800 } }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    // Sidebar

    function test_sidebarContentType_data() {
        return [
            { tag: "all", type: "", text: "All Content" },
            { tag: "books", type: "book", text: "Books" },
            { tag: "unknown", type: "comic", text: "" }
        ]
    }
    function test_sidebarContentType(data) {
        const bar = createTemporaryObject(sidebarComponent, testCase, { contentType: data.type })
        compare(findChild(bar, "contentTypeButton").text, data.text)
    }

    function test_sidebarSections() {
        const bar = createTemporaryObject(sidebarComponent, testCase)
        const chosen = spy(bar, "sectionChosen")
        const typeChosen = spy(bar, "contentTypeChosen")
        const typeButton = findChild(bar, "contentTypeButton")
        compare(typeButton.Accessible.role, Accessible.ComboBox)
        mouseClick(typeButton)
        tryCompare(bar.contentTypeMenu, "opened", true)
        compare(chosen.count, 0)
        // Its own paddings; three types fit without scrolling.
        compare(bar.contentTypeMenu.topPadding, 10)
        compare(bar.contentTypeMenu._scrolls, false)
        const books = findChild(bar.contentTypeMenu.contentItem, "contentType:book")
        verify(books)
        mouseClick(books)
        compare(typeChosen.count, 1)
        compare(typeChosen.signalArguments[0][0], "book")
        tryCompare(bar.contentTypeMenu, "visible", false)

        const series = findChild(bar, "section:series")
        mouseClick(series)
        compare(chosen.signalArguments[0][0], "series")
        bar.section = "series"
        verify(series.Accessible.selected)
        compare(typeButton.Accessible.role, Accessible.Link)
        mouseClick(typeButton)   // now a link back to the shelf
        compare(chosen.count, 2)
        compare(chosen.signalArguments[1][0], "shelf")
        verify(!bar.contentTypeMenu.visible)
        mouseClick(findChild(bar, "contentTypeMenuButton"))
        tryCompare(bar.contentTypeMenu, "opened", true)
        bar.contentTypeMenu.close()
        mouseClick(series)   // the section shown, again
        compare(chosen.count, 3)
        bar.section = ""
        verify(!series.Accessible.selected)
    }

    function test_sidebarLayouts() {
        const bar = createTemporaryObject(sidebarComponent, testCase)
        compare(bar.implicitWidth, 248)
        const pill = findChild(bar, "contentTypePill")
        compare(pill.width, 220)
        compare(pill.mapToItem(bar, 0, 0).x, 12)
        verify(findChild(bar, "sidebarCorner").visible)
        bar.compact = true
        bar.width = 1000
        compare(bar.implicitHeight, 68)
        verify(!findChild(bar, "sidebarCorner").visible)
        verify(!findChild(bar, "contentTypePillShadow").visible)
        compare(bar.contentTypeMenu.width, 220)
    }

    // List tabs

    function test_tabsByState() {
        const tabs = createTemporaryObject(tabsComponent, testCase, { currentValue: "downloaded" })
        const activated = spy(tabs, "activated")
        const all = findChild(tabs, "listTab:")
        verify(all)
        const downloaded = findChild(tabs, "listTab:downloaded")
        const downloadedBar = findChild(downloaded, "listIndicator")
        verify(downloadedBar.visible)
        compare(downloadedBar.color, downloaded.ThemeScope.color.accent)
        verify(!findChild(all, "listIndicator").visible)
        compare(downloaded.Accessible.selected, true)
        tabs.currentValue = "favorites"
        const favorites = findChild(tabs, "listTab:favorites")
        compare(findChild(favorites, "listIndicator").color, favorites.ThemeScope.color.lists["favorites"])
        compare(findChild(favorites, "listIndicator").y, favorites.height + tabs.indicatorOffset - Theme.size.tabIndicator)
        compare(findChild(favorites, "listIndicator").height, Theme.size.tabIndicator)
        mouseClick(favorites)
        compare(activated.signalArguments[0][0], "favorites")   // the current one too
        verify(!favorites.activeFocus)
        tabs.currentValue = "nothing"
        for (const v of ["", "downloaded", "favorites", "planned_to_read", "completed"])
            verify(!findChild(findChild(tabs, "listTab:" + v), "listIndicator").visible)
    }

    function test_tabsCompact() {
        const tabs = createTemporaryObject(tabsComponent, testCase, { currentValue: "completed" })
        const width = tabs.tabsWidth
        verify(width > 0)
        tabs.compact = true
        compare(tabs.tabsWidth, width)
        const select = findChild(tabs, "listSelect")
        verify(select.visible)
        compare(select.currentValue, "completed")
        compare(tabs.implicitWidth, select.implicitWidth)
        const activated = spy(tabs, "activated")
        select.chosen("favorites")
        compare(activated.signalArguments[0][0], "favorites")
    }

    function test_tabsEmpty() {
        const tabs = createTemporaryObject(tabsComponent, testCase, { lists: [] })
        compare(tabs.tabsWidth, 0)
    }

    // Selected filters

    function test_filtersRows_data() {
        return [
            { tag: "default", filters: ({}), rows: [] },
            { tag: "types only", filters: { types: ["book"] }, rows: [] },
            { tag: "one category", filters: { categories: [{ id: 1, name: "History" }] }, rows: ["categories"] },
            { tag: "null kind", filters: { authors: null, tags: ["t"] }, rows: ["tags"] },
            { tag: "all", filters: { tags: ["t"], authors: ["a"], categories: [{ id: 1, name: "c" }] },
              rows: ["categories", "authors", "tags"] }
        ]
    }
    function test_filtersRows(data) {
        const bar = createTemporaryObject(filtersComponent, testCase, { filters: data.filters })
        const shown = ["categories", "authors", "tags"].filter(k => findChild(bar, "filterRow:" + k).visible)
        compare(shown, data.rows)
        if (data.rows.length === 0)
            compare(bar.implicitHeight, 0)
        if (data.tag === "one category")
            compare(bar.implicitHeight, 57)
    }

    function test_filtersRemoval() {
        const category = { id: 4, name: "<b>History</b>" }
        const bar = createTemporaryObject(filtersComponent, testCase,
                                          { filters: { categories: [category], authors: ["Ann"], tags: ["red"] } })
        const removed = spy(bar, "removed")
        const removedAll = spy(bar, "removedAll")
        const tag = findChild(bar, "filterTag:<b>History</b>")
        verify(tag)
        mouseClick(findChild(tag, "tagRemoveButton"))
        compare(removed.count, 1)
        compare(removed.signalArguments[0][0], "categories")
        compare(removed.signalArguments[0][1], category)
        let label = null
        for (let i = 0; i < tag.children.length; ++i) {
            if (tag.children[i].text === "<b>History</b>")
                label = tag.children[i]
        }
        verify(label)
        compare(label.textFormat, Text.PlainText)
        mouseClick(findChild(findChild(bar, "filterTag:Ann"), "tagRemoveButton"))
        compare(removed.signalArguments[1][0], "authors")
        compare(removed.signalArguments[1][1], "Ann")
        const removeAll = findChild(bar, "removeAll:authors")
        compare(removeAll.Accessible.name, "Remove all Authors")
        mouseClick(removeAll)
        compare(removedAll.count, 1)
        compare(removedAll.signalArguments[0][0], "authors")
        verify(findChild(bar, "filterRow:authors").visible)   // until the page hands new filters
        compare(findChild(bar, "filterTag:red").textColor, Theme.tagColor("red"))
        compare(findChild(bar, "filterTag:Ann").textColor, bar.ThemeScope.color.textMuted)
        bar.filters = { categories: [category] }
        verify(!findChild(bar, "filterRow:authors").visible)
    }
}
