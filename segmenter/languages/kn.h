// Kannada: the names of the Latin letters in Kannada script, joined with the
// English abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view kannada_abbreviation_list();
const WordSet &kannada_abbreviation_set();

class KannadaRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
