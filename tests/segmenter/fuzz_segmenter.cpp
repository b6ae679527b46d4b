// libFuzzer target: any bytes as text (and a few as the language code) must
// give a well-formed answer: spans rising, on character boundaries, never
// overlapping, inside the text; the tagged answer the same; the pattern
// scanners equal to the ICU patterns they replace.
#include "constants.h"
#include "segmenter.h"
#include "unicode_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Aborting makes libFuzzer treat the input as a crash and keep it. Unlike assert, this also works
// in builds with NDEBUG.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

template<typename Span>
void check_spans(const Span *spans, uint64_t count, std::string_view text)
{
    // The end of the previous span. Spans may touch or leave gaps: 0-5 then 5-9 passes, 0-5 then
    // 4-9 fails.
    uint64_t last = 0;
    for (uint64_t i = 0; i < count; ++i) {
        check(spans[i].start <= spans[i].end, "start <= end");
        check(spans[i].end <= text.size(), "inside the text");
        check(spans[i].start >= last, "rising, no overlap");
        // Rounding down changes an offset only when it falls inside a character: in a text that
        // starts with a two-byte letter, 1 would become 0. The checks above have already shown
        // that both offsets lie within the text.
        check(segmenter::floor_boundary(text, spans[i].start) == spans[i].start, "start on a boundary");
        check(segmenter::floor_boundary(text, spans[i].end) == spans[i].end, "end on a boundary");
        last = spans[i].end;
    }
}

void check_same(const std::vector<segmenter::RegexMatch> &a, const std::vector<segmenter::RegexMatch> &b,
                const char *what)
{
    // Compared first, so that the loop can index both lists by the size of one.
    check(a.size() == b.size(), what);
    for (std::size_t i = 0; i < a.size(); ++i)
        check(a[i].start == b[i].start && a[i].end == b[i].end, what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *languages[] = {"en", "de", "zh-hant", "mdf", "xx"};
    // The length picks the language, so the same bytes reach the splitter unshortened: 7 bytes
    // give "zh-hant".
    const char *lang = languages[size % 5];
    const auto arr = segmenter_split_sentences(reinterpret_cast<const uint8_t *>(lang), std::strlen(lang), data, size);
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const bool valid = segmenter::is_valid_utf8(text.data(), text.size());
    // This holds in both directions: a valid text must get a non-null pointer even if its count is
    // 0, and an invalid one must get null.
    check((arr.spans != nullptr) == valid, "rejected exactly the invalid texts");
    check_spans(arr.spans, arr.count, text);
    segmenter_free_spans(arr);

    const auto tagged =
        segmenter_split_sentences_tagged(reinterpret_cast<const uint8_t *>(lang), std::strlen(lang), data, size);
    check((tagged.spans != nullptr) == valid, "tagged: rejected exactly the invalid texts");
    check_spans(tagged.spans, tagged.count, text);
    for (uint64_t i = 0; i < tagged.count; ++i)
        check(tagged.spans[i].terminator_length <= 8, "terminator length");
    segmenter_free_tagged_spans(tagged);

    // The scanners are compared on valid texts of up to 512 bytes; longer inputs exercise the two
    // splitting calls alone.
    if (valid && size <= 512) {
        check_same(segmenter::quotes_matches(text), segmenter::QUOTES_REGEX().find_all(text), "quotes scanner");
        check_same(segmenter::bracket_matches(text), segmenter::BRACKETS_REGEX().find_all(text), "bracket scanner");
        check_same(segmenter::email_matches(text), segmenter::EMAIL_REGEX().find_all(text), "email scanner");
    }
    return 0;
}
