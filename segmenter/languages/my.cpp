/*
 * Adds one sign to the shared terminator class, compiles it once, and uses the English
 * abbreviation set.
 */
#include "languages/my.h"

#include "languages/en.h"

namespace segmenter {

const Regex &burmese_terminator_regex()
{
    // The + makes a run of adjacent terminators one match.
    static const Regex *re = new Regex("[" + TERMINALS_TEXT() + "\u104f]+");
    return *re;
}

const Regex &BurmeseRules::terminator_regex() const
{
    return burmese_terminator_regex();
}

const WordSet &BurmeseRules::abbreviations() const
{
    return english_abbreviation_set();
}

} // namespace segmenter
