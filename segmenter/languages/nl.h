// Dutch: abbreviations, most of them of legal and administrative terms.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view dutch_abbreviation_list();
const WordSet &dutch_abbreviation_set();

class DutchRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
