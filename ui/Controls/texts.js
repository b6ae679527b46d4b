.pragma library

// A message with its %1, %2, ... filled in one pass, so that a value holding
// "%2" (a book's title, a library's name, a version from the update feed) is
// never filled in again by the next value. Chained .arg() calls would do
// exactly that. Placeholders without a value stay as written.
function fill(template, values) {
    const list = Array.isArray(values) ? values : []
    return String(template === undefined || template === null ? "" : template).replace(/%(\d+)/g, function(match, n) {
        const i = Number(n) - 1
        return i >= 0 && i < list.length ? String(list[i]) : match
    })
}
