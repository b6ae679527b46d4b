// Spanish: abbreviations and the prefixes often written apart.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view spanish_abbreviation_list();
const WordSet &spanish_abbreviation_set();

class SpanishRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
