import QtQuick
import QtTest
import "../../../../../ui/EpubReader/settingssteps.js" as Steps

// The step rules of the reader's text settings, by tables: what a step
// stores, and where it is refused (spacing) or held (margins).
TestCase {
    name: "SettingsSteps"

    function test_lineHeight_data() {
        return [
            { tag: "1.2 up", settings: { line_height: 1.2 }, steps: 1, expected: 1.3 },
            { tag: "1.2 down", settings: { line_height: 1.2 }, steps: -1, expected: 1.1 },
            { tag: "missing counts as 1.2", settings: {}, steps: 1, expected: 1.3 },
            { tag: "null counts as 1.2", settings: { line_height: null }, steps: -1, expected: 1.1 },
            { tag: "text counts as 1.2", settings: { line_height: "2" }, steps: 1, expected: 1.3 },
            { tag: "no settings", settings: undefined, steps: 1, expected: 1.3 },
            { tag: "1.25 down rounds half up", settings: { line_height: 1.25 }, steps: -1, expected: 1.2 },
            { tag: "1.25 up rounds half up", settings: { line_height: 1.25 }, steps: 1, expected: 1.4 },
            { tag: "1.15 down", settings: { line_height: 1.15 }, steps: -1, expected: 1.1 },
            { tag: "0.6 down reaches the lowest", settings: { line_height: 0.6 }, steps: -1, expected: 0.5 },
            { tag: "0.5 down refused", settings: { line_height: 0.5 }, steps: -1, expected: null },
            { tag: "2.9 up reaches the highest", settings: { line_height: 2.9 }, steps: 1, expected: 3 },
            { tag: "3.0 up refused", settings: { line_height: 3.0 }, steps: 1, expected: null },
            { tag: "above the range comes down", settings: { line_height: 3.5 }, steps: -1, expected: null },
            { tag: "0.55 down rounds up to the lowest", settings: { line_height: 0.55 }, steps: -1, expected: 0.5 },
            { tag: "0.54 down refused", settings: { line_height: 0.54 }, steps: -1, expected: null },
            { tag: "0.45 up rounds half up", settings: { line_height: 0.45 }, steps: 1, expected: 0.6 },
        ]
    }
    function test_lineHeight(data) {
        compare(Steps.lineHeightAfter(data.settings, data.steps), data.expected)
    }

    // Ten steps up from 1.2 and back land on tenths, never on 1.2999….
    function test_lineHeightWalk() {
        let settings = { line_height: 1.2 }
        const seen = []
        for (let i = 0; i < 10; ++i) {
            settings = { line_height: Steps.lineHeightAfter(settings, 1) }
            seen.push(settings.line_height)
        }
        compare(seen, [1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2.1, 2.2])
        for (let i = 0; i < 10; ++i)
            settings = { line_height: Steps.lineHeightAfter(settings, -1) }
        compare(settings.line_height, 1.2)
    }

    function test_paragraphSpacing_data() {
        return [
            { tag: "missing up", settings: {}, steps: 1, expected: 0.25 },
            { tag: "null up", settings: { paragraph_spacing: null }, steps: 1, expected: 0.25 },
            { tag: "0.25 up", settings: { paragraph_spacing: 0.25 }, steps: 1, expected: 0.5 },
            { tag: "0 down refused", settings: { paragraph_spacing: 0 }, steps: -1, expected: null },
            { tag: "missing down refused", settings: {}, steps: -1, expected: null },
            { tag: "0.25 down to 0", settings: { paragraph_spacing: 0.25 }, steps: -1, expected: 0 },
            { tag: "4.75 up to 5", settings: { paragraph_spacing: 4.75 }, steps: 1, expected: 5 },
            { tag: "5 up refused", settings: { paragraph_spacing: 5 }, steps: 1, expected: null },
            { tag: "5 down", settings: { paragraph_spacing: 5 }, steps: -1, expected: 4.75 },
            { tag: "0.1 down refused", settings: { paragraph_spacing: 0.1 }, steps: -1, expected: null },
        ]
    }
    function test_paragraphSpacing(data) {
        compare(Steps.paragraphSpacingAfter(data.settings, data.steps), data.expected)
    }

    function test_horizontalMargin_data() {
        return [
            { tag: "missing counts as 4", settings: {}, steps: 1, expected: 5 },
            { tag: "null counts as 4", settings: { horizontal_margin: null }, steps: -1, expected: 3 },
            { tag: "1 down", settings: { horizontal_margin: 1 }, steps: -1, expected: 0 },
            { tag: "0 down held", settings: { horizontal_margin: 0 }, steps: -1, expected: 0 },
            { tag: "20 up held", settings: { horizontal_margin: 20 }, steps: 1, expected: 20 },
            { tag: "19 up", settings: { horizontal_margin: 19 }, steps: 1, expected: 20 },
            { tag: "beyond the range comes in", settings: { horizontal_margin: 30 }, steps: -1, expected: 20 },
        ]
    }
    function test_horizontalMargin(data) {
        compare(Steps.horizontalMarginAfter(data.settings, data.steps), data.expected)
    }

    // From 4, four steps down give 0 and a fifth 0 again.
    function test_marginWalkDown() {
        let settings = {}
        const stored = []
        for (let i = 0; i < 5; ++i) {
            const value = Steps.horizontalMarginAfter(settings, -1)
            stored.push(value)
            settings = { horizontal_margin: value }
        }
        compare(stored, [3, 2, 1, 0, 0])
    }

    function test_shownValues_data() {
        return [
            { tag: "font missing", fn: "fontFamilyOf", settings: {}, expected: "Default" },
            { tag: "font empty", fn: "fontFamilyOf", settings: { font_family: "" }, expected: "Default" },
            { tag: "font null", fn: "fontFamilyOf", settings: { font_family: null }, expected: "Default" },
            { tag: "font", fn: "fontFamilyOf", settings: { font_family: "Lora" }, expected: "Lora" },
            { tag: "alignment missing", fn: "alignmentOf", settings: {}, expected: "" },
            { tag: "alignment null", fn: "alignmentOf", settings: { text_alignment: null }, expected: "" },
            { tag: "alignment", fn: "alignmentOf", settings: { text_alignment: "center" }, expected: "center" },
            { tag: "override missing", fn: "paragraphSpacingOverridden", settings: {}, expected: false },
            { tag: "override null", fn: "paragraphSpacingOverridden", settings: { paragraph_spacing: null }, expected: false },
            { tag: "override 0", fn: "paragraphSpacingOverridden", settings: { paragraph_spacing: 0 }, expected: true },
            { tag: "publisher missing", fn: "publisherDefaults", settings: {}, expected: true },
            { tag: "publisher off", fn: "publisherDefaults", settings: { disable_styles: true }, expected: false },
            { tag: "publisher on", fn: "publisherDefaults", settings: { disable_styles: false }, expected: true },
        ]
    }
    function test_shownValues(data) {
        compare(Steps[data.fn](data.settings), data.expected)
    }

    function test_alignmentEntry_data() {
        return [
            { tag: "empty gives the book's own", alignment: "", expected: null },
            { tag: "center", alignment: "center", expected: "center" },
            { tag: "justify", alignment: "justify", expected: "justify" },
        ]
    }
    function test_alignmentEntry(data) {
        compare(Steps.alignmentEntry(data.alignment), data.expected)
    }
}
