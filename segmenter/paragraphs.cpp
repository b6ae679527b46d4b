/*
 * Cuts a text into paragraph ranges in one pass from line feed to line feed.
 */
#include "paragraphs.h"

namespace segmenter {

void cut_paragraphs(std::string_view text, std::vector<TextRange> &paragraphs, std::vector<TextRange> *breaks)
{
    const std::size_t n = text.size();
    std::size_t paraStart = 0;
    std::size_t scan = 0;
    for (std::size_t lf = text.find('\n', scan); lf != std::string_view::npos; lf = text.find('\n', scan)) {
        std::size_t j = lf + 1;
        while (j < n && text[j] == '\r')
            ++j;
        // In "a\n\r\nb" the line feed at 1 gives paragraph 0-1, break 1-4 and a next start at 4. A
        // third line feed in a row would be left to open the next paragraph.
        if (j < n && text[j] == '\n') {
            paragraphs.push_back({paraStart, lf});
            if (breaks)
                breaks->push_back({lf, j + 1});
            paraStart = j + 1;
            scan = j + 1;
        } else {
            scan = lf + 1;
        }
    }
    paragraphs.push_back({paraStart, n});
}

} // namespace segmenter
