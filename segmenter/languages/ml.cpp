/*
 * Merges the Malayalam list with the English abbreviations into one set on first use and hands
 * that same set to every caller through the rules class.
 */
#include "languages/ml.h"

namespace segmenter {

std::string_view malayalam_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ഡോ)list"
        " \n"
        R"list(Dr
പ്രൊ)list"
        "    \n"
        R"list(പ്രൊഫ)list"
        "   \n"
        R"list(മി)list"
        " \n"
        R"list(ശ്രീ)list"
        "    \n"
        R"list(ശ്രീമതി
ബഹു)list"
        "  \n"
        R"list(എ
ബി
സി
ഡി
എഫ്
ജി
എച്
എച്ച്
ഐ
ജെ
കെ
എൽ
എം
എൻ
ഒ
ഓ
പി
ക്യു
ക്യൂ
ആർ
എസ്
ടി
യു
യൂ
വി
ഡബ്ല്യു
ഡബ്ള്യു
എക്സ്
വൈ
ഇസഡ്
)list";
    return list;
}

const WordSet &malayalam_abbreviation_set()
{
    // Never deleted, so the returned reference stays valid even while other statics are destroyed
    // at exit.
    static const WordSet *set = new WordSet(word_set_from_lists(malayalam_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &MalayalamRules::abbreviations() const
{
    return malayalam_abbreviation_set();
}

} // namespace segmenter
