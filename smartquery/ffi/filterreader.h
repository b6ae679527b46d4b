#pragma once
// The strict reader of filter lists. It reads the JSON text event by event,
// so that a repeated key or nesting beyond the limit ends the reading at
// once, before any filter is looked at.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smartquery {

struct FilterInput {
    enum class Count : std::uint8_t { None, Valid, Invalid };

    std::string property;
    std::string condition;
    std::vector<std::string> values;
    bool hasDate = false;        // "date" given and not null
    Count count = Count::None;   // only meaningful with a date
    std::uint32_t countValue = 0;
    std::optional<std::string> unit; // missing or null: none
};

// Arrays and objects nested this deep (the list itself being level 1) make
// the list unreadable.
inline constexpr int MaxFilterNesting = 128;

// The filters of a list, or nothing when the text is not a readable list.
std::optional<std::vector<FilterInput>> readFilterList(std::string_view json);

// The count of a date written as text: trimmed of Unicode white space, a
// decimal number up to 4294967295 with an optional "+". Empty: no count.
FilterInput::Count readCountText(std::string_view text, std::uint32_t &value);

} // namespace smartquery
