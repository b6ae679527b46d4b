/*
 * Builds a terminator class from the default marks less the dots plus four more, in which a run of
 * marks is one candidate.
 */
#include "languages/hy.h"

#include "languages/en.h"

namespace segmenter {

const Regex &armenian_terminator_regex()
{
    static const Regex *re = new Regex(
        "[" + string_without_dots(TERMINALS().data(), TERMINALS().size()) + ";\u0589\u055c:]+");
    return *re;
}

const Regex &ArmenianRules::terminator_regex() const
{
    return armenian_terminator_regex();
}

const WordSet &ArmenianRules::abbreviations() const
{
    return english_abbreviation_set();
}

} // namespace segmenter
