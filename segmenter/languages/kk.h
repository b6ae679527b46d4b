// Kazakh: abbreviations in Latin and Cyrillic script, a last word that keeps a
// "/" inside it, and a continuation test that also reads Cyrillic lower case.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view kazakh_abbreviation_list();
const WordSet &kazakh_abbreviation_set();
const Regex &kazakh_continuation_regex();

class KazakhRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    std::string_view last_word(std::string_view text) const override;
    bool starts_like_continuation(std::string_view text) const override;
};

} // namespace segmenter
