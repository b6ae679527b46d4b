import QtQuick
import QtTest
import "../../../../ui/Controls/editbook.js" as Edit

// The edit-book dialog's rules without a window: names, days, series keys
// and index texts, the checks of the General fields with "now" pinned, and
// the change set over plain state objects.
TestCase {
    name: "EditBookLogic"

    function init() {
        failOnWarning(/.?/)
    }

    function test_names_data() {
        return [
            { tag: "empty", text: "", want: [] },
            { tag: "one", text: "Ann Lee", want: ["Ann Lee"] },
            { tag: "spaces and empty piece", text: "  Ann ,, Bob  , ", want: ["Ann", "Bob"] },
            { tag: "repeats stay", text: "Bob,Ann,Bob", want: ["Bob", "Ann", "Bob"] },
            { tag: "only commas", text: " , ,", want: [] },
            { tag: "no-break space trimmed", text: "\u00a0Ann\u00a0", want: ["Ann"] },
        ]
    }
    function test_names(data) {
        compare(Edit.names(data.text), data.want)
    }

    function test_day_data() {
        return [
            { tag: "date-time", value: "2016-09-20T08:15:00.000Z", want: "2016-09-20" },
            { tag: "date", value: "2016-09-20", want: "2016-09-20" },
            { tag: "short", value: "2016", want: "2016" },
            { tag: "undefined", value: undefined, want: "" },
            { tag: "null", value: null, want: "" },
            { tag: "number", value: 20160920, want: "" },
        ]
    }
    function test_day(data) {
        compare(Edit.day(data.value), data.want)
    }

    function test_indexText_data() {
        return [
            { tag: "undefined", index: undefined, want: "" },
            { tag: "null", index: null, want: "" },
            { tag: "empty", index: "", want: "" },
            { tag: "text 2.50", index: "2.50", want: "2.5" },
            { tag: "number 3", index: 3, want: "3" },
            { tag: "text 007", index: "007", want: "7" },
            { tag: "zero", index: 0, want: "0" },
        ]
    }
    function test_indexText(data) {
        compare(Edit.indexText(data.index), data.want)
    }

    function test_seriesKeys_data() {
        return [
            { tag: "id", series: { id: 12, title: "A", index: 2 }, keyOf: 12, key: "12:2" },
            { tag: "local id", series: { id: -3, title: "A" }, keyOf: -3, key: "-3:" },
            { tag: "id 0 is none", series: { id: 0, title: "  Dune " }, keyOf: "title:Dune", key: "dune:" },
            { tag: "no id", series: { title: " The Saga ", index: "2.50" }, keyOf: "title:The Saga", key: "the saga:2.5" },
            { tag: "no title", series: {}, keyOf: "title:", key: ":" },
            { tag: "index null", series: { id: 4, index: null }, keyOf: 4, key: "4:" },
            { tag: "index not a number", series: { id: 4, index: "x" }, keyOf: 4, key: "4:NaN" },
        ]
    }
    function test_seriesKeys(data) {
        compare(Edit.seriesKeyOf(data.series), data.keyOf)
        compare(Edit.seriesKey(data.series), data.key)
    }

    function test_entries() {
        const shelves = [{ id: 1, name: "Fiction" }, { id: 1, name: "Second" }, { id: "2", name: "Text two" }]
        const bookShelves = [{ id: 2, name: "Two" }, { id: 9, name: "Nine" }]
        compare(Edit.shelfEntry(1, shelves, bookShelves), { id: 1, name: "Fiction" })
        // Strict matching: the number 2 is not the text "2".
        compare(Edit.shelfEntry(2, shelves, bookShelves), { id: 2, name: "Two" })
        compare(Edit.shelfEntry(7, shelves, bookShelves), { id: 7, name: "" })
        compare(Edit.shelfEntry("new:My Shelf", shelves, bookShelves), { name: "My Shelf" })
        compare(Edit.categoryEntry(9, [], bookShelves), { id: 9, name: "Nine" })
        compare(Edit.categoryEntry(5, undefined, undefined), { id: 5, name: "" })
    }

    // 2024-05-10 23:30 UTC
    readonly property real lateEvening: Date.UTC(2024, 4, 10, 23, 30)

    function test_validate_data() {
        const t = "Enter a title."
        const tLong = "Enter a title of 1000 characters at most."
        const p = "Enter a publisher of 255 characters at most."
        const form = "Enter a date as YYYY-MM-DD."
        const future = "Enter a date that has come."
        const ok = { title: "Book", publisher: "", published: "" }
        function with_(change) { return Object.assign({}, ok, change) }
        return [
            { tag: "all good", fields: ok, owned: true, want: {} },
            { tag: "empty title", fields: with_({ title: "" }), owned: true, want: { title: t } },
            { tag: "spaces title", fields: with_({ title: " \n\u00a0 " }), owned: true, want: { title: t } },
            { tag: "title 1000", fields: with_({ title: "  " + "a".repeat(1000) + " " }), owned: true, want: {} },
            { tag: "title 1001", fields: with_({ title: "a".repeat(1001) }), owned: true, want: { title: tLong } },
            { tag: "publisher 255", fields: with_({ publisher: " " + "p".repeat(255) + " " }), owned: true, want: {} },
            { tag: "publisher 256", fields: with_({ publisher: "p".repeat(256) }), owned: true, want: { publisher_name: p } },
            { tag: "date short month", fields: with_({ published: "2021-2-3" }), owned: true, want: { published_at: form } },
            { tag: "date short year", fields: with_({ published: "21-02-03" }), owned: true, want: { published_at: form } },
            { tag: "date trailing", fields: with_({ published: "2021-02-03x" }), owned: true, want: { published_at: form } },
            { tag: "no 29 Feb 2023", fields: with_({ published: "2023-02-29" }), owned: true, want: { published_at: form } },
            { tag: "29 Feb 2024", fields: with_({ published: "2024-02-29" }), owned: true, want: {} },
            { tag: "31 April", fields: with_({ published: "2024-04-31" }), owned: true, want: { published_at: form } },
            { tag: "month 13", fields: with_({ published: "2024-13-01" }), owned: true, want: { published_at: form } },
            { tag: "month 00", fields: with_({ published: "2024-00-10" }), owned: true, want: { published_at: form } },
            { tag: "day 00", fields: with_({ published: "2024-01-00" }), owned: true, want: { published_at: form } },
            { tag: "date trimmed", fields: with_({ published: " 2020-01-01 " }), owned: true, want: {} },
            { tag: "today", fields: with_({ published: "2024-05-10" }), owned: true, want: {} },
            { tag: "tomorrow in UTC", fields: with_({ published: "2024-05-11" }), owned: true, want: {} },
            { tag: "day after", fields: with_({ published: "2024-05-12" }), owned: true, want: { published_at: future } },
            { tag: "all three", fields: { title: "", publisher: "p".repeat(300), published: "2024-05-12" }, owned: true,
              want: { title: t, publisher_name: p, published_at: future } },
            { tag: "not owned never refused", fields: { title: "", publisher: "p".repeat(300), published: "bad" }, owned: false, want: {} },
        ]
    }
    function test_validate(data) {
        compare(Edit.validate(data.fields, data.owned, lateEvening), data.want)
    }

    function test_tomorrowEdge() {
        // Just after midnight UTC, tomorrow is still a day away at most.
        const now = Date.UTC(2024, 4, 10, 0, 0, 1)
        compare(Edit.dateProblem("2024-05-11", now), "")
        compare(Edit.dateProblem("2024-05-12", now), "future")
    }

    // A book, the state of a dialog freshly opened for it, and changes.
    readonly property var book: ({
        title: "Dune", authors: [{ name: "Herbert, Frank" }, { name: "Ann" }], summary: "Sand.\r\nMore",
        language: "en", publisher_name: "Chilton", published_at: "1965-08-01T00:00:00.000Z",
        permissions: { update_metadata: true },
        series: [{ id: 5, title: "Dune", index: 2.5 }, { title: "Desert", index: null }],
        bookshelves: [{ id: 1, name: "Fiction" }, { id: 2, name: "Classics" }],
        categories: [{ id: 10, name: "Sci-fi" }, { id: 11, name: "Novel" }],
        tags: ["sand", "worms"]
    })

    function opened(b, change) {
        const shown = {
            titleField: b.title, authorsField: (b.authors || []).map(a => a.name).join(", "),
            summaryField: b.summary, publisherField: b.publisher_name, publishedField: Edit.day(b.published_at)
        }
        const series = b.series || []
        const state = {
            book: b, owned: true, shown: shown, fields: Object.assign({}, shown), language: b.language,
            cover: undefined,
            seriesSelected: series.map(Edit.seriesKeyOf), seriesTexts: series.map(s => s.title),
            seriesIndexes: {},
            shelvesSelected: (b.bookshelves || []).map(s => s.id), shelves: [{ id: 1, name: "Fiction!" }],
            categoriesSelected: (b.categories || []).map(c => c.id), categories: [],
            tagsSelected: (b.tags || []).slice()
        }
        for (const s of series)
            state.seriesIndexes[Edit.seriesKeyOf(s)] = Edit.indexText(s.index)
        for (const key in change) {
            if (key === "fields")
                Object.assign(state.fields, change.fields)
            else if (key === "seriesIndexes")
                Object.assign(state.seriesIndexes, change.seriesIndexes)
            else
                state[key] = change[key]
        }
        return state
    }

    function test_changes_data() {
        return [
            { tag: "untouched", change: {}, want: {} },
            { tag: "title with outer spaces", change: { fields: { titleField: "  Dune " } }, want: {} },
            { tag: "title", change: { fields: { titleField: " Dune Messiah " } }, want: { title: "Dune Messiah" } },
            { tag: "title typed back", change: { fields: { titleField: "Dune" } }, want: {} },
            { tag: "authors", change: { fields: { authorsField: " Frank Herbert ,, Ann , " } },
              want: { authors: [{ name: "Frank Herbert" }, { name: "Ann" }] } },
            { tag: "authors cleared", change: { fields: { authorsField: "" } }, want: { authors: [] } },
            { tag: "summary trailing spaces", change: { fields: { summaryField: "Sand.\r\nMore  " } },
              want: { summary: "Sand.\r\nMore  " } },
            { tag: "language", change: { language: "fr" }, want: { language: "fr" } },
            { tag: "publisher cleared", change: { fields: { publisherField: "" } }, want: { publisher_name: "" } },
            { tag: "same day typed again", change: { fields: { publishedField: " 1965-08-01" } }, want: {} },
            { tag: "date cleared", change: { fields: { publishedField: "" } }, want: { published_at: "" } },
            { tag: "date", change: { fields: { publishedField: "1966-01-02" } }, want: { published_at: "1966-01-02" } },
            { tag: "cover removed", change: { cover: "" }, want: { cover: null } },
            { tag: "cover chosen", change: { cover: "file:///tmp/c.png" }, want: { cover: { url: "file:///tmp/c.png" } } },
            { tag: "not owned keeps no general key",
              change: { owned: false, fields: { titleField: "", authorsField: "X", summaryField: "Y", publisherField: "Z", publishedField: "2000-01-01" },
                        language: "de", cover: "" },
              want: {} },
            { tag: "index 2.50 matches 2.5", change: { seriesIndexes: { 5: "2.5" } }, want: {} },
            { tag: "index changed", change: { seriesIndexes: { 5: "3" } },
              want: { series: [{ title: "Dune", id: 5, index: "3" }, { title: "Desert" }] } },
            { tag: "series order", change: { seriesSelected: ["title:Desert", 5], seriesTexts: ["Desert", "Dune"] },
              want: { series: [{ title: "Desert" }, { title: "Dune", id: 5, index: "2.5" }] } },
            { tag: "series removed", change: { seriesSelected: [5], seriesTexts: ["Dune"] },
              want: { series: [{ title: "Dune", id: 5, index: "2.5" }] } },
            { tag: "shelves reordered", change: { shelvesSelected: [2, 1] }, want: {} },
            { tag: "shelf added by name", change: { shelvesSelected: [2, 1, "new:Later"] },
              want: { bookshelves: [{ id: 2, name: "Classics" }, { id: 1, name: "Fiction!" }, { name: "Later" }] } },
            { tag: "categories reordered", change: { categoriesSelected: [11, 10] }, want: {} },
            { tag: "category dropped", change: { categoriesSelected: [11] }, want: { categories: [{ id: 11, name: "Novel" }] } },
            { tag: "unknown category", change: { categoriesSelected: [10, 11, 12] },
              want: { categories: [{ id: 10, name: "Sci-fi" }, { id: 11, name: "Novel" }, { id: 12, name: "" }] } },
            { tag: "tags reordered", change: { tagsSelected: ["worms", "sand"] }, want: {} },
            { tag: "tag added", change: { tagsSelected: ["worms", "sand", "spice"] }, want: { tags: ["worms", "sand", "spice"] } },
        ]
    }
    function test_changes(data) {
        const got = Edit.changes(opened(book, data.change))
        compare(JSON.stringify(got), JSON.stringify(data.want))
    }

    function test_changesKeyOrder() {
        const got = Edit.changes(opened(book, {
            fields: { titleField: "T", authorsField: "A", summaryField: "S", publisherField: "P", publishedField: "2000-01-01" },
            language: "fr", cover: "", tagsSelected: [], categoriesSelected: [], shelvesSelected: [], seriesSelected: [], seriesTexts: []
        }))
        compare(Object.keys(got), ["title", "authors", "summary", "language", "publisher_name", "published_at", "cover",
                                   "series", "bookshelves", "categories", "tags"])
    }

    function test_emptyBook() {
        // A missing book and missing values count as empty.
        compare(Edit.changes({ book: undefined, owned: true, shown: {}, fields: {} }), {})
        compare(Edit.changes({ book: {}, owned: true, shown: {}, fields: {}, tagsSelected: ["x"] }), { tags: ["x"] })
    }

    function test_indexInput_data() {
        return [
            { tag: "2", typed: "2", ok: true, text: "2" },
            { tag: "2.50 with blanks", typed: " 2.50 ", ok: true, text: "2.5" },
            { tag: "007", typed: "007", ok: true, text: "7" },
            { tag: "3.00", typed: "3.00", ok: true, text: "3" },
            { tag: "0", typed: "0", ok: true, text: "0" },
            { tag: "empty", typed: "", ok: true, text: "" },
            { tag: "blanks", typed: "  ", ok: true, text: "" },
            { tag: "three decimals", typed: "2.555", ok: false },
            { tag: "bare point first", typed: ".5", ok: false },
            { tag: "bare point last", typed: "2.", ok: false },
            { tag: "minus", typed: "-1", ok: false },
            { tag: "plus", typed: "+2", ok: false },
            { tag: "comma", typed: "1,5", ok: false },
            { tag: "exponent", typed: "1e3", ok: false },
            { tag: "arabic-indic digits", typed: "\u0662", ok: false },
        ]
    }
    function test_indexInput(data) {
        const got = Edit.indexInput(data.typed)
        compare(got.ok, data.ok)
        if (data.ok)
            compare(got.text, data.text)
    }

    function test_shelfOptions_data() {
        const shelves = [{ id: 1, name: "fiction" }, { id: 2, name: "Classics" }]
        return [
            { tag: "all, sorted", filter: "", book: [{ id: 2, name: "Classics!" }, { id: 7, name: "Attic" }], added: [],
              want: [{ key: 7, text: "Attic" }, { key: 2, text: "Classics" }, { key: 1, text: "fiction" }] },
            { tag: "added shelves", filter: "", book: [], added: ["Travel"],
              want: [{ key: 2, text: "Classics" }, { key: 1, text: "fiction" }, { key: "new:Travel", text: "Travel" }] },
            { tag: "filter any case", filter: "CLASS", book: [], added: [], want: [{ key: 2, text: "Classics" }] },
            { tag: "filter untrimmed", filter: " fic", book: [], added: [], want: [] },
            { tag: "missing book list", filter: "", book: undefined, added: undefined,
              want: [{ key: 2, text: "Classics" }, { key: 1, text: "fiction" }] },
            { tag: "strict ids", filter: "", book: [{ id: "1", name: "Text one" }], added: [],
              want: [{ key: 2, text: "Classics" }, { key: 1, text: "fiction" }, { key: "1", text: "Text one" }] },
        ]
    }
    function test_shelfOptions(data) {
        const shelves = [{ id: 1, name: "fiction" }, { id: 2, name: "Classics" }]
        compare(Edit.shelfOptions(shelves, data.book, data.added, data.filter), data.want)
    }

    function test_categoryOptions() {
        const categories = [{ id: 10, name: "Art" }, { id: 11, name: "Martial Arts" }, { id: 12, name: "Science" }]
        const own = [{ id: 11, name: "Martial Arts" }, { id: 40, name: "Craft" }]
        compare(Edit.categoryOptions(categories, own, "").map(o => o.text), ["Art", "Craft", "Martial Arts", "Science"])
        compare(Edit.categoryOptions(categories, own, "art").map(o => o.key), [10, 11])
        compare(Edit.categoryOptions(categories, own, " art").map(o => o.key), [11])
        compare(Edit.categoryOptions(undefined, undefined, ""), [])
    }

    function test_seriesChoices() {
        const got = Edit.seriesChoices([{ id: 12, title: "First Saga", index: 2 }, { title: " Second Saga ", index: "1.50" },
                                        { id: 0, title: "Zero", index: null }])
        compare(got.keys, [12, "title:Second Saga", "title:Zero"])
        compare(got.indexes, { "12": "2", "title:Second Saga": "1.5", "title:Zero": "" })
        compare(got.labels, { "12": "First Saga", "title:Second Saga": " Second Saga ", "title:Zero": "Zero" })
        compare(Edit.seriesChoices(undefined), { keys: [], indexes: {}, labels: {} })
    }

    function test_seriesOptions() {
        compare(Edit.seriesOptions([{ id: 3, title: "Saga" }, { title: " Local " }, { id: -2, title: "Mine" }]),
                [{ key: 3, text: "Saga" }, { key: "title:Local", text: " Local " }, { key: -2, text: "Mine" }])
        // Anything list-like is taken.
        compare(Edit.seriesOptions({ length: 1, 0: { id: 4, title: "Four" } }), [{ key: 4, text: "Four" }])
        compare(Edit.seriesOptions(null), [])
    }

    function test_indexActionText() {
        const indexes = { "12": "2.5", "title:A": "" }
        compare(Edit.indexActionText(indexes, 12), "Update Index (2.5)")
        compare(Edit.indexActionText(indexes, "title:A"), "Update Index")
        compare(Edit.indexActionText(indexes, 99), "Update Index")
    }
}
