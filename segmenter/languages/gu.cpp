/*
 * Joins the spelled-out letter names with the English abbreviations, so that a full stop after
 * such a name is looked up like one after an abbreviation.
 */
#include "languages/gu.h"

namespace segmenter {

std::string_view gujarati_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(એ
બી
સી
ડી
ઈ
એફ
જી
એચ
આઈ
જે
કે
એલ
એમ
એન
ઓ
પી
ક્યૂ
આર
એસ
ટી
યૂ
વી
ડબલ્યૂ
એક્સ
વાય
જેડ
)list";
    return list;
}

const WordSet &gujarati_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_lists(gujarati_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &GujaratiRules::abbreviations() const
{
    return gujarati_abbreviation_set();
}

} // namespace segmenter
