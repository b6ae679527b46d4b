/*
 * Holds the table of book properties and checks parsed clauses against it, turning value text into
 * typed values. firstTermError walks a parsed query and calls checkTerm for each clause, which
 * finds the record by name, tests operator and form, and hands the value to the reader for the
 * record's type. Unknown properties pass without an error, leaving that decision to the caller.
 */
#include "language/properties.h"
#include "language/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace smartquery {

namespace {

// Has one element because C++ has no zero-length arrays. none() makes a span of length zero over
// it, so the element is never reached.
constexpr std::string_view NoAliases[1] = {""};
constexpr std::string_view ShelvesAliases[] = {"bookshelves"};
constexpr Operator AllOperators[] = {Operator::AtLeast, Operator::Greater, Operator::AtMost, Operator::Less};
constexpr Condition EqOnly[] = {Condition::Eq, Condition::NotEq};
constexpr Condition EqAndSet[] = {Condition::Eq, Condition::NotEq, Condition::NotSet, Condition::Set};
constexpr Condition Compare[] = {Condition::Gt, Condition::Lt};

constexpr std::span<const std::string_view> none() { return {NoAliases, 0}; }
// Borrows AllOperators merely for a valid pointer; the length of zero means no operator is
// allowed.
constexpr std::span<const Operator> noOps() { return {AllOperators, 0}; }

using I = InputKind;
using T = ValueType;

// Text rows take no comparison operators, while number, integer, size and date rows take all four
// with the gt and lt conditions. Records hold spans into the constant arrays above, which must
// therefore have static storage.
const PropertyRecord BooksProperties[] = {
    {"title", none(), noOps(), EqOnly, I::Text, T::Text, false, true},
    {"summary", none(), noOps(), EqAndSet, I::Text, T::Text, true, true},
    {"tags", none(), noOps(), EqAndSet, I::MultiSelect, T::Text, true, true},
    {"authors", none(), noOps(), EqAndSet, I::MultiSelect, T::Text, true, true},
    {"series", none(), noOps(), EqAndSet, I::MultiSelect, T::Text, true, true},
    {"lists", none(), noOps(), EqAndSet, I::Select, T::Text, true, true},
    {"shelves", ShelvesAliases, noOps(), EqAndSet, I::MultiSelect, T::Text, true, true},
    {"categories", none(), noOps(), EqAndSet, I::MultiSelect, T::Text, true, true},
    {"language", none(), noOps(), EqOnly, I::Select, T::Text, true, true},
    {"progress", none(), AllOperators, Compare, I::Text, T::Number, false, false},
    {"added", none(), AllOperators, Compare, I::Date, T::Date, false, false},
    {"last_read", none(), AllOperators, Compare, I::Date, T::Date, false, false},
    {"file_size", none(), AllOperators, Compare, I::Text, T::Size, false, false},
    {"highlights_count", none(), AllOperators, Compare, I::Text, T::Integer, false, false},
    {"format", none(), noOps(), EqOnly, I::Select, T::Text, false, true},
    {"types", none(), noOps(), EqOnly, I::Select, T::Text, false, true},
    {"publisher_name", none(), noOps(), EqAndSet, I::Text, T::Text, true, true},
    {"published", none(), AllOperators, Compare, I::Date, T::Date, false, false},
    {"privacy", none(), noOps(), EqOnly, I::Select, T::Text, false, true},
    {"friend_lists", none(), noOps(), EqAndSet, I::MultiSelect, T::Text, true, true},
};

} // namespace

std::string_view conditionName(Condition c) noexcept
{
    // Indexed by the enumerator's value without a range test, so the order must match Condition
    // and c must be one of its six values.
    static constexpr std::string_view names[] = {"eq", "not_eq", "not_set", "set", "gt", "lt"};
    return names[static_cast<std::size_t>(c)];
}

std::optional<Condition> conditionFromName(std::string_view name) noexcept
{
    // The bound must grow with the names table, or a new condition could be named but not found by
    // its name. The match is exact, including case.
    for (int i = 0; i < 6; ++i) {
        if (conditionName(Condition(i)) == name)
            return Condition(i);
    }
    return std::nullopt;
}

std::string_view inputKindName(InputKind k) noexcept
{
    static constexpr std::string_view names[] = {"text", "select", "multiselect", "date"};
    return names[static_cast<std::size_t>(k)];
}

std::string_view valueTypeName(ValueType t) noexcept
{
    static constexpr std::string_view names[] = {"text", "integer", "number", "size", "date"};
    return names[static_cast<std::size_t>(t)];
}

// Operator::None is not in any record's list, so callers must test for it first, as checkTerm
// does.
bool PropertyRecord::allowsOperator(Operator op) const noexcept
{
    return std::find(operators.begin(), operators.end(), op) != operators.end();
}

bool PropertyRecord::allowsCondition(Condition c) const noexcept
{
    return std::find(conditions.begin(), conditions.end(), c) != conditions.end();
}

PropertyTable booksPropertyTable() noexcept
{
    return BooksProperties;
}

// Ignores ASCII case and returns the first match, trying a record's name before its aliases:
// "Bookshelves" finds "shelves". The pointer refers into the table, and an unknown name gives
// null.
const PropertyRecord *findProperty(PropertyTable table, std::string_view name) noexcept
{
    for (const PropertyRecord &record : table) {
        if (equalsAsciiNoCase(record.name, name))
            return &record;
        for (std::string_view alias : record.aliases) {
            if (equalsAsciiNoCase(alias, name))
                return &record;
        }
    }
    return nullptr;
}

// Takes plain digits with blanks around them. 18446744073709551615 is the largest value accepted;
// anything above gives no value rather than wrapping or being capped.
std::optional<std::uint64_t> readInteger(std::string_view value)
{
    value = trimmed(value);
    if (!allDigits(value))
        return std::nullopt;
    std::uint64_t out = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), out);
    if (ec != std::errc() || ptr != value.data() + value.size())
        return std::nullopt;
    return out;
}

// Accepts a dot or a comma as the decimal separator, with no grouping of thousands: "12,5" gives
// 12.5 and "1,000" gives 1.
std::optional<double> readNumber(std::string_view value)
{
    value = trimmed(value);
    std::size_t sep = 0;
    while (sep < value.size() && isDigit(value[sep]))
        ++sep;
    const std::string_view whole = value.substr(0, sep);
    std::string_view fraction;
    if (sep < value.size()) {
        if (value[sep] != '.' && value[sep] != ',')
            return std::nullopt;
        fraction = value.substr(sep + 1);
        if (!allDigits(fraction))
            return std::nullopt;
    }
    if (!allDigits(whole))
        return std::nullopt;
    // Rebuilt with a dot because from_chars does not accept a comma.
    std::string text(whole);
    if (!fraction.empty()) {
        text.push_back('.');
        text.append(fraction);
    }
    double out = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out,
                                           std::chars_format::fixed);
    // from_chars leaves out untouched in this case, so the result has to be chosen here.
    if (ec == std::errc::result_out_of_range) {
        // Past the range of a double: the nearest value is infinity when the
        // number is huge, zero when it is tiny.
        const bool huge = std::any_of(whole.begin(), whole.end(), [](char c) { return c != '0'; });
        return huge ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return out;
}

// Units are powers of 1024, in any case and with an optional "b". "1.5 KB" is lowered, loses the
// "b", then the "k" sets the factor to 1024, and 1.5 * 1024 gives 1536.
std::optional<double> readSize(std::string_view value)
{
    // Must stay a named variable, because v is a view into it until the number has been read.
    std::string lowered = asciiLowered(value);
    std::string_view v = trimmed(lowered);
    if (!v.empty() && v.back() == 'b')
        v.remove_suffix(1);
    double factor = 1;
    if (!v.empty()) {
        switch (v.back()) {
        case 'k': factor = 1024.0; break;
        case 'm': factor = 1048576.0; break;
        case 'g': factor = 1073741824.0; break;
        default: break;
        }
        if (factor != 1)
            v.remove_suffix(1);
    }
    // readNumber trims again, which removes the blank left between number and unit.
    auto number = readNumber(v);
    if (!number)
        return std::nullopt;
    return *number * factor;
}

// Gives either a typed value or an error code. The operator is tested before the form and the
// value, so a clause wrong in several ways reports the operator first.
TermCheck checkTerm(PropertyTable table, const Node &clause)
{
    const PropertyRecord *record = findProperty(table, clause.property);
    TypedValue typed;
    if (!record)
        return typed; // unknown: the callers decide
    if (clause.op != Operator::None && !record->allowsOperator(clause.op))
        return ErrorCode::OperatorNotAllowed;
    switch (clause.kind) {
    case Node::Kind::AnyClause:
        if (!record->any)
            return ErrorCode::AnyNotAllowed;
        typed.kind = TypedValue::Kind::Any;
        return typed;
    case Node::Kind::ListClause:
        // "progress:(1,2)" is refused here, but "progress:(1)" is not, since the parser has
        // already made it a single clause.
        if (!record->list || record->type != ValueType::Text)
            return ErrorCode::ListNotAllowed;
        typed.kind = TypedValue::Kind::Text;
        return typed;
    case Node::Kind::SingleClause:
        break;
    default:
        return typed;
    }
    const std::string_view value = clause.values.empty() ? std::string_view() : std::string_view(clause.values.front());
    switch (record->type) {
    case ValueType::Text:
        // The typed value carries just the kind; the text itself stays in the clause.
        typed.kind = TypedValue::Kind::Text;
        return typed;
    case ValueType::Integer:
        if (auto v = readInteger(value)) {
            typed.kind = TypedValue::Kind::Integer;
            typed.integer = *v;
            return typed;
        }
        return ErrorCode::InvalidNumber;
    case ValueType::Number:
        if (auto v = readNumber(value)) {
            typed.kind = TypedValue::Kind::Number;
            typed.number = *v;
            return typed;
        }
        return ErrorCode::InvalidNumber;
    case ValueType::Size:
        if (auto v = readSize(value)) {
            typed.kind = TypedValue::Kind::Size;
            typed.number = *v;
            return typed;
        }
        return ErrorCode::InvalidSize;
    case ValueType::Date:
        if (auto d = readDate(value)) {
            typed.kind = TypedValue::Kind::Date;
            // Stored as a description, so something like a relative date is not yet tied to a
            // point in time; resolveDate does that with a given "now".
            typed.date = *d;
            return typed;
        }
        return ErrorCode::InvalidDate;
    }
    return typed;
}

// Expects the tree as the parser returned it. Clauses and spans are matched by position, so a
// reordered or thinned tree would attach errors to the wrong text.
std::optional<TermError> firstTermError(PropertyTable table, const ParsedQuery &query)
{
    std::optional<TermError> found;
    std::size_t index = 0;
    bool stop = false;
    forEachClause(query.root, [&](const Node &clause) {
        // A return leaves just the callback, not the walk, so this flag makes the remaining
        // clauses pass untouched and keeps the first error found.
        if (stop)
            return;
        // With fewer spans than clauses the check ends here, and the clauses left over are not
        // examined.
        if (index >= query.spans.size()) {
            stop = true;
            return;
        }
        const Span span = query.spans[index++];
        const TermCheck check = checkTerm(table, clause);
        if (const auto *code = std::get_if<ErrorCode>(&check)) {
            found = TermError{*code, span};
            stop = true;
        }
    });
    return found;
}

} // namespace smartquery
