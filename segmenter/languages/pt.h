// Portuguese: titles and abbreviations, with the Roman numerals i to xx in
// both cases.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view portuguese_abbreviation_list();
const WordSet &portuguese_abbreviation_set();

class PortugueseRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
