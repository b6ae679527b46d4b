// The one seam between the splitter and ICU's regular expressions. Patterns
// are compiled once and shared; each thread matches with its own clone, over
// a UTF-8 UText, so every offset reported is a byte offset into the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct URegularExpression;

namespace segmenter {

struct RegexMatch
{
    std::size_t start = 0;
    std::size_t end = 0;
};

class Regex
{
public:
    // Compiled with UREGEX_UNIX_LINES: only a line feed ends a line, as the
    // paragraph and list rules assume. A pattern that does not compile gives
    // an invalid object that matches nothing; the error is logged.
    explicit Regex(std::string_view pattern);
    Regex(const Regex &) = delete;
    Regex &operator=(const Regex &) = delete;
    ~Regex() = default; // shared patterns live until the process ends

    bool valid() const { return m_pattern != nullptr; }
    const std::string &error() const { return m_error; }
    const std::string &pattern() const { return m_source; }

    // First match starting at or after `from`.
    std::optional<RegexMatch> find(std::string_view text, std::size_t from = 0) const;
    // A match that begins exactly at `at` (the text before `at` is not seen).
    std::optional<RegexMatch> match_at(std::string_view text, std::size_t at) const;
    bool is_match(std::string_view text) const { return find(text).has_value(); }
    // All non-overlapping matches, left to right.
    std::vector<RegexMatch> find_all(std::string_view text) const;

    // Work bound of one match operation, in ICU's time-limit steps (roughly
    // milliseconds). A match that runs past it ends as "no (further) match":
    // the splitter then places fewer boundaries, never wrong offsets.
    static constexpr int32_t kTimeLimit = 2000;
    // Number of match operations that hit the bound or ICU's stack limit
    // since start (for tests and diagnostics).
    static uint64_t abandoned_matches();

    // For tests: the same wrapper with another time limit.
    static Regex *make_with_time_limit(std::string_view pattern, int32_t limit);

    struct Matcher; // a thread's own clone of the pattern

private:
    Matcher *matcher() const;
    void note_abandoned(int code) const;

    URegularExpression *m_pattern = nullptr;
    std::string m_source;
    std::string m_error;
    int32_t m_timeLimit = kTimeLimit;
    std::size_t m_id = 0;
};

} // namespace segmenter
