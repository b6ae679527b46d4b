// Arabic: its abbreviations joined with the English ones.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view arabic_abbreviation_list();
const WordSet &arabic_abbreviation_set();

class ArabicRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
