/*
 * Joins the Telugu letter names, one per line, with the English abbreviations for TeluguRules.
 */
#include "languages/te.h"

namespace segmenter {

std::string_view telugu_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ఎ
బి
సి
డి
ఈ
ఎఫ్
జి
హెచ్
ఐ
జె
కె
ఎల్
ఎం
ఎన్
ఓ
పి
క్యూ
ఆర్
ఎస్
టి
యూ
వి
డబ్ల్యూ
ఎక్స్
వై
జెడ్
)list";
    return list;
}

const WordSet &telugu_abbreviation_set()
{
    // Built on first use and never deleted, so the returned reference stays valid until the
    // process ends.
    static const WordSet *set = new WordSet(word_set_from_lists(telugu_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &TeluguRules::abbreviations() const
{
    return telugu_abbreviation_set();
}

} // namespace segmenter
