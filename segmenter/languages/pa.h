// Punjabi: the names of the Latin letters in Gurmukhi, joined with the English
// abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view punjabi_abbreviation_list();
const WordSet &punjabi_abbreviation_set();

class PunjabiRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
