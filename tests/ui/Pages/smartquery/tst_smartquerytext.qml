import QtQuick
import QtTest
import Pages
import PaperloomDesktop

// The words of the smart-query language, and errors placed in the query.
TestCase {
    name: "SmartQueryText"

    function init() {
        failOnWarning(/.?/)
    }

    function test_property_data() {
        return [
            { tag: "title", key: "title", text: "Title" },
            { tag: "types singular", key: "types", text: "Type" },
            { tag: "last_read", key: "last_read", text: "Last Read" },
            { tag: "alias unchanged", key: "bookshelves", text: "bookshelves" },
            { tag: "unknown", key: "nope", text: "nope" }
        ]
    }
    function test_property(data) {
        compare(SmartQueryText.property(data.key), data.text)
    }

    function test_everyFilterPropertyHasAText() {
        const properties = SmartQueries.filterProperties()
        compare(properties.length, 20)
        for (let i = 0; i < properties.length; ++i)
            verify(SmartQueryText.property(properties[i].name) !== properties[i].name, properties[i].name)
    }

    function test_everyGroupingHasAText() {
        const names = SmartQueries.groupBys()
        for (let i = 0; i < names.length; ++i)
            verify(SmartQueryText.groupBy(names[i]) !== names[i], names[i])
        compare(SmartQueryText.groupBy("published_year"), "Publication Year")
        compare(SmartQueryText.groupBy("whatever"), "whatever")
    }

    function test_condition_data() {
        return [
            { tag: "gt date", c: "gt", input: "date", text: "Later than" },
            { tag: "gt text", c: "gt", input: "text", text: "Greater than" },
            { tag: "lt date", c: "lt", input: "date", text: "Earlier than" },
            { tag: "lt select", c: "lt", input: "select", text: "Less than" },
            { tag: "eq date", c: "eq", input: "date", text: "Contains" },
            { tag: "not_eq", c: "not_eq", input: "text", text: "Doesn't contain" },
            { tag: "set", c: "set", input: "multiselect", text: "Is not empty" },
            { tag: "not_set", c: "not_set", input: "text", text: "Is empty" },
            { tag: "unknown date", c: "between", input: "date", text: "between" }
        ]
    }
    function test_condition(data) {
        compare(SmartQueryText.condition(data.c, data.input), data.text)
    }

    function test_units() {
        compare(SmartQueryText.units.map(u => u.value), ["day", "week", "month", "year"])
        compare(SmartQueryText.units[0].text, "days ago")
    }

    function test_choices() {
        const lists = SmartQueryText.choices("lists")
        compare(lists.map(c => c.value), ["favorites", "currently_reading", "planned_to_read", "completed"])
        compare(lists[2].text, "Plan to Read")
        compare(SmartQueryText.choices("privacy").length, 6)
        compare(SmartQueryText.choices("title"), [])
        const again = SmartQueryText.choices("lists")
        verify(again !== lists)
        compare(again, lists)
        const languages = SmartQueryText.choices("language")
        compare(languages.length, 184)
        verify(languages.some(l => l.value === "en" && l.text === "English"))
    }

    function test_error_data() {
        return [
            { tag: "blank", e: { code: "blank" }, text: "Type a query." },
            { tag: "empty_query", e: { code: "empty_query" }, text: "Type a query." },
            { tag: "nesting", e: { code: "nesting_too_deep" }, text: "The query nests brackets and \u201cnot\u201d too deeply." },
            { tag: "unknown with property", e: { code: "unknown_property", property: "colour" }, text: "Unknown property colour." },
            { tag: "unknown without property", e: { code: "unknown_property", index: 0 }, text: "The query couldn't be read." },
            { tag: "unknown, message", e: { code: "unknown_property", property: "", message: "Nope" }, text: "Nope" },
            { tag: "internal", e: { code: "internal_error" }, text: "The query couldn't be read." },
            { tag: "null", e: null, text: "The query couldn't be read." },
            { tag: "undefined", e: undefined, text: "The query couldn't be read." },
            { tag: "no code", e: { start: 1 }, text: "The query couldn't be read." },
            { tag: "unknown code, message", e: { code: "x", message: "Server says" }, text: "Server says" },
            { tag: "empty message", e: { code: "x", message: "" }, text: "The query couldn't be read." },
            { tag: "case matters", e: { code: "Blank" }, text: "The query couldn't be read." }
        ]
    }
    function test_error(data) {
        compare(SmartQueryText.error(data.e), data.text)
    }

    function test_everyLanguageCodeHasAText() {
        const codes = ["empty_query", "query_too_long", "nesting_too_deep", "expected_clause", "expected_colon",
                       "expected_value", "expected_comma", "unexpected_character", "unexpected_closing_parenthesis",
                       "unclosed_parenthesis", "unterminated_string", "empty_list", "any_in_list", "invalid_property",
                       "operator_not_allowed", "any_not_allowed", "list_not_allowed", "invalid_number", "invalid_size",
                       "invalid_date", "condition_not_allowed", "too_many_values"]
        const seen = {}
        for (const code of codes) {
            const text = SmartQueryText.error({ code: code })
            verify(text !== "The query couldn't be read.", code)
            verify(!seen[text] || code === "empty_query", code)
            seen[text] = true
        }
    }

    function test_errorIn_data() {
        return [
            { tag: "span", e: { code: "expected_value", start: 5, end: 12 }, q: "abcdefghijklmnopqrst",
              text: "Expected a value after \u201c:\u201d. (fghijkl)" },
            { tag: "empty span", e: { code: "expected_value", start: 5, end: 5 }, q: "abcdefghij",
              text: "Expected a value after \u201c:\u201d." },
            { tag: "no end", e: { code: "expected_value", start: 5 }, q: "abcdefghij",
              text: "Expected a value after \u201c:\u201d." },
            { tag: "no start", e: { code: "expected_value", end: 5 }, q: "abcdefghij",
              text: "Expected a value after \u201c:\u201d." },
            { tag: "null", e: null, q: "abc", text: "The query couldn't be read." },
            { tag: "placeholder in the property", e: { code: "unknown_property", property: "%2", start: 0, end: 3 },
              q: "%2:x", text: "Unknown property %2. (%2:)" }
        ]
    }
    function test_errorIn(data) {
        compare(SmartQueryText.errorIn(data.e, data.q), data.text)
    }

    // The library counts UTF-16 code units: a character outside the Basic
    // Multilingual Plane before the error moves it by two.
    function test_errorInAfterSurrogatePair() {
        const query = "title:\"\uD83D\uDE00\" and colour:red"
        const errors = SmartQueries.errors(query)
        verify(errors.length > 0)
        const e = errors[0]
        compare(e.code, "unknown_property")
        compare(query.substring(e.start, e.end).indexOf("colour"), 0)
        const text = SmartQueryText.errorIn(e, query)
        verify(text.startsWith("Unknown property colour. (colour"), text)
    }
}
