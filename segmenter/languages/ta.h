// Tamil: the names of the Latin letters in Tamil script, the English
// abbreviations as written, and the Tamil vowels, consonants and syllables, so
// that a full stop after a single letter or syllable ends no sentence.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view tamil_abbreviation_list();
const WordSet &tamil_abbreviation_set();
const std::array<char32_t, 12> &tamil_vowels();
const std::array<char32_t, 18> &tamil_consonants();
const std::array<char32_t, 11> &tamil_vowel_signs();

class TamilRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
