// Slovak: abbreviations with the Roman numerals i to xx in both cases; a month
// name after a full stop (a date such as "5. mája") continues the sentence.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view slovak_abbreviation_list();
const WordSet &slovak_abbreviation_set();
const WordSet &slovak_base_abbreviation_set();
const std::array<std::string_view, 24> &slovak_months();

class SlovakRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
