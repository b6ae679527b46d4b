pragma Singleton
import QtQml
import Core
import "bookshelf.js" as Shelf

// The words of the smart-query language: what its properties, conditions,
// date units, groupings, select values and errors are called on screen. A key
// without a text comes back as it is, so a newer language never shows blank.
QtObject {
    id: root

    readonly property var units: [
        { value: "day", text: qsTr("days ago") },
        { value: "week", text: qsTr("weeks ago") },
        { value: "month", text: qsTr("months ago") },
        { value: "year", text: qsTr("years ago") }
    ]

    function property(name) {
        switch (name) {
        case "title": return qsTr("Title")
        case "summary": return qsTr("Summary")
        case "authors": return qsTr("Authors")
        case "series": return qsTr("Series")
        case "lists": return qsTr("Lists")
        case "tags": return qsTr("Tags")
        case "shelves": return qsTr("Shelves")
        case "categories": return qsTr("Categories")
        case "language": return qsTr("Language")
        case "last_read": return qsTr("Last Read")
        case "added": return qsTr("Added")
        case "file_size": return qsTr("File Size")
        case "highlights_count": return qsTr("Highlights Count")
        case "format": return qsTr("Format")
        case "types": return qsTr("Type")
        case "published": return qsTr("Published")
        case "privacy": return qsTr("Privacy")
        case "friend_lists": return qsTr("Friend Lists")
        case "progress": return qsTr("Progress")
        case "publisher_name": return qsTr("Publisher Name")
        }
        return name
    }

    function condition(condition, input) {
        const date = input === "date"
        switch (condition) {
        case "eq": return qsTr("Contains")
        case "not_eq": return qsTr("Doesn't contain")
        case "gt": return date ? qsTr("Later than") : qsTr("Greater than")
        case "lt": return date ? qsTr("Earlier than") : qsTr("Less than")
        case "set": return qsTr("Is not empty")
        case "not_set": return qsTr("Is empty")
        }
        return condition
    }

    function groupBy(name) {
        switch (name) {
        case "authors": return qsTr("Authors")
        case "tags": return qsTr("Tags")
        case "series": return qsTr("Series")
        case "publisher_name": return qsTr("Publisher Name")
        case "published_year": return qsTr("Publication Year")
        case "last_read_year": return qsTr("Last Read Year")
        case "added_year": return qsTr("Added Year")
        }
        return name
    }

    function choices(property) {
        switch (property) {
        case "lists":
            return [
                { value: "favorites", text: qsTr("Favorites") },
                { value: "currently_reading", text: qsTr("Currently Reading") },
                { value: "planned_to_read", text: qsTr("Plan to Read") },
                { value: "completed", text: qsTr("Completed") }
            ]
        case "format":
            return [
                { value: "pdf", text: qsTr("PDF") },
                { value: "epub", text: qsTr("EPUB") },
                { value: "comic", text: qsTr("Comic Book Archive") }
            ]
        case "types":
            return [
                { value: "book", text: qsTr("Book") },
                { value: "article", text: qsTr("Article") }
            ]
        case "privacy":
            return [
                { value: "only_me", text: qsTr("Only Me") },
                { value: "family", text: qsTr("Family") },
                { value: "friends", text: qsTr("Friends") },
                { value: "friends_of_friends", text: qsTr("Friends of Friends") },
                { value: "public", text: qsTr("Public") },
                { value: "friend_lists", text: qsTr("Friend Lists") }
            ]
        case "language":
            return Utils.bookLanguages().map(l => ({ value: l.code, text: l.name }))
        }
        return []
    }

    function _fallback(error) {
        if (error !== null && error !== undefined && error.message)
            return String(error.message)
        return qsTr("The query couldn't be read.")
    }

    function error(error) {
        const code = (error === null || error === undefined) ? undefined : error.code
        switch (code) {
        case "empty_query": return qsTr("Type a query.")
        case "query_too_long": return qsTr("A query can be at most 2,000 characters long.")
        case "nesting_too_deep": return qsTr("The query nests brackets and \u201cnot\u201d too deeply.")
        case "expected_clause": return qsTr("Expected a filter, such as tags:fiction.")
        case "expected_colon": return qsTr("Expected \u201c:\u201d after the property name.")
        case "expected_value": return qsTr("Expected a value after \u201c:\u201d.")
        case "expected_comma": return qsTr("Expected \u201c,\u201d between the values in the list.")
        case "unexpected_character": return qsTr("This character can't go here.")
        case "unexpected_closing_parenthesis": return qsTr("There's a \u201c)\u201d without a \u201c(\u201d before it.")
        case "unclosed_parenthesis": return qsTr("A \u201c(\u201d is never closed.")
        case "unterminated_string": return qsTr("A quoted value is missing its closing quote.")
        case "empty_list": return qsTr("The list has no values.")
        case "any_in_list": return qsTr("A list can't hold \u201c*\u201d.")
        case "invalid_property": return qsTr("Property names can only have letters, digits and \u201c_\u201d.")
        case "operator_not_allowed": return qsTr("This property can't be compared with >, >=, < or <=.")
        case "any_not_allowed": return qsTr("This property can't be \u201c*\u201d.")
        case "list_not_allowed": return qsTr("This property takes one value, not a list.")
        case "invalid_number": return qsTr("Expected a number.")
        case "invalid_size": return qsTr("Expected a file size, such as 10 MB.")
        case "invalid_date": return qsTr("Expected a date, such as \u201c7 days ago\u201d or 2025-12-31.")
        case "unknown_property":
            if (error.property)
                return qsTr("Unknown property %1.").arg(String(error.property))
            return _fallback(error)
        case "condition_not_allowed": return qsTr("This filter doesn't offer that condition.")
        case "too_many_values": return qsTr("This filter takes one value.")
        case "blank": return qsTr("Type a query.")
        }
        return _fallback(error)
    }

    // The message with the part of the query it concerns; offsets count
    // UTF-16 code units, as String.substring does.
    function errorIn(error, query) {
        const message = root.error(error)
        if (error === null || error === undefined || error.start === undefined || error.end === undefined
                || !(error.end > error.start))
            return message
        return Shelf.fill(qsTr("%1 (%2)"), [message, String(query).substring(error.start, error.end)])
    }
}
