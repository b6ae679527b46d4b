/*
 * Parses the Amharic list into a set on first use; the rule class returns that one shared set,
 * with no English entries.
 */
#include "languages/am.h"

namespace segmenter {

std::string_view amharic_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ዓ
ም
)list";
    return list;
}

const WordSet &amharic_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_list(amharic_abbreviation_list()));
    return *set;
}

const WordSet &AmharicRules::abbreviations() const
{
    return amharic_abbreviation_set();
}

} // namespace segmenter
