// Case-insensitive lookup in the splitter's word sets, whose builders store
// the lower-case form of every entry.
#pragma once

#include "constants.h"

#include <string_view>

namespace segmenter {

// True when the full Unicode lower-case form of `word` (final sigma, dotted
// capital I) is in the set. ASCII words are lowered without building a string.
bool word_set_contains_lowercase(const WordSet &set, std::string_view word);

} // namespace segmenter
