// Japanese: no abbreviations; the ideographic full stop is among the default
// terminators.
#pragma once

#include "languages/language.h"

namespace segmenter {

const WordSet &japanese_abbreviation_set();

class JapaneseRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
