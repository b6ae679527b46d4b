// Gujarati: the names of the Latin letters in Gujarati script, joined with the
// English abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view gujarati_abbreviation_list();
const WordSet &gujarati_abbreviation_set();

class GujaratiRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
