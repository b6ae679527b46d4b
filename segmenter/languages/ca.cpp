#include "languages/ca.h"

#include "languages/boundaries.h"
#include "languages/es.h"

namespace segmenter {

// Catalan text is split with the same abbreviations as Spanish text.
std::string_view catalan_abbreviation_list()
{
    return spanish_abbreviation_list();
}

const WordSet &catalan_abbreviation_set()
{
    return spanish_abbreviation_set();
}

const WordSet &CatalanRules::abbreviations() const
{
    return catalan_abbreviation_set();
}

bool starts_with_continuation_pattern(std::string_view text)
{
    return starts_as_continuation(text);
}

bool CatalanRules::starts_like_continuation(std::string_view text) const
{
    return starts_with_continuation_pattern(text);
}

} // namespace segmenter
