// Case-insensitive lookup in the splitter's word sets, whose builders store
// the lower-case form of every entry.
#pragma once

#include "constants.h"

#include <string_view>

namespace segmenter {

// True when the full Unicode lower-case form of `word` (final sigma, dotted
// capital I) is in the set. ASCII words are lowered without building a string.
bool word_set_contains_lowercase(const WordSet &set, std::string_view word);

// Adds the Roman numerals i to xx as written and in upper case (I to XX). The
// upper-case forms are met only by exact lookups.
void add_letter_numerals(WordSet &set);

} // namespace segmenter
