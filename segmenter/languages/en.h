// English: its abbreviations, the sentence starters that may force a boundary
// after an abbreviation or an initial, and the pronoun "I" read as a
// continuation after a run of terminators. English is also the rule set of
// every language code that leads to no other.
#pragma once

#include "languages/language.h"

namespace segmenter {

const WordSet &english_abbreviation_set();
const WordSet &english_sentence_starter_set();
std::string_view english_sentence_starter_list();
const Regex &english_pronoun_i_regex();
// english_pronoun_i_regex().is_match(text), in plain code.
bool starts_with_pronoun_i(std::string_view text);

class EnglishRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
    const WordSet &sentence_starters() const override;
    bool starts_with_space_then_lowercase(std::string_view text) const override;
};

} // namespace segmenter
