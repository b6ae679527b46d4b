#include "boundaries.h"

#include "unicode_text.h"

namespace segmenter {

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
    if (span.end <= span.start)
        return false;
    const char32_t last = decode_before(text, span.end);
    return last == U'?' || last == U'!' || last == U'\u2026';
}

} // namespace

void collect_terminator_matches(std::string_view text, const Regex &pattern, std::vector<TerminatorMatch> &out)
{
    out.clear();
    for (const RegexMatch &m : pattern.find_all(text)) {
        if (!out.empty()) {
            TerminatorMatch &last = out.back();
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

void push_boundary_position(std::vector<uint64_t> &boundaries, uint64_t position)
{
    if (boundaries.empty() || position > boundaries.back())
        boundaries.push_back(position);
}

bool starts_with_initial(std::string_view text)
{
    const std::string_view t = trim_start_white_space(text);
    if (t.size() < 2 || !is_ascii_upper(static_cast<unsigned char>(t[0])) || t[1] != '.')
        return false;
    if (t.size() == 2)
        return true;
    return is_white_space(decode_at(t, 2));
}

bool is_sentence_continuation(std::string_view text, const std::string_view *words, std::size_t count)
{
    if (CONTINUATION_REGEX().is_match(text))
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

} // namespace segmenter
