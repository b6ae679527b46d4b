#pragma once

#include "core_global.h"

// The program's English texts that take a count ("Show %n more tag(s)") are
// written once in the sources; the English translation gives their singular
// and plural forms, so that one reads "Show 1 more tag". Installed once at
// start-up, before any text is shown.
class CORE_EXPORT EnglishTexts
{
public:
    // Answers whether the forms were loaded.
    static bool install();
};
