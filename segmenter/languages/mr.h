// Marathi: the abbreviation set of Hindi, the letter names in Devanagari joined
// with the English abbreviations.
#pragma once

#include "languages/language.h"

namespace segmenter {

class MarathiRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
