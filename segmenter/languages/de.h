// German: its abbreviations joined with the English ones; a month name after a
// full stop (a date such as "1. Mai") continues the sentence.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view german_abbreviation_list();
const WordSet &german_abbreviation_set();
const std::array<std::string_view, 12> &german_months();

class GermanRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
