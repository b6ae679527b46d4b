.pragma library

// The step rules of the reader's text settings. Each takes the text settings
// as they are and gives the value to store, or null where a step would leave
// the allowed range: line and paragraph spacing refuse such a step, margins
// are held at their ends instead.

var lineHeightStep = 0.1
var minLineHeight = 0.5
var maxLineHeight = 3
var defaultLineHeight = 1.2

var paragraphSpacingStep = 0.25
var maxParagraphSpacing = 5

var maxHorizontalMargin = 20
var defaultHorizontalMargin = 4

// A stored number, or the fallback when the entry is missing, null or not a
// finite number (settings made elsewhere may hold anything).
function numberOr(settings, key, fallback) {
    if (settings === null || settings === undefined || typeof settings !== "object")
        return fallback
    var value = settings[key]
    return typeof value === "number" && isFinite(value) ? value : fallback
}

// Line spacing one step (-1 or +1) from "line_height", rounded to one
// decimal with halves going up: 1.25 gives 1.2 down and 1.4 up. Worked in
// tenths so that 1.15 does not come out as 1.1499… and round down.
function lineHeightAfter(settings, steps) {
    var tenths = numberOr(settings, "line_height", defaultLineHeight) * 10 + steps
    // Drop the noise of binary fractions before the half-up rounding.
    tenths = Math.round(tenths * 1e6) / 1e6
    var rounded = Math.floor(tenths + 0.5)
    if (rounded < minLineHeight * 10 || rounded > maxLineHeight * 10)
        return null
    return rounded / 10
}

// Paragraph spacing in em one step from "paragraph_spacing" (the book's own
// counts as 0), within 0 … 5.
function paragraphSpacingAfter(settings, steps) {
    var value = numberOr(settings, "paragraph_spacing", 0) + steps * paragraphSpacingStep
    if (value < 0 || value > maxParagraphSpacing)
        return null
    return value
}

// Margin step from "horizontal_margin", held within 0 … 20. Always a value:
// storing the same one again changes nothing.
function horizontalMarginAfter(settings, steps) {
    var value = numberOr(settings, "horizontal_margin", defaultHorizontalMargin) + steps
    return Math.min(maxHorizontalMargin, Math.max(0, value))
}

// The font shown as chosen: "Default" stands for none.
function fontFamilyOf(settings) {
    var family = settings && typeof settings === "object" ? settings["font_family"] : undefined
    return typeof family === "string" && family !== "" ? family : "Default"
}

// The alignment shown as chosen: the empty text for the book's own.
function alignmentOf(settings) {
    var alignment = settings && typeof settings === "object" ? settings["text_alignment"] : undefined
    return typeof alignment === "string" ? alignment : ""
}

// What the alignment section's report stores: an empty alignment gives the
// alignment back to the book.
function alignmentEntry(alignment) {
    return typeof alignment === "string" && alignment !== "" ? alignment : null
}

// Override of the paragraph spacing is on while a number is stored.
function paragraphSpacingOverridden(settings) {
    return numberOr(settings, "paragraph_spacing", null) !== null
}

// The book's own styles are on unless they were turned off.
function publisherDefaults(settings) {
    return !(settings && typeof settings === "object" && settings["disable_styles"] === true)
}
