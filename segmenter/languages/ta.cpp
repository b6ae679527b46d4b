/*
 * Builds the Tamil abbreviation set from the word list, the English abbreviations and generated
 * letters and syllables. The vowel, consonant and sign tables hold code points, which are encoded
 * to UTF-8 as the set is filled on first use. The rules class then serves that one set.
 */
#include "languages/ta.h"

#include "unicode_text.h"

namespace segmenter {

std::string_view tamil_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ஏ
பி
சி
டி
ஈ
எஃப்
ஜி
ஹேச்
ஐ
ஜே
கே
எல்
எம்
என்
ஓ
// பி
க்யூ
ஆர்
எஸ்
// டி
யூ
வி
டபிள்யூ
எக்ஸ்
வை
ஜெட்
)list";
    return list;
}

const std::array<char32_t, 12> &tamil_vowels()
{
    static constexpr std::array<char32_t, 12> vowels = {0x0B85, 0x0B86, 0x0B87, 0x0B88, 0x0B89, 0x0B8A,
                                                        0x0B8E, 0x0B8F, 0x0B90, 0x0B92, 0x0B93, 0x0B94};
    return vowels;
}

const std::array<char32_t, 18> &tamil_consonants()
{
    // The order has no effect on the result, since every entry ends up in a set.
    static constexpr std::array<char32_t, 18> consonants = {0x0B95, 0x0B99, 0x0B9A, 0x0B9E, 0x0B9F, 0x0BA3,
                                                            0x0BA4, 0x0BA8, 0x0BAA, 0x0BAE, 0x0BAF, 0x0BB0,
                                                            0x0BB2, 0x0BB5, 0x0BB4, 0x0BB3, 0x0BB1, 0x0BA9};
    return consonants;
}

const std::array<char32_t, 11> &tamil_vowel_signs()
{
    // AA, I, II, U, UU, E, EE, AI, O, OO, AU: each forms one syllable with
    // the consonant before it.
    static constexpr std::array<char32_t, 11> signs = {0x0BBE, 0x0BBF, 0x0BC0, 0x0BC1, 0x0BC2, 0x0BC6,
                                                       0x0BC7, 0x0BC8, 0x0BCA, 0x0BCB, 0x0BCC};
    return signs;
}

const WordSet &tamil_abbreviation_set()
{
    static const WordSet *set = [] {
        // Stored as written: unlike the other joined sets, the English entries
        // keep their capitals.
        auto *s = new WordSet();
        // The loop takes each word by non-const reference so its string can be moved into the set
        // instead of copied.
        for (std::string &w : collect_word_list(tamil_abbreviation_list(), ENGLISH_ABBREVIATIONS()))
            s->insert(std::move(w));
        for (const char32_t v : tamil_vowels()) {
            std::string letter;
            append_utf8(letter, v);
            s->insert(std::move(letter));
        }
        for (const char32_t c : tamil_consonants()) {
            std::string letter;
            append_utf8(letter, c);
            s->insert(std::move(letter));
        }
        // Pairs each of the 18 consonants with each of the 11 signs, 198 syllables in all, so a
        // single syllable before a full stop can be looked up like a single letter.
        for (const char32_t c : tamil_consonants()) {
            for (const char32_t sign : tamil_vowel_signs()) {
                std::string syllable;
                append_utf8(syllable, c);
                // The sign follows the consonant in the string even where it is drawn to its left:
                // 0x0B95 and 0x0BBE give "கா", six bytes.
                append_utf8(syllable, sign);
                s->insert(std::move(syllable));
            }
        }
        return s;
    }();
    return *set;
}

const WordSet &TamilRules::abbreviations() const
{
    return tamil_abbreviation_set();
}

} // namespace segmenter
