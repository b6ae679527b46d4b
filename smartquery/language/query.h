#pragma once
// The query language: nodes of a parsed query, term spans, error codes and
// the parser. Positions here are byte offsets into the UTF-8 query text; the
// JSON writers turn them into UTF-16 positions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace smartquery {

// The longest query accepted, in Unicode scalar values.
inline constexpr std::size_t MaxQueryCharacters = 2000;
// The deepest nesting of "not" keywords and group parentheses accepted.
inline constexpr int MaxNestingLevel = 16;

// Numbered as in the operator lists of the property table.
enum class Operator : std::int8_t { None = -1, AtLeast = 0, Greater = 1, AtMost = 2, Less = 3 };

std::string_view operatorText(Operator op) noexcept;

// Every error code of the query core, in its fixed order.
enum class ErrorCode : std::uint8_t {
    EmptyQuery,
    QueryTooLong,
    NestingTooDeep,
    ExpectedClause,
    ExpectedColon,
    ExpectedValue,
    ExpectedComma,
    UnexpectedCharacter,
    UnexpectedClosingParenthesis,
    UnclosedParenthesis,
    UnterminatedString,
    EmptyList,
    AnyInList,
    InvalidProperty,
    OperatorNotAllowed,
    AnyNotAllowed,
    ListNotAllowed,
    InvalidNumber,
    InvalidSize,
    InvalidDate,
    UnknownProperty,
    ConditionNotAllowed,
    TooManyValues,
};

std::string_view errorCodeText(ErrorCode code) noexcept;

struct Node {
    enum class Kind : std::uint8_t { AnyClause, SingleClause, ListClause, Or, And, Not };

    Kind kind = Kind::AnyClause;
    std::string property;             // clauses: the name as typed
    Operator op = Operator::None;     // clauses
    std::vector<std::string> values;  // single clause: one; list clause: in order typed
    std::vector<Node> children;       // groups: members in text order; not: exactly one

    bool isClause() const noexcept { return kind <= Kind::ListClause; }
    bool isGroup() const noexcept { return kind == Kind::Or || kind == Kind::And; }

    static Node anyClause(std::string property, Operator op = Operator::None);
    static Node singleClause(std::string property, Operator op, std::string value);
    static Node listClause(std::string property, Operator op, std::vector<std::string> values);
    static Node group(Kind kind, std::vector<Node> children);
    static Node negation(Node child);

    friend bool operator==(const Node &, const Node &) = default;
};

struct Span {
    std::size_t start = 0;
    std::size_t end = 0;
    friend bool operator==(const Span &, const Span &) = default;
};

struct ParsedQuery {
    Node root;
    std::vector<Span> spans; // one per clause, in text order
};

struct ParseError {
    ErrorCode code;
    Span span;
};

using ParseResult = std::variant<ParsedQuery, ParseError>;

// Reads query text into a parsed query or exactly one error. The text is
// taken as it is (not trimmed).
ParseResult parseQuery(std::string_view text);

// Calls f(clause) for every clause in depth-first order, children in order.
template<typename F>
void forEachClause(const Node &node, F &&f)
{
    if (node.isClause()) {
        f(node);
        return;
    }
    for (const Node &child : node.children)
        forEachClause(child, f);
}

} // namespace smartquery
