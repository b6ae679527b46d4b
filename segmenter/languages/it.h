// Italian: abbreviations, a last word taken after an elided article ("dell'art")
// and a continuation test without the comma rule.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view italian_abbreviation_list();
const WordSet &italian_abbreviation_set();

class ItalianRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    std::string_view last_word(std::string_view text) const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
