// List items of one paragraph: bullets, dashes, numbers and letters that
// start lines (or follow blanks inside a line), reduced to the paragraph's
// dominant kind of marker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace segmenter {

enum class ListMarkerKind : uint8_t { Bullet = 0, Dash = 1, Number = 2, LetterParen = 3, LetterDot = 4, LetterNumeral = 5 };

struct ListMarkerCandidate
{
    uint64_t position = 0;
    uint8_t first_byte = 0;
    ListMarkerKind marker_kind = ListMarkerKind::Bullet;
    uint8_t at_line_start = 0;
};

struct ClassifiedMarker
{
    ListMarkerKind kind;
    std::size_t length;
};

std::optional<ClassifiedMarker> classify_list_marker(std::string_view text);
std::optional<char32_t> char_after_blanks(std::string_view text);
void scan_line_for_list_markers(std::string_view text, std::size_t line_start, std::size_t line_end,
                                std::vector<ListMarkerCandidate> &candidates);
// Ascending byte offsets where the items of the dominant marker kind begin.
std::vector<uint64_t> find_list_markers(std::string_view text);

} // namespace segmenter
