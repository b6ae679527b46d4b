// Telugu: the names of the Latin letters in Telugu script, joined with the
// English abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view telugu_abbreviation_list();
const WordSet &telugu_abbreviation_set();

class TeluguRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
