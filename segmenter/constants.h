// Fixed data every rule set of the splitter stands on: the terminator
// characters, the quotation-mark pairs, the shared patterns, the shared word
// lists and the readers that turn a word list into a word set. Each table is
// built once, on first use, and never changes afterwards.
#pragma once

#include "regex.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace segmenter {

// A hash set of strings with exact, case-sensitive membership; lookups take a
// string_view without building a string.
struct WordHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using WordSet = std::unordered_set<std::string, WordHash, std::equal_to<>>;

inline bool word_set_contains(const WordSet &set, std::string_view word)
{
    return set.find(word) != set.end();
}

// --- terminators ---------------------------------------------------------
const std::array<char32_t, 155> &TERMINALS();
// The 155 characters in UTF-8, one after the other, in stored order.
const std::string &TERMINALS_TEXT();
const std::unordered_set<char32_t> &TERMINAL_SET();
// Membership in TERMINAL_SET (ASCII answered without a lookup).
bool is_terminal(char32_t c);

// --- quotation marks -----------------------------------------------------
struct QuotePair
{
    std::string_view opener;
    std::string_view closer;
    bool apostrophe_like;
    bool symmetric() const { return opener == closer; }
};
const std::array<QuotePair, 18> &QUOTE_PAIRS();
// The closers longest first, equal lengths in table order.
const std::vector<std::string_view> &CLOSING_QUOTES();

// --- patterns ------------------------------------------------------------
// The pattern texts as the engine compiles them (braces inside classes are
// escaped: ICU reads an unescaped brace in a class as a string item).
std::string quotes_pattern_text();
const char *brackets_pattern_text();
const char *email_pattern_text();

const Regex &QUOTES_REGEX();
const Regex &BRACKETS_REGEX();
const Regex &EMAIL_REGEX();
const Regex &CITATION_REGEX();
const Regex &LEADING_SPACE_REGEX();

// The matches of QUOTES_REGEX, BRACKETS_REGEX and EMAIL_REGEX, found by
// scanners that give the same matches as the patterns in linear time: with
// the patterns themselves an unmatched opener rescans the rest of the
// paragraph, and real paragraphs reach 100 KB.
std::vector<RegexMatch> quotes_matches(std::string_view text);
std::vector<RegexMatch> bracket_matches(std::string_view text);
std::vector<RegexMatch> email_matches(std::string_view text);

// ICU's own classes, as the scanners must see them.
bool is_regex_word_char(char32_t c);
bool is_regex_space(char32_t c);
// ICU's \b at a byte offset (marks and format characters are skipped).
bool is_regex_word_boundary(std::string_view text, std::size_t pos);

// --- word lists ----------------------------------------------------------
std::string_view ENGLISH_ABBREVIATIONS();
const std::array<std::string_view, 20> &LETTER_NUMERALS();

// Calls `fn` with every entry of a list: lines cut at line feeds, trimmed of
// White_Space, blank lines and lines starting with "//" skipped.
void for_each_word_list_entry(std::string_view list, const std::function<void(std::string_view)> &fn);
void extend_word_set_from_lines(WordSet &set, std::string_view list);
WordSet word_set_from_list(std::string_view list);
WordSet word_set_from_lists(std::string_view first, std::string_view second);
std::vector<std::string> collect_word_list(std::string_view first, std::string_view second = {});

// --- small text operations -------------------------------------------------
std::string capitalize_first(std::string_view text);
std::string string_without_dots(const char32_t *chars, std::size_t count);
std::vector<std::string_view> split_at_space_or_dot(std::string_view text);
std::string escape_for_char_class(std::string_view text);

} // namespace segmenter
