// Invariants over generated text: the answer's spans rise, lie on character
// boundaries and never overlap; the records cover the text; and the indexes
// that keep long paragraphs linear answer exactly what the plain definitions
// answer.
#include "lib.h"
#include "segmenter.h"
#include "unicode_text.h"

#include <QtTest>

#include <random>

using namespace segmenter;

namespace {

// Joins randomly picked fragments that pull the rules in different directions: abbreviations, list
// markers, lone quotation marks and brackets, breaks, and a combining accent without a base
// letter. Each fragment is whole UTF-8, so the result is valid too.
std::string generated(std::mt19937 &rng, std::size_t pieces)
{
    static const std::vector<std::string> alphabet = {
        "word ", "Word ", "and ", "The ", "e.g. ", "Dr. ", "J. ", "3.5 ", "1. ", "a) ", "- ", "\u2022 ", ". ", "? ",
        "! ", "...", "?! ", ". . . ", "\u2026 ", "\n", "\n\n", "\r\n\r\n", "\n \n", "\"", "'", "`", "\u201C", "\u201D",
        "\u00AB", "\u00BB", "(", ")", "[12]", "x@y.com ", "\u00C4rger ", "\u4F60\u597D\u3002", "\u3000", "\t",
        "\u00A0", "\u0301", "Yahoo! ", "I ", "\u05D0", "\U0001F600"};
    // Both bounds are inclusive, hence the size less one.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string s;
    for (std::size_t i = 0; i < pieces; ++i)
        s += alphabet[pick(rng)];
    return s;
}

} // namespace

class TestSegmenterInvariants : public QObject
{
    Q_OBJECT

private slots:
    void answersAreWellFormed()
    {
        // The fixed seed makes a failing round come back on the next run with the same library.
        std::mt19937 rng(99);
        for (int round = 0; round < 600; ++round) {
            // Rounds 0, 50, 100 and so on join 3000 pieces; the others join 1 to 90.
            const std::size_t pieces = round % 50 == 0 ? 3000 : 1 + round % 90;
            const std::string text = generated(rng, pieces);
            const auto *data = reinterpret_cast<const uint8_t *>(text.data());
            const SentenceSpanArray a = segmenter_split_sentences(reinterpret_cast<const uint8_t *>("en"), 2, data,
                                                                  text.size());
            QVERIFY(a.spans);
            uint64_t last = 0;
            for (uint64_t i = 0; i < a.count; ++i) {
                const SentenceSpan &s = a.spans[i];
                // A span may start behind the end of the last one, which leaves room for gaps, but
                // never before it, and it is never empty. The text is printed on failure.
                QVERIFY2(s.start >= last && s.start < s.end && s.end <= text.size(), text.c_str());
                // floor_boundary leaves a position alone only when it already lies on a character
                // boundary.
                QVERIFY(floor_boundary(text, s.start) == s.start && floor_boundary(text, s.end) == s.end);
                last = s.end;
            }
            segmenter_free_spans(a);

            const auto rules = rule_set_for_language("en");
            const auto records = split_segments_chunked(*rules, text);
            // The next record has to start here. Over the chunk limit the breaks between chunks
            // have no record, so there only the order is checked.
            uint64_t expectStart = 0;
            for (const SpanRecord &r : records) {
                if (text.size() <= kChunkLimit)
                    QVERIFY2(r.byte_start == expectStart, text.c_str()); // contiguous cover
                // Unlike the spans above, a record may be empty.
                QVERIFY(r.byte_start >= expectStart && r.byte_end >= r.byte_start);
                // Character offsets count from the start of the whole text, also for records of a
                // later chunk.
                QCOMPARE(r.char_start, uint64_t(count_chars(std::string_view(text).substr(0, r.byte_start))));
                QCOMPARE(r.char_end - r.char_start, uint64_t(count_chars(r.text)));
                // The record's text is a view into the input and not a copy, so the input has to
                // outlive it.
                QVERIFY(r.text.data() == text.data() + r.byte_start);
                expectStart = r.byte_end;
            }
            if (text.size() <= kChunkLimit && !text.empty())
                QCOMPARE(expectStart, uint64_t(text.size()));
        }
    }

    // The per-paragraph indexes against the plain definitions.
    void indexesAgreeWithDefinitions()
    {
        std::mt19937 rng(5);
        const auto rules = rule_set_for_language("en");
        for (int round = 0; round < 400; ++round) {
            const std::string text = generated(rng, 1 + round % 60);
            const EnclosedSpans spans(text, rules->collect_spans(text));
            const auto &items = spans.items();
            // Positions inside a multi-byte character and the one past the last byte are tried
            // too. The work grows steeply with the length, so these texts stay at 60 pieces or
            // fewer.
            for (uint64_t pos = 0; pos <= text.size(); ++pos) {
                // First span around the position, in list order.
                std::optional<std::size_t> naive;
                for (std::size_t i = 0; i < items.size(); ++i) {
                    // Both comparisons are strict: a span from 2 to 6 surrounds 3, 4 and 5, but
                    // not its own ends.
                    if (items[i].start < pos && pos < items[i].end) {
                        naive = i;
                        break;
                    }
                }
                QCOMPARE(spans.next_span_around(pos, 0), naive);
                for (const std::string_view mark : {"'", "\"", "`", "''"}) {
                    std::size_t before = 0, after = 0;
                    // The search steps over the whole mark, so occurrences do not overlap: in
                    // three apostrophes "''" is found once, at the first.
                    for (std::size_t p = text.find(mark); p != std::string::npos; p = text.find(mark, p + mark.size())) {
                        if (is_free_quote_occurrence(text, p, mark.size(), items))
                            ++(p < pos ? before : after);
                    }
                    // The index answers the count before the position and the count in all, so the
                    // rest is the difference.
                    const auto [b, total] = spans.free_occurrences_around(mark, pos);
                    QCOMPARE(b, before);
                    QCOMPARE(total - b, after);
                    const EnclosedSpan *first = nullptr;
                    for (const EnclosedSpan &s : items) {
                        // A span ending exactly at the position counts. The pointers are compared,
                        // so the index must answer the very element of the list and not an equal
                        // one.
                        if (s.end <= pos && s.pair && s.pair->symmetric()
                            && std::string_view(text).substr(s.start, mark.size()) == mark) {
                            first = &s;
                            break;
                        }
                    }
                    QCOMPARE(spans.first_symmetric_span_ending_by(mark, pos), first);
                }
            }
            // Crossing brackets by the plain pairwise test.
            for (const EnclosedSpan &q : items) {
                // Only symmetric quotation spans are held to the rule below, since opening and
                // closing mark look the same there.
                if (q.kind != SpanKind::Quotation || !q.pair || !q.pair->symmetric())
                    continue;
                bool crossing = false;
                for (const EnclosedSpan &b : items) {
                    // Crossing means that exactly one end lies inside the other span. A quotation
                    // from 2 to 8 crosses a bracket from 5 to 12, but not one from 3 to 6, which
                    // is nested.
                    if (b.kind == SpanKind::Bracket
                        && ((q.start < b.start && b.start < q.end && q.end < b.end)
                            || (b.start < q.start && q.start < b.end && b.end < q.end)))
                        crossing = true;
                }
                // The check works both ways: a crossed span must be Open, and an uncrossed one
                // must not be.
                QCOMPARE(q.status == SpanStatus::Open, crossing);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSegmenterInvariants)
#include "tst_segmenter_invariants.moc"
