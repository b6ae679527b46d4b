/*
 * Looks a word up by its lower-case form, taking the cheapest route its bytes allow, and adds
 * numerals in both cases to a set.
 */
#include "word_sets.h"

#include "unicode_text.h"

namespace segmenter {

bool word_set_contains_lowercase(const WordSet &set, std::string_view word)
{
    if (set.empty())
        return false;
    bool ascii = true;
    bool upper = false;
    for (const char ch : word) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80)
            ascii = false;
        else if (b >= 'A' && b <= 'Z')
            upper = true;
    }
    if (ascii && !upper)
        return word_set_contains(set, word);
    // "Dr" is looked up as "dr" from the stack; words over 32 bytes or with non-ASCII bytes need
    // the allocating path below.
    if (ascii && word.size() <= 32) {
        char buffer[32];
        for (std::size_t i = 0; i < word.size(); ++i) {
            const auto b = static_cast<unsigned char>(word[i]);
            buffer[i] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
        }
        return word_set_contains(set, std::string_view(buffer, word.size()));
    }
    return word_set_contains(set, to_lower_full(word));
}

void add_letter_numerals(WordSet &set)
{
    for (const std::string_view n : LETTER_NUMERALS())
        set.emplace(n);
    for (const std::string_view n : LETTER_NUMERALS()) {
        // This arithmetic is right for lower-case ASCII letters only: "xiv" becomes "XIV".
        std::string upper(n);
        for (char &ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        set.insert(std::move(upper));
    }
}

} // namespace segmenter
