// Hindi: the names of the Latin letters in Devanagari, joined with the English
// abbreviations. Marathi shares this set.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view hindi_abbreviation_list();
const WordSet &hindi_abbreviation_set();

class HindiRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
