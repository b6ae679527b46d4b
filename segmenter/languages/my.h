// Burmese: the English abbreviations, and "\u104f" as a terminator beside the
// Myanmar signs already among the terminators.
#pragma once

#include "languages/language.h"

namespace segmenter {

const Regex &burmese_terminator_regex();

class BurmeseRules : public LanguageRules
{
public:
    const Regex &terminator_regex() const override;
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
