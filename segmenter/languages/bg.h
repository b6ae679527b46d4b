// Bulgarian: abbreviations.
#pragma once

#include "languages/language.h"

#include <array>
#include <string_view>

namespace segmenter {

std::string_view bulgarian_abbreviation_list();
// The reference stays valid until the program ends, because callers share one set that is never
// deleted.
const WordSet &bulgarian_abbreviation_set();

class BulgarianRules : public LanguageRules
{
public:
    const WordSet &abbreviations() const override;
};

} // namespace segmenter
