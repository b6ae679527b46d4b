/*
 * Lets the shared boundary test recognise letters spelled out in Kannada script, by placing their
 * names in one set with the English abbreviations on first use.
 */
#include "languages/kn.h"

namespace segmenter {

std::string_view kannada_abbreviation_list()
{
    static constexpr std::string_view list =
        R"list(ಎ
ಬಿ
ಸಿ
ಡಿ
ಈ
ಎಫ್
ಜಿ
ಹೆಚ್
ಐ
ಜೆ
ಕೆ
ಎಲ್
ಎಂ
ಎನ್
ಓ
ಪಿ
ಕ್ಯೂ
ಆರ್
ಎಸ್
ಟಿ
ಯೂ
ವಿ
ಡಬಲ್ಯೂ
ಎಕ್ಸ್
ವೈ
ಜೆಡ್
)list";
    return list;
}

const WordSet &kannada_abbreviation_set()
{
    static const WordSet *set = new WordSet(word_set_from_lists(kannada_abbreviation_list(), ENGLISH_ABBREVIATIONS()));
    return *set;
}

const WordSet &KannadaRules::abbreviations() const
{
    return kannada_abbreviation_set();
}

} // namespace segmenter
