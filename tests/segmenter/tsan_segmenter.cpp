// ThreadSanitizer run of the first-use test: a race while the rule sets build
// their tables is reported by the sanitizer and fails the run.
#include "segmenter_threads.h"

#include <cstdio>

int main()
{
    const std::string bad = segmenter_threads::first_mismatch(16);
    if (!bad.empty()) {
        std::fprintf(stderr, "threads disagree for %s\n", bad.c_str());
        return 1;
    }
    return 0;
}
