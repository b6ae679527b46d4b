/*
 * Finds quotations in a paragraph, rates them, and answers position questions about enclosed
 * spans, all in byte offsets with exclusive ends. collect_quote_spans appends pairs of
 * apostrophe-like marks to a list that may already hold spans, and classify_quote_spans sets the
 * status of each quotation in a list from crossing brackets and mark counts. EnclosedSpans takes
 * such a list over and answers from an index built by the first lookup that needs it. Its lookups
 * bisect on start, so the list must be ordered by then; collecting appends without sorting.
 */
#include "quotes.h"

#include "unicode_text.h"

#include <algorithm>
#include <array>
#include <string>

namespace segmenter {

// --- quotation-mark lookups ---------------------------------------------------

const QuotePair *quote_pair_for_opener(std::string_view text)
{
    // Table order decides: if one opener begins with another, the pair listed first is returned.
    for (const QuotePair &p : QUOTE_PAIRS()) {
        if (text.substr(0, p.opener.size()) == p.opener)
            return &p;
    }
    return nullptr;
}

bool is_symmetric_quote(std::string_view word)
{
    if (word.empty())
        return false;
    for (const QuotePair &p : QUOTE_PAIRS()) {
        if (p.symmetric() && p.closer == word)
            return true;
    }
    return false;
}

namespace {

bool is_symmetric_mark(std::string_view mark)
{
    return is_symmetric_quote(mark);
}

} // namespace

// Drops at most one mark, with the white space on both sides of it: for a symmetric opener q, "  q
// qa" gives "qa".
std::string_view strip_leading_quotes(std::string_view text)
{
    // The first bytes of the symmetric pairs' openers: any other first byte
    // starts no opener, and the pairs need not be tried.
    static const std::array<bool, 256> leads = [] {
        std::array<bool, 256> l{};
        for (const QuotePair &p : QUOTE_PAIRS())
            if (p.symmetric())
                l[static_cast<unsigned char>(p.opener[0])] = true;
        return l;
    }();
    const std::string_view t = trim_start_white_space(text);
    if (t.empty() || !leads[static_cast<unsigned char>(t[0])])
        return t;
    for (const QuotePair &p : QUOTE_PAIRS()) {
        if (p.symmetric() && t.substr(0, p.opener.size()) == p.opener)
            return trim_start_white_space(t.substr(p.opener.size()));
    }
    return t;
}

// Halves the range while keeping the last span that starts by the position, if there is one,
// inside [base, base + size). With starts 2, 5, 9 and position 6, base moves to 1 and stays, and
// the result is 2.
std::size_t count_spans_starting_by(const std::vector<EnclosedSpan> &spans, uint64_t position)
{
    if (spans.empty())
        return 0;
    std::size_t base = 0;
    std::size_t size = spans.size();
    while (size > 1) {
        const std::size_t half = size / 2;
        const std::size_t mid = base + half;
        if (spans[mid].start <= position)
            base = mid;
        size -= half;
    }
    // base is 0 also when no span starts in time, so its start is tested before it is counted.
    return base + (spans[base].start <= position ? 1 : 0);
}

namespace {

// Tells an apostrophe from a quotation mark: true for the mark at 3 in "don't", between n and t. A
// mark at either end of the text lacks a neighbour, and the early return keeps the decoding in
// range.
bool has_word_on_both_sides(std::string_view text, uint64_t position, std::size_t length)
{
    if (position == 0 || position + length >= text.size())
        return false;
    return is_alphanumeric(decode_before(text, position)) && is_alphanumeric(decode_at(text, position + length));
}

} // namespace

bool is_free_quote_occurrence(std::string_view text, uint64_t position, std::size_t length,
                              const std::vector<EnclosedSpan> &spans)
{
    const std::size_t count = count_spans_starting_by(spans, position);
    for (std::size_t i = 0; i < count; ++i) {
        // A mark exactly at end lies outside the quotation, as end is exclusive.
        if (spans[i].kind == SpanKind::Quotation && spans[i].end > position)
            return false;
    }
    return !has_word_on_both_sides(text, position, length);
}

// --- per-paragraph index ------------------------------------------------------

struct EnclosedSpans::Index
{
    std::vector<uint64_t> starts;
    std::vector<uint64_t> prefixMaxQuotationEnd; // over items[0, i)
    // Root at 1, children of i at 2i and 2i + 1, item i at leaves + i; unused leaves hold 0.
    std::vector<uint64_t> tree;                  // max end per segment
    std::size_t leaves = 1;
    // Filled per mark on first request; std::less<> lets a string_view be looked up without
    // building a string.
    std::map<std::string, std::vector<uint64_t>, std::less<>> freeOccurrences;
    struct SymmetricSpans
    {
        std::vector<std::size_t> indexes;
        std::vector<uint64_t> prefixMinEnd;
    };
    std::map<std::string, SymmetricSpans, std::less<>> symmetricSpans;
};

// Only a view of the text is kept, so the paragraph must outlive this object.
EnclosedSpans::EnclosedSpans(std::string_view text, std::vector<EnclosedSpan> spans)
    : m_text(text)
    , m_items(std::move(spans))
{
}

// Defined here because unique_ptr needs the complete Index type to delete it.
EnclosedSpans::~EnclosedSpans() = default;

// Builds the index on first use and caches it behind const. There is no lock, so two threads must
// not query the same object at once.
EnclosedSpans::Index &EnclosedSpans::index() const
{
    if (m_index)
        return *m_index;
    auto idx = std::make_unique<Index>();
    const std::size_t n = m_items.size();
    idx->starts.reserve(n);
    idx->prefixMaxQuotationEnd.assign(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        idx->starts.push_back(m_items[i].start);
        uint64_t m = idx->prefixMaxQuotationEnd[i];
        if (m_items[i].kind == SpanKind::Quotation)
            m = std::max(m, m_items[i].end);
        idx->prefixMaxQuotationEnd[i + 1] = m;
    }
    while (idx->leaves < n)
        idx->leaves *= 2;
    idx->tree.assign(2 * idx->leaves, 0);
    for (std::size_t i = 0; i < n; ++i)
        idx->tree[idx->leaves + i] = m_items[i].end;
    // Runs from leaves - 1 down to 1, so both children are final before their parent. Ends 4, 9, 6
    // fill leaves 4 to 7 with 4, 9, 6, 0; nodes 2 and 3 become 9 and 6, and the root 9.
    for (std::size_t i = idx->leaves; i-- > 1;)
        idx->tree[i] = std::max(idx->tree[2 * i], idx->tree[2 * i + 1]);
    m_index = std::move(idx);
    return *m_index;
}

bool EnclosedSpans::any_starts_at(uint64_t position) const
{
    if (m_items.empty())
        return false;
    const auto &s = index().starts;
    return std::binary_search(s.begin(), s.end(), position);
}

// The prefix maximum replaces a scan of the leading spans. For a quotation 2-8 and a bracket 4-6,
// position 7 gives count 2 and maximum 8, so it is covered. Count 0 reads the initial 0, which
// exceeds no position.
bool EnclosedSpans::quotation_covers(uint64_t position) const
{
    const std::size_t count = count_spans_starting_by(m_items, position);
    return index().prefixMaxQuotationEnd[count] > position;
}

std::pair<std::size_t, std::size_t> EnclosedSpans::free_occurrences_around(std::string_view mark,
                                                                           uint64_t position) const
{
    Index &idx = index();
    auto it = idx.freeOccurrences.find(mark);
    if (it == idx.freeOccurrences.end()) {
        std::vector<uint64_t> found;
        std::size_t p = m_text.find(mark);
        // An empty mark would be found again at the same offset for ever, so it yields no
        // occurrences.
        while (p != std::string_view::npos && !mark.empty()) {
            if (!quotation_covers(p) && !has_word_on_both_sides(m_text, p, mark.size()))
                found.push_back(p);
            p = m_text.find(mark, p + mark.size());
        }
        it = idx.freeOccurrences.emplace(std::string(mark), std::move(found)).first;
    }
    const auto &v = it->second;
    // lower_bound leaves an occurrence at the position itself out of the count before it.
    const auto before = static_cast<std::size_t>(std::lower_bound(v.begin(), v.end(), position) - v.begin());
    return {before, v.size()};
}

const EnclosedSpan *EnclosedSpans::first_symmetric_span_ending_by(std::string_view mark, uint64_t position) const
{
    Index &idx = index();
    auto it = idx.symmetricSpans.find(mark);
    if (it == idx.symmetricSpans.end()) {
        Index::SymmetricSpans s;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const EnclosedSpan &span = m_items[i];
            if (!span.pair || !span.pair->symmetric())
                continue;
            if (m_text.substr(span.start, mark.size()) != mark)
                continue;
            s.indexes.push_back(i);
            const uint64_t prev = s.prefixMinEnd.empty() ? UINT64_MAX : s.prefixMinEnd.back();
            // Ends 9, 5, 7 give 9, 5, 5, so for position 6 the bisection stops at the second span,
            // the first in list order that has ended.
            s.prefixMinEnd.push_back(std::min(prev, span.end));
        }
        it = idx.symmetricSpans.emplace(std::string(mark), std::move(s)).first;
    }
    const auto &s = it->second;
    // prefixMinEnd falls; the first entry at or below `position` marks the
    // first span (in list order) that ends by then.
    const auto pos = std::partition_point(s.prefixMinEnd.begin(), s.prefixMinEnd.end(),
                                          [position](uint64_t e) { return e > position; });
    if (pos == s.prefixMinEnd.end())
        return nullptr;
    return &m_items[s.indexes[static_cast<std::size_t>(pos - s.prefixMinEnd.begin())]];
}

std::optional<std::size_t> EnclosedSpans::next_span_around(uint64_t position, std::size_t from) const
{
    // Most paragraphs enclose nothing: no index to build for them.
    if (m_items.empty())
        return std::nullopt;
    Index &idx = index();
    const auto limit =
        static_cast<std::size_t>(std::lower_bound(idx.starts.begin(), idx.starts.end(), position) - idx.starts.begin());
    if (from >= limit)
        return std::nullopt;
    // Leftmost leaf in [from, limit) whose end lies past the position.
    struct Frame
    {
        std::size_t node, lo, hi;
    };
    // Each level pops one frame and pushes two, so the stack grows by one per level and 64 entries
    // outlast any tree that fits in memory.
    Frame stack[64];
    std::size_t top = 0;
    stack[top++] = {1, 0, idx.leaves};
    while (top) {
        const Frame f = stack[--top];
        if (f.hi <= from || f.lo >= limit || idx.tree[f.node] <= position)
            continue;
        if (f.hi - f.lo == 1)
            return f.lo;
        const std::size_t mid = (f.lo + f.hi) / 2;
        // The right half goes on first so that the left is popped first, which makes the first
        // leaf reached the leftmost. With ends 4, 9, 6 and position 5, leaf 0 is pruned and 1 is
        // returned.
        stack[top++] = {2 * f.node + 1, mid, f.hi};
        stack[top++] = {2 * f.node, f.lo, mid};
    }
    return std::nullopt;
}

bool is_closing_symmetric_quote(std::string_view text, uint64_t position, std::string_view mark,
                                const EnclosedSpans &spans)
{
    (void)text; // the spans' index was built over the same paragraph
    if (!is_symmetric_mark(mark))
        return true;
    const auto [before, total] = spans.free_occurrences_around(mark, position);
    const std::size_t after = total - before;
    // An odd number of free marks before this one means a quotation is open. With marks at 3 and
    // 10, the one at 3 has none before and two from there on, so it does not close; the one at 10
    // does. A paragraph's only free mark counts as closing.
    return before % 2 == 1 || (before == 0 && after == 1);
}

// --- span collection ------------------------------------------------------------

void collect_quote_spans(std::string_view text, std::vector<EnclosedSpan> &spans)
{
    // Two plain searches: find_first_of tries every character of the set at
    // every position.
    if (text.find('\'') == std::string_view::npos && text.find('`') == std::string_view::npos)
        return;
    // Running maximum of the quotation ends over the list's prefixes, kept in
    // step with the list as spans are appended, so the covered test is one
    // bisection.
    std::vector<uint64_t> prefixMax(1, 0);
    auto extend_prefix = [&]() {
        while (prefixMax.size() <= spans.size()) {
            const EnclosedSpan &s = spans[prefixMax.size() - 1];
            uint64_t m = prefixMax.back();
            if (s.kind == SpanKind::Quotation)
                m = std::max(m, s.end);
            prefixMax.push_back(m);
        }
    };
    // Quotations already in the caller's list count as cover too.
    extend_prefix();
    auto covered = [&](uint64_t position) {
        return prefixMax[count_spans_starting_by(spans, position)] > position;
    };
    auto blank = [](char ch) { return ch == ' ' || ch == '\t'; };
    // Blanks and then a capital A-Z at `from`.
    auto blanks_then_capital = [&](std::size_t from, std::size_t limit) {
        std::size_t i = from;
        while (i < limit && blank(text[i]))
            ++i;
        return i > from && i < limit && is_ascii_upper(static_cast<unsigned char>(text[i]));
    };

    for (const QuotePair &pair : QUOTE_PAIRS()) {
        if (!pair.apostrophe_like || !pair.symmetric())
            continue;
        const char q = pair.opener[0];
        std::optional<std::size_t> candidate;
        for (std::size_t p = text.find(q); p != std::string_view::npos; p = text.find(q, p + 1)) {
            if (covered(p))
                continue;
            if (has_word_on_both_sides(text, p, 1))
                continue;
            if (!candidate) {
                candidate = p;
                continue;
            }
            const std::size_t c = *candidate;
            bool move = false;
            // A mark right after a non-blank character, as in "dogs'", is given up as an opener.
            if (c > 0 && !is_white_space(decode_before(text, c)))
                move = true;
            if (!move && !is_white_space(decode_at(text, c + 1)))
                move = true;
            // Refuses a pair that would span a sentence boundary: a full stop inside and the
            // closing mark are each followed by blanks and a capital, as in "one. Two' Three".
            if (!move && blanks_then_capital(p + 1, text.size())) {
                const std::string_view between = text.substr(0, p);
                for (std::size_t d = between.find('.', c + 1); d != std::string_view::npos;
                     d = between.find('.', d + 1)) {
                    if (blanks_then_capital(d + 1, p)) {
                        move = true;
                        break;
                    }
                }
            }
            if (move) {
                // The current mark is not lost: it becomes the candidate for the next one.
                candidate = p;
                continue;
            }
            spans.push_back({c, p + 1, &pair, SpanKind::Quotation, SpanStatus::Protected});
            // Must follow each append: covered() may index prefixMax with the full length of
            // spans.
            extend_prefix();
            candidate.reset();
        }
    }
}

namespace {

// True for partial overlap only: 2-8 crosses 5-10, but neither the nested 4-6 nor the touching
// 8-10.
bool crosses(const EnclosedSpan &q, const EnclosedSpan &b)
{
    return (q.start < b.start && b.start < q.end && q.end < b.end)
        || (b.start < q.start && q.start < b.end && b.end < q.end);
}

std::size_t count_non_overlapping(std::string_view text, std::string_view mark)
{
    std::size_t n = 0;
    // The mark must not be empty, or the search would never advance.
    for (std::size_t p = text.find(mark); p != std::string_view::npos; p = text.find(mark, p + mark.size()))
        ++n;
    return n;
}

} // namespace

void classify_quote_spans(std::string_view text, std::vector<EnclosedSpan> &spans)
{
    // These pointers stay valid because the rest of the function changes only statuses, never the
    // list's size.
    std::vector<const EnclosedSpan *> brackets;
    for (const EnclosedSpan &s : spans) {
        if (s.kind == SpanKind::Bracket)
            brackets.push_back(&s);
    }
    std::sort(brackets.begin(), brackets.end(),
              [](const EnclosedSpan *a, const EnclosedSpan *b) { return a->start < b->start; });
    // Bracket passages found by one left-to-right search never overlap; then
    // only two brackets can cross a quotation, found by bisection.
    bool disjoint = true;
    for (std::size_t i = 1; i < brackets.size() && disjoint; ++i)
        disjoint = brackets[i - 1]->end <= brackets[i]->start;
    auto last_starting_before = [&](uint64_t position) -> const EnclosedSpan * {
        const auto it = std::partition_point(brackets.begin(), brackets.end(),
                                             [position](const EnclosedSpan *b) { return b->start < position; });
        return it == brackets.begin() ? nullptr : *(it - 1);
    };
    auto crossed = [&](const EnclosedSpan &q) {
        if (!disjoint) {
            return std::any_of(brackets.begin(), brackets.end(), [&q](const EnclosedSpan *b) { return crosses(q, *b); });
        }
        // Among disjoint brackets, only the last one starting before an edge of the quotation can
        // straddle that edge. For quotation 2-8 with brackets 0-3 and 5-12, the lookups find 5-12
        // at the end and 0-3 at the start, and both cross.
        const EnclosedSpan *a = last_starting_before(q.end);
        const EnclosedSpan *b = last_starting_before(q.start);
        return (a && crosses(q, *a)) || (b && crosses(q, *b));
    };

    std::map<std::string_view, std::size_t> openerCounts;
    for (EnclosedSpan &s : spans) {
        if (s.kind != SpanKind::Quotation)
            continue;
        if (!s.pair || !s.pair->symmetric()) {
            s.status = SpanStatus::Protected;
            continue;
        }
        // Tested before the count, so a crossed quotation is Open whatever the parity.
        if (crossed(s)) {
            s.status = SpanStatus::Open;
            continue;
        }
        auto it = openerCounts.find(s.pair->opener);
        if (it == openerCounts.end())
            it = openerCounts.emplace(s.pair->opener, count_non_overlapping(text, s.pair->opener)).first;
        // The count covers the whole text, apostrophes within words included: three marks make
        // every uncrossed quotation of that mark Unbalanced.
        s.status = it->second % 2 == 1 ? SpanStatus::Unbalanced : SpanStatus::Protected;
    }
}

bool closing_quote_starts_at(const EnclosedSpan &span, std::string_view text, uint64_t position)
{
    if (span.kind != SpanKind::Quotation || position >= span.end)
        return false;
    for (const std::string_view c : CLOSING_QUOTES()) {
        // The size test keeps the unsigned subtraction from wrapping. For a span ending at 10, a
        // one-byte closer matches only position 9 and a three-byte one only position 7.
        if (c.size() <= span.end && text.substr(span.end - c.size(), c.size()) == c && position + c.size() == span.end)
            return true;
    }
    return false;
}

} // namespace segmenter
