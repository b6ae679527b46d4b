// Russian: abbreviations, and a Cyrillic lower-case letter right after a
// terminator continues the sentence.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view russian_abbreviation_list();
const WordSet &russian_abbreviation_set();
const Regex &russian_continuation_regex();

class RussianRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
