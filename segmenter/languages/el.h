// Greek: its abbreviations joined with the English ones, and ";" (the Greek
// question mark) as a terminator.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view greek_abbreviation_list();
const WordSet &greek_abbreviation_set();
const Regex &greek_terminator_regex();

class GreekRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    const Regex &terminator_regex() const override;
};

} // namespace segmenter
