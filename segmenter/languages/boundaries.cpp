/*
 * Finds the runs of terminators where a sentence may end and tests the text after them for signs
 * that the sentence goes on. The default pattern exists both as a regex and as a hand-written
 * scanner, and the two must be changed together. Collection uses the scanner for the default
 * pattern and the engine for the others, then joins spaced dots to a preceding question or
 * exclamation mark. Offsets and lengths are UTF-8 byte counts.
 */
#include "boundaries.h"

#include "unicode_text.h"

#include <unicode/uchar.h>

namespace segmenter {

// The order of alternatives matters: ". . ." is one match through the first, while ". ." has too
// few dots and gives two single matches through the last.
std::string default_terminator_pattern_text()
{
    return "\\.(?:[ \\t]+\\.){2,}|[!?\u2026](?:[ \\t]+[!?\u2026])+|[" + TERMINALS_TEXT() + "]+";
}

const Regex &DEFAULT_TERMINATOR_REGEX()
{
    static const Regex *re = new Regex(default_terminator_pattern_text());
    return *re;
}

const Regex &CONTINUATION_REGEX()
{
    static const Regex *re = new Regex("^\\W*[0-9a-z]");
    return *re;
}

const Regex &SPACE_LOWERCASE_REGEX()
{
    static const Regex *re = new Regex("^\\s+[0-9a-z]");
    return *re;
}

const WordSet &default_sentence_starter_set()
{
    static const WordSet *set = new WordSet();
    return *set;
}

namespace {

// A line feed is not a blank here, so it ends a spaced run and keeps dots apart from a "?" before
// them.
bool is_blank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// "." first, then only ".", spaces and tabs.
bool is_dot_run(std::string_view m)
{
    if (m.empty() || m[0] != '.')
        return false;
    for (const char ch : m) {
        if (ch != '.' && !is_blank(ch))
            return false;
    }
    return true;
}

bool ends_with_question_exclamation_or_ellipsis(std::string_view text, const TerminatorMatch &span)
{
    // An empty span has no last character to decode.
    if (span.end <= span.start)
        return false;
    const char32_t last = decode_before(text, span.end);
    return last == U'?' || last == U'!' || last == U'\u2026';
}

} // namespace

// Replaces the contents of `out`. In "What? ..." the matches [4,5) and [6,9) become the single
// span [4,9); that span now ends in a dot, so a further dot run starts a new one.
void collect_terminator_matches(std::string_view text, const Regex &pattern, std::vector<TerminatorMatch> &out)
{
    out.clear();
    // Kept per thread so that repeated calls can reuse the buffer's storage.
    thread_local std::vector<RegexMatch> scanned;
    // The comparison is by address: another Regex object with the same pattern text goes through
    // the engine.
    if (&pattern == &DEFAULT_TERMINATOR_REGEX())
        default_terminator_matches_into(text, scanned);
    else
        scanned = pattern.find_all(text);
    for (const RegexMatch &m : scanned) {
        if (!out.empty()) {
            TerminatorMatch &last = out.back();
            // The gap must not be empty; without this test the blank check below would pass for
            // touching matches and join them.
            if (m.start > last.end && ends_with_question_exclamation_or_ellipsis(text, last)
                && is_dot_run(text.substr(m.start, m.end - m.start))) {
                bool gapBlank = true;
                for (std::size_t i = last.end; i < m.start && gapBlank; ++i)
                    gapBlank = is_blank(text[i]);
                if (gapBlank) {
                    last.end = m.end;
                    continue;
                }
            }
        }
        out.push_back({m.start, m.end});
    }
}

// Keeps the list strictly increasing: after 5 and 12, a push of 12 or 9 is dropped.
void push_boundary_position(std::vector<uint64_t> &boundaries, uint64_t position)
{
    if (boundaries.empty() || position > boundaries.back())
        boundaries.push_back(position);
}

// True for "J. Smith" and for "J." at the end of the text, false for "J.R." because no white space
// follows the first dot.
bool starts_with_initial(std::string_view text)
{
    const std::string_view t = trim_start_white_space(text);
    if (t.size() < 2 || !is_ascii_upper(static_cast<unsigned char>(t[0])) || t[1] != '.')
        return false;
    if (t.size() == 2)
        return true;
    return is_white_space(decode_at(t, 2));
}

// Compares the first white-space-delimited word, stripped of outer ".", "!" and "?", with the
// list. Only the text's word is capitalized, so an entry "märz" does not match "März" in the text.
bool is_sentence_continuation(std::string_view text, const std::string_view *words, std::size_t count)
{
    if (starts_as_continuation(text))
        return true;
    const std::string_view t = trim_start_white_space(text);
    std::size_t end = 0;
    while (end < t.size()) {
        std::size_t len = 0;
        if (is_white_space(decode_at(t, end, &len)))
            break;
        end += len;
    }
    std::string_view word = t.substr(0, end);
    auto strip = [](char ch) { return ch == '.' || ch == '!' || ch == '?'; };
    while (!word.empty() && strip(word.front()))
        word.remove_prefix(1);
    while (!word.empty() && strip(word.back()))
        word.remove_suffix(1);
    // Empty text, or a first word made only of stripped marks such as "?!", ends here.
    if (word.empty())
        return false;
    const std::string capitalized = capitalize_first(word);
    for (std::size_t i = 0; i < count; ++i) {
        if (words[i] == word || words[i] == capitalized)
            return true;
    }
    return false;
}

std::size_t leading_space_length(std::string_view text)
{
    return text.size() - trim_start_white_space(text).size();
}

// --- the patterns in plain code -------------------------------------------------

namespace {

bool is_question_exclamation_or_ellipsis(char32_t c)
{
    return c == U'!' || c == U'?' || c == U'\u2026';
}

// The end of a run "<first>([ \t]+<next>)*" that starts at `at` with a
// character accepted by `accept`, and how many blank-separated repeats it has.
template<typename Accept>
std::size_t blank_separated_run(std::string_view text, std::size_t at, Accept accept, std::size_t *repeats)
{
    std::size_t length = 0;
    decode_at(text, at, &length);
    std::size_t end = at + length;
    *repeats = 0;
    for (;;) {
        std::size_t q = end;
        while (q < text.size() && is_blank(text[q]))
            ++q;
        // At least one blank must separate the characters, so "!!" counts no repeat.
        if (q == end || q >= text.size())
            break;
        std::size_t next = 0;
        if (!accept(decode_at(text, q, &next)))
            break;
        // The end moves only past an accepted character, which leaves trailing blanks outside: ".
        // . x" ends at 3 with one repeat.
        end = q + next;
        ++*repeats;
    }
    return end;
}

// The pattern's match that begins at `at`, whose character is `c` of `length`
// bytes: its three alternatives tried in order, as the engine tries them.
std::optional<RegexMatch> terminator_match_here(std::string_view text, std::size_t at, char32_t c,
                                                std::size_t length)
{
    std::size_t repeats = 0;
    if (c == U'.') {
        // \.(?:[ \t]+\.){2,}
        const std::size_t end = blank_separated_run(text, at, [](char32_t d) { return d == U'.'; }, &repeats);
        // Two repeats mean three dots; with fewer, control falls through to the plain terminator
        // run.
        if (repeats >= 2)
            return RegexMatch{at, end};
    } else if (is_question_exclamation_or_ellipsis(c)) {
        // [!?\u2026](?:[ \t]+[!?\u2026])+
        const std::size_t end = blank_separated_run(text, at, is_question_exclamation_or_ellipsis, &repeats);
        if (repeats >= 1)
            return RegexMatch{at, end};
    }
    // An ellipsis character without a spaced repeat also gets here, and matches only if the
    // terminator table holds it.
    if (!is_terminal(c))
        return std::nullopt;
    // [<terminals>]+
    std::size_t end = at + length;
    while (end < text.size()) {
        std::size_t next = 0;
        if (!is_terminal(decode_at(text, end, &next)))
            break;
        end += next;
    }
    return RegexMatch{at, end};
}

// ICU's \d: the decimal digits of every script.
bool is_regex_digit(char32_t c)
{
    if (c < 0x80)
        return c >= U'0' && c <= U'9';
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

} // namespace

std::vector<RegexMatch> default_terminator_matches(std::string_view text)
{
    std::vector<RegexMatch> out;
    default_terminator_matches_into(text, out);
    return out;
}

void default_terminator_matches_into(std::string_view text, std::vector<RegexMatch> &out)
{
    out.clear();
    std::size_t p = 0;
    while (p < text.size()) {
        const auto b = static_cast<unsigned char>(text[p]);
        // Only "!", "." and "?" start a match among the ASCII characters.
        if (b < 0x80 && b != '.' && b != '!' && b != '?') {
            ++p;
            continue;
        }
        std::size_t length = 0;
        const char32_t c = decode_at(text, p, &length);
        if (const auto m = terminator_match_here(text, p, c, length)) {
            out.push_back(*m);
            // Resuming at the match's end keeps matches ordered and free of overlap; each holds at
            // least one character, so the loop always advances.
            p = m->end;
            continue;
        }
        p += length;
    }
}

// Looks at `at` alone and never backwards: for "a?!" offset 2 gives [2,3), though a full scan
// reports [1,3). `at` must be the start of a character.
std::optional<RegexMatch> default_terminator_match_at(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return std::nullopt;
    std::size_t length = 0;
    const char32_t c = decode_at(text, at, &length);
    return terminator_match_here(text, at, c, length);
}

// "(see" gives true and "(The" false. "été" is false too, since its first word character is not
// ASCII, and so is text without word characters.
bool starts_as_continuation(std::string_view text)
{
    // ^\W*[0-9a-z]: the characters before the first word character are
    // skipped, and that one must be an ASCII digit or small letter.
    std::size_t p = 0;
    while (p < text.size()) {
        std::size_t length = 0;
        const char32_t c = decode_at(text, p, &length);
        if (is_regex_word_char(c))
            return is_ascii_digit(c) || is_ascii_lower(c);
        p += length;
    }
    return false;
}

bool starts_with_space_and_lowercase(std::string_view text)
{
    // ^\s+[0-9a-z]
    const std::size_t n = leading_space_length(text);
    // Both no leading space and nothing but space fail; the second test also guards the byte read
    // below.
    if (n == 0 || n >= text.size())
        return false;
    // One byte is enough, as every byte of a multi-byte UTF-8 character is 0x80 or above.
    const auto b = static_cast<unsigned char>(text[n]);
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z');
}

// For " [12][3] x" the result is 8, and 0 means no citation at the start.
std::size_t citation_length(std::string_view text)
{
    // ^(\s*\[\d+])+: as many "[digits]" as follow one another, each after
    // optional White_Space.
    std::size_t end = 0;
    for (;;) {
        std::size_t p = end + leading_space_length(text.substr(end));
        if (p >= text.size() || text[p] != '[')
            break;
        ++p;
        std::size_t digits = 0;
        while (p < text.size()) {
            std::size_t length = 0;
            if (!is_regex_digit(decode_at(text, p, &length)))
                break;
            p += length;
            ++digits;
        }
        if (digits == 0 || p >= text.size() || text[p] != ']')
            break;
        // Only a closed bracket moves the end, so "[1] [a]" gives 3 and the space before the
        // failed bracket is not counted.
        end = p + 1;
    }
    return end;
}

} // namespace segmenter
