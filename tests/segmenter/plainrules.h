// A language with a few abbreviations and no sentence starters: the rules as
// they stand for every language but English.
#pragma once

#include "languages/language.h"

class PlainRules : public segmenter::LanguageRules
{
public:
    const segmenter::WordSet &abbreviations() const override
    {
        static const segmenter::WordSet set = segmenter::word_set_from_list("fig\np\ne.g\n");
        return set;
    }
};
