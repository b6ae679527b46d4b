/*
 * Returns a reference to Hindi's own set, so changes there apply here.
 */
#include "languages/mr.h"

#include "languages/hi.h"

namespace segmenter {

const WordSet &MarathiRules::abbreviations() const
{
    return hindi_abbreviation_set();
}

} // namespace segmenter
