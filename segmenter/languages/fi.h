// Finnish: letters, titles and common abbreviations; a month name after a full
// stop continues the sentence.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view finnish_abbreviation_list();
const WordSet &finnish_abbreviation_set();
const std::array<std::string_view, 12> &finnish_months();

class FinnishRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
