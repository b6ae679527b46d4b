// Paragraphs of a text: a paragraph break is a line feed, any carriage
// returns, and a second line feed; every other line feed is ordinary text.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace segmenter {

struct TextRange
{
    std::size_t start = 0;
    std::size_t end = 0;
};

// Every paragraph, the last one (running to the end) included even when
// empty; `breaks`, when given, receives the break after each paragraph but
// the last.
void cut_paragraphs(std::string_view text, std::vector<TextRange> &paragraphs, std::vector<TextRange> *breaks);

} // namespace segmenter
