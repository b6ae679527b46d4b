.pragma library

// Which reader a book is read in, from its file and its recorded type. A
// PDF by content or recorded type wins; a comic is judged by the file alone
// (the type recorded for a comic may be the archive's even where the file is
// an EPUB); an EPUB by its recorded type or its content. `utils` is the
// program's Utils, whose tests read the file.
function viewFor(utils, path, contentType) {
    var file = typeof path === "string" ? path : ""
    var type = typeof contentType === "string" ? contentType : ""
    if (file === "" && type === "")
        return ""
    if (utils.isPdf(file, type))
        return "pdf"
    if (file !== "" && utils.isComic(file))
        return "comic"
    if (utils.isEpub(file, type))
        return "epub"
    return ""
}

// What the reader page's progress counts for the view's current page: the
// PDF view counts its pages from 0, the others on the progress scale.
function progressOf(kind, currentPage) {
    return kind === "pdf" ? currentPage + 1 : currentPage
}

// Whether the view's progress is a page of a count it knows once the book is
// open (PDF and comic), which the loader reports again when the count comes;
// an EPUB reports its own progress as it lays its pages out.
function countsWholePages(kind) {
    return kind === "pdf" || kind === "comic"
}

// A bookmark record given the book's title where the view left none.
function withTitle(record, title) {
    if (record === null || record === undefined || typeof record !== "object")
        return null
    if (record["title"] === undefined || record["title"] === null || record["title"] === "")
        record["title"] = title
    return record
}

// A view's property, or the fall-back without a view or where the view has
// no such property.
function valueOr(item, name, fallback) {
    if (item === null || item === undefined)
        return fallback
    var value = item[name]
    return value === undefined || value === null ? fallback : value
}
