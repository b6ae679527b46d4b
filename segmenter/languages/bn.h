// Bengali: the names of the Latin letters in Bengali script, joined with the
// English abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view bengali_abbreviation_list();
const WordSet &bengali_abbreviation_set();

class BengaliRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
