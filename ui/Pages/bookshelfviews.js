.pragma library

// The rules of the bookshelf's views without a window: the grid's columns and
// cells, where the add tile stands and how much the footer grows for it, when
// the tile is due, what the empty shelf says and offers, the title, when the
// list tabs fold into a menu, which view of books shows, which dropped
// addresses look like book files, and the update channel's note. Every
// function takes plain values and returns plain values.

// The sizes the grid is measured with, as the theme gives them; the page
// passes the theme's own values, the tests these.
var gridTokens = {
    columnGap: 24,          // Theme.spacing.l
    rowGap: 40,             // Theme.spacing.xxl
    bookColumn: 140,        // Theme.size.bookColumn
    coverAspect: 1.4375,    // Theme.size.coverAspect
    authorGap: 8,           // Theme.spacing.xs
    authorLine: 15,         // Theme.typography.bookAuthor.lineHeight
    titleGap: 4,            // Theme.spacing.xxs
    titleLine: 17           // Theme.typography.bookTitle.lineHeight
}

function _number(value, fallback) {
    return (typeof value === "number" && isFinite(value)) ? value : fallback
}

// Columns and cells of a grid `width` wide. A cell is the gap before a book
// and the book; what is left at the right end is the section's padding.
function gridCells(width, tokens) {
    const t = tokens || gridTokens
    const w = Math.max(0, _number(width, 0))
    const columnCount = Math.max(1, Math.floor((w - t.columnGap) / (t.bookColumn + t.columnGap)))
    const cellWidth = Math.floor((w - t.columnGap) / columnCount)
    const columnWidth = cellWidth - t.columnGap
    const cover = coverHeight(columnWidth, t.coverAspect)
    const cellHeight = cover + t.authorGap + t.authorLine + t.titleGap + 2 * t.titleLine + t.rowGap
    return { columnCount: columnCount, cellWidth: cellWidth, columnWidth: columnWidth,
             coverHeight: cover, cellHeight: cellHeight }
}

// A cover's height for its width, a half rounding up.
function coverHeight(width, aspect) {
    return Math.floor(_number(width, 0) * _number(aspect, gridTokens.coverAspect) + 0.5)
}

// The cell the next book would take: where the add tile stands.
function tilePlace(count, columnCount, cellWidth, cellHeight, columnGap) {
    const n = Math.max(0, Math.floor(_number(count, 0)))
    const c = Math.max(1, Math.floor(_number(columnCount, 1)))
    return { column: n % c, row: Math.floor(n / c),
             x: (n % c) * cellWidth + columnGap, y: Math.floor(n / c) * cellHeight }
}

// The footer's room for the tile: a row more when the last row of books is
// full, since the tile then opens a new row.
function footerGrowth(addsBooks, count, columnCount, cellHeight, rowGap) {
    const c = Math.max(1, Math.floor(_number(columnCount, 1)))
    if (!addsBooks || count % c !== 0)
        return 0
    return cellHeight - rowGap
}

// Whether the grid shows every book: the start page, or the All list with
// nothing narrowing it.
function showsAllBooks(state) {
    if (!state.browsing)
        return true
    return (state.list || "") === "" && !state.bookshelf && (state.searchText || "") === ""
            && !state.filtered && (state.browsedSmartQuery || "") === ""
}

// Whether the add tile follows the books. `shown` and `total` are read
// before anything else so that a binding over this function follows both
// whatever the other conditions say.
function addsBooks(shown, total, state) {
    const count = _number(shown, 0)
    const all = _number(total, 0)
    return showsAllBooks(state) && state.contentType !== "article" && count > 0 && count >= all
}

// The start page of books or of all content welcomes the user with ways of
// adding books; a page of articles doesn't.
function welcomes(state) {
    return !state.browsing && state.contentType !== "article"
}

// Whether the grid's empty state shows: no books, in the model's answer to
// its search (not before it: a shelf that holds books never says it is
// empty while they load), which did not fail, or the page is offline.
function emptyVisible(count, answered, failed, online) {
    return count === 0 && !!answered && (!failed || !online)
}

// Whether a book model has its answer (a page of its search, an empty one
// included) or has given up on it: what the shelf waits for before it shows.
function answered(model) {
    return !model || model.serverTotal >= 0 || model.failed === true
}

// A regular shelf browsed as it is, no list, search or filters narrowing
// it: the books that are not there are only not on it yet.
function plainShelf(state) {
    return !!state.browsing && !!state.bookshelf && state.bookshelf.smart !== true
            && (state.list || "") === "" && (state.searchText || "") === "" && !state.filtered
            && (state.browsedSmartQuery || "") === ""
}

// The empty state's lines. `errorLines` is what the page makes of the
// model's smart query errors (null or empty when there are none).
function emptyLines(state, errorLines) {
    if (state.browsing) {
        if (errorLines && errorLines.length > 0)
            return errorLines
        if (plainShelf(state))
            return [qsTr("This shelf has no books yet."),
                    qsTr("To put a book on it, open the book's details, choose Edit and tick this shelf under Shelves.")]
        return [state.contentType === "article" ? qsTr("No articles found.") : qsTr("No content found.")]
    }
    if (state.contentType === "article")
        return [qsTr("You have no articles at the moment.")]
    if (state.guest)
        return [qsTr("This is your shelf. Add your own eBooks to start reading.")]
    if (!state.online)
        return [qsTr("No books available offline.")]
    return [qsTr("This is your shelf. You have no eBooks at the moment."),
            qsTr("You can start reading today by adding eBooks from the store or libraries.")]
}

// Which of the empty state's buttons show, and the smart query button's text.
function emptyButtons(state, hasSmartQueryErrors) {
    const welcome = welcomes(state)
    const smart = !!state.bookshelf && state.bookshelf.smart === true
    return {
        editSmartQuery: !!state.browsing && !!hasSmartQueryErrors,
        editSmartQueryText: smart ? qsTr("Update Smart Shelf") : qsTr("Edit Smart Query"),
        addBooks: welcome,
        signIn: !!state.guest && welcome,
        visitStore: !!state.online && welcome,
        browseLibraries: !!state.online && welcome
    }
}

// The page's address on the service's web site: the base without its
// trailing slashes, then the path.
function webPage(base, path) {
    return String(base || "").replace(/\/+$/, "") + path
}

// The title of the page top.
function title(browsing, group, bookshelf) {
    if (browsing && typeof group === "string" && group !== "")
        return group
    if (browsing && bookshelf)
        return typeof bookshelf.name === "string" ? bookshelf.name : ""
    return qsTr("My Shelf")
}

// The width of the title row without its tabs. `parts` gives the widths of
// what shows (0 or missing for what doesn't): back, create, smart, title
// (its full text), refresh, sort, search; each item shown adds a spacing.
function fixedRowWidth(parts, spacing) {
    let width = 0
    for (const key of ["back", "create", "smart"]) {
        if (parts[key] > 0)
            width += parts[key] + spacing
    }
    for (const key of ["title", "refresh", "sort", "search"])
        width += _number(parts[key], 0) + spacing
    return width
}

// The tabs fold into a menu when the row can't hold them beside the rest.
// `tabsWidth` is the tabs' width side by side whether they are folded or
// not, so the answer never feeds back into itself.
function compactTabs(rowWidth, fixedWidth, tabsWidth) {
    return rowWidth < fixedWidth + tabsWidth
}

// The sort select's marker and its current field.
function sortMarker(sort) {
    return String(sort || "").endsWith("-asc") ? "\u00a0\u2191" : "\u00a0\u2193"
}

function sortField(sort) {
    const s = String(sort || "")
    const dash = s.lastIndexOf("-")
    return dash < 0 ? s : s.slice(0, dash)
}

// The sort options offered: Relevance only while a search text is set.
function sortOptions(fields, searchText) {
    const searching = typeof searchText === "string" && searchText !== ""
    return fields.filter(field => searching || field.value !== "relevance")
}

// Which view of books the shelf area shows.
function viewChoice(browsing, shelfCount, hasBooks, showsGroups) {
    if (!browsing && shelfCount > 0 && hasBooks)
        return "shelves"
    if (showsGroups)
        return "groups"
    return "grid"
}

// The rows of the shelves view: the row of every book, then the shelves.
function shelfRows(contentType, shelves) {
    const name = contentType === "book" ? qsTr("All Books")
               : contentType === "article" ? qsTr("All Articles")
               : qsTr("All Content")
    return [{ id: 0, name: name }].concat(Array.isArray(shelves) ? shelves : [])
}

// Whether a group's row is open: its entry in the page's map when it has
// one, else only the first group.
function groupOpen(openGroups, key, index) {
    if (openGroups && Object.prototype.hasOwnProperty.call(openGroups, key)
            && typeof openGroups[key] === "boolean")
        return openGroups[key]
    return index === 0
}

// The query of a group's row: the browsing query with the group and a page
// size added after its keys.
function groupQuery(browsingQuery, key) {
    return Object.assign({}, browsingQuery, { group: key, per_page: 30 })
}

var bookSuffixes = [".epub", ".pdf", ".cbz", ".cbr"]

// Whether an address, as text, names a book file by its ending, in any
// letter case. The store judges the file by its content; this only picks
// the overlay's words.
function isBookUrl(url) {
    const text = String(url === undefined || url === null ? "" : url).toLowerCase()
    return bookSuffixes.some(suffix => text.endsWith(suffix))
}

function hasBookFile(urls) {
    if (!urls)
        return false
    for (let i = 0; i < urls.length; ++i) {
        if (isBookUrl(urls[i]))
            return true
    }
    return false
}

function dropText(books) {
    return books ? qsTr("Drop EPUB, PDF, CBZ and CBR files to add them")
                 : qsTr("Only EPUB, PDF, CBZ and CBR books can be added")
}

// Keys that move a view's current item (Qt.Key_Left, Up, Right, Down,
// PageUp, PageDown, Home, End).
var navigationKeys = [0x01000012, 0x01000013, 0x01000014, 0x01000015, 0x01000016, 0x01000017,
                      0x01000010, 0x01000011]

function isNavigationKey(key) {
    return navigationKeys.indexOf(key) >= 0
}

// The sidebar stands beside the shelf below this width no more.
var sidebarBreakpoint = 1024

function narrow(width, breakpoint) {
    return width < (breakpoint === undefined ? sidebarBreakpoint : breakpoint)
}

// The update channels offered: Canary only once a canary link gave a key.
function channelOptions(canaryKey) {
    const options = [{ text: qsTr("Stable"), value: "release" },
                     { text: qsTr("Beta"), value: "beta" }]
    if (typeof canaryKey === "string" && canaryKey !== "")
        options.push({ text: qsTr("Canary"), value: "canary" })
    return options
}

// The note under the update channel; empty hides it.
function channelNote(channel, canaryUnavailable) {
    if (channel === "beta")
        return qsTr("Beta versions come first and may have more bugs.")
    if (channel === "canary")
        return canaryUnavailable ? qsTr("This canary link no longer works. Open the current one.")
                                 : qsTr("Canary builds are for testing inside Paperloom.")
    return ""
}

// The width of each of the settings' two columns: the gaps at the left,
// between them and at the right taken out.
function settingsColumnWidth(width, gap) {
    return (width - 3 * gap) / 2
}
