import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes
import PaperloomTest

// The edit-book dialog in a window: opening from a book (and again for
// another), what a book the user may not change allows, Confirm refusing
// bad fields and handing on the change set, the language menu, the cover
// choice, the option tabs with their pages and the series index dialog.
TestCase {
    id: testCase
    name: "EditBookDialog"
    width: 1000
    height: 1000
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        EditBookDialog {
            shelves: [{ id: 1, name: "Fiction" }, { id: 2, name: "Classics" }, { id: 3, name: "Travel Notes" }]
            categories: [{ id: 10, name: "Art" }, { id: 11, name: "Martial Arts" }, { id: 12, name: "Science" }]
        }
    }
    Component { id: signalSpy; SignalSpy {} }

    readonly property var owned: ({
        title: "Dune", authors: [{ name: "Herbert, Frank" }, { name: "Ann Lee" }], summary: "Sand.\nMore sand.",
        language: "en", publisher_name: "Chilton", published_at: "1965-08-01T08:15:00.000Z",
        cover: { url: "https://covers.example.org/dune.jpg" }, permissions: { update_metadata: true },
        series: [{ id: 12, title: "First Saga", index: 2 }, { title: " Second Saga ", index: "1.50" }],
        bookshelves: [{ id: 2, name: "Classics" }, { id: 9, name: "Old Shelf" }],
        categories: [{ id: 11, name: "Martial Arts" }, { id: 40, name: "Own Category" }],
        tags: ["sand", "worms"]
    })
    readonly property var notOwned: ({
        title: "", authors: [], language: "xx", cover: { url: "https://covers.example.org/other.jpg" },
        permissions: { update_metadata: false }, type: "article", tags: ["a"]
    })

    function init() {
        failOnWarning(/.?/)
        ImageRequests.clear()
    }

    function make() {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        verify(dialog)
        return dialog
    }
    function openFor(dialog, book) {
        dialog.book = book
        dialog.open()
        tryVerify(() => dialog.opened)
    }
    function closeAndWait(dialog) {
        dialog.close()
        tryVerify(() => !dialog.visible)
    }
    function child(dialog, name) {
        const found = findChild(dialog.contentItem, name)
        verify(found, name)
        return found
    }
    function fieldText(dialog, name) {
        return child(dialog, name).text
    }
    function typeInto(dialog, name, text) {
        const field = child(dialog, name)
        const input = field.input !== undefined ? field.input : field
        input.forceActiveFocus()
        input.selectAll()
        keyClick(Qt.Key_Delete)
        typeChars(text)
    }
    // Types a text a key at a time.
    function typeChars(text) {
        for (const c of text)
            keyClick(c)
    }
    // One emission's arguments as a plain list.
    function args(spy, i) {
        const a = spy.signalArguments[i]
        const out = []
        for (let k = 0; k < a.length; ++k)
            out.push(a[k])
        return out
    }
    function tomorrowUtc(days) {
        return new Date(Date.now() + days * 86400000).toISOString().substring(0, 10)
    }

    function test_opening() {
        const dialog = make()
        openFor(dialog, owned)
        compare(fieldText(dialog, "titleField"), "Dune")
        // A name holding a comma reads back as two names.
        compare(fieldText(dialog, "authorsField"), "Herbert, Frank, Ann Lee")
        compare(fieldText(dialog, "summaryField"), "Sand.\nMore sand.")
        compare(child(dialog, "languageSelect").value, "en")
        compare(child(dialog, "languageSelect").text, "Language: English")
        compare(fieldText(dialog, "publisherField"), "Chilton")
        compare(fieldText(dialog, "publishedField"), "1965-08-01")
        compare(child(dialog, "editHeading").text, "Update Book")
        compare(child(dialog, "publishedField").label, "Publication Date")
        compare(child(dialog, "publishedField").placeholderText, "YYYY-MM-DD")
        compare(dialog._shown.titleField, "Dune")
        compare(dialog._shown.publishedField, "1965-08-01")
        compare(child(dialog, "authorsField").hint, "Enter authors' names separated by comma.")
        verify(findChild(child(dialog, "authorsField"), "hintButton").visible)
        verify(!findChild(child(dialog, "titleField"), "hintButton").visible)
        // Untouched, a Confirm changes nothing and closes.
        const confirmed = signalSpy.createObject(testCase, { target: dialog, signalName: "confirmed" })
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.count, 0)
        tryVerify(() => !dialog.visible)
        confirmed.destroy()
    }

    function test_publishedDay_data() {
        return [
            { tag: "date-time", value: "2016-09-20T08:15:00.000Z", want: "2016-09-20" },
            { tag: "date", value: "2016-09-20", want: "2016-09-20" },
            { tag: "short", value: "2016-09", want: "2016-09" },
            { tag: "null", value: null, want: "" },
            { tag: "number", value: 2016, want: "" },
        ]
    }
    function test_publishedDay(data) {
        const dialog = make()
        openFor(dialog, { published_at: data.value })
        compare(fieldText(dialog, "publishedField"), data.want)
    }

    // A book the user may not change: read-only details, no placeholder, a
    // grey language pill that opens nothing, no cover choice; the option
    // tabs still work and no check refuses it.
    function test_notOwned() {
        const dialog = make()
        openFor(dialog, notOwned)
        verify(!dialog._owned)
        for (const name of ["titleField", "authorsField", "publisherField", "publishedField"])
            verify(child(dialog, name).readOnly, name)
        verify(child(dialog, "summaryField").readOnly)
        compare(child(dialog, "publishedField").placeholderText, "")
        compare(child(dialog, "publishedField").label, "Publication Time")
        compare(child(dialog, "editHeading").text, "Update Article")
        const select = child(dialog, "languageSelect")
        verify(!select.enabled)
        compare(select.background.color, dialog.ThemeScope.color.fieldFill)
        compare(findChild(select, "languageText").color, dialog.ThemeScope.color.textMuted)
        verify(!findChild(select, "languageChevron").visible)
        // An unknown code shows as itself.
        compare(select.text, "Language: xx")
        mouseClick(select)
        verify(!findChild(select, "languageMenu").visible)
        const cover = child(dialog, "coverButton")
        verify(!cover.enabled)
        mouseClick(cover)
        verify(!child(dialog, "coverDialog").visible)
        mouseMove(cover)
        verify(!child(dialog, "coverShade").visible)
        verify(!child(dialog, "removeCoverButton").visible)
        // The title is empty, yet nothing is refused; the tags still count.
        child(dialog, "tagsPanel").selected = ["a", "b"]
        const confirmed = signalSpy.createObject(testCase, { target: dialog, signalName: "confirmed" })
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.count, 1)
        compare(confirmed.signalArguments[0][0], { tags: ["a", "b"] })
        tryVerify(() => !dialog.visible)
        confirmed.destroy()
    }

    function test_owned() {
        mouseMove(testCase, 1, 1)
        const dialog = make()
        openFor(dialog, owned)
        const select = child(dialog, "languageSelect")
        verify(select.enabled)
        compare(select.background.color, dialog.ThemeScope.color.accentSoft)
        verify(findChild(select, "languageChevron").visible)
        verify(child(dialog, "coverButton").enabled)
        verify(child(dialog, "removeCoverButton").visible)
        verify(!child(dialog, "coverShade").visible)
        mouseMove(child(dialog, "coverButton"))
        tryVerify(() => child(dialog, "coverShade").visible)
        // A click asks for an image file.
        const files = child(dialog, "coverDialog")
        compare(files.title, "Choose a Cover")
        compare(files.nameFilters, ["Images (*.jpg *.jpeg *.png *.gif)"])
        mouseClick(child(dialog, "coverButton"))
        tryVerify(() => files.visible)
        files.reject()
        tryVerify(() => !files.visible)
        compare(dialog._cover, undefined)
    }

    // A refused Confirm: the messages under their fields, the General tab
    // brought forward with its dot, nothing emitted, the window open.
    function test_refusedConfirm() {
        const dialog = make()
        openFor(dialog, owned)
        typeInto(dialog, "titleField", "   ")
        typeInto(dialog, "publisherField", "p".repeat(256))
        typeInto(dialog, "publishedField", "2023-02-29")
        const confirmed = signalSpy.createObject(testCase, { target: dialog, signalName: "confirmed" })
        mouseClick(child(dialog, "tab:Tags"))
        compare(child(dialog, "panels").currentIndex, 4)
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.count, 0)
        verify(dialog.visible)
        compare(child(dialog, "panels").currentIndex, 0)
        compare(findChild(child(dialog, "titleField"), "fieldError").text, "Enter a title.")
        verify(findChild(child(dialog, "titleField"), "fieldError").visible)
        compare(findChild(child(dialog, "publisherField"), "fieldError").text, "Enter a publisher of 255 characters at most.")
        compare(findChild(child(dialog, "publishedField"), "fieldError").text, "Enter a date as YYYY-MM-DD.")
        compare(findChild(child(dialog, "titleField"), "fieldBox").border.color, dialog.ThemeScope.color.danger)
        verify(findChild(child(dialog, "tab:General"), "tabDot").visible)
        // Typing doesn't clear a message; the next Confirm does.
        typeInto(dialog, "titleField", "Dune Messiah")
        compare(findChild(child(dialog, "titleField"), "fieldError").text, "Enter a title.")
        // Even focused, the box keeps the danger colour while refused.
        compare(findChild(child(dialog, "titleField"), "fieldBox").border.color, dialog.ThemeScope.color.danger)
        typeInto(dialog, "publisherField", "Ace")
        typeInto(dialog, "publishedField", tomorrowUtc(2))
        mouseClick(child(dialog, "confirmEdit"))
        verify(!findChild(child(dialog, "titleField"), "fieldError").visible)
        compare(findChild(child(dialog, "publishedField"), "fieldError").text, "Enter a date that has come.")
        compare(confirmed.count, 0)
        // The next opening clears it all.
        closeAndWait(dialog)
        openFor(dialog, owned)
        verify(!findChild(child(dialog, "publishedField"), "fieldError").visible)
        verify(!findChild(child(dialog, "tab:General"), "tabDot").visible)
        confirmed.destroy()
    }

    function test_changeSet() {
        const dialog = make()
        openFor(dialog, owned)
        typeInto(dialog, "titleField", " Dune Messiah ")
        typeInto(dialog, "authorsField", " Frank Herbert ,, Ann Lee ")
        typeInto(dialog, "publisherField", "")
        typeInto(dialog, "publishedField", tomorrowUtc(1))
        // The language from its menu.
        const select = child(dialog, "languageSelect")
        mouseClick(select)
        const menu = findChild(select, "languageMenu")
        tryVerify(() => menu.opened)
        compare(menu.height, Theme.size.languageMenu)
        compare(menu.count, dialog._languages.length)
        // The current language stands in the middle of the list.
        const list = menu.contentItem
        const english = dialog._languages.findIndex(l => l.code === "en")
        const item = menu.itemAt(english)
        const middle = item.y + item.height / 2 - list.contentY
        verify(Math.abs(middle - list.height / 2) <= item.height, "English in view: " + middle)
        const french = dialog._languages.findIndex(l => l.code === "fr")
        list.positionViewAtIndex(french, ListView.Center)
        mouseClick(menu.itemAt(french))
        tryVerify(() => !menu.visible)
        compare(select.value, "fr")
        compare(select.text, "Language: French")
        // Tags checked in another order change nothing; a new one does.
        child(dialog, "tagsPanel").selected = ["worms", "sand", "spice"]
        const confirmed = signalSpy.createObject(testCase, { target: dialog, signalName: "confirmed" })
        let bookWhenEmitted = null
        let openWhenEmitted = false
        dialog.confirmed.connect(() => { bookWhenEmitted = dialog.book; openWhenEmitted = dialog.visible })
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.count, 1)
        verify(openWhenEmitted)
        compare(bookWhenEmitted, owned)
        compare(JSON.stringify(confirmed.signalArguments[0][0]), JSON.stringify({
            title: "Dune Messiah", authors: [{ name: "Frank Herbert" }, { name: "Ann Lee" }], language: "fr",
            publisher_name: "", published_at: tomorrowUtc(1), tags: ["worms", "sand", "spice"]
        }))
        tryVerify(() => !dialog.visible)
        confirmed.destroy()
    }

    // Cancel, Escape, a press outside and the close icon hand on nothing,
    // even with bad fields.
    function test_leaving_data() {
        return [{ tag: "cancel" }, { tag: "escape" }, { tag: "outside" }, { tag: "close icon" }]
    }
    function test_leaving(data) {
        const dialog = make()
        openFor(dialog, owned)
        typeInto(dialog, "titleField", "")
        child(dialog, "tagsPanel").selected = []
        const confirmed = signalSpy.createObject(testCase, { target: dialog, signalName: "confirmed" })
        if (data.tag === "cancel")
            mouseClick(child(dialog, "cancelEdit"))
        else if (data.tag === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.tag === "outside")
            mouseClick(testCase, 3, testCase.height - 3)
        else
            mouseClick(findChild(dialog.contentItem.parent, "modalCloseButton"))
        tryVerify(() => !dialog.visible)
        compare(confirmed.count, 0)
        confirmed.destroy()
    }

    // One dialog for every book: the second opening shows the second book
    // alone, whatever the first left behind.
    function test_reusedForAnotherBook() {
        const dialog = make()
        const series = signalSpy.createObject(testCase, { target: dialog, signalName: "seriesRequested" })
        const tags = signalSpy.createObject(testCase, { target: dialog, signalName: "tagsRequested" })
        openFor(dialog, owned)
        typeInto(dialog, "titleField", "")
        mouseClick(child(dialog, "removeCoverButton"))
        compare(dialog._cover, "")
        child(dialog, "tagsPanel").selected = ["x"]
        child(dialog, "shelvesPanel").added("Later")
        mouseClick(child(dialog, "confirmEdit"))
        verify(dialog.visible)
        mouseClick(child(dialog, "tab:Series"))
        const search = findChild(child(dialog, "seriesPanel"), "optionsSearch")
        search.forceActiveFocus()
        typeChars("sag")
        closeAndWait(dialog)
        series.clear()
        tags.clear()

        const other = { title: "Emma", authors: [{ name: "Jane Austen" }], permissions: { update_metadata: true },
                        bookshelves: [{ id: 1, name: "Fiction" }], tags: ["romance"] }
        openFor(dialog, other)
        compare(fieldText(dialog, "titleField"), "Emma")
        compare(fieldText(dialog, "authorsField"), "Jane Austen")
        compare(fieldText(dialog, "summaryField"), "")
        compare(child(dialog, "languageSelect").value, "")
        compare(child(dialog, "languageSelect").text, "Language: Unknown")
        compare(fieldText(dialog, "publishedField"), "")
        compare(dialog._cover, undefined)
        compare(dialog._coverUrl, "")
        verify(!child(dialog, "removeCoverButton").visible)
        verify(child(dialog, "coverPlaceholder").visible)
        compare(dialog._errors, {})
        compare(child(dialog, "panels").currentIndex, 0)
        compare(dialog._newShelves, [])
        compare(child(dialog, "shelvesPanel").selected, [1])
        compare(child(dialog, "seriesPanel").selected, [])
        compare(child(dialog, "tagsPanel").selected, ["romance"])
        compare(child(dialog, "seriesPanel").searchText, "")
        compare(dialog._seriesIndexes, {})
        // Each opening asks for the first page of an empty search, series first.
        compare(series.count, 1)
        compare(args(series, 0), ["", 1])
        compare(tags.count, 1)
        compare(args(tags, 0), ["", 1])
        series.destroy()
        tags.destroy()
    }

    // Pages for another search, or out of turn, are dropped.
    function test_stalePages() {
        const dialog = make()
        openFor(dialog, owned)
        const seriesPanel = child(dialog, "seriesPanel")
        dialog.addSeries("other", 1, [{ id: 70, title: "Stale" }], 1)
        dialog.addSeries("", 2, [{ id: 71, title: "Out of turn" }], 30)
        compare(seriesPanel.loaded, [])
        dialog.addSeries("", 1, [{ id: 72, title: "Saga" }, { title: "Local" }, { id: 12, title: "First Saga" }], 3)
        compare(seriesPanel.loaded, [{ key: 72, text: "Saga" }, { key: "title:Local", text: "Local" },
                                     { key: 12, text: "First Saga" }])
        dialog.addSeries("", 1, [{ id: 73, title: "Again" }], 3)
        compare(seriesPanel.loaded.length, 3)

        const tagsPanel = child(dialog, "tagsPanel")
        const tags = signalSpy.createObject(testCase, { target: dialog, signalName: "tagsRequested" })
        mouseClick(child(dialog, "tab:Tags"))
        const search = findChild(tagsPanel, "optionsSearch")
        search.forceActiveFocus()
        typeChars("wo")
        tryVerify(() => tags.count === 1, 2000)
        compare(args(tags, 0), ["wo", 1])
        // The answer to the empty search comes late: dropped.
        dialog.addTags("", 1, ["late"], 1)
        compare(tagsPanel.loaded, [])
        dialog.addTags("wo", 1, ["worms", "wool"], 2)
        compare(tagsPanel.loaded.map(t => t.key), ["worms", "wool"])
        tags.destroy()
    }

    // The book's series as chosen, with their indexes and titles.
    function test_seriesOpening() {
        const dialog = make()
        openFor(dialog, owned)
        const panel = child(dialog, "seriesPanel")
        compare(panel.selected, [12, "title:Second Saga"])
        compare(dialog._seriesIndexes, { "12": "2", "title:Second Saga": "1.5" })
        compare(panel.labels["title:Second Saga"], " Second Saga ")
        mouseClick(child(dialog, "tab:Series"))
        const first = findChild(panel, "option:First Saga")
        const second = findChild(panel, "option: Second Saga ")
        verify(first && second)
        compare(findChild(first, "optionAction").text, "Update Index (2)")
        compare(findChild(second, "optionAction").text, "Update Index (1.5)")
    }

    function test_seriesIndex_data() {
        return [
            { tag: "2", typed: "2", stored: "2", button: "Update Index (2)" },
            { tag: "2.50 with blanks", typed: " 2.50 ", stored: "2.5", button: "Update Index (2.5)" },
            { tag: "007", typed: "007", stored: "7", button: "Update Index (7)" },
            { tag: "3.00", typed: "3.00", stored: "3", button: "Update Index (3)" },
            { tag: "empty", typed: "", stored: "", button: "Update Index" },
            { tag: "three decimals", typed: "2.555", refused: true },
            { tag: "no leading digit", typed: ".5", refused: true },
            { tag: "no trailing digit", typed: "2.", refused: true },
            { tag: "minus", typed: "-1", refused: true },
            { tag: "plus", typed: "+2", refused: true },
            { tag: "comma", typed: "1,5", refused: true },
            { tag: "exponent", typed: "1e3", refused: true },
        ]
    }
    function test_seriesIndex(data) {
        const dialog = make()
        openFor(dialog, owned)
        mouseClick(child(dialog, "tab:Series"))
        const panel = child(dialog, "seriesPanel")
        const row = findChild(panel, "option:First Saga")
        mouseClick(findChild(row, "optionAction"))
        const indexDialog = child(dialog, "indexDialog")
        tryVerify(() => indexDialog.opened)
        const field = findChild(indexDialog.contentItem, "indexField")
        compare(field.text, "2")
        compare(field.selectedText, "2")
        verify(field.activeFocus)
        compare(findChild(indexDialog.contentItem, "indexSeriesName").text, "First Saga")
        keyClick(Qt.Key_Delete)
        typeChars(data.typed)
        mouseClick(findChild(indexDialog.contentItem, "updateIndex"))
        if (data.refused) {
            compare(indexDialog.error, "Enter a number, as 2 or 2.5.")
            verify(indexDialog.visible)
            compare(dialog._seriesIndexes[12], "2")
            verify(field.error)
            // The next edit clears the message.
            field.forceActiveFocus()
            keyClick(Qt.Key_Backspace)
            compare(indexDialog.error, "")
            mouseClick(findChild(indexDialog.contentItem, "cancelIndex"))
            tryVerify(() => !indexDialog.visible)
            compare(dialog._seriesIndexes[12], "2")
            return
        }
        tryVerify(() => !indexDialog.visible)
        compare(dialog._seriesIndexes[12], data.stored)
        compare(findChild(row, "optionAction").text, data.button)
        // The edit dialog stays open behind it.
        verify(dialog.visible)
    }

    // A series named in the dialog, with its index, reaches the change set.
    function test_seriesAdded() {
        const dialog = make()
        const requests = signalSpy.createObject(testCase, { target: dialog, signalName: "seriesRequested" })
        openFor(dialog, { permissions: { update_metadata: true }, title: "T" })
        requests.clear()
        const panel = child(dialog, "seriesPanel")
        panel.added("Saga")
        compare(panel.selected, ["title:Saga"])
        compare(panel.textOf("title:Saga"), "Saga")
        compare(requests.count, 1)
        compare(args(requests, 0), ["", 1])
        mouseClick(child(dialog, "tab:Series"))
        compare(findChild(findChild(panel, "option:Saga"), "optionAction").text, "Update Index")
        const confirmed = signalSpy.createObject(testCase, { target: dialog, signalName: "confirmed" })
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.signalArguments[0][0], { series: [{ title: "Saga" }] })
        requests.destroy()
        confirmed.destroy()
    }

    function test_shelves() {
        const dialog = make()
        openFor(dialog, owned)
        mouseClick(child(dialog, "tab:Shelves"))
        const panel = child(dialog, "shelvesPanel")
        // The book's own shelf that the list lacks shows too, once each.
        compare(panel.options.map(o => o.text), ["Classics", "Fiction", "Old Shelf", "Travel Notes"])
        // The window is as tall as this tab needs.
        tryCompare(child(dialog, "panels"), "height", panel.implicitHeight)
        panel.added("Travel")
        compare(dialog._newShelves, ["Travel"])
        compare(panel.selected, [2, 9, "new:Travel"])
        compare(panel.searchText, "")
        compare(panel.options.map(o => o.text), ["Classics", "Fiction", "Old Shelf", "Travel", "Travel Notes"])
        const confirmed = signalSpy.createObject(testCase, { target: dialog, signalName: "confirmed" })
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.signalArguments[0][0],
                { bookshelves: [{ id: 2, name: "Classics" }, { id: 9, name: "Old Shelf" }, { name: "Travel" }] })
        confirmed.destroy()
    }

    function test_categoriesSearch() {
        const dialog = make()
        openFor(dialog, owned)
        const panel = child(dialog, "categoriesPanel")
        compare(panel.options.map(o => o.text), ["Art", "Martial Arts", "Own Category", "Science"])
        panel.searched("art")
        compare(panel.options.map(o => o.text), ["Art", "Martial Arts"])
        panel.searched(" art")
        compare(panel.options.map(o => o.text), ["Martial Arts"])
        verify(!panel.addable)
    }

    // The book's cover comes through the cover cache; a chosen file is
    // shown from the file itself and handed on as { url }.
    function test_cover() {
        const dialog = make()
        // A cover of its own: pictures already loaded are not asked for again.
        const book = Object.assign({}, owned, { cover: { url: "https://covers.example.org/cover-test.jpg" } })
        openFor(dialog, book)
        tryVerify(() => findChild(child(dialog, "coverImage"), "image") !== null)
        tryVerify(() => ImageRequests.requests().some(r => r.provider === "cached"
                                                          && r.id === "https://covers.example.org/cover-test.jpg"))
        verify(!child(dialog, "coverPlaceholder").visible)

        // Removed: the empty frame with its icon, no remove button.
        mouseClick(child(dialog, "removeCoverButton"))
        compare(dialog._coverUrl, "")
        verify(child(dialog, "coverPlaceholder").visible)
        verify(!child(dialog, "removeCoverButton").visible)

        // Chosen: the file itself, no request to the cache.
        ImageRequests.clear()
        const file = Qt.resolvedUrl("../../../../ui/Controls/resources/images/appearance-light.png")
        verify(String(file).startsWith("file:"))
        dialog._coverChosen(file)
        compare(dialog._coverUrl, String(file))
        verify(child(dialog, "removeCoverButton").visible)
        tryVerify(() => {
            const shown = findChild(child(dialog, "coverImage"), "image")
            return shown && shown.status === Image.Ready && String(shown.source) === String(file)
        })
        compare(ImageRequests.count, 0)
        const confirmed = createTemporaryObject(signalSpy, testCase, { target: dialog, signalName: "confirmed" })
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.signalArguments[0][0], { cover: { url: String(file) } })

        // The next opening shows the book's own cover again.
        openFor(dialog, book)
        compare(dialog._cover, undefined)
        compare(dialog._coverSource, "image://cached/https://covers.example.org/cover-test.jpg")
        // Removed, then handed on as null.
        mouseClick(child(dialog, "removeCoverButton"))
        mouseClick(child(dialog, "confirmEdit"))
        compare(confirmed.count, 2)
        compare(confirmed.signalArguments[1][0], { cover: null })
    }

    function test_summaryScrolls() {
        const dialog = make()
        openFor(dialog, Object.assign({}, owned, { summary: "line\n".repeat(40) }))
        const flick = child(dialog, "summaryFlick")
        compare(flick.height, Theme.size.summaryRows * Theme.typography.summary.lineHeight + 2 * (Theme.spacing.xs - 1))
        verify(flick.contentHeight > flick.height)
        // The window doesn't grow with the text.
        const area = child(dialog, "summaryArea")
        compare(area.height, child(dialog, "summaryArea").children[0].implicitHeight + flick.height + Theme.spacing.m + Theme.spacing.xxs)
    }

    // The authors' hint tells why by a tool tip, on hover and on Tab.
    function test_authorsHint() {
        const dialog = make()
        openFor(dialog, owned)
        const hint = findChild(child(dialog, "authorsField"), "hintButton")
        compare(hint.text, "Enter authors' names separated by comma.")
        compare(hint.focusPolicy, Qt.TabFocus)
        verify(!hint.ToolTip.visible)
        mouseMove(hint)
        tryVerify(() => hint.ToolTip.visible)
        compare(hint.ToolTip.text, "Enter authors' names separated by comma.")
        mouseMove(testCase, 1, 1)
        tryVerify(() => !hint.ToolTip.visible)
        hint.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(() => hint.ToolTip.visible)
    }

    // Leaving the index dialog leaves the edit dialog open as it was.
    function test_indexDialogClosesAlone() {
        const dialog = make()
        openFor(dialog, owned)
        mouseClick(child(dialog, "tab:Series"))
        const panel = child(dialog, "seriesPanel")
        mouseClick(findChild(findChild(panel, "option:First Saga"), "optionAction"))
        const indexDialog = child(dialog, "indexDialog")
        tryVerify(() => indexDialog.opened)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !indexDialog.visible)
        verify(dialog.visible)
        compare(child(dialog, "panels").currentIndex, 2)
        mouseClick(findChild(findChild(panel, "option:First Saga"), "optionAction"))
        tryVerify(() => indexDialog.opened)
        mouseClick(testCase, 2, testCase.height - 2)
        tryVerify(() => !indexDialog.visible)
        verify(dialog.visible)
        compare(dialog._seriesIndexes[12], "2")
    }
}
