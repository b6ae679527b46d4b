/*
 * Merges the Arabic list with the English one into one set on first use, which the rule class
 * returns; an inner space stays part of its entry.
 */
#include "languages/ar.h"

namespace segmenter {

std::string_view arabic_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ا. د
ا.د
ا.ش.ا
ا
ت.ب
ج.ب
ج.م.ع
جم
س.ت
سم
ص.ب.
ص.ب
كج.
كلم.
م.ب
م
ه
)list";
    return list;
}

const WordSet &arabic_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_lists(arabic_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &ArabicRules::abbreviations() const
{
    return arabic_abbreviation_set();
}

} // namespace segmenter
