// Enclosed passages of a paragraph (quotations, brackets, e-mail addresses,
// list items) and the quotation-mark operations the engine asks about them.
#pragma once

#include "constants.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace segmenter {

enum class SpanKind : uint8_t { Quotation = 0, Bracket = 1, Email = 2, ListItem = 3 };
enum class SpanStatus : uint8_t { Protected = 0, Open = 1, Unbalanced = 2 };

struct EnclosedSpan
{
    uint64_t start = 0;
    uint64_t end = 0;
    const QuotePair *pair = nullptr;
    SpanKind kind = SpanKind::Quotation;
    SpanStatus status = SpanStatus::Protected;
};

// The span list of one paragraph, ordered by start, with the lookups the
// engine makes per candidate built once per paragraph: the splitter must stay
// linear on paragraphs of hundreds of kilobytes.
class EnclosedSpans
{
public:
    EnclosedSpans(std::string_view text, std::vector<EnclosedSpan> spans);
    ~EnclosedSpans();

    const std::vector<EnclosedSpan> &items() const { return m_items; }
    std::string_view text() const { return m_text; }
    bool empty() const { return m_items.empty(); }

    bool any_starts_at(uint64_t position) const;
    // Count of leading spans whose start is at most `position` (a bisection
    // on start), and whether one of them is a quotation reaching past it.
    bool quotation_covers(uint64_t position) const;
    // Valid occurrences of a symmetric mark (non-overlapping, left to right)
    // that lie before `position`, and the number of all of them.
    std::pair<std::size_t, std::size_t> free_occurrences_around(std::string_view mark, uint64_t position) const;
    // First span in list order that ends at or before `position`, has a
    // symmetric pair and whose text begins with `mark`.
    const EnclosedSpan *first_symmetric_span_ending_by(std::string_view mark, uint64_t position) const;
    // First span index in [from, end) that starts before `position` and ends
    // after it.
    std::optional<std::size_t> next_span_around(uint64_t position, std::size_t from) const;

private:
    struct Index;
    Index &index() const;

    std::string_view m_text;
    std::vector<EnclosedSpan> m_items;
    mutable std::unique_ptr<Index> m_index;
};

// Leading spans whose start is at most `position`, by the bisection that the
// covered test uses (on an unsorted list it still gives its one answer).
std::size_t count_spans_starting_by(const std::vector<EnclosedSpan> &spans, uint64_t position);

const QuotePair *quote_pair_for_opener(std::string_view text);
bool is_symmetric_quote(std::string_view word);
std::string_view strip_leading_quotes(std::string_view text);
bool is_free_quote_occurrence(std::string_view text, uint64_t position, std::size_t length,
                              const std::vector<EnclosedSpan> &spans);
bool is_closing_symmetric_quote(std::string_view text, uint64_t position, std::string_view mark,
                                const EnclosedSpans &spans);
void collect_quote_spans(std::string_view text, std::vector<EnclosedSpan> &spans);
void classify_quote_spans(std::string_view text, std::vector<EnclosedSpan> &spans);
bool closing_quote_starts_at(const EnclosedSpan &span, std::string_view text, uint64_t position);

} // namespace segmenter
