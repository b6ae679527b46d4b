// Malayalam: titles and the names of the Latin letters in Malayalam script,
// joined with the English abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view malayalam_abbreviation_list();
const WordSet &malayalam_abbreviation_set();

class MalayalamRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
