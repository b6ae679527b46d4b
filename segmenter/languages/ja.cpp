/*
 * Gives Japanese an empty set, so abbreviation lookups fail while the initials test still applies.
 */
#include "languages/ja.h"

namespace segmenter {

const WordSet &japanese_abbreviation_set()
{
    static const WordSet *set = new WordSet();
    return *set;
}

const WordSet &JapaneseRules::abbreviations() const
{
    return japanese_abbreviation_set();
}

} // namespace segmenter
