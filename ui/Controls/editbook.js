.pragma library

// The rules of the edit-book dialog that need no item: the author names of
// the authors field, the day of a date, series keys and index texts, the
// shelf and category entries of a change set, the checks of the General
// fields and the change set itself. They take plain values (the book record,
// the fields' texts, the panels' choices) so that they can be checked by
// tables without a window; the dialog holds thin wrappers over them.

// A missing or null value of the book counts as empty.
function _text(value) {
    return value === undefined || value === null ? "" : String(value)
}

function _list(value) {
    return Array.isArray(value) ? value : []
}

// The names typed into the authors field: split at every comma, trimmed,
// empty pieces dropped; order and repeats stay.
function names(text) {
    return _text(text).split(",").map(piece => piece.trim()).filter(piece => piece.length > 0)
}

// The day of a date or date-time text (its first 10 characters), else "".
function day(date) {
    return typeof date === "string" ? date.substring(0, 10) : ""
}

// The index of a series as text: "" for none, else the number's own text
// (the text 2.50 gives 2.5, 007 gives 7).
function indexText(index) {
    if (index === undefined || index === null || index === "")
        return ""
    return String(Number(index))
}

function _hasId(series) {
    return series.id !== undefined && series.id !== null && series.id !== 0
}

// The key of a series record among the series options: its id, or
// "title:" and its trimmed title for a series without one.
function seriesKeyOf(series) {
    const s = series || {}
    if (_hasId(s))
        return s.id
    return "title:" + _text(s.title).trim()
}

// The key by which two series lists are compared: a series with an id
// matches by it, one without by its title whatever the case and outer
// spaces; an index matches by value.
function seriesKey(series) {
    const s = series || {}
    const who = _hasId(s) ? String(s.id) : _text(s.title).trim().toLowerCase()
    const index = s.index === undefined || s.index === null || s.index === "" ? "" : String(Number(s.index))
    return who + ":" + index
}

// The first name given for an id, in the dialog's list and then in the
// book's; ids are matched strictly (5 and "5" differ).
function _nameOf(id, primary, secondary) {
    for (const list of [_list(primary), _list(secondary)]) {
        for (const entry of list) {
            if (entry && entry.id === id)
                return _text(entry.name)
        }
    }
    return ""
}

// The change-set entry of a shelf key: { name } for a shelf added in the
// dialog ("new:" and its name), else { id, name }.
function shelfEntry(key, shelves, bookShelves) {
    if (typeof key === "string" && key.startsWith("new:"))
        return { name: key.substring(4) }
    return { id: key, name: _nameOf(key, shelves, bookShelves) }
}

function categoryEntry(id, categories, bookCategories) {
    return { id: id, name: _nameOf(id, categories, bookCategories) }
}

// The series rows of a change set: one per chosen key, in order, with the
// title the series panel knows for it, the id when the key is one, and the
// index when one was given.
function seriesRows(selected, texts, indexes) {
    const idx = indexes || {}
    return _list(selected).map((key, i) => {
        const row = { title: _text(_list(texts)[i]) }
        if (typeof key === "number")
            row.id = key
        const index = idx[key]
        if (index !== undefined && index !== null && index !== "")
            row.index = String(index)
        return row
    })
}

const dayMs = 24 * 60 * 60 * 1000
const maxTitle = 1000
const maxPublisher = 255

// The date check: "" for a text that passes (or is empty), else "form" for
// one that is not a real day written YYYY-MM-DD, or "future" for a day that
// begins more than 24 hours after nowMs. Every day up to tomorrow's date in
// UTC passes.
function dateProblem(text, nowMs) {
    const t = _text(text).trim()
    if (t.length === 0)
        return ""
    if (!/^\d{4}-\d{2}-\d{2}$/.test(t))
        return "form"
    const d = new Date(t + "T00:00:00Z")
    if (isNaN(d.getTime()))
        return "form"
    // The date reader may carry a day its month lacks into the next month.
    if (d.toISOString().substring(0, 10) !== t)
        return "form"
    return d.getTime() > nowMs + dayMs ? "future" : ""
}

// The errors of the General fields by change-set key, empty when all pass.
// fields: { title, publisher, published } as typed. Only a book the user may
// edit is checked.
function validate(fields, owned, nowMs) {
    const errors = {}
    if (!owned)
        return errors
    const f = fields || {}
    const title = _text(f.title).trim()
    if (title.length === 0)
        errors.title = qsTranslate("EditBookDialog", "Enter a title.")
    else if (title.length > maxTitle)
        errors.title = qsTranslate("EditBookDialog", "Enter a title of 1000 characters at most.")
    if (_text(f.publisher).trim().length > maxPublisher)
        errors.publisher_name = qsTranslate("EditBookDialog", "Enter a publisher of 255 characters at most.")
    const problem = dateProblem(f.published, nowMs)
    if (problem === "form")
        errors.published_at = qsTranslate("EditBookDialog", "Enter a date as YYYY-MM-DD.")
    else if (problem === "future")
        errors.published_at = qsTranslate("EditBookDialog", "Enter a date that has come.")
    return errors
}

function _same(a, b) {
    return JSON.stringify(a) === JSON.stringify(b)
}

// A copy with every item as text, in order of UTF-16 code units, so that two
// lists compare as sets (repeats still count).
function _sorted(items) {
    return _list(items).map(item => String(item)).sort()
}

// The change set of an edit: only what differs from the book. The state is
// a plain object:
//   book            the record the dialog was opened for
//   owned           whether the General details may change
//   shown, fields   the five text fields' first and present texts, by object
//                   name (titleField, authorsField, summaryField,
//                   publisherField, publishedField)
//   language        the chosen language code
//   cover           undefined (untouched), "" (removed) or the chosen file URL
//   seriesSelected, seriesTexts, seriesIndexes  the series panel's keys in
//                   order, the title it knows for each, the index texts by key
//   shelvesSelected, shelves        the checked shelf keys, the dialog's shelves
//   categoriesSelected, categories  the checked category ids, the dialog's ones
//   tagsSelected    the checked tag names
function changes(state) {
    const s = state || {}
    const book = s.book || {}
    const shown = s.shown || {}
    const fields = s.fields || {}
    const result = {}
    const edited = name => _text(fields[name]) !== _text(shown[name])

    if (s.owned) {
        if (edited("titleField")) {
            const title = _text(fields.titleField).trim()
            if (title !== _text(book.title))
                result.title = title
        }
        if (edited("authorsField")) {
            const typed = names(fields.authorsField)
            const own = _list(book.authors).map(a => _text(a && a.name))
            if (!_same(typed, own))
                result.authors = typed.map(name => ({ name: name }))
        }
        if (edited("summaryField")) {
            const summary = _text(fields.summaryField)
            if (summary !== _text(book.summary))
                result.summary = summary
        }
        if (_text(s.language) !== _text(book.language))
            result.language = _text(s.language)
        if (edited("publisherField")) {
            const publisher = _text(fields.publisherField).trim()
            if (publisher !== _text(book.publisher_name))
                result.publisher_name = publisher
        }
        if (edited("publishedField")) {
            const published = _text(fields.publishedField).trim()
            if (published !== day(book.published_at))
                result.published_at = published
        }
        if (s.cover !== undefined)
            result.cover = s.cover === "" ? null : { url: String(s.cover) }
    }

    const rows = seriesRows(s.seriesSelected, s.seriesTexts, s.seriesIndexes)
    if (!_same(rows.map(seriesKey), _list(book.series).map(seriesKey)))
        result.series = rows

    const shelfIds = _list(book.bookshelves).map(shelf => shelf && shelf.id)
    if (!_same(_sorted(s.shelvesSelected), _sorted(shelfIds)))
        result.bookshelves = _list(s.shelvesSelected).map(key => shelfEntry(key, s.shelves, book.bookshelves))

    const categoryIds = _list(book.categories).map(category => category && category.id)
    if (!_same(_sorted(s.categoriesSelected), _sorted(categoryIds)))
        result.categories = _list(s.categoriesSelected).map(id => categoryEntry(id, s.categories, book.categories))

    if (!_same(_sorted(s.tagsSelected), _sorted(book.tags)))
        result.tags = _list(s.tagsSelected).slice()

    return result
}

// What the series index dialog makes of a typed index: { ok, text }, text
// being the index text to store ("" takes the index away). Only plain
// decimals with at most two places pass (2, 2.5, 007); signs, commas,
// exponents and bare points do not.
function indexInput(typed) {
    const t = _text(typed).trim()
    if (t.length === 0)
        return { ok: true, text: "" }
    if (!/^\d+(\.\d{1,2})?$/.test(t))
        return { ok: false, text: "" }
    return { ok: true, text: indexText(t) }
}

function _byText(a, b) {
    return String(a.text).localeCompare(String(b.text))
}

function _matches(text, filter) {
    return String(text).toLowerCase().includes(_text(filter).toLowerCase())
}

// The shelf options: the user's shelves, the book's own shelves that list
// lacks, then the shelves added in the dialog ("new:" keys); filtered by
// the search as reported (not trimmed) and sorted by name.
function shelfOptions(shelves, bookShelves, newShelves, filter) {
    const own = _list(shelves)
    const all = own.concat(_list(bookShelves).filter(b => b && !own.some(s => s && s.id === b.id)))
    const options = all.filter(s => s).map(s => ({ key: s.id, text: _text(s.name) }))
                       .concat(_list(newShelves).map(name => ({ key: "new:" + name, text: String(name) })))
    return options.filter(o => _matches(o.text, filter)).sort(_byText)
}

// The category options: every category, and the book's own that the list
// lacks; filtered and sorted like the shelves. Nothing can be added.
function categoryOptions(categories, bookCategories, filter) {
    const own = _list(categories)
    const all = own.concat(_list(bookCategories).filter(b => b && !own.some(c => c && c.id === b.id)))
    return all.filter(c => c).map(c => ({ key: c.id, text: _text(c.name) }))
              .filter(o => _matches(o.text, filter)).sort(_byText)
}

// The opening choices of the series panel from the book's series: the keys
// in order, the index texts and the titles by key.
function seriesChoices(bookSeries) {
    const keys = []
    const indexes = {}
    const labels = {}
    for (const s of _list(bookSeries)) {
        const key = seriesKeyOf(s)
        keys.push(key)
        indexes[key] = indexText(s && s.index)
        labels[key] = _text(s && s.title)
    }
    return { keys: keys, indexes: indexes, labels: labels }
}

// A page of series from the holder as panel options.
function seriesOptions(series) {
    const out = []
    const list = series || []
    for (let i = 0; i < (list.length || 0); ++i) {
        const s = list[i] || {}
        out.push({ key: seriesKeyOf(s), text: s.title })
    }
    return out
}

// The index button of a checked series.
function indexActionText(indexes, key) {
    const index = (indexes || {})[key]
    if (index === undefined || index === null || index === "")
        return qsTranslate("EditBookDialog", "Update Index")
    return qsTranslate("EditBookDialog", "Update Index (%1)").arg(index)
}
