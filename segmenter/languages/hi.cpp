/*
 * Builds one shared set from the Devanagari letter names and the English abbreviations; as no
 * starter set is supplied, a match before a full stop holds the boundary back.
 */
#include "languages/hi.h"

namespace segmenter {

std::string_view hindi_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ए
बी
सी
डी
ई
एफ
जी
एच
आई
जे
के
एल
एम
एन
ओ
पी
क्यू
आर
एस
टी
यू
भी
डब्लू
एक्स
वाई
जेड
)list";
    return list;
}

const WordSet &hindi_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_lists(hindi_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &HindiRules::abbreviations() const
{
    return hindi_abbreviation_set();
}

} // namespace segmenter
