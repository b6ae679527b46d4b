import QtQuick
import QtTest
import "../../../../ui/Pages/bookshelf.js" as Shelf

// The bookshelf page's rules without a window: the search parameters of each
// way of browsing, the sort menu, the stored sorts, the filters, the merged
// shelves and the browsed shelf followed through a merge, and the paging of
// names and series.
TestCase {
    name: "BookshelfLogic"

    readonly property var fields: [
        { value: "relevance", direction: "desc" },
        { value: "added_at", direction: "desc" },
        { value: "last_read_at", direction: "desc" },
        { value: "author", direction: "asc" },
        { value: "title", direction: "asc" },
        { value: "reading_progress", direction: "desc" },
        { value: "file_size", direction: "desc" },
        { value: "published_at", direction: "desc" }
    ]
    readonly property var lists: [
        { value: "" }, { value: "downloaded" }, { value: "favorites" },
        { value: "planned_to_read" }, { value: "completed" }
    ]

    function init() {
        failOnWarning(/.?/)
    }

    // Compares two objects key by key and also their sets of keys, so that a
    // key too many or missing fails.
    function sameObject(actual, want) {
        compare(Object.keys(actual).sort(), Object.keys(want).sort())
        for (const key in want)
            compare(actual[key], want[key], key)
    }

    function state(changes) {
        const s = { list: "", bookshelf: null, smartQuery: "", smartGroupBy: "", group: "",
                    searchText: "", sort: "added_at-desc", filters: Shelf.noFilters(),
                    contentType: "", downloadedIds: [3, 7, 12] }
        return Object.assign(s, changes)
    }

    function baseQuery(changes) {
        const q = { list: "", bookshelf_id: null, smart_query: "", group_by: "", query: "",
                    sort: "added_at-desc", category_ids: [], authors: [], tags: [], types: [] }
        return Object.assign(q, changes)
    }

    function test_browsingQuery_data() {
        const smart = { id: 9, name: "Unread SF", smart: true, smart_query: "tag:sf", group_by: "author",
                        local_id: 2, pending: false }
        const filters = { types: ["article"], categories: [{ id: 4, name: "Poetry" }, { id: 2, name: "Art" }],
                          authors: ["Ann Lee"], tags: ["old", "new"] }
        return [
            { tag: "start page", state: state({}), want: baseQuery({}) },
            { tag: "a list", state: state({ list: "favorites" }), want: baseQuery({ list: "favorites" }) },
            { tag: "a list on a regular shelf", state: state({ list: "completed", bookshelf: { id: 5, name: "A" } }),
              want: baseQuery({ list: "completed", bookshelf_id: 5 }) },
            { tag: "downloaded", state: state({ list: "downloaded" }),
              want: baseQuery({ ids: [3, 7, 12] }) },
            { tag: "downloaded with none here", state: state({ list: "downloaded", downloadedIds: [] }),
              want: baseQuery({ ids: [] }) },
            { tag: "regular shelf", state: state({ bookshelf: { id: 5, name: "A", local_id: 1 } }),
              want: baseQuery({ bookshelf_id: 5 }) },
            { tag: "shelf made here", state: state({ bookshelf: { id: -3, name: "Mine" } }),
              want: baseQuery({ bookshelf_id: -3 }) },
            { tag: "smart shelf", state: state({ bookshelf: smart, smartQuery: "ignored", smartGroupBy: "tag" }),
              want: baseQuery({ smart_query: "tag:sf", group_by: "author" }) },
            { tag: "smart shelf without query or grouping",
              state: state({ bookshelf: { id: 9, name: "S", smart: true } }),
              want: baseQuery({}) },
            { tag: "smart query applied", state: state({ smartQuery: "author:lee", smartGroupBy: "tag" }),
              want: baseQuery({ smart_query: "author:lee", group_by: "tag" }) },
            { tag: "grouping without a query", state: state({ smartGroupBy: "tag" }), want: baseQuery({}) },
            { tag: "a group", state: state({ smartQuery: "author:lee", smartGroupBy: "tag", group: "poems" }),
              want: baseQuery({ smart_query: "author:lee", group_by: "tag", group: "poems" }) },
            { tag: "a group of a smart shelf", state: state({ bookshelf: smart, group: "Ann Lee" }),
              want: baseQuery({ smart_query: "tag:sf", group_by: "author", group: "Ann Lee" }) },
            { tag: "a search", state: state({ searchText: "dune", sort: "relevance-desc" }),
              want: baseQuery({ query: "dune", sort: "relevance-desc" }) },
            { tag: "filters", state: state({ filters: filters }),
              want: baseQuery({ category_ids: [4, 2], authors: ["Ann Lee"], tags: ["old", "new"],
                                types: ["article"] }) },
            { tag: "content type over the filters' types", state: state({ filters: filters, contentType: "book" }),
              want: baseQuery({ category_ids: [4, 2], authors: ["Ann Lee"], tags: ["old", "new"],
                                types: ["book"] }) },
            { tag: "search and filters on a shelf",
              state: state({ bookshelf: { id: 5, name: "A" }, searchText: "x", sort: "title-asc",
                             filters: { types: [], categories: [], authors: [], tags: ["t"] } }),
              want: baseQuery({ bookshelf_id: 5, query: "x", sort: "title-asc", tags: ["t"] }) },
        ]
    }
    function test_browsingQuery(data) {
        sameObject(Shelf.browsingQuery(data.state), data.want)
    }

    function test_browsingQuery_copiesArrays() {
        const s = state({ list: "downloaded", filters: { types: ["book"], categories: [], authors: ["A"], tags: ["t"] } })
        const q = Shelf.browsingQuery(s)
        q.ids.push(99)
        q.authors.push("B")
        q.tags.push("u")
        q.types.push("article")
        compare(s.downloadedIds, [3, 7, 12])
        compare(s.filters.authors, ["A"])
        compare(s.filters.tags, ["t"])
        compare(s.filters.types, ["book"])
    }

    function test_currentSort_data() {
        return [
            { tag: "default", searchText: "", searchSort: "", sorts: {}, list: "", want: "added_at-desc" },
            { tag: "list's own", searchText: "", searchSort: "", sorts: { favorites: "title-asc" }, list: "favorites",
              want: "title-asc" },
            { tag: "another list's is not used", searchText: "", searchSort: "", sorts: { "": "title-asc" },
              list: "favorites", want: "added_at-desc" },
            { tag: "empty stored", searchText: "", searchSort: "", sorts: { "": "" }, list: "", want: "added_at-desc" },
            { tag: "search starts at relevance", searchText: "dune", searchSort: "", sorts: { "": "title-asc" },
              list: "", want: "relevance-desc" },
            { tag: "search's chosen sort", searchText: "dune", searchSort: "author-asc", sorts: {}, list: "",
              want: "author-asc" },
        ]
    }
    function test_currentSort(data) {
        compare(Shelf.currentSort(data.searchText, data.searchSort, data.sorts, data.list), data.want)
    }

    function test_chooseSort_data() {
        return [
            { tag: "same field flips desc", sort: "added_at-desc", field: "added_at", want: "added_at-asc" },
            { tag: "same field flips asc", sort: "title-asc", field: "title", want: "title-desc" },
            { tag: "odd direction becomes asc", sort: "title-up", field: "title", want: "title-asc" },
            { tag: "author starts ascending", sort: "added_at-desc", field: "author", want: "author-asc" },
            { tag: "title starts ascending", sort: "added_at-desc", field: "title", want: "title-asc" },
            { tag: "file size starts descending", sort: "title-asc", field: "file_size", want: "file_size-desc" },
            { tag: "last read starts descending", sort: "title-asc", field: "last_read_at", want: "last_read_at-desc" },
        ]
    }
    function test_chooseSort(data) {
        const sorts = { "": "added_at-desc", completed: "title-asc" }
        const r = Shelf.chooseSort({ sort: data.sort, searchText: "", list: "favorites", sorts: sorts }, data.field, fields)
        compare(r.searchSort, null)
        sameObject(r.sorts, { "": "added_at-desc", completed: "title-asc", favorites: data.want })
        sameObject(r.store, { list: "favorites", sort: data.want })
        // The page's object is replaced, never changed.
        sameObject(sorts, { "": "added_at-desc", completed: "title-asc" })
    }

    function test_chooseSort_withoutList_isAll() {
        // A shelf, a smart query or filters browsed have no list: the sort is All's.
        const r = Shelf.chooseSort({ sort: "added_at-desc", searchText: "", list: "", sorts: {} }, "title", fields)
        sameObject(r.sorts, { "": "title-asc" })
        sameObject(r.store, { list: "", sort: "title-asc" })
    }

    function test_chooseSort_duringSearch_data() {
        return [
            { tag: "relevance flips", sort: "relevance-desc", field: "relevance", want: "relevance-asc" },
            { tag: "another field", sort: "relevance-desc", field: "published_at", want: "published_at-desc" },
            { tag: "chosen again flips", sort: "author-asc", field: "author", want: "author-desc" },
        ]
    }
    function test_chooseSort_duringSearch(data) {
        const r = Shelf.chooseSort({ sort: data.sort, searchText: "dune", list: "", sorts: { "": "title-asc" } },
                                   data.field, fields)
        compare(r.searchSort, data.want)
        compare(r.sorts, null)
        compare(r.store, null)
    }

    function test_chooseSort_unknownField() {
        compare(Shelf.chooseSort({ sort: "added_at-desc", searchText: "", list: "", sorts: {} }, "colour", fields), null)
    }

    function test_validSort_data() {
        return [
            { tag: "asc", stored: "title-asc", want: "title-asc" },
            { tag: "desc", stored: "file_size-desc", want: "file_size-desc" },
            { tag: "relevance", stored: "relevance-desc", want: "relevance-desc" },
            { tag: "unknown field", stored: "colour-asc", want: "" },
            { tag: "unknown direction", stored: "title-up", want: "" },
            { tag: "direction with more", stored: "title-asc-x", want: "" },
            { tag: "no direction", stored: "title", want: "" },
            { tag: "no field", stored: "-asc", want: "" },
            { tag: "upper case", stored: "Title-ASC", want: "" },
            { tag: "empty", stored: "", want: "" },
            { tag: "undefined", stored: undefined, want: "" },
            { tag: "number", stored: 5, want: "" },
        ]
    }
    function test_validSort(data) {
        compare(Shelf.validSort(data.stored, fields), data.want)
    }

    function test_loadSorts() {
        const stored = { "": "title-asc", downloaded: "colour-desc", favorites: "author-sideways",
                         planned_to_read: "", completed: "reading_progress-desc", other: "title-desc" }
        const asked = []
        const sorts = Shelf.loadSorts(lists, fields, function(list) {
            asked.push(list)
            return stored[list]
        })
        compare(asked, ["", "downloaded", "favorites", "planned_to_read", "completed"])
        sameObject(sorts, { "": "title-asc", completed: "reading_progress-desc" })
        // A stored sort that counts as none leaves the default in force.
        compare(Shelf.currentSort("", "", sorts, "downloaded"), "added_at-desc")
    }

    function test_removeFilter_data() {
        const filters = { types: ["book"], categories: [{ id: 4, name: "Poetry" }, { id: 2, name: "Art" }],
                          authors: ["Ann Lee", "Bob"], tags: ["old", "new", "Old"] }
        return [
            { tag: "category by id", filters: filters, kind: "categories", value: { id: 4, name: "renamed" },
              want: { types: ["book"], categories: [{ id: 2, name: "Art" }], authors: ["Ann Lee", "Bob"],
                      tags: ["old", "new", "Old"] } },
            { tag: "category not by name", filters: filters, kind: "categories", value: { id: 8, name: "Art" },
              want: filters },
            { tag: "author by name", filters: filters, kind: "authors", value: "Bob",
              want: { types: ["book"], categories: filters.categories, authors: ["Ann Lee"],
                      tags: ["old", "new", "Old"] } },
            { tag: "tag matches exactly", filters: filters, kind: "tags", value: "old",
              want: { types: ["book"], categories: filters.categories, authors: ["Ann Lee", "Bob"],
                      tags: ["new", "Old"] } },
            { tag: "absent name", filters: filters, kind: "tags", value: "none", want: filters },
        ]
    }
    function test_removeFilter(data) {
        const before = JSON.stringify(data.filters)
        const r = Shelf.removeFilter(data.filters, data.kind, data.value)
        verify(r !== data.filters)
        sameObject(r, data.want)
        compare(JSON.stringify(data.filters), before)
    }

    function test_removeFilters() {
        const filters = { types: ["book"], categories: [{ id: 4, name: "Poetry" }], authors: ["A"], tags: ["t"] }
        const r = Shelf.removeFilters(filters, "authors")
        sameObject(r, { types: ["book"], categories: [{ id: 4, name: "Poetry" }], authors: [], tags: ["t"] })
        compare(filters.authors, ["A"])
    }

    function test_noFilters_isFresh() {
        const a = Shelf.noFilters()
        a.tags.push("x")
        compare(Shelf.noFilters().tags, [])
    }

    function test_filtered_data() {
        return [
            { tag: "none", filters: Shelf.noFilters(), want: false },
            { tag: "types only", filters: { types: ["book"], categories: [], authors: [], tags: [] }, want: false },
            { tag: "a category", filters: { types: [], categories: [{ id: 1, name: "A" }], authors: [], tags: [] },
              want: true },
            { tag: "an author", filters: { types: [], categories: [], authors: ["A"], tags: [] }, want: true },
            { tag: "a tag", filters: { types: [], categories: [], authors: [], tags: ["t"] }, want: true },
        ]
    }
    function test_filtered(data) {
        compare(Shelf.filtered(data.filters), data.want)
    }

    function test_shelfQuery_and_typed() {
        sameObject(Shelf.shelfQuery({ id: 5, name: "A" }), { bookshelf_id: 5 })
        sameObject(Shelf.shelfQuery({ id: 6, name: "S", smart: true, smart_query: "tag:a", group_by: "author" }),
                   { smart_query: "tag:a" })
        const q = { sort: "title-asc" }
        verify(Shelf.typed(q, "article") === q)
        sameObject(q, { sort: "title-asc", types: ["article"] })
        sameObject(Shelf.typed({ sort: "title-asc" }, ""), { sort: "title-asc" })
    }

    // The shelves sync's records as the database lists them.
    function keptShelf(id, name, localId) {
        return { id: id, name: name, local_id: localId, pending: id < 0, smart: false,
                 smart_query: "", group_by: "" }
    }
    function smartShelf(id, name, localId, query) {
        return { id: id, name: name, local_id: localId, pending: false, smart: true,
                 smart_query: query, group_by: "" }
    }

    function test_mergeShelves_data() {
        return [
            { tag: "nothing", kept: [], library: [], made: [], want: [] },
            { tag: "kept shown in its kept form once",
              kept: [keptShelf(5, "Five", 1)], library: [{ id: 5, name: "Five (library)" }], made: [],
              want: [{ id: 5, name: "Five", local_id: 1 }] },
            { tag: "made shelf not twice",
              kept: [keptShelf(-1, "Mine", 3)], library: [{ id: 8, name: "Lib" }],
              made: [{ id: -1, name: "Mine" }, { id: 8, name: "Lib" }, { id: -2, name: "New" }],
              want: [{ id: 8, name: "Lib" }, { id: -1, name: "Mine", local_id: 3 }, { id: -2, name: "New" }] },
            { tag: "by name",
              kept: [keptShelf(1, "Zeta", 1), smartShelf(2, "Alpha", 2, "tag:a")],
              library: [{ id: 3, name: "Mid" }], made: [{ id: -4, name: "Beta" }],
              want: [{ id: 2, name: "Alpha", smart: true, smart_query: "tag:a", group_by: "", local_id: 2, pending: false },
                     { id: -4, name: "Beta" }, { id: 3, name: "Mid" }, { id: 1, name: "Zeta", local_id: 1 }] },
            { tag: "same name keeps kept, library, made, smart",
              kept: [smartShelf(1, "Same", 1, "q"), keptShelf(2, "Same", 2)],
              library: [{ id: 3, name: "Same" }], made: [{ id: -4, name: "Same" }],
              want: [{ id: 2, name: "Same", local_id: 2 }, { id: 3, name: "Same" }, { id: -4, name: "Same" },
                     { id: 1, name: "Same", smart: true, smart_query: "q", group_by: "", local_id: 1, pending: false }] },
            { tag: "a smart shelf the library also lists keeps its smart form",
              kept: [smartShelf(7, "S", 4, "q")], library: [{ id: 7, name: "S" }], made: [],
              want: [{ id: 7, name: "S" },
                     { id: 7, name: "S", smart: true, smart_query: "q", group_by: "", local_id: 4, pending: false }] },
        ]
    }
    function test_mergeShelves(data) {
        const merged = Shelf.mergeShelves(data.kept, data.library, data.made)
        compare(merged.length, data.want.length)
        for (let i = 0; i < merged.length; ++i)
            sameObject(merged[i], data.want[i])
    }

    function test_mergeShelves_sameTextWhenNothingChanged() {
        const kept = [keptShelf(1, "B", 1), smartShelf(2, "A", 2, "q")]
        const first = Shelf.mergeShelves(kept, [{ id: 9, name: "C" }], [])
        const second = Shelf.mergeShelves(kept.slice(), [{ id: 9, name: "C" }], [])
        verify(Shelf.sameJson(first, second))
        verify(!Shelf.sameJson(first, Shelf.mergeShelves(kept, [{ id: 9, name: "D" }], [])))
    }

    function test_regularShelves_data() {
        return [
            { tag: "none", list: undefined, expected: [] },
            { tag: "smart left out", list: [{ id: 1, name: "B", smart: true }, { id: 2, name: "A", smart: false }],
              expected: [{ id: 2, name: "A" }] },
            { tag: "extra keys dropped, order kept", list: [{ id: 3, name: "Z", count: 4 }, { id: 4, name: "Y" }],
              expected: [{ id: 3, name: "Z" }, { id: 4, name: "Y" }] },
            { tag: "no name", list: [{ id: 5 }, null], expected: [{ id: 5, name: "" }] }
        ]
    }

    function test_regularShelves(data) {
        compare(Shelf.regularShelves(data.list), data.expected)
    }

    function test_namedByName_data() {
        return [
            { tag: "none", list: null, expected: [] },
            { tag: "sorted by name", list: [{ id: 2, name: "b", extra: 1 }, { id: 1, name: "a" }],
              expected: [{ id: 1, name: "a" }, { id: 2, name: "b" }] },
            { tag: "no name first", list: [{ id: 7, name: "c" }, { id: 8 }],
              expected: [{ id: 8, name: "" }, { id: 7, name: "c" }] }
        ]
    }

    function test_namedByName(data) {
        compare(Shelf.namedByName(data.list), data.expected)
    }

    function test_followShelf_data() {
        const keptRegular = { id: 5, name: "Five", local_id: 1 }
        const keptSmart = { id: 9, name: "S", smart: true, smart_query: "tag:a", group_by: "", local_id: 2, pending: false }
        const merged = [keptRegular, keptSmart, { id: 8, name: "Lib" }, { id: -3, name: "Made" }]
        return [
            { tag: "none browsed", bookshelf: null, shelves: merged, library: [], want: { action: "keep" } },
            { tag: "kept shelf unchanged", bookshelf: keptRegular, shelves: merged, library: [],
              want: { action: "keep" } },
            { tag: "kept shelf renamed", bookshelf: keptRegular,
              shelves: [{ id: 5, name: "Renamed", local_id: 1 }], library: [],
              want: { action: "show", shelf: { id: 5, name: "Renamed", local_id: 1 } } },
            { tag: "kept shelf deleted", bookshelf: keptRegular, shelves: [keptSmart], library: [],
              want: { action: "start" } },
            { tag: "kept shelf made by the library", bookshelf: { id: -6, name: "New", local_id: 7 },
              shelves: [{ id: 40, name: "New", local_id: 7 }], library: [{ id: 40, name: "New" }],
              want: { action: "show", shelf: { id: 40, name: "New", local_id: 7 } } },
            { tag: "smart shelf edited", bookshelf: keptSmart,
              shelves: [keptRegular, { id: 9, name: "S", smart: true, smart_query: "tag:b", group_by: "author",
                                       local_id: 2, pending: true }], library: [],
              want: { action: "show", shelf: { id: 9, name: "S", smart: true, smart_query: "tag:b",
                                               group_by: "author", local_id: 2, pending: true } } },
            { tag: "smart shelf deleted", bookshelf: keptSmart, shelves: [keptRegular], library: [],
              want: { action: "start" } },
            { tag: "smart shelf not followed to a regular one of its local id", bookshelf: keptSmart,
              shelves: [{ id: 9, name: "S", local_id: 2 }], library: [], want: { action: "start" } },
            { tag: "made shelf still listed", bookshelf: { id: -3, name: "Made" }, shelves: merged, library: [],
              want: { action: "keep" } },
            { tag: "made shelf found by name in the library", bookshelf: { id: -3, name: "Made" },
              shelves: [keptRegular, { id: 41, name: "Made" }], library: [{ id: 8, name: "Lib" }, { id: 41, name: "Made" }],
              want: { action: "show", shelf: { id: 41, name: "Made" } } },
            { tag: "made shelf gone and not in the library", bookshelf: { id: -3, name: "Made" },
              shelves: [keptRegular], library: [{ id: 8, name: "Lib" }], want: { action: "keep" } },
            { tag: "library shelf no longer listed", bookshelf: { id: 8, name: "Lib" }, shelves: [keptRegular],
              library: [], want: { action: "keep" } },
        ]
    }
    function test_followShelf(data) {
        const r = Shelf.followShelf(data.bookshelf, data.shelves, data.library)
        compare(r.action, data.want.action)
        if (data.want.shelf)
            sameObject(r.shelf, data.want.shelf)
        else
            verify(r.shelf === undefined)
    }

    function tags() {
        // 60 tags holding "sci" in some case, between others without it.
        const list = []
        for (let i = 1; i <= 60; ++i) {
            const spelled = i % 3 === 0 ? "SCI" : i % 3 === 1 ? "sci" : "Sci"
            list.push("tag " + i + " " + spelled)
            list.push("other " + i)
        }
        return list
    }

    function test_localNamesPage_data() {
        const facets = { tags: tags(), authors: ["Ann Lee", "Bob Annis", "Carl"] }
        return [
            { tag: "first page", facets: facets, kind: "tags", name: "sci", page: 1, from: 1, count: 25, total: 60 },
            { tag: "second page", facets: facets, kind: "tags", name: "sCi", page: 2, from: 26, count: 25, total: 60 },
            { tag: "last page", facets: facets, kind: "tags", name: "SCI", page: 3, from: 51, count: 10, total: 60 },
            { tag: "past the end", facets: facets, kind: "tags", name: "sci", page: 4, from: 0, count: 0, total: 60 },
            { tag: "page 0", facets: facets, kind: "tags", name: "sci", page: 0, from: 0, count: 0, total: 60 },
            { tag: "no facets", facets: null, kind: "tags", name: "sci", page: 1, from: 0, count: 0, total: 0 },
            { tag: "kind missing", facets: { tags: [] }, kind: "authors", name: "", page: 1, from: 0, count: 0, total: 0 },
        ]
    }
    function test_localNamesPage(data) {
        const r = Shelf.localNamesPage(data.facets, data.kind, data.name, data.page)
        compare(r.total, data.total)
        compare(r.names.length, data.count)
        for (let i = 0; i < r.names.length; ++i)
            verify(r.names[i].indexOf("tag " + (data.from + i) + " ") === 0, r.names[i])
    }

    function test_localNamesPage_authors() {
        const facets = { tags: [], authors: ["Ann Lee", "Bob Annis", "Carl"] }
        const r = Shelf.localNamesPage(facets, "authors", "ANN", 1)
        compare(r.names, ["Ann Lee", "Bob Annis"])
        compare(r.total, 2)
        compare(Shelf.localNamesPage(facets, "authors", "", 1).names, ["Ann Lee", "Bob Annis", "Carl"])
    }

    // Titles compared the way the series pages order them, case and accents
    // aside: enough folding for the titles below.
    function fold(text) {
        const accents = { "é": "e", "è": "e", "É": "e", "à": "a", "Á": "a", "ö": "o", "Ö": "o" }
        let folded = ""
        for (const c of text)
            folded += accents[c] !== undefined ? accents[c] : c.toLowerCase()
        return folded
    }
    function foldedCompare(a, b) {
        const x = fold(a), y = fold(b)
        return x < y ? -1 : x > y ? 1 : 0
    }

    function test_seriesPage_order() {
        const series = [
            { id: 1, title: "zebra tales", book_count: 2 },
            { id: 2, title: "Émile", book_count: 1 },
            { id: -3, title: "apples" },
            { id: 4, title: "Ödd" },
            { id: 5, title: "emile" },
            { id: 6, title: "Banana" },
        ]
        const r = Shelf.seriesPage(series, "", 1, foldedCompare)
        compare(r.total, 6)
        compare(r.items.map(function(s) { return s.title }),
                ["apples", "Banana", "Émile", "emile", "Ödd", "zebra tales"])
        sameObject(r.items[0], { id: -3, title: "apples" })
        sameObject(r.items[5], { id: 1, title: "zebra tales" })
        // Equal titles keep the order they came in.
        compare(Shelf.seriesPage([series[4], series[1]], "", 1, foldedCompare).items.map(function(s) { return s.id }),
                [5, 2])
    }

    function test_seriesPage_paging_data() {
        return [
            { tag: "first", title: "", page: 1, from: 0, count: 25, total: 70 },
            { tag: "second", title: "", page: 2, from: 25, count: 25, total: 70 },
            { tag: "last", title: "", page: 3, from: 50, count: 20, total: 70 },
            { tag: "past the end", title: "", page: 4, from: 0, count: 0, total: 70 },
            { tag: "contains in any case", title: "SAGA", page: 1, from: 0, count: 25, total: 35 },
            { tag: "contains, page 2", title: "saga", page: 2, from: 25, count: 10, total: 35 },
            { tag: "no match", title: "nothing", page: 1, from: 0, count: 0, total: 0 },
        ]
    }
    function test_seriesPage_paging(data) {
        // Titles "Series 00" to "Series 69", given backwards; the even ones are sagas.
        const series = []
        for (let i = 69; i >= 0; --i) {
            const n = (i < 10 ? "0" : "") + i
            series.push({ id: i, title: (i % 2 === 0 ? "Saga " : "Series ") + n })
        }
        const r = Shelf.seriesPage(series, data.title, data.page, foldedCompare)
        compare(r.total, data.total)
        compare(r.items.length, data.count)
        // The whole matching list in order, to check the page's slice.
        const all = series.filter(function(s) { return s.title.toLowerCase().indexOf(data.title.toLowerCase()) >= 0 })
                .map(function(s) { return s.title }).sort(foldedCompare)
        compare(r.items.map(function(s) { return s.title }), all.slice(data.from, data.from + data.count))
    }

    function test_seriesPage_none() {
        const r = Shelf.seriesPage(undefined, "", 1, foldedCompare)
        compare(r.items, [])
        compare(r.total, 0)
    }

    function test_fill_data() {
        return [
            { tag: "one", template: "“%1” is returned.", values: ["Dune"], want: "“Dune” is returned." },
            { tag: "a value holding a marker", template: "“%1” couldn't be deleted: %2",
              values: ["Title %2", "refused %1"], want: "“Title %2” couldn't be deleted: refused %1" },
            { tag: "missing value", template: "%1 and %3", values: ["a"], want: "a and %3" },
            { tag: "repeated", template: "%1/%1", values: ["x"], want: "x/x" },
            { tag: "no values", template: "%1", values: undefined, want: "%1" },
        ]
    }
    function test_fill(data) {
        compare(Shelf.fill(data.template, data.values), data.want)
    }
}
