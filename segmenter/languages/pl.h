// Polish: abbreviations, among them language names and months.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view polish_abbreviation_list();
const WordSet &polish_abbreviation_set();

class PolishRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
