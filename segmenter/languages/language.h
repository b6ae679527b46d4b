// The language rule set: one record of 26 operations that the generic
// sentence-splitting engine calls. Every operation has a default written
// against the others (through virtual calls, so an override reaches every
// default that uses it); a language supplies its data and overrides what
// differs. Rule-set objects hold no state: their tables are process-wide and
// built once.
#pragma once

#include "constants.h"
#include "languages/quotes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace segmenter {

// One sentence or paragraph break of a split text.
struct SpanRecord
{
    std::optional<std::string> terminator;
    std::string_view text;
    uint64_t char_start = 0;
    uint64_t char_end = 0;
    uint64_t byte_start = 0;
    uint64_t byte_end = 0;
    uint8_t is_paragraph_break = 0;
};

struct BoundaryDecision
{
    bool accepted = false;
    uint64_t position = 0;
};

// Bytes of the look-ahead window after a candidate.
inline constexpr std::size_t kLookaheadWindow = 30;

class LanguageRules
{
public:
    virtual ~LanguageRules();

    virtual const Regex &terminator_regex() const;                                                    // 0
    virtual std::vector<SpanRecord> split_segments(std::string_view text) const;                     // 1
    virtual std::vector<std::string_view> sentence_slices(std::string_view text) const;              // 2
    virtual std::string_view period_mark() const;                                                     // 3
    virtual const WordSet &abbreviations() const = 0;                                                 // 4
    virtual const WordSet &sentence_starters() const;                                                 // 5
    virtual std::optional<std::size_t> offset_after_quote(std::string_view after) const;              // 6
    virtual uint64_t extend_over_closing_quote(std::string_view text, uint64_t position,
                                               const EnclosedSpans &spans) const;                     // 7
    virtual bool is_abbreviation_before(std::string_view text, std::string_view mark) const;          // 8
    virtual bool is_abbreviation_word(std::string_view word, std::string_view mark) const;            // 9
    virtual bool is_initial_before(std::string_view text, std::string_view window) const;             // 10
    virtual bool is_initial(std::string_view text, uint64_t position, std::string_view word,
                            std::string_view window) const;                                           // 11
    virtual bool starts_with_sentence_starter(std::string_view text) const;                           // 12
    virtual bool abbreviation_ends_sentence(std::string_view text, uint64_t position, std::string_view word,
                                            std::string_view window) const;                           // 13
    virtual bool is_longer_abbreviation(std::string_view text, std::size_t length) const;             // 14
    virtual std::string_view last_token(std::string_view text) const;                                 // 15
    virtual std::string_view last_word(std::string_view text) const;                                  // 16
    virtual bool ends_with_exclamation_word(std::string_view text) const;                             // 17
    virtual bool is_exclamation_word(std::string_view word) const;                                    // 18
    virtual bool span_allows_boundary(std::string_view text, const EnclosedSpan &span, uint64_t start,
                                      uint64_t end) const;                                            // 19
    virtual bool period_ends_sentence_in_quote(std::string_view text, uint64_t start, uint64_t end) const; // 20
    virtual std::string_view lookahead_window(std::string_view text, uint64_t position) const;        // 21
    virtual BoundaryDecision check_boundary(std::string_view text, uint64_t start, uint64_t end) const; // 22
    virtual bool starts_with_space_then_lowercase(std::string_view text) const;                       // 23
    virtual bool starts_like_continuation(std::string_view text) const;                               // 24
    virtual std::vector<EnclosedSpan> collect_spans(std::string_view text) const;                     // 25

    // The longest word or token the default last_word / last_token report.
    // Real words are far shorter; the bound keeps a paragraph without white
    // space (Chinese or Japanese prose) from being rescanned from its start at
    // every candidate.
    static constexpr std::size_t kWordScanLimit = 256;
};

} // namespace segmenter
