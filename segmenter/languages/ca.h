// Catalan: abbreviations and the prefixes often written apart; a lower-case
// word after any run of non-word characters continues the sentence.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view catalan_abbreviation_list();
const WordSet &catalan_abbreviation_set();
// True when "^\\W*[0-9a-z]" matches: after any run of non-word characters
// the text goes on with an ASCII digit or lower-case letter.
bool starts_with_continuation_pattern(std::string_view text);

class CatalanRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
