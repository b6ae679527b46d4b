#pragma once
// The property table of the one target, "books", and the term check that
// types the value of one clause against it.

#include "language/dates.h"
#include "language/query.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace smartquery {

// Numbered as in the filter list.
enum class Condition : std::uint8_t { Eq = 0, NotEq = 1, NotSet = 2, Set = 3, Gt = 4, Lt = 5 };
enum class InputKind : std::uint8_t { Text = 0, Select = 1, MultiSelect = 2, Date = 3 };
enum class ValueType : std::uint8_t { Text = 0, Integer = 1, Number = 2, Size = 3, Date = 4 };

std::string_view conditionName(Condition c) noexcept;
std::optional<Condition> conditionFromName(std::string_view name) noexcept; // exact spelling
std::string_view inputKindName(InputKind k) noexcept;
std::string_view valueTypeName(ValueType t) noexcept;

struct PropertyRecord {
    std::string_view name;
    std::span<const std::string_view> aliases;
    std::span<const Operator> operators;
    std::span<const Condition> conditions;
    InputKind input;
    ValueType type;
    bool any;
    bool list;

    bool allowsOperator(Operator op) const noexcept;
    bool allowsCondition(Condition c) const noexcept;
};

using PropertyTable = std::span<const PropertyRecord>;

// The 20 properties of "books", in their fixed order.
PropertyTable booksPropertyTable() noexcept;

const PropertyRecord *findProperty(PropertyTable table, std::string_view name) noexcept;

// Outcome of the term check.
struct TypedValue {
    enum class Kind : std::uint8_t { Unknown, Any, Text, Integer, Number, Size, Date };
    Kind kind = Kind::Unknown;
    std::uint64_t integer = 0;
    double number = 0; // Number, and bytes for Size
    DateDescription date;
};

using TermCheck = std::variant<TypedValue, ErrorCode>;

TermCheck checkTerm(PropertyTable table, const Node &clause);

struct TermError {
    ErrorCode code;
    Span span;
};

std::optional<TermError> firstTermError(PropertyTable table, const ParsedQuery &query);

// Value readers of the term check, also used on their own by the tests.
std::optional<std::uint64_t> readInteger(std::string_view value);
std::optional<double> readNumber(std::string_view value);
std::optional<double> readSize(std::string_view value);

} // namespace smartquery
