/*
 * Gives the shared splitter a Greek abbreviation set and a terminator class that adds the
 * semicolon to the default marks.
 */
#include "languages/el.h"

namespace segmenter {

std::string_view greek_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(Δρ
κ
κα
δρ
κ
λπ
κλπ
π
χ
λ
χ
π
μ
π.χ
τ
Υ
Γ
Τ
Κ
)list";
    return list;
}

const WordSet &greek_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_lists(greek_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &GreekRules::abbreviations() const
{
    return greek_abbreviation_set();
}

const Regex &greek_terminator_regex()
{
    // The + takes a run such as ";;" as one candidate, which check_boundary then treats as a run
    // of marks.
    static const Regex *re = new Regex("[" + TERMINALS_TEXT() + ";]+");
    return *re;
}

const Regex &GreekRules::terminator_regex() const
{
    return greek_terminator_regex();
}

} // namespace segmenter
