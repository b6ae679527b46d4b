.pragma library

// The bookshelf page's rules without a window: the search parameters of what
// is browsed, the sort menu's choice, the filters, the merged list of shelves
// and the paging of names and series that the dialogs ask for. Every function
// takes plain values and returns new objects; none changes what it is given
// (but typed(), which fills the object made for the call).

// Names and series are offered this many to a page, pages counted from 1.
var namesPerPage = 25

var defaultSort = "added_at-desc"
var searchDefaultSort = "relevance-desc"

function noFilters() {
    return { types: [], categories: [], authors: [], tags: [] }
}

function _array(value) {
    return Array.isArray(value) ? value : []
}

function _string(value) {
    return typeof value === "string" ? value : ""
}

function isSmart(shelf) {
    return !!shelf && shelf.smart === true
}

// The query a smart shelf brings, or the one applied from the dialog.
function browsedSmartQuery(bookshelf, smartQuery) {
    if (isSmart(bookshelf))
        return _string(bookshelf.smart_query)
    return _string(smartQuery)
}

function browsedGroupBy(bookshelf, smartQuery, smartGroupBy) {
    if (isSmart(bookshelf))
        return _string(bookshelf.group_by)
    return _string(smartQuery) !== "" ? _string(smartGroupBy) : ""
}

// A regular shelf made on this computer that the library does not have yet.
function isLocalShelf(bookshelf) {
    return !!bookshelf && !isSmart(bookshelf) && typeof bookshelf.id === "number" && bookshelf.id < 0
}

// The sort in force: a search's own (relevance until another is chosen), else
// the list's stored one, else the default.
function currentSort(searchText, searchSort, sorts, list) {
    if (_string(searchText) !== "")
        return _string(searchSort) !== "" ? searchSort : searchDefaultSort
    const stored = sorts ? sorts[list] : undefined
    return (typeof stored === "string" && stored !== "") ? stored : defaultSort
}

function filtered(filters) {
    if (!filters)
        return false
    return _array(filters.categories).length + _array(filters.authors).length
            + _array(filters.tags).length > 0
}

// The book search's parameters for what is browsed. state holds the page's
// list, bookshelf, smartQuery, smartGroupBy, group, searchText, sort,
// filters, contentType and downloadedIds.
function browsingQuery(state) {
    const filters = state.filters || noFilters()
    const list = _string(state.list)
    const bookshelf = state.bookshelf || null
    const contentType = _string(state.contentType)
    const query = {
        list: list === "downloaded" ? "" : list,
        bookshelf_id: (bookshelf && !isSmart(bookshelf)) ? bookshelf.id : null,
        smart_query: browsedSmartQuery(bookshelf, state.smartQuery),
        group_by: browsedGroupBy(bookshelf, state.smartQuery, state.smartGroupBy),
        query: _string(state.searchText),
        sort: _string(state.sort),
        category_ids: _array(filters.categories).map(function(c) { return c.id }),
        authors: _array(filters.authors).slice(),
        tags: _array(filters.tags).slice(),
        types: contentType !== "" ? [contentType] : _array(filters.types).slice()
    }
    if (list === "downloaded")
        query.ids = _array(state.downloadedIds).slice()
    if (_string(state.group) !== "")
        query.group = state.group
    return query
}

// How the book search finds one shelf's books.
function shelfQuery(shelf) {
    if (isSmart(shelf))
        return { smart_query: _string(shelf.smart_query) }
    return { bookshelf_id: shelf.id }
}

// Adds the chosen kind of content to a query made for the call.
function typed(query, contentType) {
    if (_string(contentType) !== "")
        query.types = [contentType]
    return query
}

function _field(fields, value) {
    for (let i = 0; i < fields.length; ++i) {
        if (fields[i].value === value)
            return fields[i]
    }
    return null
}

// A sort read from the settings counts only as a known field with a
// direction; anything else is no sort, so the default applies.
function validSort(sort, fields) {
    if (typeof sort !== "string")
        return ""
    const at = sort.indexOf("-")
    if (at <= 0)
        return ""
    const direction = sort.slice(at + 1)
    if (direction !== "asc" && direction !== "desc")
        return ""
    return _field(fields, sort.slice(0, at)) ? sort : ""
}

// The stored sort of each list: read(value) gives what the settings hold.
function loadSorts(lists, fields, read) {
    const sorts = {}
    for (let i = 0; i < lists.length; ++i) {
        const sort = validSort(read(lists[i].value), fields)
        if (sort !== "")
            sorts[lists[i].value] = sort
    }
    return sorts
}

// The sort menu's choice of field. state holds the page's sort, searchText,
// list and sorts. The answer says what to set: during a search only the
// search's sort (stored nowhere); otherwise a new sorts object and the one
// entry to store. null for a field the menu does not know.
function chooseSort(state, field, fields) {
    const known = _field(fields, field)
    if (!known)
        return null
    const sort = _string(state.sort)
    const at = sort.indexOf("-")
    const current = at < 0 ? sort : sort.slice(0, at)
    const direction = at < 0 ? "" : sort.slice(at + 1)
    let next
    if (field === current)
        next = field + "-" + (direction === "asc" ? "desc" : "asc")
    else
        next = field + "-" + known.direction
    if (_string(state.searchText) !== "")
        return { searchSort: next, sorts: null, store: null }
    const list = _string(state.list)
    const sorts = Object.assign({}, state.sorts || {})
    sorts[list] = next
    return { searchSort: null, sorts: sorts, store: { list: list, sort: next } }
}

function _filterKey(item) {
    return (item !== null && typeof item === "object" && item.id !== undefined) ? item.id : item
}

// A copy of filters without value in kind's array (categories match by id,
// names by themselves).
function removeFilter(filters, kind, value) {
    const copy = Object.assign(noFilters(), filters || {})
    const key = _filterKey(value)
    copy[kind] = _array(copy[kind]).filter(function(item) { return _filterKey(item) !== key })
    return copy
}

function removeFilters(filters, kind) {
    const copy = Object.assign(noFilters(), filters || {})
    copy[kind] = []
    return copy
}

function byName(a, b) {
    return _string(a.name).localeCompare(_string(b.name))
}

// The shelves of a list as the service or the database gives them, without
// the smart ones, as { id, name }.
function regularShelves(list) {
    return Array.from(list || []).filter(function(s) { return s && s.smart !== true })
            .map(function(s) { return { id: s.id, name: String(s.name ?? "") } })
}

// Entries of a list (categories) as { id, name }, by name.
function namedByName(list) {
    return Array.from(list || []).map(function(c) { return { id: c.id, name: String(c.name ?? "") } })
            .sort(byName)
}

// Sorts a copy by compare, keeping equal items in the order they came.
function _stableSorted(items, compare) {
    const decorated = items.map(function(item, index) { return { item: item, index: index } })
    decorated.sort(function(a, b) { return compare(a.item, b.item) || a.index - b.index })
    return decorated.map(function(d) { return d.item })
}

function _ids(entries) {
    const ids = {}
    for (let i = 0; i < entries.length; ++i)
        ids[entries[i].id] = true
    return ids
}

// Every shelf of the user's, by name: those this computer keeps (kept holds
// the shelves sync's records, smart and regular), the library's not kept, and
// the ones made in a book's edit that neither has.
function mergeShelves(kept, libraryShelves, madeShelves) {
    const regular = []
    const smart = []
    const keptRecords = _array(kept)
    for (let i = 0; i < keptRecords.length; ++i) {
        const s = keptRecords[i]
        if (s.smart === true) {
            smart.push({ id: s.id, name: _string(s.name), smart: true,
                         smart_query: _string(s.smart_query), group_by: _string(s.group_by),
                         local_id: s.local_id, pending: !!s.pending })
        } else {
            regular.push({ id: s.id, name: _string(s.name), local_id: s.local_id })
        }
    }
    const keptIds = _ids(regular)
    const library = _array(libraryShelves).filter(function(s) { return !keptIds[s.id] })
            .map(function(s) { return { id: s.id, name: _string(s.name) } })
    const knownIds = _ids(regular.concat(library))
    const made = _array(madeShelves).filter(function(s) { return !knownIds[s.id] })
            .map(function(s) { return { id: s.id, name: _string(s.name) } })
    return _stableSorted(regular.concat(library, made, smart), byName)
}

function sameJson(a, b) {
    return JSON.stringify(a) === JSON.stringify(b)
}

// What becomes of the browsed shelf once the shelves are merged anew:
// { action: "keep" } leaves it, { action: "start" } goes to the start page
// (the shelf was deleted), { action: "show", shelf } browses the entry
// given (the shelf was changed, or the library has it now).
function followShelf(bookshelf, shelves, libraryShelves) {
    if (!bookshelf)
        return { action: "keep" }
    let followed = bookshelf
    let changed = false
    if (bookshelf.local_id !== undefined && bookshelf.local_id !== null) {
        const smart = isSmart(bookshelf)
        let found = null
        for (let i = 0; i < shelves.length; ++i) {
            const s = shelves[i]
            if ((s.smart === true) === smart && s.local_id !== undefined
                    && s.local_id === bookshelf.local_id) {
                found = s
                break
            }
        }
        if (!found)
            return { action: "start" }
        if (!sameJson(found, bookshelf)) {
            followed = found
            changed = true
        }
    }
    if (isLocalShelf(followed)) {
        const stillThere = shelves.some(function(s) { return s.id === followed.id })
        if (!stillThere) {
            const library = _array(libraryShelves)
            for (let i = 0; i < library.length; ++i) {
                if (library[i].name === followed.name) {
                    return { action: "show", shelf: { id: library[i].id, name: _string(library[i].name) } }
                }
            }
        }
    }
    return changed ? { action: "show", shelf: followed } : { action: "keep" }
}

function _page(items, page) {
    if (!(page >= 1))
        return []
    const from = (Math.floor(page) - 1) * namesPerPage
    return items.slice(from, from + namesPerPage)
}

// One page of the authors or tags ("authors" or "tags") of the books on this
// computer whose names hold name, in any case: { names, total }.
function localNamesPage(facets, kind, name, page) {
    const needle = _string(name).toLowerCase()
    const all = facets ? _array(facets[kind]) : []
    const matching = all.filter(function(n) {
        return typeof n === "string" && n.toLowerCase().indexOf(needle) >= 0
    })
    return { names: _page(matching, page), total: matching.length }
}

// One page of the series this computer keeps whose titles hold title, in
// any case, ordered by compare(a, b), a comparison of two titles that
// ignores case and accents: { items: [{ id, title }], total }.
function seriesPage(series, title, page, compare) {
    const needle = _string(title).toLowerCase()
    const matching = _array(series).filter(function(s) {
        return _string(s.title).toLowerCase().indexOf(needle) >= 0
    })
    const ordered = _stableSorted(matching, function(a, b) {
        return compare(_string(a.title), _string(b.title))
    })
    const items = ordered.map(function(s) { return { id: s.id, title: _string(s.title) } })
    return { items: _page(items, page), total: items.length }
}

// A message with its %1, %2, ... filled in one pass, so that a value holding
// "%2" (a book's title) is never filled in again by the next value.
function fill(template, values) {
    const list = _array(values)
    return _string(template).replace(/%(\d+)/g, function(match, n) {
        const i = Number(n) - 1
        return i >= 0 && i < list.length ? String(list[i]) : match
    })
}
