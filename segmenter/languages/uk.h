// Ukrainian: abbreviations and units, and a Cyrillic lower-case letter (with
// і, ї, є and ґ) right after a terminator continues the sentence.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view ukrainian_abbreviation_list();
const WordSet &ukrainian_abbreviation_set();
const Regex &ukrainian_continuation_regex();

class UkrainianRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
