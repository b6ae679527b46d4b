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

// A quote as one flowing paragraph. What a book's page gives as the text of
// a selection keeps the white space of the book's source: line breaks where
// the source wrapped its lines and the indentation of the next line, which a
// label would draw as a line cut short and the next one pushed to the right.
// Every run of white space becomes one space, none at either end; no-break
// spaces stay, they are the book's own.
function flowing(text) {
    return String(text === undefined || text === null ? "" : text)
        .replace(/[ \t\n\r\f\v\u0085\u2028\u2029]+/g, " ").trim()
}
