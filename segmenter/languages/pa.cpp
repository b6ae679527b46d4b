/*
 * Joins the Punjabi list with the English abbreviations on first use and serves that one set to
 * every caller.
 */
#include "languages/pa.h"

namespace segmenter {

std::string_view punjabi_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ਏ
ਬੀ
ਸੀ
ਡੀ
ਈ
ਐਫ
ਜੀ
ਐਚ
ਆਈ
ਜੇ
ਕੇ
ਐਲ
ਐਮ
ਐਨ
ਓ
ਪੀ
ਕਿਊ
ਆਰ
ਐਸ
ਟੀ
ਯੂ
ਵੀ
ਡਬਲਯੂ
ਐਕਸ
ਵਾਈ
ਜੇਡ
)list";
    return list;
}

const WordSet &punjabi_abbreviation_set()
{
    // Initialised once, even under concurrent first calls, and never freed.
    static const WordSet *set = new WordSet(word_set_from_lists(punjabi_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &PunjabiRules::abbreviations() const
{
    return punjabi_abbreviation_set();
}

} // namespace segmenter
