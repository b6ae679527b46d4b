// Candidate sentence ends and the small tests every rule set shares: the
// default terminator pattern, the merging of terminator matches, initials and
// continuation words.
#pragma once

#include "constants.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace segmenter {

struct TerminatorMatch
{
    uint64_t start = 0;
    uint64_t end = 0;
};

std::string default_terminator_pattern_text();
const Regex &DEFAULT_TERMINATOR_REGEX();
// "^\W*[0-9a-z]" and "^\s+[0-9a-z]".
const Regex &CONTINUATION_REGEX();
const Regex &SPACE_LOWERCASE_REGEX();
// The empty starter set of every language that has none of its own.
const WordSet &default_sentence_starter_set();

// The pattern's matches in order; a run of full stops after "?", "!" or "…"
// that only blanks separate from it joins that match ("? . ." is one
// candidate).
void collect_terminator_matches(std::string_view text, const Regex &pattern,
                                std::vector<TerminatorMatch> &out);
void push_boundary_position(std::vector<uint64_t> &boundaries, uint64_t position);

// After leading White_Space: one letter A-Z, ".", then nothing or White_Space.
bool starts_with_initial(std::string_view text);
// True when the text reads as the sentence going on: CONTINUATION_REGEX
// matches, or its first word (trimmed of ".", "!", "?") is one of `words`, as
// written or with its first character upper-cased.
bool is_sentence_continuation(std::string_view text, const std::string_view *words, std::size_t count);

// Byte length of the White_Space run at the start of the text; the same as
// LEADING_SPACE_REGEX's match, without running a pattern.
std::size_t leading_space_length(std::string_view text);

// The answers of the shared patterns above, given by plain code that reads
// each character once. The boundary test asks them for every candidate, and
// a pattern match costs far more than the few characters it looks at (the
// pattern is bound to the text and reset each time).
//
// DEFAULT_TERMINATOR_REGEX: all matches, left to right, and the match that
// begins exactly at `at` (what Regex::match_at answers).
std::vector<RegexMatch> default_terminator_matches(std::string_view text);
void default_terminator_matches_into(std::string_view text, std::vector<RegexMatch> &out);
std::optional<RegexMatch> default_terminator_match_at(std::string_view text, std::size_t at);
// CONTINUATION_REGEX().is_match(text) and SPACE_LOWERCASE_REGEX().is_match(text).
bool starts_as_continuation(std::string_view text);
bool starts_with_space_and_lowercase(std::string_view text);
// The end of CITATION_REGEX's match at the start of the text; 0 when there is
// none.
std::size_t citation_length(std::string_view text);

} // namespace segmenter
