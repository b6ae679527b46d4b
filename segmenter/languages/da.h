// Danish: abbreviations; a lower-case word after any run of non-word
// characters continues the sentence, as in Catalan.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view danish_abbreviation_list();
const WordSet &danish_abbreviation_set();

class DanishRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
