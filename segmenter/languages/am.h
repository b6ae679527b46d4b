// Amharic: the two letters of the calendar abbreviation \u12d3.\u121d.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view amharic_abbreviation_list();
const WordSet &amharic_abbreviation_set();

class AmharicRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
