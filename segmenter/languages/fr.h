// French: abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

// Both functions answer from static storage, so the results stay valid for the whole program run.
std::string_view french_abbreviation_list();
const WordSet &french_abbreviation_set();

class FrenchRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
