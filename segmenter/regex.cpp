/*
 * Wraps ICU patterns so that many threads can match with one Regex. The constructor compiles the
 * pattern; the first match on a thread clones it into that thread's table under the pattern's id,
 * and later matches reuse the clone. Each operation binds the text, matches, reads the span and
 * unbinds, so that the clone does not go on pointing at the caller's bytes. An ICU error during a
 * match is counted as abandoned and yields no match, or none beyond those already found.
 */
#include "regex.h"

#include "log.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <unicode/uregex.h>
#include <unicode/utext.h>

namespace segmenter {

namespace {

// Ids are handed out once and not reused, so a slot in a thread's table belongs to one pattern
// only.
std::atomic<std::size_t> g_nextId{0};
std::atomic<uint64_t> g_abandoned{0};

// Patterns are compiled and cloned one at a time. Rule sets are made lazily,
// so several threads may compile their first patterns together, and ICU's
// compiler shares lazily built tables between calls; compiling is rare and
// cheap next to matching, so one lock costs nothing that shows.
std::mutex g_compileMutex;

} // namespace

// A thread's own clone of a shared pattern with the UText it matches over.
struct Regex::Matcher
{
    URegularExpression *re = nullptr;
    UText *text = nullptr;
    ~Matcher()
    {
        // The expression still refers to the UText, so it is closed first.
        if (re)
            uregex_close(re);
        if (text)
            utext_close(text);
    }
};

namespace {

// Indexed by Regex::m_id, with null where this thread has not used that pattern yet; the clones
// are closed when the thread ends.
struct ThreadMatchers
{
    std::vector<std::unique_ptr<Regex::Matcher>> byId;
};

thread_local ThreadMatchers t_matchers;

} // namespace

Regex::Regex(std::string_view pattern)
    : m_source(pattern)
    , m_id(g_nextId.fetch_add(1))
{
    std::lock_guard lock(g_compileMutex);
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    UText *ut = utext_openUTF8(nullptr, pattern.data(), static_cast<int64_t>(pattern.size()), &status);
    if (U_SUCCESS(status))
        m_pattern = uregex_openUText(ut, UREGEX_UNIX_LINES, &parseError, &status);
    utext_close(ut);
    // A null m_pattern marks the object as invalid; matcher() then returns null and searches find
    // nothing.
    if (U_FAILURE(status)) {
        if (m_pattern)
            uregex_close(m_pattern);
        m_pattern = nullptr;
        m_error = std::string(u_errorName(status)) + " at offset " + std::to_string(parseError.offset);
        log_message("pattern does not compile (" + m_error + "): " + m_source);
    }
}

Regex *Regex::make_with_time_limit(std::string_view pattern, int32_t limit)
{
    auto *re = new Regex(pattern);
    // Must be set before the first match, as matcher() passes the limit on only when it makes a
    // clone.
    re->m_timeLimit = limit;
    return re;
}

uint64_t Regex::abandoned_matches()
{
    return g_abandoned.load();
}

Regex::Matcher *Regex::matcher() const
{
    if (!m_pattern)
        return nullptr;
    auto &slots = t_matchers.byId;
    if (slots.size() <= m_id)
        slots.resize(m_id + 1);
    auto &slot = slots[m_id];
    if (!slot) {
        UErrorCode status = U_ZERO_ERROR;
        auto m = std::make_unique<Matcher>();
        {
            std::lock_guard lock(g_compileMutex);
            m->re = uregex_clone(m_pattern, &status);
        }
        if (U_FAILURE(status))
            return nullptr;
        uregex_setTimeLimit(m->re, m_timeLimit, &status);
        slot = std::move(m);
    }
    return slot.get();
}

void Regex::note_abandoned(int code) const
{
    // Every failure is counted, but only the first 16 of the process are logged, so a slow pattern
    // cannot flood the log.
    const uint64_t n = g_abandoned.fetch_add(1);
    if (n < 16) {
        log_message(std::string("match abandoned (") + u_errorName(static_cast<UErrorCode>(code))
                    + "), taken as no match: " + m_source);
    }
}

namespace {

bool bind(Regex::Matcher *m, std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // Passing the old UText reuses it; it is null on the first call, and ICU then allocates one.
    m->text = utext_openUTF8(m->text, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    // Setting the text also resets the clone, which clears any region match_at left.
    uregex_setUText(m->re, m->text, &status);
    return U_SUCCESS(status);
}

// The span of the matcher's current match.
std::optional<RegexMatch> current_match(Regex::Matcher *m, UErrorCode &status)
{
    const int64_t s = uregex_start64(m->re, 0, &status);
    const int64_t e = uregex_end64(m->re, 0, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return RegexMatch{static_cast<std::size_t>(s), static_cast<std::size_t>(e)};
}

void unbind(Regex::Matcher *m)
{
    // Drop the matcher's reference to the caller's bytes.
    static const char empty = 0;
    UErrorCode status = U_ZERO_ERROR;
    m->text = utext_openUTF8(m->text, &empty, 0, &status);
    uregex_setUText(m->re, m->text, &status);
}

} // namespace

std::optional<RegexMatch> Regex::find(std::string_view text, std::size_t from) const
{
    Matcher *m = matcher();
    if (!m || from > text.size() || !bind(m, text))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::optional<RegexMatch> result;
    if (uregex_find64(m->re, static_cast<int64_t>(from), &status) && U_SUCCESS(status))
        result = current_match(m, status);
    if (U_FAILURE(status))
        note_abandoned(status);
    unbind(m);
    return result;
}

std::optional<RegexMatch> Regex::match_at(std::string_view text, std::size_t at) const
{
    Matcher *m = matcher();
    if (!m || at > text.size() || !bind(m, text))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::optional<RegexMatch> result;
    // The region makes `at` the start for anchors too: with ICU's default bounds, ^ matches there
    // and look-behind sees nothing earlier. lookingAt must then match from that point but need not
    // reach the end.
    uregex_setRegion64(m->re, static_cast<int64_t>(at), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status) && uregex_lookingAt64(m->re, -1, &status) && U_SUCCESS(status))
        result = current_match(m, status);
    if (U_FAILURE(status))
        note_abandoned(status);
    unbind(m);
    return result;
}

std::vector<RegexMatch> Regex::find_all(std::string_view text) const
{
    std::vector<RegexMatch> out;
    Matcher *m = matcher();
    if (!m || !bind(m, text))
        return out;
    UErrorCode status = U_ZERO_ERROR;
    // Matches gathered before a failure are kept, so a timeout shortens the list instead of
    // emptying it.
    while (uregex_findNext(m->re, &status) && U_SUCCESS(status)) {
        const auto match = current_match(m, status);
        if (!match)
            break;
        out.push_back(*match);
    }
    if (U_FAILURE(status))
        note_abandoned(status);
    unbind(m);
    return out;
}

} // namespace segmenter
