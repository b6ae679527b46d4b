.pragma library

// A search result's snippet is HTML-escaped text with the match in bold
// markup, shown as styled text. What a screen reader is told is the words
// themselves: the tags dropped, then the character references turned back
// into their characters, in one pass, so that a reference the book's own
// text spelled out ("&amp;lt;", shown as "&lt;") stays what was shown.

const namedReferences = { "amp": "&", "lt": "<", "gt": ">", "quot": "\"", "apos": "'", "nbsp": "\u00a0" }

function characterFor(reference, whole) {
    if (reference[0] !== "#")
        return Object.prototype.hasOwnProperty.call(namedReferences, reference) ? namedReferences[reference] : whole
    const hex = reference[1] === "x" || reference[1] === "X"
    const code = parseInt(reference.slice(hex ? 2 : 1), hex ? 16 : 10)
    const valid = code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff)
    return valid ? String.fromCodePoint(code) : whole
}

function plainText(snippet) {
    return String(snippet ?? "").replace(/<[^>]*>/g, "")
                                .replace(/&(#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z]+);/g,
                                         (whole, reference) => characterFor(reference, whole))
}

// A result row's accessible name: its chapter's title, when it has one,
// then the snippet's words.
function accessibleName(title, snippet) {
    return (title !== "" ? title + ": " : "") + plainText(snippet)
}
