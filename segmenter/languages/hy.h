// Armenian: the English abbreviations, and a terminator pattern in which the
// Armenian full stop, the colon, the semicolon and the Armenian exclamation mark
// end sentences and the full stop "." does not.
#pragma once

#include "languages/language.h"

namespace segmenter {

const Regex &armenian_terminator_regex();

class ArmenianRules : public LanguageRules
{
public:
    const Regex &terminator_regex() const override;
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
